#pragma once
// What the kernel says of this process: a line of /proc/self/status ("VmRSS:" now,
// "VmHWM:" the highest so far), for the memory figures beside the times.

#include <QByteArray>
#include <QList>

#include <cstring>
#include <fstream>
#include <string>

namespace varonite::bench {

// In bytes; 0 where the line is missing (another kernel).
inline double status_bytes(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(key);
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return QByteArray::fromStdString(line.substr(length)).trimmed().split(' ')[0].toDouble() * 1024.0;
    return 0.0;
}

inline double status_mb(const char* key) { return status_bytes(key) / 1048576.0; }

}  // namespace varonite::bench
