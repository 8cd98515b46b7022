// The workbook review dialog: building it for one large worksheet (the read is not
// timed), and the update that follows one edit in a workbook of ten worksheets.
// Run with QT_QPA_PLATFORM=offscreen.

#include "bench_application.h"

#include "data_io/readers/workbook_grid.h"
#include "data_io/review/workbook_layout.h"
#include "ui/dialogs/workbook_import_dialog.h"
#include "ui/dialogs/workbook_import_fields.h"
#include "ui/dialogs/workbook_import_page.h"

#include <QApplication>
#include <QLabel>

#include <benchmark/benchmark.h>

#include <memory>

using namespace varonite;
using varonite::bench::ensure_application;

namespace {

// A samples-in-rows table: "Sample" and chemistry headers, then `rows` records.
SheetGrid table_sheet(const QString& name, int rows, int fields)
{
    // Column c takes headers[c - 2], so these 15 names serve columns 2 to 16; a wider table needs
    // the fallback in the header loop.
    static const QStringList headers{QStringLiteral("SiO2"),  QStringLiteral("TiO2"), QStringLiteral("Al2O3"),
                                     QStringLiteral("FeO"),   QStringLiteral("MnO"),  QStringLiteral("MgO"),
                                     QStringLiteral("CaO"),   QStringLiteral("Na2O"), QStringLiteral("K2O"),
                                     QStringLiteral("P2O5"),  QStringLiteral("Rb"),   QStringLiteral("Sr"),
                                     QStringLiteral("Zr"),    QStringLiteral("Nb"),   QStringLiteral("Ba")};
    const QString general = QStringLiteral("General");
    const QString number = QStringLiteral("n");
    const QString text = QStringLiteral("s");
    SheetGridFields f;
    f.name = name;
    f.state = QStringLiteral("visible");
    // The header takes row 1, so 1,000 records reach row 1,001.
    f.max_row = rows + 1;
    f.max_column = fields;
    // Both factors are widened before the product, so it is not computed in int; 200,000 records
    // of 10 fields reserve 2,000,010 cells.
    f.cells.reserve(std::size_t(rows + 1) * std::size_t(fields));
    for (int c = 1; c <= fields; ++c) {
        // Column 2 gives SiO2 and column 16 gives Ba; column 17 is past the list and becomes
        // "Extra 17", so no two headers of a sheet are alike.
        const QString header = c == 1 ? QStringLiteral("Sample")
                                      : (c - 2 < headers.size() ? headers[c - 2]
                                                                : QStringLiteral("Extra %1").arg(c));
        f.cells.push_back(WorkbookCell::plain(1, c, header, text, general, 0, false));
    }
    for (int r = 2; r <= rows + 1; ++r) {
        // The name carries the sheet row, not the record number, so the first record is "S-2".
        f.cells.push_back(WorkbookCell::plain(r, 1, QStringLiteral("S-%1").arg(r), text, general, 0, false));
        // A value depends on its row and column alone, so every run gets the same table, within
        // 1.0 to 100.9: row 2, column 2 gives 1.0 + (14 + 26) / 10 = 5.0.
        for (int c = 2; c <= fields; ++c)
            f.cells.push_back(WorkbookCell::plain(r, c, 1.0 + double((r * 7 + c * 13) % 1000) / 10.0, number,
                                                  general, 0, false));
    }
    return SheetGrid(std::move(f));
}

// The dialog is held on the heap so that its destruction can be moved into the paused part of the
// loop.
void BM_ReviewDialogOneLargeSheet(benchmark::State& state)
{
    if (!ensure_application()) {
        // SkipWithError() does not leave the function; the return keeps widgets from being built
        // without an application.
        state.SkipWithError("no QApplication");
        return;
    }
    WorkbookGrid workbook;
    workbook.sheets.push_back(table_sheet(QStringLiteral("Data"), int(state.range(0)), 10));
    for (auto _ : state) {
        auto dialog = std::make_unique<WorkbookImportPreviewDialog>(workbook);
        benchmark::DoNotOptimize(dialog->summary()->text());
        state.PauseTiming();  // built, not torn down
        dialog.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(state.range(0));
}
BENCHMARK(BM_ReviewDialogOneLargeSheet)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The layout detection the dialog runs for that worksheet, alone: the dialog's own
// share is the difference between the two.
void BM_ReviewDialogLayoutDetectionOnly(benchmark::State& state)
{
    // The size must match the sheet of BM_ReviewDialogOneLargeSheet, or the difference between the
    // two figures loses its meaning.
    const SheetGrid sheet = table_sheet(QStringLiteral("Data"), int(state.range(0)), 10);
    for (auto _ : state) {
        // Held by pointer so that freeing the candidates falls in the paused part, as the dialog's
        // teardown does.
        auto analysis = std::make_unique<LayoutAnalysis>(detect_layout_candidates(sheet));
        benchmark::DoNotOptimize(analysis->candidates.size());
        state.PauseTiming();
        analysis.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReviewDialogLayoutDetectionOnly)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReviewDialogUpdateAfterOneEdit(benchmark::State& state)
{
    if (!ensure_application()) {
        state.SkipWithError("no QApplication");
        return;
    }
    WorkbookGrid workbook;
    // Each sheet has 1,001 rows of 60 columns, 60,060 cells, and 44 of its headers are "Extra"
    // ones.
    for (int i = 0; i < 10; ++i) workbook.sheets.push_back(table_sheet(QStringLiteral("Sheet %1").arg(i + 1), 1000, 60));
    WorkbookImportPreviewDialog dialog(workbook);
    // Every page shown once, as after a user looked at each worksheet.
    for (SheetRecipePage* page : dialog.pages()) page->materialize();
    FieldMappingModel* model = dialog.pages().front()->field_model();
    // Rows count from zero, so this is the fourth one. The index is kept for the whole loop and
    // relies on the edits leaving the model's rows in place.
    const QModelIndex unit = model->index(3, FieldMappingModel::UnitColumn);
    bool flip = false;
    for (auto _ : state) {
        // The unit alternates, ppm first and then wt.%, so that each pass sets a value different
        // from the last and not one already there.
        flip = !flip;
        model->setData(unit, flip ? QStringLiteral("ppm") : QStringLiteral("wt.%"));  // one edit, one full update
        benchmark::DoNotOptimize(dialog.summary()->text());
    }
}
BENCHMARK(BM_ReviewDialogUpdateAfterOneEdit)->Unit(benchmark::kMillisecond);

}  // namespace
