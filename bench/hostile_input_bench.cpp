// Hostile and careless inputs of up to 20 MB: every reader must read or refuse each
// within 5 s and 1 GB on one core. The files are generated at run time; the
// "peak_rss_mb" counter is the process's peak resident size after the case (run one
// case per process, --benchmark_filter=..., to read it for that case alone).

#include <benchmark/benchmark.h>

#include "bench_application.h"
#include "bench_window.h"

#include "app/identifier_column_dialog.h"
#include "core/errors.h"
#include "core/json_io.h"
#include "core/project.h"
#include "data_io/rows/csv_grid.h"
#include "data_io/readers/workbook_fast_reader.h"
#include "data_io/entry/geochem_import.h"
#include "data_io/review/import_recipe.h"
#include "data_io/review/recipe_import.h"
#include "data_io/review/recipe_validation.h"
#include "data_io/readers/workbook_grid.h"
#include "data_io/readers/workbook_object_model.h"
#include "data_io/review/workbook_schema.h"
#include "projects/project_file.h"
#include "ui/dialogs/workbook_import_dialog.h"
#include "ui/dialogs/workbook_import_page.h"
#include "ui/kit/kit_dialogs.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>
#include <zip.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>

using namespace varonite;

namespace {

std::string repeat(const std::string& piece, std::size_t times)
{
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString write_zip_at(const QString& path, const std::map<std::string, std::string>& members);

QString write_zip(const QString& name, const std::map<std::string, std::string>& members)
{
    return write_zip_at(folder().filePath(name), members);
}

QString write_zip_at(const QString& path, const std::map<std::string, std::string>& members)
{
    QFile::remove(path);
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (const auto& [member, data] : members)
        zip_file_add(archive, member.c_str(), zip_source_buffer(archive, data.data(), data.size(), 0), ZIP_FL_OVERWRITE);
    zip_close(archive);
    return path;
}

const std::string REL_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// One worksheet part named by `entries` sheet entries, readable by every reader.
QString write_workbook(const QString& name, const std::string& sheet, const std::string& workbook_extra = {},
                       int entries = 1)
{
    std::string sheets;
    for (int i = 0; i < entries; ++i)
        sheets += "<sheet name=\"S" + std::to_string(i) + "\" sheetId=\"1\" r:id=\"rId1\"/>";
    return write_zip(
        name,
        {{"[Content_Types].xml",
          "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Override PartName=\"/xl/workbook.xml\" "
          "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/></Types>"},
         {"xl/_rels/workbook.xml.rels",
          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
          "Type=\"" + REL_NS + "/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
         {"xl/workbook.xml", "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\""
                                 + REL_NS + "\">" + workbook_extra + "<sheets>" + sheets + "</sheets></workbook>"},
         {"xl/worksheets/sheet1.xml", sheet}});
}

std::string worksheet(const std::string& data, const std::string& head = {}, const std::string& tail = {})
{
    return "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\"" + REL_NS + "\">"
           + head + "<sheetData>" + data + "</sheetData>" + tail + "</worksheet>";
}

std::string small_table()
{
    return "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Sample</t></is></c><c r=\"B1\" t=\"inlineStr\"><is><t>SiO2</t>"
           "</is></c></row><row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>S1</t></is></c><c r=\"B2\"><v>50</v></c></row>";
}

QString write_text(const QString& name, const QByteArray& bytes)
{
    const QString path = folder().filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
    return path;
}

void report_memory(benchmark::State& state)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    // The bounds every case is held to, printed beside its figures.
    state.counters["bound_ms"] = 5000;
    state.counters["bound_mb"] = 1024;
}

// Runs every workbook reader on the file; a refusal is a result too.
void read_with_every_reader(benchmark::State& state, const QString& path)
{
    const std::vector<std::function<void()>> readers{
        [&] { read_workbook_grid_fast(path); },
        [&] { read_workbook_grid(path); },
        [&] { inspect_excel_workbook(path); },
        [&] { read_xlsx_tables(path); },
    };
    const int which = static_cast<int>(state.range(0));
    int refused = 0;
    for (auto _ : state) {
        try {
            readers[static_cast<std::size_t>(which)]();
        } catch (const VaroniteError&) {
            ++refused;
        }
    }
    state.counters["refused"] = refused > 0 ? 1 : 0;
    state.SetLabel(which == 0 ? "fast" : which == 1 ? "full" : which == 2 ? "light summaries" : "light tables");
    report_memory(state);
}

#define EVERY_READER(name) BENCHMARK(name)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(1)

// The quick import of the file; a refusal is a result too.
void quick_import(benchmark::State& state, const QString& path)
{
    int refused = 0;
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(import_geochem_datasets(path).size());
        } catch (const VaroniteError&) {
            ++refused;
        }
    }
    state.counters["refused"] = refused;
    report_memory(state);
}

