// The CSV road of the quick import: any bytes as a ".csv" file are imported or
// refused with the program's own error, never a crash.
#include "core/errors.h"
#include "data_io/entry/geochem_import.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("input.csv"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    try {
        varonite::identifier_fallback_requests(path);
        varonite::import_geochem_datasets(path);
    } catch (const varonite::VaroniteError&) {
    }
    return 0;
}
