// The workbook readers and the quick import on any bytes as an ".xlsx" file: each reads it or
// refuses it with the program's own error, never a crash, a hang or exhausted memory.
// Seeds are the workbooks of tests/fixtures; small ZIP members are easiest mutated
// when the seeds are stored uncompressed, but deflated ones work as well.
#include "core/errors.h"
#include "data_io/entry/geochem_import.h"
#include "data_io/readers/workbook_fast_reader.h"
#include "data_io/readers/workbook_grid.h"
#include "data_io/readers/workbook_object_model.h"
#include "light_roads.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("input.xlsx"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    // A smaller cell limit keeps each run fast; the limits are the same code paths.
    constexpr std::int64_t limit = 200000;
    try {
        varonite::read_workbook_grid_fast(path, limit);
    } catch (const varonite::VaroniteError&) {
    }
    try {
        varonite::read_workbook_grid(path, limit);
    } catch (const varonite::VaroniteError&) {
    }
    read_through_light_roads(path);
    return 0;
}
