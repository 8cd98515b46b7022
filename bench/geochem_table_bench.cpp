// The sample table model at 1,000, 10,000 and 100,000 samples x 60 columns. Targets at
// 100,000 (one core): building the model under 300 ms; data() for one 40-row screen
// (every role a view asks) under 5 ms; a sort under 300 ms; a filter change under
// 200 ms; the model's own memory under 100 bytes per sample. Cost grows linearly.
// compare_table_pandas.py times pandas on the same table.

#include <benchmark/benchmark.h>

#include "core/legend_scheme.h"
#include "core/project.h"
#include "ui/table/geochem_table.h"

#include <QString>

#include <malloc.h>

#include <memory>

using namespace varonite;

namespace {

const QStringList kRocks{"Basalt", "Andesite", "Dacite", "Rhyolite", "Tholeiite"};

// 55 chemistry variables; with the nine metadata columns a table of 64 names, of
// which the layout shows 60.
QStringList chemistry_names()
{
    QStringList names{"SiO2", "TiO2", "Al2O3", "FeO", "MnO", "MgO", "CaO", "Na2O", "K2O", "P2O5"};
    // Numbering continues from the ten oxides, so the generated names run from E10 to E54. The
    // four columns hidden in make_project, E51 to E54, are the last of them.
    for (int i = names.size(); i < 55; ++i) names.append(QStringLiteral("E%1").arg(i));
    return names;
}

std::unique_ptr<Project> make_project(int n)
{
    const QStringList chemistry = chemistry_names();
    std::vector<SamplePtr> samples;
    samples.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        Sample s;
        s.name = QStringLiteral("S%1").arg(i);
        s.sample_id = QStringLiteral("sample-%1").arg(i);
        s.dataset_id = QStringLiteral("d1");
        s.group = kRocks[i % kRocks.size()];
        // The rock changes every 7 samples and the number with each one: sample 0 is "Basalt 0",
        // sample 8 "Andesite 8". From 5,000 samples up there are at least 5,000 distinct texts, so
        // sorting and filtering by this column cannot live off a few repeated values.
        s.lithology = kRocks[(i / 7) % kRocks.size()] + QStringLiteral(" %1").arg(i % 5000);
        // Values lie between 1.0 and about 77.8; sample 1 has SiO2 1 + 37 / 13 = 3.85. A column
        // repeats after 1,000 samples, so at 100,000 each value is shared by 100 samples and
        // numeric sorts meet many ties.
        for (qsizetype k = 0; k < chemistry.size(); ++k)
            s.chemistry.insert_or_assign(chemistry[k], 1.0 + double((i * 37 + k * 11) % 1000) / 13.0);
        samples.push_back(make_sample(std::move(s)));
    }
    ProjectFields fields;
    fields.datasets.push_back(make_dataset(Dataset{.name = "d1", .id = "d1", .samples = std::move(samples)}));
    auto project = std::make_unique<Project>(std::move(fields));
    // The available columns come from the project's own data, so this has to follow its
    // construction. It also precedes the hiding below, which takes names out of the merged layout.
    project->normal_table_layout = project->normal_table_layout.merged_with_available(project->available_table_columns());
    // Show 60 of the names: hide four chemistry columns.
    for (const char* hidden : {"E51", "E52", "E53", "E54"}) project->normal_table_layout.visible_columns.remove(hidden);
    return project;
}