// A workbook made by tests/fixtures/make_hostile_workbooks.py (a few hundred megabytes
// of shared strings in a file of about 1 MB), named by VARONITE_HOSTILE_WORKBOOK. Run
// one reader per process under /usr/bin/time -v for its peak memory.
void BM_hostile_workbook_file(benchmark::State& state)
{
    const QByteArray path = qgetenv("VARONITE_HOSTILE_WORKBOOK");
    if (path.isEmpty()) {
        state.SkipWithError("set VARONITE_HOSTILE_WORKBOOK to a file of make_hostile_workbooks.py");
        return;
    }
    read_with_every_reader(state, QString::fromLocal8Bit(path));
}
EVERY_READER(BM_hostile_workbook_file);

void BM_hostile_deep_workbook_part(benchmark::State& state)
{
    static const QString path =
        write_workbook(QStringLiteral("deep.xlsx"), worksheet(small_table()), repeat("<x>", 100000) + repeat("</x>", 100000));
    read_with_every_reader(state, path);
}
EVERY_READER(BM_hostile_deep_workbook_part);

void BM_hostile_deep_sheet_data(benchmark::State& state)
{
    static const QString path = write_workbook(
        QStringLiteral("deep_data.xlsx"),
        worksheet("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is>" + repeat("<x>", 1000000) + repeat("</x>", 1000000)
                  + "</is></c></row>"));
    read_with_every_reader(state, path);
}
EVERY_READER(BM_hostile_deep_sheet_data);

void BM_hostile_million_hidden_column_ranges(benchmark::State& state)
{
    static const QString path = write_workbook(
        QStringLiteral("cols.xlsx"),
        worksheet(small_table(), "<cols>" + repeat("<col min=\"1\" max=\"16384\" hidden=\"1\"/>", 1000000) + "</cols>"));
    read_with_every_reader(state, path);
}
EVERY_READER(BM_hostile_million_hidden_column_ranges);

void BM_hostile_overlapping_merges(benchmark::State& state)
{
    static const QString path = write_workbook(
        QStringLiteral("merges.xlsx"),
        worksheet(small_table(), {}, "<mergeCells>" + repeat("<mergeCell ref=\"A1:B1000000\"/>", 1000) + "</mergeCells>"));
    read_with_every_reader(state, path);
}
EVERY_READER(BM_hostile_overlapping_merges);

void BM_hostile_whole_sheet_hyperlink(benchmark::State& state)
{
    static const QString path = write_workbook(
        QStringLiteral("link.xlsx"),
        worksheet(small_table(), {}, "<hyperlinks><hyperlink ref=\"A1:XFD1048576\" location=\"S0!A1\"/></hyperlinks>"));
    read_with_every_reader(state, path);
}
EVERY_READER(BM_hostile_whole_sheet_hyperlink);

void BM_hostile_fifty_entries_one_part(benchmark::State& state)
{
    static const QString path = [] {
        std::string rows;
        for (int r = 1; r <= 2000; ++r)
            rows += "<row r=\"" + std::to_string(r) + "\">" + repeat("<c><v>1.5</v></c>", 500) + "</row>";
        return write_workbook(QStringLiteral("entries.xlsx"), worksheet(rows), {}, 50);
    }();
    read_with_every_reader(state, path);
}
EVERY_READER(BM_hostile_fifty_entries_one_part);

void BM_hostile_rows_without_positions(benchmark::State& state)
{
    static const QString path = [] {
        std::string rows = "<row>" + repeat("<c t=\"inlineStr\"><is><t>SiO2</t></is></c>", 20) + "</row>";
        rows += repeat("<row>" + repeat("<c><v>48.25</v></c>", 20) + "</row>", 90000);
        return write_workbook(QStringLiteral("no_r.xlsx"), worksheet(rows));
    }();
    read_with_every_reader(state, path);
}
EVERY_READER(BM_hostile_rows_without_positions);

void BM_hostile_csv_200k_columns(benchmark::State& state)
{
    static const QString path = [] {
        QByteArray text = "Sample";
        for (int c = 1; c < 200000; ++c) text += ",Ba";
        text += "\nS1" + QByteArray(199999, ',') + "\n";
        return write_text(QStringLiteral("columns.csv"), text);
    }();
    for (auto _ : state) {
        try {
            import_geochem_datasets(path);
        } catch (const VaroniteError&) {
        }
    }
    report_memory(state);
}
BENCHMARK(BM_hostile_csv_200k_columns)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_hostile_csv_wide_header_short_lines(benchmark::State& state)
{
    static const QString path = [] {
        QByteArray text = "Sample";
        for (int c = 1; c < 200000; ++c) text += ",c" + QByteArray::number(c);
        text += '\n';
        text += QByteArray(16 * 1024 * 1024, '\n').replace("\n\n", "1\n");
        return write_text(QStringLiteral("short_lines.csv"), text);
    }();
    for (auto _ : state) {
        try {
            import_geochem_datasets(path);
        } catch (const VaroniteError&) {
        }
        try {
            read_csv_table(path);
        } catch (const VaroniteError&) {
        }
    }
    report_memory(state);
}
BENCHMARK(BM_hostile_csv_wide_header_short_lines)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_hostile_json_many_keys(benchmark::State& state)
{
    static const QByteArray text = [] {
        QByteArray t = "{";
        for (int k = 0; k < 1000000; ++k) t += "\"key" + QByteArray::number(k) + "\": " + QByteArray::number(k) + ",";
        t += "\"key0\": 1}";
        return t;  // about 17 MB
    }();
    for (auto _ : state) {
        const Record record = parse_json(text);
        benchmark::DoNotOptimize(dump_json(record).size());
    }
    report_memory(state);
}
BENCHMARK(BM_hostile_json_many_keys)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_hostile_json_deep_nesting(benchmark::State& state)
{
    static const QByteArray text = QByteArray(10 * 1024 * 1024, '[') + QByteArray(10 * 1024 * 1024, ']');
    for (auto _ : state) {
        try {
            parse_json(text);
        } catch (const VaroniteError&) {
        }
    }
    report_memory(state);
}
BENCHMARK(BM_hostile_json_deep_nesting)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---------------------------------------------------------------------------------
// Cost bounded by the file, not by its shape. Bounds: a file of up to 20 MB ends within
// 5 s and 1 GB (peak_rss_mb), accepted or refused. Run each case in a process of its own.

