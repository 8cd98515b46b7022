// Workbook and CSV import speed. The input files are generated on first use into
// $VARONITE_BENCH_DIR (default /tmp/varonite_bench) so that bench/compare_workbook_readers.py
// can hand the very same files to the peer readers:
//   numeric_2m.xlsx  one sheet of 100,000 rows x 20 numeric columns (2,000,000 cells)
//   mixed_200k.xlsx  one sheet of 200,000 rows x 10 mixed columns (texts, integers,
//                    reals, dates, booleans; shared strings and styles)
//   wide_100k.csv    100,000 rows x 40 columns of analyses
//   plain_<n>.xlsx   n cells (500k to 4M) in 10 numeric columns, written as a streaming
//                    writer does: no <dimension>, every cell typed "n"
// Peak memory is reported by the comparison script (it runs one benchmark per process).

#include <benchmark/benchmark.h>

#include "rock_csv.h"
#include "data_io/entry/geochem_import.h"
#include "data_io/readers/workbook_fast_reader.h"
#include "data_io/rows/quick_sheet_table.h"
#include "data_io/readers/workbook_grid.h"
#include "data_io/readers/workbook_object_model.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <sys/resource.h>
#include <zip.h>

#include <charconv>
#include <cstdlib>
#include <string>
#include <system_error>
#include <unordered_map>

using namespace varonite;

