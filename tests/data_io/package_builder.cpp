/*
 * Builds small .xlsx packages out of XML text for tests and runs workbooks through the Excel
 * import. Worksheet text goes into a map of part names to bytes, the workbook and relationship
 * parts are written to match it, and write_zip turns the map into one archive whose path is
 * returned. The fuzz and fixture loops hand such paths to a caller's check while the temporary
 * folder still exists. The review helpers choose recipes for a workbook's first sheet and import
 * only when no error blocks them.
 */
#include "package_builder.h"

#include "data_io/review/recipe_import.h"
#include "data_io/review/recipe_validation.h"
#include "data_io/review/review_proposal.h"
#include "data_io/readers/workbook_fast_reader.h"
#include "data_io/review/workbook_schema.h"
#include "support/number_text.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <zip.h>

namespace varonite::testing {

QString write_zip(const QTemporaryDir& dir, const QString& file_name, const std::map<std::string, std::string>& members)
{
    const QString path = dir.filePath(file_name);
    QFile::remove(path);
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) throw std::runtime_error("cannot create test zip");
    for (const auto& [name, data] : members) {
        // The last argument 0 leaves the bytes with the caller: libzip keeps only the pointer and
        // does not free it, so `data` has to refer into `members` and must not be a copy made in
        // the loop.
        zip_source_t* source = zip_source_buffer(archive, data.data(), data.size(), 0);
        zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE);
    }
    // zip_close copies the buffers, which must live until then (they do: members).
    if (zip_close(archive) != 0) throw std::runtime_error("cannot write test zip");
    return path;
}

std::string worksheet_xml(const std::string& sheet_data, const std::string& head, const std::string& tail)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
           + head + "<sheetData>" + sheet_data + "</sheetData>" + tail + "</worksheet>";
}

// Parts are numbered in the sorted order of their file names, so "sheet10.xml" gets a lower rId
// than "sheet2.xml". A caller that writes its own `sheets_entries` must use those ids; without
// them, entries named Sheet1, Sheet2 and so on are made here.
QString write_mini_workbook(const QTemporaryDir& dir, const QString& file_name, const MiniWorkbook& book)
{
    std::map<std::string, std::string> members;
    std::string rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    std::string entries = book.sheets_entries;
    int n = 0;
    for (const auto& [part, xml] : book.sheets_xml) {
        ++n;
        // The type is a bare "x", so only the id ties a sheet entry to its part;
        // write_any_reader_workbook writes the full type.
        rels += "<Relationship Id=\"rId" + std::to_string(n) + "\" Type=\"x\" Target=\"worksheets/" + part + "\"/>";
        members["xl/worksheets/" + part] = xml;
        if (book.sheets_entries.empty())
            entries += "<sheet name=\"Sheet" + std::to_string(n) + "\" sheetId=\"" + std::to_string(n)
                       + "\" r:id=\"rId" + std::to_string(n) + "\"/>";
    }
    if (!book.shared_strings.empty())
        rels += "<Relationship Id=\"rIdSharedStrings\" "
                "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
                "Target=\"sharedStrings.xml\"/>";
    // The styles part is named by the workbook's relationships, as every saved workbook names it.
    if (!book.styles.empty())
        rels += "<Relationship Id=\"rIdStyles\" "
                "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
                "Target=\"styles.xml\"/>";
    rels += book.extra_relationships + "</Relationships>";
    members["xl/_rels/workbook.xml.rels"] = rels;
    members["xl/workbook.xml"] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        + book.workbook_extra + "<sheets>" + entries + "</sheets>" + book.workbook_tail + "</workbook>";
    if (!book.shared_strings.empty()) members["xl/sharedStrings.xml"] = book.shared_strings;
    if (!book.styles.empty()) members["xl/styles.xml"] = book.styles;
    return write_zip(dir, file_name, members);
}