// One record of 1,000,000 columns (9.9 MB): the numbers read ahead of the sample
// builder take room for the rows present, not 8 KB per column.
void BM_hostile_csv_million_columns_one_row(benchmark::State& state)
{
    static const QString path = [] {
        QByteArray text = "Sample";
        for (int c = 1; c < 1000000; ++c) text += ",c" + QByteArray::number(c);
        text += "\nS1" + QByteArray(999999, ',') + "\n";
        return write_text(QStringLiteral("million_columns.csv"), text);
    }();
    quick_import(state, path);
}
BENCHMARK(BM_hostile_csv_million_columns_one_row)->Unit(benchmark::kMillisecond)->Iterations(1);

// One record of 1,000,000 columns whose headers each hold a variable's name, a
// qualifier and a unit ("sio2_pec_wt_17", 19 MB): the costliest headers for the
// recognition of qualified forms, as each passes its first look and is then read
// word by word.
void BM_hostile_csv_million_qualified_headers(benchmark::State& state)
{
    static const QString path = [] {
        QByteArray text = "Sample";
        for (int c = 1; c < 1000000; ++c) text += ",sio2_pec_wt_" + QByteArray::number(c);
        text += "\nS1" + QByteArray(999999, ',') + "\n";
        return write_text(QStringLiteral("million_qualified_headers.csv"), text);
    }();
    quick_import(state, path);
}
BENCHMARK(BM_hostile_csv_million_qualified_headers)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same file through the window's "Import data" action: the check for a missing
// sample column, then the import.
void BM_hostile_csv_million_columns_window_action(benchmark::State& state)
{
    static const QString path = [] {
        QByteArray text = "Sample";
        for (int c = 1; c < 1000000; ++c) text += ",c" + QByteArray::number(c);
        text += "\nS1" + QByteArray(999999, ',') + "\n";
        return write_text(QStringLiteral("million_columns_window.csv"), text);
    }();
    int refused = 0;
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(identifier_fallback_requests(path).size());
            benchmark::DoNotOptimize(import_geochem_datasets(path).size());
        } catch (const VaroniteError&) {
            ++refused;
        }
    }
    state.counters["refused"] = refused;
    report_memory(state);
}
BENCHMARK(BM_hostile_csv_million_columns_window_action)->Unit(benchmark::kMillisecond)->Iterations(1);

// 10,000 small sheets of the same workbook part through the quick import.
void BM_hostile_ten_thousand_small_sheets(benchmark::State& state)
{
    static const QString path = write_workbook(
        QStringLiteral("many_sheets.xlsx"),
        worksheet("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Sample</t></is></c>" + [] {
            std::string header;
            for (int c = 2; c <= 80; ++c)
                header += "<c t=\"inlineStr\"><is><t>X" + std::to_string(c) + "</t></is></c>";
            return header;
        }() + "</row><row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>S1</t></is></c>"
              + repeat("<c><v>1.5</v></c>", 79) + "</row>"),
        {}, 10000);
    quick_import(state, path);
}
BENCHMARK(BM_hostile_ten_thousand_small_sheets)->Unit(benchmark::kMillisecond)->Iterations(1);

// Shared strings of millions of formatting runs (a file of about 1 MB), and one string
// of 100 MB, through the window's Excel road: the grid read, the proposed recipes and
// their import.
std::string shared_strings_part(const std::string& items)
{
    return "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" + items + "</sst>";
}

QString write_shared_strings_workbook(const QString& name, const std::string& items)
{
    const std::string sheet = worksheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"inlineStr\"><is>"
                                        "<t>SiO2</t></is></c></row><row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c>"
                                        "<c r=\"B2\"><v>50</v></c></row>");
    const std::string rels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
        "Type=\"" + REL_NS + "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" + REL_NS
        + "/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>";
    return write_zip(
        name,
        {{"[Content_Types].xml",
          "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Override PartName=\"/xl/workbook.xml\" "
          "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/></Types>"},
         {"xl/_rels/workbook.xml.rels", rels},
         {"xl/workbook.xml", "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\""
                                 + REL_NS + "\"><sheets><sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
         {"xl/sharedStrings.xml", shared_strings_part(items)},
         {"xl/worksheets/sheet1.xml", sheet}});
}