namespace {

// A cell's number as std::to_string writes it (six decimals), but with a point whatever
// the locale: to_string follows LC_NUMERIC, which the program under measure sets.
std::string point_text(double value)
{
    char text[64];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    return error == std::errc() ? std::string(text, end) : std::string("0");
}

QString bench_dir()
{
    const char* env = std::getenv("VARONITE_BENCH_DIR");
    const QString dir = env != nullptr ? QString::fromUtf8(env) : QStringLiteral("/tmp/varonite_bench");
    QDir().mkpath(dir);
    return dir;
}

std::string column_letters(int column)
{
    std::string s;
    for (int n = column; n > 0; n = (n - 1) / 26) s.insert(s.begin(), static_cast<char>('A' + (n - 1) % 26));
    return s;
}

void write_workbook(const QString& path, const std::string& sheet_xml, const std::string& shared_xml,
                    const std::string& styles_xml)
{
    static const std::string content_types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
        "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
        "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
        "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
        "</Types>";
    static const std::string root_rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
        "</Relationships>";
    static const std::string workbook =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
        "<sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    static const std::string workbook_rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" Target=\"sharedStrings.xml\"/>"
        "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
        "</Relationships>";
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    auto add = [&](const char* name, const std::string& data) {
        zip_source_t* source = zip_source_buffer(archive, data.data(), data.size(), 0);
        zip_file_add(archive, name, source, ZIP_FL_OVERWRITE);
    };
    add("[Content_Types].xml", content_types);
    add("_rels/.rels", root_rels);
    add("xl/workbook.xml", workbook);
    add("xl/_rels/workbook.xml.rels", workbook_rels);
    add("xl/worksheets/sheet1.xml", sheet_xml);
    add("xl/sharedStrings.xml", shared_xml);
    add("xl/styles.xml", styles_xml);
    zip_close(archive);
}

const std::string STYLES =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
    "<fills count=\"1\"><fill><patternFill patternType=\"none\"/></fill></fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"14\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/></cellXfs></styleSheet>";

QString numeric_workbook()
{
    const QString path = bench_dir() + QStringLiteral("/numeric_2m.xlsx");
    if (QFile::exists(path)) return path;
    const int rows = 100000, columns = 20;
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/"
                      "spreadsheetml/2006/main\"><dimension ref=\"A1:T100000\"/><sheetData>";
    xml.reserve(80u * 1024 * 1024);
    for (int r = 1; r <= rows; ++r) {
        xml += "<row r=\"" + std::to_string(r) + "\">";
        for (int c = 1; c <= columns; ++c) {
            const double value = (r * 31 + c * 17) % 10000 / 100.0 + c;
            xml += "<c r=\"" + column_letters(c) + std::to_string(r) + "\"><v>" + point_text(value) + "</v></c>";
        }
        xml += "</row>";
    }
    xml += "</sheetData></worksheet>";
    write_workbook(path, xml,
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"/>",
                   STYLES);
    return path;
}

QString mixed_workbook()
{
    const QString path = bench_dir() + QStringLiteral("/mixed_200k.xlsx");
    if (QFile::exists(path)) return path;
    const int rows = 200000;
    std::string shared = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    const int distinct = 1000;
    for (int i = 0; i < distinct; ++i) shared += "<si><t>Unit " + std::to_string(i) + "</t></si>";
    shared += "<si><t>Sample</t></si>";  // header texts go in as inline strings below
    shared += "</sst>";
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/"
                      "spreadsheetml/2006/main\"><dimension ref=\"A1:J200000\"/><sheetData>";
    xml.reserve(64u * 1024 * 1024);
    for (int r = 1; r <= rows; ++r) {
        const std::string n = std::to_string(r);
        xml += "<row r=\"" + n + "\">";
        xml += "<c r=\"A" + n + "\" t=\"inlineStr\"><is><t>S-" + n + "</t></is></c>";
        xml += "<c r=\"B" + n + "\" t=\"s\"><v>" + std::to_string(r % distinct) + "</v></c>";
        xml += "<c r=\"C" + n + "\"><v>" + std::to_string(40 + r % 30) + "</v></c>";
        xml += "<c r=\"D" + n + "\"><v>" + point_text(0.5 + (r % 997) / 7.0) + "</v></c>";
        xml += "<c r=\"E" + n + "\" s=\"1\"><v>" + std::to_string(40000 + r % 5000) + "</v></c>";
        xml += "<c r=\"F" + n + "\" t=\"b\"><v>" + std::to_string(r % 2) + "</v></c>";
        xml += "<c r=\"G" + n + "\"><v>" + point_text(r * 0.001) + "</v></c>";
        xml += "<c r=\"H" + n + "\" t=\"s\"><v>" + std::to_string((r * 7) % distinct) + "</v></c>";
        xml += "<c r=\"I" + n + "\"><v>" + std::to_string(r % 1000) + "</v></c>";
        xml += "<c r=\"J" + n + "\"><f>C" + n + "*2</f><v>" + std::to_string(2 * (40 + r % 30)) + "</v></c>";
        xml += "</row>";
    }
    xml += "</sheetData></worksheet>";
    write_workbook(path, xml, shared, STYLES);
    return path;
}

QString wide_csv()
{
    const QString path = bench_dir() + QStringLiteral("/wide_100k.csv");
    if (QFile::exists(path)) return path;
    std::string text = "Sample,SiO2,Na2O,K2O";
    for (int c = 4; c < 40; ++c) text += ",E" + std::to_string(c);
    text += "\n";
    for (int r = 1; r <= 100000; ++r) {
        text += "S-" + std::to_string(r) + ",";
        text += std::to_string(45 + r % 20) + ".5," + (r % 50 == 0 ? std::string("<0.5") : std::to_string(3 + r % 3)) + ",1.2";
        for (int c = 4; c < 40; ++c) text += "," + std::to_string((r * c) % 1000) + "." + std::to_string(c % 10);
        text += "\n";
    }
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text.data(), static_cast<qint64>(text.size()));
    return path;
}

