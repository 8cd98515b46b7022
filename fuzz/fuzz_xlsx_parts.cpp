// The workbook readers on any worksheet, shared strings, styles and workbook parts in a
// sound ZIP container: the fuzzer's bytes are the parts' texts in that order, split at
// each "\n@@\n", so that every mutation reaches the XML readers instead of failing the
// archive's checksums. Seeds are made from the workbooks of tests/fixtures by
// fuzz/xlsx_part_seeds.py (scripts/fuzz.sh runs it).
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
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>
#include <string>
#include <string_view>
#include <vector>
#include <zip.h>

namespace {

// Every relationship type below starts with this namespace. A string_view cannot be joined to a
// literal with +, so each use wraps it in a std::string first.
constexpr std::string_view kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Gathers every member's name and text first, then writes them as one archive. The parts go by
// position: 0 is the worksheet, 1 the shared strings, 2 the styles and 3 the workbook. False means
// the archive could not be opened or closed, and the caller then drops the input.
bool write_package(const QString& path, const std::vector<std::string>& parts)
{
    // A part left out, or given empty, is the package's default (none for the shared
    // strings and the styles).
    const auto given = [&](std::size_t k) { return k < parts.size() && !parts[k].empty(); };
    const auto part = [&](std::size_t k, std::string_view fallback) {
        return given(k) ? parts[k] : std::string(fallback);
    };
    // libzip is given pointers into these strings and reads them only in zip_close, so the vector
    // must stay alive and unchanged from the first zip_source_buffer until the close.
    std::vector<std::pair<std::string, std::string>> members;
    members.emplace_back("[Content_Types].xml",
                         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                         "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
                         "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/></Types>");
    members.emplace_back("_rels/.rels",
                         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                         "<Relationship Id=\"rId1\" Type=\"" + std::string(kRelNs)
                             + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    // Left open here, as the shared strings and the styles add their own relationship only when
    // they are given. The closing tag comes when the member is stored, so that no relationship
    // names a part the package lacks.
    std::string rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                       "<Relationship Id=\"rId1\" Type=\"" + std::string(kRelNs)
                       + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>";
    members.emplace_back("xl/worksheets/sheet1.xml",
                         part(0, "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                                 "<sheetData/></worksheet>"));
    if (given(1)) {
        rels += "<Relationship Id=\"rId2\" Type=\"" + std::string(kRelNs) + "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
        members.emplace_back("xl/sharedStrings.xml", parts[1]);
    }
    if (given(2)) {
        rels += "<Relationship Id=\"rId3\" Type=\"" + std::string(kRelNs) + "/styles\" Target=\"styles.xml\"/>";
        members.emplace_back("xl/styles.xml", parts[2]);
    }
    members.emplace_back("xl/_rels/workbook.xml.rels", rels + "</Relationships>");
    // The default workbook's one sheet uses rId1, the id under which the relationships above name
    // sheet1.xml. A change to either id must be made in both.
    members.emplace_back("xl/workbook.xml",
                         part(3, "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                                 "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                                 "<sheets><sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"));
    // The path is the same on each run, so the archive of the run before is cleared away.
    QFile::remove(path);
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) return false;
    for (const auto& [name, data] : members) {
        zip_source_t* source = zip_source_buffer(archive, data.data(), data.size(), 0);
        const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE);
        // Stored members skip the deflate work, which would only slow each run: the XML readers
        // get the same text either way.
        if (index >= 0) zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    return zip_close(archive) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // One directory serves the whole process, so a run rewrites a single file and creates no new
    // directory.
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("input.xlsx"));
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> parts;
    constexpr std::string_view separator = "\n@@\n";
    // An input "A\n@@\nB" gives "A" with the separator found at 1, then starts again at 1 + 4 = 5
    // and gives "B". An empty input gives one empty part, so every member takes its default, and a
    // separator at the very end adds an empty last part.
    for (std::size_t from = 0;;) {
        const std::size_t at = text.find(separator, from);
        parts.emplace_back(text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos) break;
        from = at + separator.size();
    }
    if (!write_package(path, parts)) return 0;
    constexpr std::int64_t limit = 200000;
    // The cell scanner and Expat read every worksheet alike: the same grid or the same
    // refusal, in the fast reader and in the full one.
    using Outcome = std::pair<std::optional<varonite::WorkbookGrid>, QString>;
    // Turns one reader's run into a value that can be compared: a grid with an empty text, or no
    // grid with the error's kind and message. Only the program's own errors are caught; another
    // exception leaves the target and so counts as a finding.
    const auto outcome = [&](varonite::WorkbookGrid (*read)(const QString&, std::int64_t)) -> Outcome {
        try {
            return {read(path, limit), QString()};
        } catch (const varonite::VaroniteError& error) {
            return {std::nullopt, QString::fromLatin1(error.kind_name()) + QStringLiteral(": ") + error.message()};
        }
    };
    // The two has_value() results are compared before the grids, so *b.first is only reached when
    // both sides hold one. Two refusals match only when their kind and message are the same.
    const auto expect_same = [](const Outcome& a, const Outcome& b, const char* reader) {
        if (a.second == b.second && a.first.has_value() == b.first.has_value() && (!a.first || *a.first == *b.first))
            return;
        std::fprintf(stderr, "The %s reader reads the worksheet otherwise through Expat:\n  %s\n  %s\n", reader,
                     qPrintable(a.second), qPrintable(b.second));
        // Aborting makes the fuzzer treat the input as a crash and keep it.
        std::abort();
    };
    expect_same(outcome(&varonite::read_workbook_grid_fast), outcome(&varonite::detail::read_workbook_grid_fast_expat),
                "fast");
    expect_same(outcome(&varonite::read_workbook_grid), outcome(&varonite::detail::read_workbook_grid_expat), "full");
    read_through_light_roads(path);
    return 0;
}
