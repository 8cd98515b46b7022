/*
 * Times layout detection, the normalization of its best candidate and two content scans on
 * synthetic worksheets of 2,000,000 cells. The sheets are built by one generator before the timed
 * loop, in a long, a wide and a two-column shape. The detection benchmarks share one driver, which
 * also reports the number of candidates and fails the run when there are too many. Iteration
 * counts are fixed, as a single pass over such a sheet is already long.
 */
#include <benchmark/benchmark.h>

#include "data_io/review/workbook_layout.h"
#include "data_io/review/workbook_schema.h"

using namespace varonite;

namespace {

// A worksheet of 2,000,000 cells: one header row over `rows` - 1 sample rows.
SheetGrid large_sheet(std::int64_t rows, std::int64_t columns)
{
    static const QStringList names{"Sample", "SiO2", "TiO2", "Al2O3", "FeO", "MgO", "CaO", "Na2O", "K2O", "P2O5"};
    SheetGridFields fields;
    fields.name = QStringLiteral("Large");
    fields.state = QStringLiteral("visible");
    // The header counts as a row: 20,000 rows hold 19,999 samples, labelled S-2 to S-20000.
    fields.max_row = rows;
    fields.max_column = columns;
    // Reserves the exact number of cells, so the vector never regrows and moves them while
    // filling.
    fields.cells.reserve(static_cast<std::size_t>(rows * columns));
    // Rows and columns count from 1 and cells are stored row by row.
    for (std::int64_t r = 1; r <= rows; ++r)
        for (std::int64_t c = 1; c <= columns; ++c) {
            WorkbookCellFields cell;
            cell.row = r;
            cell.column = c;
            cell.number_format = QStringLiteral("General");
            // Column 10 takes the last listed name, P2O5, and column 11 becomes "Trace 11". Below
            // the header, column 1 holds text labels and the rest numbers: row 100, column 3 gives
            // 3 + 0.75 = 3.75.
            if (r == 1)
                cell.raw_value = c <= names.size() ? names[c - 1] : QStringLiteral("Trace %1").arg(c);
            else if (c == 1)
                cell.raw_value = QStringLiteral("S-%1").arg(r);
            else
                cell.raw_value = static_cast<double>(r % 97) + 0.25 * static_cast<double>(c);
            fields.cells.emplace_back(std::move(cell));
        }
    return SheetGrid(std::move(fields));
}

void run(benchmark::State& state, std::int64_t rows, std::int64_t columns)
{
    const SheetGrid sheet = large_sheet(rows, columns);
    // Declared outside the loop because the limit and the counter below read the last iteration's
    // count.
    std::size_t candidates = 0;
    for (auto _ : state) {
        const LayoutAnalysis analysis = detect_layout_candidates(sheet);
        candidates = analysis.candidates.size();
        benchmark::DoNotOptimize(analysis.confidence);
    }
    // Exactly 90 still passes; 91 turns the result into an error.
    if (candidates > 90) state.SkipWithError("more than 90 candidates");
    state.counters["cells"] = static_cast<double>(rows * columns);
    state.counters["candidates"] = static_cast<double>(candidates);
}

}  // namespace

// Detection on 2,000,000 cells: 20,000 sample rows by 100 fields, and the transposed
// shape's worst case for header reading, 100 rows by 20,000 columns.
static void BM_detect_layout_2M_cells_rows(benchmark::State& state) { run(state, 20000, 100); }
BENCHMARK(BM_detect_layout_2M_cells_rows)->Unit(benchmark::kMillisecond)->Iterations(3);

// All but the first ten of the 20,000 headers are generated "Trace" names.
static void BM_detect_layout_2M_cells_wide(benchmark::State& state) { run(state, 100, 20000); }
BENCHMARK(BM_detect_layout_2M_cells_wide)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_normalize_best_candidate_2M_cells(benchmark::State& state)
{
    const SheetGrid sheet = large_sheet(20000, 100);
    // Detection runs once, untimed; the analysis must stay alive because each iteration normalizes
    // its best candidate.
    const LayoutAnalysis analysis = detect_layout_candidates(sheet);
    for (auto _ : state) benchmark::DoNotOptimize(normalize_layout_candidate(sheet, *analysis.best()).confidence);
}
BENCHMARK(BM_normalize_best_candidate_2M_cells)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_content_fields_2M_cells(benchmark::State& state)
{
    const SheetGrid sheet = large_sheet(20000, 100);
    for (auto _ : state) benchmark::DoNotOptimize(_content_fields_by_axis(sheet, QStringLiteral("samples_by_rows")).size());
}
BENCHMARK(BM_content_fields_2M_cells)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_content_bounds_2M_cells(benchmark::State& state)
{
    const SheetGrid sheet = large_sheet(20000, 100);
    for (auto _ : state) benchmark::DoNotOptimize(_content_bounds(sheet));
}
BENCHMARK(BM_content_bounds_2M_cells)->Unit(benchmark::kMillisecond)->Iterations(3);

// The tall extreme of 2,000,000 cells: two columns over a million rows, where every
// candidate holds up to a million record positions.
static void BM_detect_layout_2M_cells_tall(benchmark::State& state) { run(state, 1000000, 2); }
// One iteration only, so this time is a single measurement and not a mean.
BENCHMARK(BM_detect_layout_2M_cells_tall)->Unit(benchmark::kMillisecond)->Iterations(1);
