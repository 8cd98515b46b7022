// A workbook of 50 sheet entries that all name one worksheet part of 2,000 rows of 500
// numbers (a million cells a sheet): the first sheets fill the grid's budget of cells
// and each later one is refused in words, sheet by sheet. Every road reads it within
// 5 s and 1 GB on one core, and no road holds more than the sheets it keeps:
// `BM_WorkbookEntriesOnePart/road:R`, one process per figure, run beside the previous
// build's (`peak_rss_mb` is the process's peak resident size):
//   taskset -c 5 build/bench/varonite_bench --benchmark_filter='WorkbookEntriesOnePart/road:4'
// The file is written once into VARONITE_BENCH_DIR (default /tmp/varonite_bench), so
// that every build reads the same bytes. Figures: bench/import_speed.md.

#include <benchmark/benchmark.h>

#include "core/errors.h"
#include "data_io/entry/geochem_import.h"
#include "data_io/readers/workbook_fast_reader.h"
#include "data_io/readers/workbook_grid.h"
#include "data_io/readers/workbook_object_model.h"
#include "data_io/review/import_recipe.h"
#include "data_io/review/recipe_import.h"
#include "data_io/review/recipe_validation.h"
#include "data_io/review/workbook_schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/resource.h>
#include <zip.h>

#include <cstdlib>
#include <map>
#include <string>

using namespace varonite;

namespace {

const std::string kRelationshipsNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

QString entries_on_one_part_file()
{
    const char* env = std::getenv("VARONITE_BENCH_DIR");
    const QString dir = env != nullptr ? QString::fromUtf8(env) : QStringLiteral("/tmp/varonite_bench");
    QDir().mkpath(dir);
    const QString path = dir + QStringLiteral("/fifty_entries_one_part.xlsx");
    if (QFileInfo::exists(path)) return path;
    std::string rows;
    for (int r = 1; r <= 2000; ++r) {
        rows += "<row r=\"" + std::to_string(r) + "\">";
        for (int c = 0; c < 500; ++c) rows += "<c><v>1.5</v></c>";
        rows += "</row>";
    }
    std::string sheets;
    for (int i = 0; i < 50; ++i) sheets += "<sheet name=\"S" + std::to_string(i) + "\" sheetId=\"1\" r:id=\"rId1\"/>";
    const std::map<std::string, std::string> members{
        {"[Content_Types].xml",
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Override PartName=\"/xl/workbook.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/></Types>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
         "Type=\"" + kRelationshipsNs + "/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
        {"xl/workbook.xml", "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\""
                                + kRelationshipsNs + "\"><sheets>" + sheets + "</sheets></workbook>"},
        {"xl/worksheets/sheet1.xml", "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                                     "xmlns:r=\"" + kRelationshipsNs + "\"><sheetData>" + rows + "</sheetData></worksheet>"}};
    const QString partial = path + QStringLiteral(".part");
    QFile::remove(partial);
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(partial).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (const auto& [member, data] : members)
        zip_file_add(archive, member.c_str(), zip_source_buffer(archive, data.data(), data.size(), 0), ZIP_FL_OVERWRITE);
    zip_close(archive);
    QFile::rename(partial, path);
    return path;
}

// {road}: 0 the fast grid, 1 the full grid, 2 the light summaries, 3 the light tables,
// 4 the quick import, 5 the Excel import with the proposed recipes.
void BM_WorkbookEntriesOnePart(benchmark::State& state)
{
    const QString path = entries_on_one_part_file();
    const int road = static_cast<int>(state.range(0));
    int refused = 0;
    std::size_t sheets = 0;
    for (auto _ : state) {
        try {
            switch (road) {
            case 0: sheets = read_workbook_grid_fast(path).sheets.size(); break;
            case 1: sheets = read_workbook_grid(path).sheets.size(); break;
            case 2: sheets = inspect_excel_workbook(path).size(); break;
            case 3: sheets = read_xlsx_tables(path).size(); break;
            case 4: sheets = import_geochem_datasets(path).size(); break;
            default: {
                const WorkbookGrid grid = read_workbook_grid_fast(path);
                std::vector<ImportRecipe> recipes;
                for (const SheetStructureAnalysis& sheet : analyze_workbook_structure(grid).sheets)
                    if (sheet.schema) recipes.push_back(import_recipe_from_schema(*sheet.schema));
                sheets = import_excel_with_recipes(path, recipes, {.workbook = &grid}).size();
            }
            }
        } catch (const VaroniteError&) {
            ++refused;
        }
    }
    static const char* const names[] = {"fast grid", "full grid", "light summaries", "light tables", "quick import",
                                        "Excel import"};
    state.SetLabel(names[road]);
    state.counters["sheets"] = static_cast<double>(sheets);
    state.counters["refused"] = refused;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_WorkbookEntriesOnePart)->ArgName("road")->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