void excel_import_action(benchmark::State& state, const QString& path)
{
    int refused = 0;
    for (auto _ : state) {
        try {
            const WorkbookGrid grid = read_workbook_grid_fast(path);
            std::vector<ImportRecipe> recipes;
            for (const SheetStructureAnalysis& sheet : analyze_workbook_structure(grid).sheets)
                if (sheet.schema) recipes.push_back(import_recipe_from_schema(*sheet.schema));
            benchmark::DoNotOptimize(import_excel_with_recipes(path, recipes, {.workbook = &grid}).size());
        } catch (const VaroniteError&) {
            ++refused;
        }
    }
    state.counters["refused"] = refused;
    report_memory(state);
}

void BM_hostile_formatting_runs_excel_action(benchmark::State& state)
{
    static const QString path = write_shared_strings_workbook(
        QStringLiteral("runs.xlsx"),
        "<si><t>Sample</t></si><si>" + repeat("<r><rPr><b/></rPr><t>a</t></r>", 3000000) + "</si>");
    excel_import_action(state, path);
}
BENCHMARK(BM_hostile_formatting_runs_excel_action)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same file through each reader on its own.
void BM_hostile_formatting_runs_readers(benchmark::State& state)
{
    static const QString path = write_shared_strings_workbook(
        QStringLiteral("runs_readers.xlsx"),
        "<si><t>Sample</t></si><si>" + repeat("<r><rPr><b/></rPr><t>a</t></r>", 3000000) + "</si>");
    read_with_every_reader(state, path);
}
EVERY_READER(BM_hostile_formatting_runs_readers);

void BM_hostile_long_string_excel_action(benchmark::State& state)
{
    static const QString path = write_shared_strings_workbook(
        QStringLiteral("long.xlsx"), "<si><t>Sample</t></si><si><t>" + std::string(100u << 20, 'a') + "</t></si>");
    excel_import_action(state, path);
}
BENCHMARK(BM_hostile_long_string_excel_action)->Unit(benchmark::kMillisecond)->Iterations(1);

// A project of 100,000 distinct chemistry keys (two samples holding all of them): the
// save must cost within twice the load, in time and memory. Run each direction in a
// process of its own: "rss_before_mb" is the resident peak before the step (the
// project built, or the file written), "peak_rss_mb" the peak after it.
Project distinct_keys_project()
{
    Dataset dataset{.name = QStringLiteral("Keys")};
    for (int n = 0; n < 2; ++n) {
        Sample s{.name = QStringLiteral("S-%1").arg(n)};
        for (int k = 0; k < 100000; ++k) s.chemistry[QStringLiteral("Element_%1").arg(k)] = 0.5 + k % 97;
        dataset.samples.push_back(make_sample(std::move(s)));
    }
    return Project({.datasets = {make_dataset(std::move(dataset))}});
}

void BM_hostile_project_distinct_keys_save(benchmark::State& state)
{
    Project project = distinct_keys_project();
    const QString path = folder().filePath(QStringLiteral("keys.varonite"));
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    for (auto _ : state) benchmark::DoNotOptimize(save_project(path, project).size());
    state.counters["rss_before_mb"] = static_cast<double>(before.ru_maxrss) / 1024.0;
    report_memory(state);
}
BENCHMARK(BM_hostile_project_distinct_keys_save)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_hostile_project_distinct_keys_load(benchmark::State& state)
{
    const QString path = folder().filePath(QStringLiteral("keys_load.varonite"));
    {
        Project project = distinct_keys_project();
        save_project(path, project);
    }
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    for (auto _ : state) benchmark::DoNotOptimize(load_project(path).datasets.size());
    state.counters["rss_before_mb"] = static_cast<double>(before.ru_maxrss) / 1024.0;
    report_memory(state);
}
BENCHMARK(BM_hostile_project_distinct_keys_load)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---------------------------------------------------------------------------------
// The budget of a file of 20 MB or less: read or refused within 5 s and 1 GB by every
// reader and both import roads. The files are made once into
// $VARONITE_BENCH_DIR/hostile (default /tmp/varonite_bench/hostile) and kept, so that a
// later process's "peak_rss_mb" is the reading's own (run the first time twice, one
// case per process).

QString kept_file(const QString& name, const std::function<void(const QString&)>& make)
{
    const char* env = std::getenv("VARONITE_BENCH_DIR");
    const QString dir = (env != nullptr ? QString::fromUtf8(env) : QStringLiteral("/tmp/varonite_bench"))
                        + QStringLiteral("/hostile");
    QDir().mkpath(dir);
    const QString path = dir + u'/' + name;
    if (!QFileInfo::exists(path)) make(path);
    return path;
}

