// Hostile and careless inputs of up to 20 MB: every reader must read or refuse each
// within 5 s and 1 GB on one core. The files are generated at run time; the
// "peak_rss_mb" counter is the process's peak resident size after the case (run one
// case per process, --benchmark_filter=..., to read it for that case alone).

#include <benchmark/benchmark.h>

#include "core/errors.h"
#include "core/json_io.h"
#include "data_io/geochem_import.h"
#include "data_io/workbook_grid.h"
#include "data_io/workbook_object_model.h"

#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <zip.h>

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

QString write_zip(const QString& name, const std::map<std::string, std::string>& members)
{
    const QString path = folder().filePath(name);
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

}  // namespace