// `rows` samples of 10 mixed columns: names, two text columns and seven analyses, 2 % of
// the Rb values reported below a detection limit ("<0.01").
QString mixed_csv(int rows)
{
    const QString path = bench_dir() + QStringLiteral("/mixed_%1.csv").arg(rows);
    if (QFile::exists(path)) return path;
    std::string text = "Sample,Unit,SiO2,TiO2,Al2O3,Na2O,K2O,Rb,Lithology,Sr\n";
    for (int r = 1; r <= rows; ++r) {
        text += "S-" + std::to_string(r) + ",Unit " + std::to_string(r % 40) + ",";
        text += std::to_string(45 + r % 20) + "." + std::to_string(r % 10) + ",";
        text += "0." + std::to_string(100 + r % 900) + ",";
        text += std::to_string(12 + r % 7) + ".25," + std::to_string(2 + r % 3) + ".1,";
        text += std::to_string(1 + r % 4) + ".75,";
        text += (r % 50 == 0 ? std::string("<0.01") : std::to_string(10 + r % 200) + ".5");
        text += r % 3 == 0 ? ",basalt," : ",\"andesite, porphyritic\",";
        text += std::to_string(100 + r % 700) + "\n";
    }
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text.data(), static_cast<qint64>(text.size()));
    return path;
}

// `rows` waters of 10 columns whose ions are given in other units and on other bases
// (meq/L, mmol/L, µmol/L written "uM", me/l, as S, as CaCO3) beside a hardness "T.H":
// every ion's figure is converted on its way in.
QString water_units_csv(int rows)
{
    const QString path = bench_dir() + QStringLiteral("/water_units_%1.csv").arg(rows);
    if (QFile::exists(path)) return path;
    std::string text = "Sample,Ca (meq/L),Mg (meq/L),Na (mmol/L),K (uM),Cl (me/l),SO4-S,Alkalinity (mg/L as CaCO3),"
                       "T.H,Sr (ppm)\n";
    for (int r = 1; r <= rows; ++r) {
        text += "W-" + std::to_string(r) + ",";
        text += std::to_string(1 + r % 9) + "." + std::to_string(r % 100) + ",";
        text += "0." + std::to_string(100 + r % 900) + ",";
        text += std::to_string(r % 5) + ".25," + std::to_string(40 + r % 300) + ",";
        text += std::to_string(1 + r % 20) + ".5," + std::to_string(3 + r % 40) + ".1,";
        text += std::to_string(80 + r % 300) + "," + std::to_string(100 + r % 900) + ",";
        text += (r % 50 == 0 ? std::string("<0.01") : "0." + std::to_string(r % 1000)) + "\n";
    }
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text.data(), static_cast<qint64>(text.size()));
    return path;
}

// The table of mixed_csv(rows) as a workbook written the usual way: texts in the
// shared-string table, numbers as numeric cells, "<0.01" as a text.
QString mixed_import_workbook(int rows)
{
    const QString path = bench_dir() + QStringLiteral("/mixed_import_%1.xlsx").arg(rows);
    if (QFile::exists(path)) return path;
    std::vector<std::string> strings;
    std::unordered_map<std::string, int> index;
    auto shared = [&](const std::string& text) {
        auto [it, inserted] = index.emplace(text, static_cast<int>(strings.size()));
        if (inserted) strings.push_back(text);
        return it->second;
    };
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/"
                      "spreadsheetml/2006/main\"><dimension ref=\"A1:J" + std::to_string(rows + 1) + "\"/><sheetData>";
    xml.reserve(static_cast<std::size_t>(rows) * 400);
    auto text_cell = [&](const std::string& ref, const std::string& text) {
        xml += "<c r=\"" + ref + "\" t=\"s\"><v>" + std::to_string(shared(text)) + "</v></c>";
    };
    auto number_cell = [&](const std::string& ref, const std::string& number) {
        xml += "<c r=\"" + ref + "\"><v>" + number + "</v></c>";
    };
    const char* header[] = {"Sample", "Unit", "SiO2", "TiO2", "Al2O3", "Na2O", "K2O", "Rb", "Lithology", "Sr"};
    xml += "<row r=\"1\">";
    for (int c = 0; c < 10; ++c) text_cell(column_letters(c + 1) + "1", header[c]);
    xml += "</row>";
    for (int r = 1; r <= rows; ++r) {
        const std::string n = std::to_string(r + 1);
        xml += "<row r=\"" + n + "\">";
        text_cell("A" + n, "S-" + std::to_string(r));
        text_cell("B" + n, "Unit " + std::to_string(r % 40));
        number_cell("C" + n, std::to_string(45 + r % 20) + "." + std::to_string(r % 10));
        number_cell("D" + n, "0." + std::to_string(100 + r % 900));
        number_cell("E" + n, std::to_string(12 + r % 7) + ".25");
        number_cell("F" + n, std::to_string(2 + r % 3) + ".1");
        number_cell("G" + n, std::to_string(1 + r % 4) + ".75");
        if (r % 50 == 0)
            text_cell("H" + n, "<0.01");
        else
            number_cell("H" + n, std::to_string(10 + r % 200) + ".5");
        text_cell("I" + n, r % 3 == 0 ? "basalt" : "andesite, porphyritic");
        number_cell("J" + n, std::to_string(100 + r % 700));
        xml += "</row>";
    }
    xml += "</sheetData></worksheet>";
    std::string sst = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"http://schemas.openxmlformats.org/"
                      "spreadsheetml/2006/main\" count=\"" + std::to_string(strings.size()) + "\" uniqueCount=\""
                      + std::to_string(strings.size()) + "\">";
    for (const std::string& text : strings) sst += "<si><t>" + (text == "<0.01" ? std::string("&lt;0.01") : text) + "</t></si>";
    sst += "</sst>";
    write_workbook(path, xml, sst, STYLES);
    return path;
}