// A workbook whose sheet is `sheet`, with `shared` as its shared strings (none when empty).
void write_budget_workbook(const QString& path, const std::string& sheet, const std::string& shared)
{
    std::string rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                       "<Relationship Id=\"rId1\" Type=\"" + REL_NS + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>";
    std::map<std::string, std::string> members{
        {"[Content_Types].xml",
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Override PartName=\"/xl/workbook.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/></Types>"},
        {"xl/workbook.xml", "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\""
                                + REL_NS + "\"><sheets><sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/worksheets/sheet1.xml", sheet}};
    if (!shared.empty()) {
        rels += "<Relationship Id=\"rId2\" Type=\"" + REL_NS + "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
        members["xl/sharedStrings.xml"] = shared_strings_part(shared);
    }
    members["xl/_rels/workbook.xml.rels"] = rels + "</Relationships>";
    write_zip_at(path, members);
}

const std::string SHARED_SHEET = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"inlineStr\"><is><t>SiO2</t>"
                                 "</is></c></row><row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c><c r=\"B2\"><v>50</v></c></row>";

QString formatting_runs_shared_file()
{
    return kept_file(QStringLiteral("runs_shared.xlsx"), [](const QString& path) {
        write_budget_workbook(path, worksheet(SHARED_SHEET),
                              "<si><t>Sample</t></si><si>" + repeat("<r><rPr><b/></rPr><t>a</t></r>", 3000000) + "</si>");
    });
}

QString formatting_runs_inline_file()
{
    return kept_file(QStringLiteral("runs_inline.xlsx"), [](const QString& path) {
        write_budget_workbook(path,
                              worksheet("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Sample</t></is></c>"
                                        "<c r=\"B1\" t=\"inlineStr\"><is><t>SiO2</t></is></c></row><row r=\"2\">"
                                        "<c r=\"A2\" t=\"inlineStr\"><is>"
                                        + repeat("<r><rPr><b/></rPr><t>a</t></r>", 3000000)
                                        + "</is></c><c r=\"B2\"><v>50</v></c></row>"),
                              {});
    });
}

QString long_string_file()
{
    return kept_file(QStringLiteral("long_string.xlsx"), [](const QString& path) {
        write_budget_workbook(path, worksheet(SHARED_SHEET),
                              "<si><t>Sample</t></si><si><t>" + std::string(100u << 20, 'a') + "</t></si>");
    });
}

// 100,000 columns of 45 rows (about 18.7 MB).
QString wide_csv_file()
{
    return kept_file(QStringLiteral("wide_100k_45.csv"), [](const QString& path) {
        QByteArray text = "Sample";
        for (int c = 1; c < 100000; ++c) text += ",E" + QByteArray::number(c);
        text += '\n';
        for (int r = 1; r <= 45; ++r) {
            text += "S" + QByteArray::number(r);
            for (int c = 1; c < 100000; ++c) text += ",4.1";
            text += '\n';
        }
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(text);
    });
}

// The window's own "Importar datos" on the file, as a user takes it: the check of a CSV
// (its identifier question answered with the proposed column) or the review of a
// workbook (the real dialog, its proposal taken with its "Importar" button), the import
// and the samples added, until the event loop falls idle. The window is made and shown
// outside the timing; "rss_before_mb" is the process's resident size then, and the
// label is the error the window showed, if any.
void window_import_action(benchmark::State& state, const QString& path)
{
    bench::bench_application();
    bench::answer_dialogs_with(path);
    QString shown_error;
    kit_dialogs().critical = [&shown_error](QWidget*, const QString& text) { shown_error = text; };
    std::size_t samples = 0;
    double rss_before_mb = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        shown_error.clear();
        auto window = bench::shown_window();
        window->ask_identifier_column = [](QWidget*, const IdentifierFallbackRequest& request) {
            IdentifierColumnDialog dialog(request);
            dialog._use_selected();
            return std::pair{dialog.choice, dialog.selected_column};
        };
        window->review_workbook = [](QWidget* parent, const WorkbookGrid& grid, const QString& title)
            -> std::optional<std::vector<ImportRecipe>> {
            WorkbookImportPreviewDialog dialog(grid, parent, {.title = title});
            QTimer::singleShot(0, &dialog, [&dialog] {
                // A sheet the review leaves out for holding no analyses is one a user who
                // wants its rows ticks by hand: the budget holds on that road too.
                if (!dialog.import_button()->isEnabled())
                    for (SheetRecipePage* page : dialog.pages())
                        if (!page->is_included() && page->include_checkbox()) page->include_checkbox()->setChecked(true);
                if (dialog.import_button()->isEnabled())
                    dialog.import_button()->click();
                else
                    dialog.reject();
            });
            if (dialog.exec() != QDialog::Accepted) {
                kit_dialogs().critical(parent, QStringLiteral("the review offers no import"));
                return std::nullopt;
            }
            return dialog.recipes();
        };
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        rss_before_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
        state.ResumeTiming();
        window->import_data();
        bench::run_until_idle();
        state.PauseTiming();
        samples = window->current_project().all_samples().size();
        window.reset();
        bench::run_until_idle();
        state.ResumeTiming();
    }
    state.counters["samples"] = static_cast<double>(samples);
    state.counters["refused"] = shown_error.isEmpty() ? 0 : 1;
    state.counters["rss_before_mb"] = rss_before_mb;
    report_memory(state);
    state.SetLabel(("window's import action" + (shown_error.isEmpty() ? QString() : QStringLiteral(": ") + shown_error.simplified().left(160))).toStdString());
    reset_kit_dialogs();
}

