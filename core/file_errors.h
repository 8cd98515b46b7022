#pragma once
// Why a file could not be opened or read, in words a user can act on rather than the
// system's own error texts.

#include <QString>

class QFileDevice;

namespace varonite {

// The reason for the file's last error (it is not there, a folder, not readable, ...).
QString file_error_reason(const QFileDevice& file);

}  // namespace varonite
