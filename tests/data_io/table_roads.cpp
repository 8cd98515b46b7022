/*
 * Turns a small table of strings into a CSV file and a workbook, reads the files back by several
 * import paths and compares what each one stored. write_table gives both files their cells. From
 * there every_road expects a single dataset from each import, while every_road_of_file keeps all
 * the datasets and answers the identifier questions first. The lookups and warning searches work
 * on those results, and on_every_road, first_samples and check_every_road join the steps for a
 * test. Many helpers record GoogleTest failures themselves, so they belong inside a running test,
 * and returned sample pointers last only as long as the road that owns the datasets.
 */
#include "table_roads.h"
#include "core/import_findings.h"

#include "csv_roads.h"
#include "data_io/entry/geochem_import.h"
#include "data_io/readers/workbook_fast_reader.h"
#include "data_io/review/recipe_import.h"
#include "data_io/review/recipe_validation.h"
#include "data_io/review/review_proposal.h"
#include "data_io/review/workbook_schema.h"
#include "package_builder.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <system_error>

namespace varonite::testing::table_roads {

namespace {


// Quotes a field only when a comma, a quote or a line feed would otherwise break the row, and
// doubles the quotes inside: a"b becomes "a""b".
std::string csv_field(const std::string& field)
{
    if (field.find_first_of(",\"\n") == std::string::npos) return field;
    std::string out = "\"";
    for (char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

// Whether a cell is written as a number: plain ASCII digits with one point at most,
// read without any locale.
bool plain_number(const std::string& text)
{
    // An empty field is no number, so it ends up as an empty text cell. A sign or an exponent also
    // fails the digit test below: "-0.5" and "1e3" are written to the workbook as text, while "5."
    // and ".5" pass as numbers.
    if (text.empty()) return false;
    int points = 0;
    for (char c : text) {
        if (c == '.') ++points;
        else if (c < '0' || c > '9') return false;
    }
    return points <= 1 && text != ".";
}

// A number written with a leading apostrophe is stored as text, as a spreadsheet
// program keeps it; the CSV file holds its digits alone.
bool stored_as_text(const std::string& field) { return field.size() > 1 && field[0] == '\'' && plain_number(field.substr(1)); }

// The letters of a column, past Z too ("AA").
std::string column_letter(std::size_t index)
{
    std::string letters;
    // Letters count from 1 with no zero digit, hence the n - 1 in both places. Index 25 gives n =
    // 26, which is "Z" and stops; index 26 gives n = 27, first "A" with 1 left over, then another
    // "A" in front: "AA".
    for (std::size_t n = index + 1; n > 0; n = (n - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    return letters;
}

}  // namespace

namespace {

// Builds the rows of a worksheet, choosing each cell's kind from how its field is written. A row
// without fields still gets its numbered element, so the rows after it keep the numbers they have
// in the table.
std::string sheet_data_of(const Rows& rows)
{
    std::string sheet_data;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::string cells;
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const std::string& field = rows[r][c];
            const std::string ref = column_letter(c) + std::to_string(r + 1);
            // This test comes first because the apostrophe would otherwise send the field to the
            // last branch and be kept in the cell. With "'50.1" in A1 and "50.1" in B1, A1 is text
            // and B1 a number, both showing the same digits. The digits need no XML escaping.
            if (stored_as_text(field))
                cells += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + field.substr(1) + "</t></is></c>";
            else if (field.size() > 1 && field[0] == '=')
                cells += "<c r=\"" + ref + "\"><f>" + varonite::testing::xml_escaped(field.substr(1)) + "</f></c>";
            else if (plain_number(field)) cells += "<c r=\"" + ref + "\"><v>" + field + "</v></c>";
            else cells += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + varonite::testing::xml_escaped(field) + "</t></is></c>";
        }
        sheet_data += "<row r=\"" + std::to_string(r + 1) + "\">" + cells + "</row>";
    }
    return sheet_data;
}

}  // namespace

// Both files come from the same rows, but a formula has no counterpart in CSV: there "=A1" is
// written as those very characters. A row without fields becomes a bare line break.
Files write_table(const QTemporaryDir& dir, const QString& stem, const Rows& rows, const QString& sheet)
{
    std::string csv;
    for (const auto& row : rows) {
        // The apostrophe is removed before quoting, so the CSV file cannot tell a number stored as
        // text from a plain one; only the workbook roads see that difference.
        for (std::size_t c = 0; c < row.size(); ++c)
            csv += (c == 0 ? "" : ",") + csv_field(stored_as_text(row[c]) ? row[c].substr(1) : row[c]);
        csv += '\n';
    }
    Files files;
    files.csv = write_csv(dir, stem + QStringLiteral(".csv"), csv);
    files.workbook = write_sheets(dir, stem + QStringLiteral(".xlsx"), {{sheet.toStdString(), rows}});
    files.sheet = sheet;
    return files;
}

// `hidden` is compared with the names as the caller wrote them, before XML escaping, so a sheet
// "A&B" is hidden by listing "A&B".
QString write_sheets(const QTemporaryDir& dir, const QString& file_name,
                     const std::vector<std::pair<std::string, Rows>>& sheets, const QStringList& hidden)
{
    std::vector<AnyReaderSheet> parts;
    for (const auto& [name, rows] : sheets)
        parts.push_back(AnyReaderSheet{varonite::testing::xml_escaped(name), worksheet_xml(sheet_data_of(rows)),
                                       hidden.contains(QString::fromStdString(name))});
    return write_any_reader_workbook(dir, file_name, parts);
}

// The window's CSV import, the file import, the rows built apart, the workbook's quick
// import and its general road, and the Excel review's first proposal taken as it is.
std::vector<Road> every_road(const Files& files)
{
    std::vector<Road> roads;
    CsvRoads csv = through_csv_roads(files.csv);
    EXPECT_EQ(csv.quick.size(), 1u);
    EXPECT_EQ(csv.import.size(), 1u);
    // The checks above are EXPECT because ASSERT cannot be used in a function that returns a
    // value. This return keeps front() off an empty vector, and it also drops the workbook roads,
    // so a caller may receive no roads at all.
    if (csv.quick.empty() || csv.import.empty()) return roads;
    roads.push_back({"csv window", std::move(csv.quick.front())});
    roads.push_back({"csv file", std::move(csv.import.front())});
    roads.push_back({"csv rows", std::move(csv.rows)});
    std::vector<Dataset> quick = datasets_from_xlsx(files.workbook);
    std::vector<Dataset> general = detail::datasets_from_xlsx_rows(files.workbook, std::nullopt);
    EXPECT_EQ(quick.size(), 1u);
    EXPECT_EQ(general.size(), 1u);
    // A missing dataset has already been recorded as a failure, and its road is simply absent from
    // the result. Look roads up by name rather than by position.
    if (!quick.empty()) roads.push_back({"workbook quick", std::move(quick.front()), true, files.sheet});
    if (!general.empty()) roads.push_back({"workbook rows", std::move(general.front()), true, files.sheet});
    FirstProposalImport review = import_first_proposal(files.workbook);
    // The review never asks where the other roads settle the table themselves.
    EXPECT_TRUE(review.errors.isEmpty()) << review.errors.join(u'\n').toStdString();
    if (review.errors.isEmpty()) roads.push_back({"review", std::move(review.dataset), true, files.sheet});
    return roads;
}

namespace {

// The answers the window proposes to its identifier questions: the first column offered,
// or generated names where those come first or nothing else is offered.
ImportOptions proposed_answers(const std::vector<IdentifierFallbackRequest>& requests)
{
    // Each request puts its sheet in exactly one of the two options. Candidates "Station" alone,
    // with generated names not first, choose "Station"; "Piezometer, Campaign, EC" with generated
    // names first choose generated names.
    ImportOptions options;
    for (const IdentifierFallbackRequest& request : requests) {
        if (request.generated_names_first || request.candidate_columns.isEmpty())
            options.generate_automatic_names_by_sheet.insert(request.sheet_name);
        else
            options.sample_identifier_column_override_by_sheet[request.sheet_name] = request.candidate_columns.front();
    }
    return options;
}

// Reads the grid once, proposes a recipe for its sheets and imports only if the whole proposal is
// importable. Otherwise the datasets stay empty, and the text lists hold what the proposal said.
// The grid's sheets, the proposal's sheets and its states are matched by index, so their order
// must stay the same.
FileRoad review_as_the_window_opens(const QString& path)
{
    FileRoad road{"review", {}, true, {}, {}, {}};
    const WorkbookGrid grid = read_workbook_grid_fast(path);
    const WorkbookProposal proposal = propose_workbook(grid);
    for (std::size_t i = 0; i < proposal.sheets.size(); ++i) {
        const SheetProposal& sheet = proposal.sheets[i];
        const QString name = grid.sheets[i].name();
        for (const QString& diagnostic : sheet.analysis.diagnostics)
            road.diagnostics.append(name + QStringLiteral(": ") + diagnostic);
        // Diagnostics are collected before this line so that hidden sheets and sheets without a
        // recipe still report theirs; such sheets add nothing to the lists filled below it in this
        // loop.
        if (!sheet.recipe || grid.sheets[i].is_hidden()) continue;
        if (sheet.without_analyses) road.left_out.append(name + QStringLiteral(": ") + *sheet.without_analyses);
        // A sheet left out for its fields blocks nothing: only a ticked sheet does.
        const SheetReviewState& state = proposal.states[i];
        if (state.included && !state.errors.isEmpty())
            road.blocked.append(name + QStringLiteral(": ") + state.errors.join(QStringLiteral(" | ")));
    }
    // These two lists carry sheet indices of the whole grid and are read apart from the loop
    // above, so its skip of hidden sheets does not filter them.
    for (const auto& [index, reason] : proposal.left_out_for_their_fields)
        road.left_out.append(grid.sheets[index].name() + QStringLiteral(": ") + reason);
    for (const auto& [index, reason] : proposal.left_out_as_copies)
        road.left_out.append(grid.sheets[index].name() + QStringLiteral(": ") + reason);
    if (proposal.importable()) road.datasets = import_excel_with_recipes(path, proposal.recipes(), {.workbook = &grid});
    return road;
}

}  // namespace

namespace {

// Every sentence a road says of a table reads in the window's other language too: a
// finding whose Spanish is its English has no frame in the tables of interface texts.
void expect_every_finding_in_spanish(const std::vector<FileRoad>& roads)
{
    for (const FileRoad& road : roads)
        for (const Dataset& dataset : road.datasets)
            for (const ImportFinding& finding : findings_of(dataset)) {
                // The check is plain inequality, so a sentence whose wording is the same in both
                // languages fails too. As an EXPECT it goes on to report the remaining findings.
                const QString english = finding.english();
                EXPECT_NE(finding.sentence(u"es"), english) << road.name << ": " << english.toStdString();
            }
}

}  // namespace

namespace {

// The roads of a file as the window and the quick imports read it.
std::vector<FileRoad> roads_of_file(const QString& path)
{
    std::vector<FileRoad> roads;
    // Lower case makes "DATA.XLSX" take the workbook branch. Whatever has another suffix is read
    // as CSV.
    const QString suffix = path.section(u'.', -1).toLower();
    const ImportOptions answers = proposed_answers(identifier_fallback_requests(path));
    if (suffix == u"xlsx") {
        roads.push_back({"workbook quick", datasets_from_xlsx(path, answers), true, {}, {}, {}});
        roads.push_back({"workbook rows", detail::datasets_from_xlsx_rows(path, answers), true, {}, {}, {}});
        roads.push_back(review_as_the_window_opens(path));
        return roads;
    }
    QuickImportSource source(path);
    // The window's road answers the questions its own source asks, not those computed from the
    // path above, so a difference between the two ways of asking shows up in the datasets.
    roads.push_back({"csv window", source.datasets(proposed_answers(source.identifier_fallback_requests())), false, {}, {}, {}});
    roads.push_back({"csv file", import_geochem_datasets(path, answers), false, {}, {}, {}});
    const ReadTable table = read_csv_table(path);
    DatasetFromRowsArguments arguments;
    arguments.path = path;
    // The file name without its last suffix: "/tmp/iron_1.csv" gives "iron_1", and "a.b.csv" gives
    // "a.b".
    arguments.dataset_name = path.section(u'/', -1).section(u'.', 0, -2);
    arguments.leading_warnings = table.warnings;
    arguments.row_numbers = table.row_numbers;
    arguments.options = answers;
    // This road makes a single dataset from the rows it is handed, which is why check_every_road
    // excuses it from the samples listed as stacked.
    roads.push_back({"csv rows", {dataset_from_rows(table.rows, arguments)}, false, {}, {}, {}});
    return roads;
}


}  // namespace

std::vector<FileRoad> every_road_of_file(const QString& path)
{
    std::vector<FileRoad> roads = roads_of_file(path);
    expect_every_finding_in_spanish(roads);
    return roads;
}

// The pointers are borrowed from the road's datasets: keep the road alive and its datasets
// unchanged while using them.
std::vector<const Sample*> samples_of(const FileRoad& road)
{
    std::vector<const Sample*> out;
    for (const Dataset& dataset : road.datasets)
        for (const auto& sample : dataset.samples) out.push_back(sample.get());
    return out;
}

QStringList sample_names_of(const FileRoad& road)
{
    QStringList names;
    for (const Sample* sample : samples_of(road)) names.append(sample->name);
    return names;
}

// Names may repeat across the datasets of a road; the earliest dataset wins, and within it the
// earliest sample.
const Sample* sample_named(const FileRoad& road, const QString& name)
{
    for (const Sample* sample : samples_of(road))
        if (sample->name == name) return sample;
    return nullptr;
}

const Sample* sample_named(const Dataset& dataset, const QString& name)
{
    for (const SamplePtr& sample : dataset.samples)
        if (sample->name == name) return sample.get();
    return nullptr;
}

// A NaN counts as nothing stored, the same as a missing key.
std::optional<double> stored(const Sample& sample, const QString& key)
{
    const auto it = sample.chemistry.find(key);
    if (it == sample.chemistry.end() || std::isnan(it->second)) return std::nullopt;
    return it->second;
}

// A chemistry value wins over an extra column of the same key; a missing or NaN one falls through
// to the kept text.
std::optional<double> kept(const Sample& sample, const QString& key)
{
    if (auto value = stored(sample, key)) return value;
    const auto it = sample.extra_values.find(key);
    if (it == sample.extra_values.end()) return std::nullopt;
    const std::string text = it->second.toStdString();
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number: "12.5" gives 12.5, while "12.5 ppm" and "<0.1" give none.
    // std::from_chars ignores the locale, so a decimal point reads the same on every machine.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

QString all_warnings(const Dataset& dataset) { return dataset.warnings.join(u'\n'); }

QStringList lines_said(const FileRoad& road)
{
    QStringList out;
    for (const Dataset& dataset : road.datasets) out += dataset.warnings;
    return out + road.left_out + road.blocked + road.diagnostics;
}

bool says(const FileRoad& road, const QString& words)
{
    const QStringList lines = lines_said(road);
    return std::any_of(lines.begin(), lines.end(), [&](const QString& line) { return line.contains(words); });
}

std::string traced(const FileRoad& road) { return road.name + "\n" + lines_said(road).join(u'\n').toStdString(); }

// Unlike the FileRoad overload, which looks for a part of a line, this one needs a whole warning.
// On sheet "Datos" the words "Row 3: x" match only "[Datos] Row 3: x"; use mentions for a
// fragment.
bool says(const Road& road, const QString& words)
{
    return road.dataset.warnings.contains(road.workbook ? u'[' + road.sheet + QStringLiteral("] ") + words : words);
}

bool mentions(const Road& road, const QString& words)
{
    for (const QString& warning : road.dataset.warnings)
        if (warning.contains(words)) return true;
    return false;
}

void on_every_road(const QTemporaryDir& dir, const std::string& stem, const Rows& rows,
                   const std::function<void(const FileRoad&)>& check)
{
    const Files files = write_table(dir, QString::fromStdString(stem), rows);
    for (const QString& path : {files.csv, files.workbook}) {
        const std::vector<FileRoad> roads = every_road_of_file(path);
        // This ASSERT ends the run for both files. A fatal failure inside `check` leaves only that
        // callback, so the other roads are still checked.
        ASSERT_FALSE(roads.empty());
        for (const FileRoad& road : roads) {
            SCOPED_TRACE(traced(road));
            check(road);
        }
    }
}

// Gives one entry per road that every_road returned, even for a road without samples: its count is
// then 0 and its maps are empty, but its warnings are there to explain why.
std::vector<FirstSample> first_samples(const QTemporaryDir& dir, const std::string& stem, const Rows& rows)
{
    std::vector<FirstSample> out;
    std::string file_stem;
    // "FeO* (wt%)" becomes "FeO___wt__". Stems that differ only in punctuation therefore share a
    // file name within one directory. The cast is needed because std::isalnum is undefined for
    // negative char values, which UTF-8 bytes can be.
    for (const char c : stem) file_stem += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    const Files files = write_table(dir, QString::fromStdString(file_stem), rows);
    for (Road& road : every_road(files)) {
        FirstSample first;
        first.road = road.name;
        first.samples = road.dataset.samples.size();
        first.words = all_warnings(road.dataset);
        if (!road.dataset.samples.empty()) {
            const Sample& sample = *road.dataset.samples.front();
            // Non-finite values are dropped, so a key absent from the map may still exist in the
            // sample as NaN.
            for (const auto& [key, value] : sample.chemistry)
                if (std::isfinite(value)) first.chemistry.emplace(key, value);
            for (const auto& [key, text] : sample.extra_values) first.extra.emplace(key, text);
        }
        out.push_back(std::move(first));
    }
    return out;
}


// Has the same signature as `kept`, so either can be passed as the `read` argument of
// check_every_road. This one does not look at the extra columns.
std::optional<double> variable_value(const Sample& sample, const QString& key) { return sample.value(key); }

// Writes each case into a temporary directory of its own and tests every road of both files. A
// failed ASSERT, such as a sample that is not found, ends the function and leaves the remaining
// cases unchecked; the EXPECT checks let it go on.
void check_every_road(const std::vector<RoadCase>& cases, const QString& stem,
                      std::optional<double> (*read)(const Sample&, const QString&))
{
    int n = 0;
    for (const RoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const Files files = write_table(dir, QStringLiteral("%1_%2").arg(stem).arg(++n), c.rows);
        for (const QString& path : {files.csv, files.workbook}) {
            for (const FileRoad& road : every_road_of_file(path)) {
                SCOPED_TRACE(traced(road));
                EXPECT_TRUE(road.blocked.isEmpty());
                for (const StoredValue& e : c.expected) {
                    if (road.name == "csv rows" && std::find(c.stacked.begin(), c.stacked.end(), e.sample) != c.stacked.end())
                        continue;
                    const Sample* sample = sample_named(road, QString::fromStdString(e.sample));
                    ASSERT_NE(sample, nullptr) << e.sample;
                    const std::optional<double> stored = read(*sample, QString::fromStdString(e.key));
                    // An expectation without a value demands that nothing is stored. The sample
                    // itself must still exist, as asserted above.
                    if (!e.value) {
                        EXPECT_FALSE(stored.has_value()) << e.key << " " << stored.value_or(0.0);
                        continue;
                    }
                    ASSERT_TRUE(stored.has_value()) << e.key;
                    // The tolerance is relative only from 1 upwards. With 1e-9, an expected 50
                    // allows a difference of 5e-8, while an expected 0.02 allows 1e-9 as an
                    // absolute bound, so values near zero do not demand an impossible match.
                    EXPECT_NEAR(*stored, *e.value, e.tolerance * std::max(1.0, std::abs(*e.value))) << e.key;
                }
                if (!c.said.empty()) {
                    EXPECT_TRUE(says(road, QString::fromStdString(c.said))) << c.said;
                }
                // The guard matters because an empty text is contained in any line: without it, a
                // case that leaves `not_said` empty would fail on every road that says anything.
                if (!c.not_said.empty()) {
                    EXPECT_FALSE(says(road, QString::fromStdString(c.not_said))) << c.not_said;
                }
            }
        }
    }
}

}  // namespace varonite::testing::table_roads