// Every workbook reader, the quick import, the engine's Excel road and the window's
// own import action.
void read_budget_workbook(benchmark::State& state, const QString& path)
{
    const int which = static_cast<int>(state.range(0));
    if (which < 4) return read_with_every_reader(state, path);
    if (which == 4) {
        quick_import(state, path);
        state.SetLabel("quick import");
        return;
    }
    if (which == 5) {
        excel_import_action(state, path);
        state.SetLabel("Excel import action");
        return;
    }
    window_import_action(state, path);
}

#define EVERY_WORKBOOK_ROAD(name) BENCHMARK(name)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->Iterations(1)

void BM_budget_formatting_runs_shared(benchmark::State& state) { read_budget_workbook(state, formatting_runs_shared_file()); }
EVERY_WORKBOOK_ROAD(BM_budget_formatting_runs_shared);

void BM_budget_formatting_runs_inline(benchmark::State& state) { read_budget_workbook(state, formatting_runs_inline_file()); }
EVERY_WORKBOOK_ROAD(BM_budget_formatting_runs_inline);

void BM_budget_long_shared_string(benchmark::State& state) { read_budget_workbook(state, long_string_file()); }
EVERY_WORKBOOK_ROAD(BM_budget_long_shared_string);

// The wide CSV file through the grid road, the row road and the window's quick import
// (its two steps on one reading).
void BM_budget_wide_csv(benchmark::State& state)
{
    const QString path = wide_csv_file();
    const int which = static_cast<int>(state.range(0));
    int refused = 0;
    for (auto _ : state) {
        try {
            if (which == 0) benchmark::DoNotOptimize(detail::read_csv_grid(path).rows);
            if (which == 1) benchmark::DoNotOptimize(read_csv_table(path).rows.size());
            if (which == 2) {
                QuickImportSource source(path);
                benchmark::DoNotOptimize(source.identifier_fallback_requests().size());
                benchmark::DoNotOptimize(source.datasets().size());
            }
        } catch (const VaroniteError&) {
            ++refused;
        }
    }
    state.counters["refused"] = refused;
    state.SetLabel(which == 0 ? "grid road" : which == 1 ? "row road" : "quick import");
    report_memory(state);
}
BENCHMARK(BM_budget_wide_csv)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(1);

// Two million number cells that hold no number: each is read as text with a warning,
// and the warnings name the first few. Every road builds a million samples, each row
// with a duplicate name and an invalid SiO2, of which the dataset names the first
// thousand of each kind: an 'n.d.' of column A is a missing-value mark, no header for
// Nd, so the sheet is read by its rows.
QString doubtful_cells_file()
{
    return kept_file(QStringLiteral("doubtful_2m.xlsx"), [](const QString& path) {
        std::string rows = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Sample</t></is></c><c r=\"B1\" t=\"inlineStr\">"
                           "<is><t>SiO2</t></is></c></row>";
        for (int r = 2; r <= 1000000; ++r) {
            const std::string n = std::to_string(r);
            rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>n.d.</v></c><c r=\"B" + n + "\"><v>abc</v></c></row>";
        }
        write_budget_workbook(path, worksheet(rows), {});
    });
}

void BM_budget_doubtful_cells(benchmark::State& state) { read_budget_workbook(state, doubtful_cells_file()); }
EVERY_WORKBOOK_ROAD(BM_budget_doubtful_cells);

// A sheet of 2,000,000 cells stored bottom row first and right to left in each row:
// every cell is placed by its reference (the light readers gather them first).
QString reversed_cells_file()
{
    return kept_file(QStringLiteral("reversed_2m.xlsx"), [](const QString& path) {
        std::string rows;
        for (int r = 100000; r >= 2; --r) {
            const std::string n = std::to_string(r);
            rows += "<row r=\"" + n + "\">";
            for (int c = 20; c >= 2; --c) rows += "<c r=\"" + std::string(1, char('A' + c - 1)) + n + "\"><v>" + n + ".5</v></c>";
            rows += "<c r=\"A" + n + "\" t=\"inlineStr\"><is><t>S" + n + "</t></is></c></row>";
        }
        std::string header = "<row r=\"1\">";
        for (int c = 20; c >= 1; --c)
            header += "<c r=\"" + std::string(1, char('A' + c - 1)) + "1\" t=\"inlineStr\"><is><t>"
                      + (c == 1 ? std::string("Sample") : "E" + std::to_string(c)) + "</t></is></c>";
        write_budget_workbook(path, worksheet(rows + header + "</row>"), {});
    });
}