void report_peak_memory(benchmark::State& state)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace

static void BM_FastReaderNumeric2M(benchmark::State& state)
{
    const QString path = numeric_workbook();
    for (auto _ : state) {
        WorkbookGrid grid = read_workbook_grid_fast(path);
        benchmark::DoNotOptimize(grid.sheets.front().cells().size());
    }
    report_peak_memory(state);
}
BENCHMARK(BM_FastReaderNumeric2M)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_FastReaderMixed200k(benchmark::State& state)
{
    const QString path = mixed_workbook();
    for (auto _ : state) {
        WorkbookGrid grid = read_workbook_grid_fast(path);
        benchmark::DoNotOptimize(grid.sheets.front().cells().size());
    }
    report_peak_memory(state);
}
BENCHMARK(BM_FastReaderMixed200k)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_CsvImport100kx40(benchmark::State& state)
{
    const QString path = wide_csv();
    for (auto _ : state) {
        std::vector<Dataset> datasets = import_geochem_datasets(path);
        benchmark::DoNotOptimize(datasets.front().samples.size());
    }
    report_peak_memory(state);
}
BENCHMARK(BM_CsvImport100kx40)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same import timed up to the datasets in hand: freeing 100,000 samples from the
// previous round is left out of the timing.
static void BM_CsvToDatasets100kx40(benchmark::State& state)
{
    bench::time_csv_to_datasets(state, wide_csv());
    report_peak_memory(state);
}
BENCHMARK(BM_CsvToDatasets100kx40)->Unit(benchmark::kMillisecond)->Iterations(3);