// `grid` must hold at least one sheet. Without a layout candidate only `analysis` is filled; when
// a recipe fails validation, `errors` is filled and `datasets` stays empty.
FirstSheetReview review_first_sheet(const WorkbookGrid& grid, const QString& path)
{
    FirstSheetReview out;
    const SheetGrid& sheet = grid.sheets.front();
    out.analysis = detect_layout_candidates(sheet);
    const LayoutCandidate* best = out.analysis.best();
    if (!best) return out;
    out.recipes.push_back(import_recipe_from_schema(normalize_layout_candidate(sheet, *best)));
    if (best->orientation == u"samples_by_rows")
        for (const LayoutCandidate& table : out.analysis.stacked_tables)
            out.recipes.push_back(import_recipe_from_schema(normalize_layout_candidate(sheet, table)));
    // All recipes are validated before the import, so one bad stacked table holds back the first
    // table's dataset too.
    for (const ImportRecipe& recipe : out.recipes) out.errors += validate_import_recipe(recipe, &sheet);
    if (out.errors.isEmpty()) out.datasets = import_excel_with_recipes(path, out.recipes, {.workbook = &grid});
    return out;
}

}  // namespace varonite::testing

namespace varonite::testing {

// Sheets keep the order of the vector: index 0 becomes sheet1.xml, rId1 and sheetId 1.
// `extra_entries` are listed after them and get no relationship here. Names go in raw, so a name
// with "&" has to come escaped.
QString write_any_reader_workbook(const QTemporaryDir& dir, const QString& file_name,
                                  const std::vector<AnyReaderSheet>& sheets, const std::string& shared_items,
                                  const std::string& workbook_extra, const std::string& extra_entries)
{
    const std::string rel_ns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    std::map<std::string, std::string> members;
    members["[Content_Types].xml"] =
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Override PartName=\"/xl/workbook.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/></Types>";
    std::string rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    std::string entries;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + rel_ns + "/worksheet\" Target=\"worksheets/sheet" + n
                + ".xml\"/>";
        members["xl/worksheets/sheet" + n + ".xml"] = sheets[i].xml;
        entries += "<sheet" + (sheets[i].name ? " name=\"" + *sheets[i].name + "\"" : std::string()) + " sheetId=\"" + n
                   + "\"" + (sheets[i].hidden ? " state=\"hidden\"" : "") + " r:id=\"rId" + n + "\"/>";
    }
    if (!shared_items.empty()) {
        rels += "<Relationship Id=\"rIdS\" Type=\"" + rel_ns + "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
        members["xl/sharedStrings.xml"] =
            "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" + shared_items + "</sst>";
    }
    members["xl/_rels/workbook.xml.rels"] = rels + "</Relationships>";
    members["xl/workbook.xml"] =
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\"" + rel_ns + "\">"
        + workbook_extra + "<sheets>" + entries + extra_entries + "</sheets></workbook>";
    return write_zip(dir, file_name, members);
}

// The same generator state gives the same damage. `xml` must be longer than eight bytes: two
// earlier edits can drop four bytes each, and the position is a remainder by the length that is
// left. `alphabet` must not be empty for the same reason.
std::string mutated_xml(const std::string& xml, std::mt19937& random, const std::string& alphabet)
{
    std::string mutated = xml;
    const int edits = 1 + static_cast<int>(random() % 3);
    for (int e = 0; e < edits; ++e) {
        const std::size_t at = random() % mutated.size();
        switch (random() % 3) {
        case 0: mutated[at] = alphabet[random() % alphabet.size()]; break;
        case 1: mutated.erase(at, 1 + random() % 4); break;
        // substr makes a copy first, so the text can be inserted into itself. With "abcdef", place
        // 2 and length 3, "cde" is repeated and gives "abcdecdef". Near the end, this and the
        // erase above take the bytes that are left.
        default: mutated.insert(at, mutated.substr(at, 1 + random() % 12)); break;
        }
    }
    return mutated;
}

void for_each_mutated_workbook(const std::string& sheet, const std::string& shared_items, unsigned seed, int rounds,
                               const std::string& alphabet, const std::function<void(const QString&)>& check)
{
    // One generator runs through all rounds, while each round starts again from the undamaged
    // `sheet`. To reach a failing round again, run the rounds before it with the same seed, sheet
    // and alphabet.
    std::mt19937 random(seed);
    QTemporaryDir dir;
    for (int round = 0; round < rounds; ++round) {
        const std::string mutated = mutated_xml(sheet, random, alphabet);
        SCOPED_TRACE(mutated);
        check(write_any_reader_workbook(dir, QStringLiteral("m%1.xlsx").arg(round), {AnyReaderSheet{"Data", mutated}},
                                        shared_items));
    }
}