void BM_budget_reversed_cells(benchmark::State& state) { read_budget_workbook(state, reversed_cells_file()); }
EVERY_WORKBOOK_ROAD(BM_budget_reversed_cells);

// One shared string of 35,000,000 formatting runs (525 MB of XML, about 1 MB zipped):
// a cell holds at most 32,767 characters, and the runs past them are passed over.
QString thirty_five_million_runs_file()
{
    return kept_file(QStringLiteral("runs_35m_shared.xlsx"), [](const QString& path) {
        write_budget_workbook(path, worksheet(SHARED_SHEET),
                              "<si><t>Sample</t></si><si>" + repeat("<r><t>a</t></r>", 35000000) + "</si>");
    });
}

void BM_budget_thirty_five_million_runs(benchmark::State& state)
{
    read_budget_workbook(state, thirty_five_million_runs_file());
}
EVERY_WORKBOOK_ROAD(BM_budget_thirty_five_million_runs);

// The same runs in one inline string of a cell (A2, the sample's name): every reader
// reads the cell's text up to what a cell holds and passes over the other runs by
// their raw bytes.
QString thirty_five_million_inline_runs_file()
{
    return kept_file(QStringLiteral("runs_35m_inline.xlsx"), [](const QString& path) {
        write_budget_workbook(path,
                              worksheet("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Sample</t></is></c>"
                                        "<c r=\"B1\" t=\"inlineStr\"><is><t>SiO2</t></is></c></row><row r=\"2\">"
                                        "<c r=\"A2\" t=\"inlineStr\"><is>"
                                        + repeat("<r><t>a</t></r>", 35000000)
                                        + "</is></c><c r=\"B2\"><v>50</v></c></row>"),
                              {});
    });
}

void BM_budget_thirty_five_million_inline_runs(benchmark::State& state)
{
    read_budget_workbook(state, thirty_five_million_inline_runs_file());
}
EVERY_WORKBOOK_ROAD(BM_budget_thirty_five_million_inline_runs);

