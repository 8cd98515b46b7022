// The JSON reader of project and template files: any bytes are read or refused with
// JsonSyntaxError, and whatever is read writes back as JSON that reads the same. What
// reads is also given to the project reader, which builds a project that saves again
// or refuses it with the program's own error (seeded with tests/fixtures/projects).
// A text that looks like a project's also goes through the file road, where the
// samples are read as the document is parsed.
#include "core/errors.h"
#include "core/json_io.h"
#include "core/project.h"
#include "projects/project_file.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // Writing the file costs more than the parse: only for texts with samples to stream.
    if (bytes.contains("\"samples\"")) {
        static QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("input.varonite"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            file.write(bytes);
            file.close();
            try {
                varonite::Project loaded = varonite::load_project(path);
                (void)varonite::dump_json(varonite::project_to_dict(loaded));
            } catch (const varonite::VaroniteError&) {
            }
        }
    }
    varonite::Record record;
    try {
        record = varonite::parse_json(bytes);
    } catch (const varonite::JsonSyntaxError&) {
        return 0;
    }
    // Any file that loads can be saved again: a save that fails is a finding.
    std::optional<varonite::Project> project;
    try {
        project.emplace(varonite::project_from_dict(record));
    } catch (const varonite::VaroniteError&) {
    }
    if (project) (void)varonite::dump_json(varonite::project_to_dict(*project));
    QByteArray written;
    try {
        written = varonite::dump_json(record);
    } catch (const varonite::InvalidValueError&) {
        return 0;  // NaN and infinities are read but never written
    }
    // What was written must read again, to the same text.
    const varonite::Record again = varonite::parse_json(written);
    if (varonite::dump_json(again) != written) std::abort();
    return 0;
}