// A mixed CSV of 100,000 or 200,000 rows x 10 columns to datasets, the freeing of the
// previous round left out of the timing.
static void BM_CsvMixedToDatasets(benchmark::State& state)
{
    bench::time_csv_to_datasets(state, mixed_csv(static_cast<int>(state.range(0))));
    report_peak_memory(state);
}
BENCHMARK(BM_CsvMixedToDatasets)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_CsvWaterUnitsToDatasets(benchmark::State& state)
{
    bench::time_csv_to_datasets(state, water_units_csv(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_CsvWaterUnitsToDatasets)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The two halves of the CSV import apart: reading the text into header-keyed rows, and
// building the dataset from rows already read (the rows are read once, outside the timing).
static void BM_CsvReadRows100kx40(benchmark::State& state)
{
    const QString path = wide_csv();
    for (auto _ : state) {
        ReadTable table = read_csv_table(path);
        benchmark::DoNotOptimize(table.rows.size());
    }
    report_peak_memory(state);
}
BENCHMARK(BM_CsvReadRows100kx40)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_CsvRowsToDataset100kx40(benchmark::State& state)
{
    const QString path = wide_csv();
    const ReadTable table = read_csv_table(path);
    for (auto _ : state) {
        Dataset dataset = dataset_from_rows(table.rows, {.path = path, .dataset_name = QStringLiteral("wide_100k")});
        benchmark::DoNotOptimize(dataset.samples.size());
    }
    report_peak_memory(state);
}
BENCHMARK(BM_CsvRowsToDataset100kx40)->Unit(benchmark::kMillisecond)->Iterations(3);

namespace {

// A sheet as streaming writers leave it: the reader learns its size only from the cells.
QString plain_workbook(std::int64_t cells)
{
    const QString path = bench_dir() + QStringLiteral("/plain_%1.xlsx").arg(cells);
    if (QFile::exists(path)) return path;
    const int columns = 10;
    const std::int64_t rows = cells / columns;
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/"
                      "spreadsheetml/2006/main\"><sheetData>";
    xml.reserve(static_cast<std::size_t>(cells) * 36u);
    for (std::int64_t r = 1; r <= rows; ++r) {
        const std::string n = std::to_string(r);
        xml += "<row r=\"" + n + "\">";
        for (int c = 1; c <= columns; ++c) {
            const double value = static_cast<double>((r * 31 + c * 17) % 10000) / 100.0 + c;
            xml += "<c r=\"" + column_letters(c) + n + "\" t=\"n\"><v>" + point_text(value) + "</v></c>";
        }
        xml += "</row>";
    }
    xml += "</sheetData></worksheet>";
    write_workbook(path, xml,
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"/>",
                   STYLES);
    return path;
}

}  // namespace

// Growth with the cell count (it should be linear); the limit is raised to the file.
static void BM_FastReaderNoDimension(benchmark::State& state)
{
    const QString path = plain_workbook(state.range(0));
    for (auto _ : state) {
        WorkbookGrid grid = read_workbook_grid_fast(path, state.range(0));
        benchmark::DoNotOptimize(grid.sheets.front().cells().size());
    }
    report_peak_memory(state);
}
BENCHMARK(BM_FastReaderNoDimension)->Arg(500000)->Arg(1000000)->Arg(2000000)->Arg(4000000)->Unit(benchmark::kMillisecond)->Iterations(1);

static void BM_FullReaderNoDimension(benchmark::State& state)
{
    const QString path = plain_workbook(state.range(0));
    for (auto _ : state) {
        try {
            WorkbookGrid grid = read_workbook_grid(path, state.range(0));
            benchmark::DoNotOptimize(grid.sheets.front().cells().size());
            state.counters["refused"] = 0;
        } catch (const VaroniteError&) {
            state.counters["refused"] = 1;
        }
    }
    report_peak_memory(state);
}
BENCHMARK(BM_FullReaderNoDimension)->Arg(500000)->Arg(1000000)->Arg(2000000)->Arg(4000000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The 2,000,000-cell sheet as python3-openpyxl's write-only mode saves it (no
// <dimension>); bench/compare_workbook_readers.py or any openpyxl script writes
// openpyxl_2m.xlsx into the bench folder, and the case is skipped without it.
enum class Road { fast, fast_expat_only, lossless };

static void read_openpyxl_file(benchmark::State& state, Road road)
{
    const QString path = bench_dir() + QStringLiteral("/openpyxl_2m.xlsx");
    if (!QFile::exists(path)) {
        state.SkipWithError("openpyxl_2m.xlsx not written");
        return;
    }
    for (auto _ : state) {
        try {
            WorkbookGrid grid = road == Road::lossless          ? read_workbook_grid(path)
                                : road == Road::fast_expat_only ? detail::read_workbook_grid_fast_expat(path)
                                                                : read_workbook_grid_fast(path);
            benchmark::DoNotOptimize(grid.sheets.front().cells().size());
            state.counters["refused"] = 0;
        } catch (const VaroniteError&) {
            state.counters["refused"] = 1;
        }
    }
    report_peak_memory(state);
}
static void BM_FastReaderOpenpyxl2M(benchmark::State& state) { read_openpyxl_file(state, Road::fast); }
BENCHMARK(BM_FastReaderOpenpyxl2M)->Unit(benchmark::kMillisecond)->Iterations(1);
// The same with the cell scanner turned off: the Expat road it replaces.
static void BM_FastReaderExpatOpenpyxl2M(benchmark::State& state) { read_openpyxl_file(state, Road::fast_expat_only); }
BENCHMARK(BM_FastReaderExpatOpenpyxl2M)->Unit(benchmark::kMillisecond)->Iterations(1);
static void BM_FullReaderOpenpyxl2M(benchmark::State& state) { read_openpyxl_file(state, Road::lossless); }
BENCHMARK(BM_FullReaderOpenpyxl2M)->Unit(benchmark::kMillisecond)->Iterations(1);

// The quick import of the 200,000 x 10 mixed table (2 % "<0.01"; the table of
// BM_CsvMixedToDatasets), as a user meets it. With its header the sheet holds the
// most cells a workbook may (2,000,000), so it keeps 199,999 of the CSV's rows.
constexpr int MIXED_IMPORT_ROWS = 199999;
static void BM_QuickImportMixed200k(benchmark::State& state)
{
    const QString path = mixed_import_workbook(MIXED_IMPORT_ROWS);
    for (auto _ : state) {
        std::vector<Dataset> datasets = datasets_from_xlsx(path);
        benchmark::DoNotOptimize(datasets.front().samples.size());
        state.counters["samples"] = static_cast<double>(datasets.front().samples.size());
    }
    report_peak_memory(state);
}
BENCHMARK(BM_QuickImportMixed200k)->Unit(benchmark::kMillisecond)->Iterations(3);
// The same through header-keyed rows (read_xlsx_tables and dataset_from_rows), the
// general road the quick import took before.
static void BM_QuickImportMixed200kThroughRows(benchmark::State& state)
{
    const QString path = mixed_import_workbook(MIXED_IMPORT_ROWS);
    for (auto _ : state) {
        std::vector<Dataset> datasets = detail::datasets_from_xlsx_rows(path, std::nullopt);
        benchmark::DoNotOptimize(datasets.front().samples.size());
    }
    report_peak_memory(state);
}
BENCHMARK(BM_QuickImportMixed200kThroughRows)->Unit(benchmark::kMillisecond)->Iterations(1);
// The 200,000 rows x 10 columns sheet of the fast reader's figures, whose first row
// names no sample column: the reading alone, as no sample is built.
static void BM_QuickImportUnnamed200k(benchmark::State& state)
{
    const QString path = mixed_workbook();
    for (auto _ : state) {
        std::vector<Dataset> datasets = datasets_from_xlsx(path);
        benchmark::DoNotOptimize(datasets.size());
    }
    report_peak_memory(state);
}
BENCHMARK(BM_QuickImportUnnamed200k)->Unit(benchmark::kMillisecond)->Iterations(1);

// The quick import of the header-less numeric sheets above, for its growth with size.
static void BM_QuickImportNoDimension(benchmark::State& state)
{
    const QString path = plain_workbook(state.range(0));
    for (auto _ : state) {
        try {
            std::vector<Dataset> datasets = datasets_from_xlsx(path);
            benchmark::DoNotOptimize(datasets.size());
            state.counters["refused"] = 0;
        } catch (const VaroniteError&) {
            state.counters["refused"] = 1;
        }
    }
    report_peak_memory(state);
}
BENCHMARK(BM_QuickImportNoDimension)->Arg(500000)->Arg(1000000)->Arg(2000000)->Arg(4000000)->Unit(benchmark::kMillisecond)->Iterations(1);