void BM_GeochemTableBuild(benchmark::State& state)
{
    const auto project = make_project(int(state.range(0)));
    for (auto _ : state) {
        // A new model is built and destroyed in each pass; the project and its samples are made
        // once, outside the timing.
        GeochemTableModel model(project.get(), project->datasets);
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.SetComplexityN(state.range(0));
}
// Complexity() without an argument lets the library choose the growth curve that fits the three
// sizes best.
BENCHMARK(BM_GeochemTableBuild)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

// What the window does when the sample context changes: hand the model its datasets.
void BM_GeochemTableSetDatasets(benchmark::State& state)
{
    const auto project = make_project(int(state.range(0)));
    // The model starts without datasets, so only the first pass fills an empty one; the later
    // passes replace datasets that are already there.
    GeochemTableModel model(project.get());
    for (auto _ : state) model.set_datasets(project->datasets, {.emit_samples_changed = false});
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_GeochemTableSetDatasets)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_GeochemTableScreenData(benchmark::State& state)
{
    const auto project = make_project(int(state.range(0)));
    GeochemTableModel model(project.get(), project->datasets);
    // With the rows in project order this sample is not on the screen that is read, which starts
    // at row 500 even in the smallest table. It makes the project's set of hidden ids non-empty.
    project->hidden_sample_ids.insert(QStringLiteral("sample-5"));
    // The screen is taken from the middle of the table. Its 40 rows must exist: with 1,000 samples
    // they are rows 500 to 539.
    const int first = model.rowCount() / 2;
    const int roles[] = {Qt::DisplayRole,    Qt::DecorationRole, Qt::FontRole,    Qt::TextAlignmentRole,
                         Qt::ForegroundRole, Qt::BackgroundRole, Qt::CheckStateRole, MarkerColorRole,
                         MarkerShapeRole,    ManualStyleOverrideRole};
    // With 60 columns, one pass makes 40 * 60 * 10 = 24,000 calls of data(). The "columns" counter
    // reports the real column count, to check that figure against.
    for (auto _ : state) {
        for (int r = first; r < first + 40; ++r)
            for (int c = 0; c < model.columnCount(); ++c)
                for (int role : roles) benchmark::DoNotOptimize(model.data(model.index(r, c), role));
    }
    state.counters["columns"] = model.columnCount();
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_GeochemTableScreenData)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_GeochemTableSortNumeric(benchmark::State& state)
{
    const auto project = make_project(int(state.range(0)));
    GeochemTableModel model(project.get(), project->datasets);
    // Looked up by name, since the position depends on the layout. indexOf gives -1 for a name
    // that is not there, so the column has to stay in the model for this to time a real sort.
    const int column = int(model.columns().indexOf(QStringLiteral("MgO")));
    bool descending = false;
    for (auto _ : state) {
        // The direction changes with each pass, so no pass asks for the order the rows are already
        // in.
        model.sort_by_column(column, descending);
        descending = !descending;
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_GeochemTableSortNumeric)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_GeochemTableSortText(benchmark::State& state)
{
    const auto project = make_project(int(state.range(0)));
    GeochemTableModel model(project.get(), project->datasets);
    const int column = int(model.columns().indexOf(QStringLiteral("Lithology")));
    bool descending = false;
    for (auto _ : state) {
        model.sort_by_column(column, descending);
        descending = !descending;
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_GeochemTableSortText)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

// A sort by the marker column under a legend scheme classified by lithology.
void BM_GeochemTableSortSymbol(benchmark::State& state)
{
    const auto project = make_project(int(state.range(0)));
    GeochemTableModel model(project.get(), project->datasets);
    auto scheme = make_legend_scheme(LegendScheme{.id = "lith", .name = "Lith", .classification_column = "Lithology"});
    // The scheme is set before the loop. Its cost is left out, and the marker column is sorted
    // under a classification that is already in place.
    model.set_legend_context(scheme);
    const int column = int(model.columns().indexOf(SYMBOL_COLUMN));
    bool descending = false;
    for (auto _ : state) {
        model.sort_by_column(column, descending);
        descending = !descending;
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_GeochemTableSortSymbol)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_GeochemTableFilterChange(benchmark::State& state)
{
    const auto project = make_project(int(state.range(0)));
    GeochemTableModel model(project.get(), project->datasets);
    TableFilterConfig first;
    first.set_number_conditions({{.column = "SiO2", .operator_ = "between", .value = 5.0, .second_value = 60.0}});
    // Of the five rocks only "Basalt" contains "salt", so this condition alone keeps about one row
    // in five.
    first.set_text_conditions({{.column = "Lithology", .operator_ = "text_contains", .value = QString("salt")}});
    TableFilterConfig second;
    // MgO above 30.0 holds for 622 of every 1,000 samples: the value is 1 + n / 13 with n from 0
    // to 999, and n = 377 gives exactly 30.0, which is not greater. The conditions are joined by
    // "or", so the second filter keeps far more rows than the first.
    second.set_number_conditions({{.column = "MgO", .operator_ = "top_10"},
                                  {.column = "MgO", .operator_ = "greater_than", .value = 30.0}},
                                 "or");
    const std::vector<SamplePtr> reference = project->all_samples();
    bool flip = false;
    for (auto _ : state) {
        // Two different filters take turns, so each pass is a real change. The reference list is
        // gathered before the loop and is not part of the time.
        model.set_table_filter_context(flip ? second : first, true, reference);
        flip = !flip;
    }
    // Counts the rows left by whichever filter ran last: the first one after an odd number of
    // passes, the second after an even number.
    state.counters["rows"] = model.rowCount();
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_GeochemTableFilterChange)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

// One bulk edit over a tenth of the rows, alternating between two values.
void BM_GeochemTableBulkEdit(benchmark::State& state)
{
    const auto project = make_project(int(state.range(0)));
    GeochemTableModel model(project.get(), project->datasets);
    QSet<QString> ids;
    // Every tenth row gives its id, so 1,000 rows give 100. The edits go by id and not by row, so
    // the set is collected once and stays usable for all passes.
    for (int i = 0; i < model.rowCount(); i += 10) ids.insert(model.samples()[size_t(i)]->sample_id);
    const int unit = int(model.columns().indexOf(QStringLiteral("Unit")));
    const int sio2 = int(model.columns().indexOf(QStringLiteral("SiO2")));
    bool flip = false;
    for (auto _ : state) {
        benchmark::DoNotOptimize(model.set_value_for_sample_ids(ids, unit, flip ? "Flow A" : "Flow B"));
        // The two numbers are written differently, one with a decimal comma and one with a point,
        // so both spellings go through the edit. The alternation also means that a pass never
        // writes the text the pass before it wrote.
        benchmark::DoNotOptimize(model.set_value_for_sample_ids(ids, sio2, flip ? "48,5" : "51.25"));
        flip = !flip;
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_GeochemTableBulkEdit)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

// The model's own allocations (rows, id index, reference list, columns), not the samples.
void BM_GeochemTableMemory(benchmark::State& state)
{
    const auto project = make_project(int(state.range(0)));
    double per_sample = 0.0;
    for (auto _ : state) {
        malloc_trim(0);
        // Bytes in use on the heap, as glibc counts them. The project already exists at this
        // point, so its samples are in both readings and cancel out.
        const double before = double(mallinfo2().uordblks);
        // The model is placed on the heap so that the object itself counts too, not just what it
        // allocates. A difference of 8,000,000 bytes over 100,000 samples would be reported as 80
        // bytes per sample.
        auto model = std::make_unique<GeochemTableModel>(project.get(), project->datasets);
        const double after = double(mallinfo2().uordblks);
        per_sample = (after - before) / double(state.range(0));
        // Comes after the second reading, so nothing this call might allocate is counted.
        benchmark::DoNotOptimize(model->rowCount());
    }
    state.counters["bytes_per_sample"] = per_sample;
}
// Three passes are enough because the memory counter matters here, not the time. The counter holds
// the value of the last pass.
BENCHMARK(BM_GeochemTableMemory)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