int for_each_fixture_workbook(const std::function<void(const QString&)>& check)
{
    QStringList folders{QStringLiteral(VARONITE_FIXTURES_DIR "/workbooks")};
    // The corpus scripts/fuzz.sh grows (build-sanitize/fuzz-corpus/fuzz_xlsx_readers).
    if (const char* corpus = std::getenv("VARONITE_FUZZ_CORPUS")) folders.append(QString::fromLocal8Bit(corpus));
    int files = 0;
    for (const QString& folder : folders) {
        QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            SCOPED_TRACE(path.toStdString());
            // A new folder for each file, because QFile::copy does not overwrite and the copy has
            // the same name every time. The folder goes at the end of the pass, so `check` must
            // not keep the path.
            QTemporaryDir dir;
            const QString copy = dir.filePath(QStringLiteral("input.xlsx"));
            if (!QFile::copy(path, copy)) {
                ADD_FAILURE() << "could not copy " << path.toStdString();
                continue;
            }
            check(copy);
            ++files;
        }
    }
    // Only files that reached `check` are counted. A missing folder yields no files and no error,
    // so a caller should compare the result with a minimum.
    return files;
}

std::string xml_escaped(const std::string& text)
{
    std::string out;
    // A single pass over the input never meets the "&" of an entity it has just written: "a<b&c"
    // becomes "a&lt;b&amp;c". Quotes stay as they are, so the result is meant for element content,
    // not for attribute values.
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out += c;
    }
    return out;
}

namespace {

std::string column_letters(int column)
{
    std::string letters;
    // Letters have no zero digit, so one is taken off before each division. For column 28, 27 % 26
    // = 1 gives B and 27 / 26 = 1 goes on to give A, hence "AB"; column 26 gives Z and stops.
    for (int c = column; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
    return letters;
}

}  // namespace

// The same table as a workbook: each CSV line a worksheet row, each field that holds
// something a cell (numbers as numbers), empty fields no cell at all, as a
// spreadsheet program saves them.
QString csv_as_workbook(const QTemporaryDir& dir, const QString& name, const std::string& csv)
{
    std::string rows;
    int r = 0;
    std::size_t start = 0;
    while (start < csv.size()) {
        std::size_t end = csv.find('\n', start);
        if (end == std::string::npos) end = csv.size();
        const std::string line = csv.substr(start, end - start);
        // Steps over the newline, or past the end when the last line has none, so a final newline
        // adds no empty row.
        start = end + 1;
        ++r;
        std::string cells;
        int column = 0;
        std::size_t field_start = 0;
        for (;;) {
            const std::size_t comma = line.find(',', field_start);
            const std::string field = line.substr(field_start, comma == std::string::npos ? std::string::npos : comma - field_start);
            ++column;
            if (!field.empty()) {
                const std::string ref = column_letters(column) + std::to_string(r);
                if (varonite::testing_support::number_of(field))
                    cells += "<c r=\"" + ref + "\"><v>" + field + "</v></c>";
                else
                    cells += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + xml_escaped(field) + "</t></is></c>";
            }
            if (comma == std::string::npos) break;
            field_start = comma + 1;
        }
        // A blank line writes no row, but it has been counted, so the rows after it keep their
        // line numbers.
        if (!cells.empty()) rows += "<row r=\"" + std::to_string(r) + "\">" + cells + "</row>";
    }
    return write_any_reader_workbook(dir, name, {AnyReaderSheet{"Datos", worksheet_xml(rows)}});
}

FirstProposalImport import_first_proposal(const QString& path)
{
    FirstProposalImport out;
    const WorkbookGrid grid = read_workbook_grid_fast(path);
    EXPECT_EQ(grid.sheets.size(), 1u);
    if (grid.sheets.empty()) return out;
    // The first proposal as the window judges it: what blocks it is the review's decision.
    const SheetProposal proposal = propose_sheet(grid.sheets.front(), grid.source_path);
    // A missing sheet and a missing recipe both return empty `errors` beside a default dataset, so
    // a caller that needs an import has to look at the dataset too.
    if (!proposal.recipe) return out;
    out.errors = proposal_blocking_errors(proposal, grid.sheets.front());
    if (!out.errors.isEmpty()) return out;
    std::vector<Dataset> reviewed = import_excel_with_recipes(path, {*proposal.recipe}, {.workbook = &grid});
    EXPECT_EQ(reviewed.size(), 1u);
    if (!reviewed.empty()) out.dataset = std::move(reviewed.front());
    return out;
}

}  // namespace varonite::testing