// 20,000 sheet entries naming one worksheet part of 50 samples: the part is read once.
QString entries_on_one_part_file()
{
    return kept_file(QStringLiteral("entries_20k_one_part.xlsx"), [](const QString& path) {
        std::string rows = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Sample</t></is></c><c r=\"B1\" "
                           "t=\"inlineStr\"><is><t>SiO2</t></is></c></row>";
        for (int r = 2; r <= 51; ++r) {
            const std::string n = std::to_string(r);
            rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"inlineStr\"><is><t>S" + n + "</t></is></c><c r=\"B"
                    + n + "\"><v>50.5</v></c></row>";
        }
        std::string entries;
        for (int i = 1; i <= 20000; ++i)
            entries += "<sheet name=\"S" + std::to_string(i) + "\" sheetId=\"" + std::to_string(i) + "\" r:id=\"rId1\"/>";
        std::map<std::string, std::string> members{
            {"[Content_Types].xml",
             "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Override "
             "PartName=\"/xl/workbook.xml\" "
             "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/></Types>"},
            {"xl/workbook.xml", "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\""
                                    + REL_NS + "\"><sheets>" + entries + "</sheets></workbook>"},
            {"xl/_rels/workbook.xml.rels",
             "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
             "Id=\"rId1\" Type=\"" + REL_NS + "/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
            {"xl/worksheets/sheet1.xml", worksheet(rows)}};
        write_zip_at(path, members);
    });
}

void BM_budget_entries_on_one_part(benchmark::State& state) { read_budget_workbook(state, entries_on_one_part_file()); }
EVERY_WORKBOOK_ROAD(BM_budget_entries_on_one_part);

// 999,999 distinct sample names that read like "n.d." (".n-d.", "(n_d)", ...): each
// is a text whose key is the key of Nd, beside a SiO2 value. Each is a missing-value
// mark, never a header: the review reads the sheet by its rows, a million samples
// named as written, none of them holding Nd.
QString nd_like_names_file()
{
    return kept_file(QStringLiteral("nd_names_1m.xlsx"), [](const QString& path) {
        static const char marks[] = {'.', '-', '_', '(', ')', '/'};
        std::string rows = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Sample</t></is></c><c r=\"B1\" "
                           "t=\"inlineStr\"><is><t>SiO2</t></is></c></row>";
        for (int i = 1; i <= 999999; ++i) {
            std::string before, after;
            for (int k = i, d = 0; k > 0; k /= 6, ++d) (d % 2 == 0 ? before : after) += marks[k % 6];
            const std::string n = std::to_string(i + 1);
            rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"inlineStr\"><is><t>" + before + "n" + after.substr(0, 1)
                    + "d" + after.substr(std::min<std::size_t>(1, after.size())) + "</t></is></c><c r=\"B" + n
                    + "\"><v>50.5</v></c></row>";
        }
        write_budget_workbook(path, worksheet(rows), {});
    });
}

void BM_budget_nd_like_names(benchmark::State& state) { read_budget_workbook(state, nd_like_names_file()); }
EVERY_WORKBOOK_ROAD(BM_budget_nd_like_names);

// The same careless list with its names written as the marks are ("n..d.", "_n..d.",
// "/n..d.", ...: a bijective count in six marks before "n..d."), under "Sample | SiO2".
// The sheet is a list of 999,999 samples on every road, the review's included: read in
// rows as the quick roads read it, never turned into one sample of 999,999 fields.
QString nd_marks_as_names_file()
{
    return kept_file(QStringLiteral("nd_marks_as_names_1m.xlsx"), [](const QString& path) {
        static const char marks[] = {'_', '/', '.', '-', '(', ')'};
        std::string rows = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Sample</t></is></c><c r=\"B1\" "
                           "t=\"inlineStr\"><is><t>SiO2</t></is></c></row>";
        for (int i = 0; i < 999999; ++i) {
            std::string prefix;
            for (int k = i; k > 0; k = (k - 1) / 6) prefix.insert(prefix.begin(), marks[(k - 1) % 6]);
            const std::string n = std::to_string(i + 2);
            rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"inlineStr\"><is><t>" + prefix + "n..d.</t></is></c><c r=\"B"
                    + n + "\"><v>50.5</v></c></row>";
        }
        write_budget_workbook(path, worksheet(rows), {});
    });
}

// The review's road without a window: the sheet's reading proposed, its recipe checked
// and imported as the window imports a proposal it may take. "samples" is what it
// stored; "blocked" is 1 where the proposal may not be imported as it stands.
void BM_budget_nd_marks_as_names_review(benchmark::State& state)
{
    const QString path = nd_marks_as_names_file();
    std::size_t samples = 0;
    int blocked = 0;
    for (auto _ : state) {
        const WorkbookGrid grid = read_workbook_grid_fast(path);
        const WorkbookStructureAnalysis analysis = analyze_workbook_structure(grid);
        std::vector<ImportRecipe> recipes;
        for (std::size_t i = 0; i < analysis.sheets.size(); ++i) {
            if (!analysis.sheets[i].schema) continue;
            ImportRecipe recipe = import_recipe_from_schema(*analysis.sheets[i].schema);
            blocked += analysis.sheets[i].schema->blocking || !validate_import_recipe(recipe, &grid.sheets[i]).isEmpty();
            recipes.push_back(std::move(recipe));
        }
        samples = 0;
        for (const Dataset& dataset : import_excel_with_recipes(path, recipes, {.workbook = &grid}))
            samples += dataset.samples.size();
    }
    state.counters["samples"] = static_cast<double>(samples);
    state.counters["blocked"] = blocked;
    report_memory(state);
}
BENCHMARK(BM_budget_nd_marks_as_names_review)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_budget_nd_marks_as_names(benchmark::State& state) { read_budget_workbook(state, nd_marks_as_names_file()); }
EVERY_WORKBOOK_ROAD(BM_budget_nd_marks_as_names);

// The million-column CSV above through the window's own import action.
void BM_budget_million_columns_window_action(benchmark::State& state)
{
    window_import_action(state, kept_file(QStringLiteral("million_columns.csv"), [](const QString& path) {
        QByteArray text = "Sample";
        for (int c = 1; c < 1000000; ++c) text += ",c" + QByteArray::number(c);
        text += "\nS1" + QByteArray(999999, ',') + "\n";
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(text);
    }));
}
BENCHMARK(BM_budget_million_columns_window_action)->Unit(benchmark::kMillisecond)->Iterations(1);

// 4 MB of lines that hold nothing but separators under a short header, {commas a
// line}: through the grid road, the row road, the quick import and the window's action.
void BM_budget_separator_lines(benchmark::State& state)
{
    const int commas = static_cast<int>(state.range(0));
    const QString path = kept_file(QStringLiteral("separator_lines_%1.csv").arg(commas), [commas](const QString& path) {
        QByteArray text = "Sample,SiO2,TiO2\n";
        const QByteArray line = QByteArray(commas, ',') + '\n';
        while (text.size() < (4 << 20)) text += line;
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(text);
    });
    const int which = static_cast<int>(state.range(1));
    if (which == 3) return window_import_action(state, path);
    int refused = 0;
    for (auto _ : state) {
        try {
            if (which == 0) benchmark::DoNotOptimize(detail::read_csv_grid(path).rows);
            if (which == 1) benchmark::DoNotOptimize(read_csv_table(path).rows.size());
            if (which == 2) benchmark::DoNotOptimize(import_geochem_datasets(path).size());
        } catch (const VaroniteError&) {
            ++refused;
        }
    }
    state.counters["refused"] = refused;
    state.SetLabel(which == 0 ? "grid road" : which == 1 ? "row road" : "quick import");
    report_memory(state);
}
BENCHMARK(BM_budget_separator_lines)
    ->ArgsProduct({{1, 2, 100, 10000}, {0, 1, 2, 3}})
    ->ArgNames({"commas", "road"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
