// Files a user brings, imported as a user would: each path of VARONITE_REAL_FILES (paths
// separated by ':', or one folder whose .csv and .xlsx files are all taken) goes
// through "Importar datos" with every question answered as the window proposes it.
// Printed per file: analyses read, the analyses a geologist would plot on TAS (SiO2,
// Na2O and K2O given), on the REE diagram (three or more REE given) and on Piper (the
// seven major ions given), beside what each of those diagrams draws. Nothing is kept.
#include "bench_application.h"
#include "bench_window.h"

#include "app/identifier_column_dialog.h"
#include "ui/dialogs/workbook_import_dialog.h"
#include "ui/dialogs/workbook_import_page.h"
#include "ui/kit/kit_dialogs.h"

#include <QTimer>
#include "core/diagram/diagram.h"
#include "core/project.h"
#include "core/sample.h"
#include "data_io/geochem_import.h"
#include "diagrams/multielement_rendering.h"
#include "diagrams/piper_rendering.h"
#include "diagrams/tas_rendering.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <cstdio>

namespace varonite::bench {
namespace {

QStringList real_files()
{
    const QString given = qEnvironmentVariable("VARONITE_REAL_FILES");
    if (given.isEmpty()) return {};
    if (QFileInfo(given).isDir()) {
        QStringList files;
        const QDir dir(given);
        for (const QString& name : dir.entryList({"*.csv", "*.xlsx"}, QDir::Files, QDir::Name))
            files << dir.filePath(name);
        return files;
    }
    return given.split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

Diagram diagram_of(const QString& type)
{
    return Diagram(DiagramFields{.id = "d", .diagram_type = type, .figure_width = 12.0, .figure_height = 9.2});
}

int count_given(const Sample& sample, std::initializer_list<const char*> keys)
{
    int given = 0;
    for (const char* key : keys)
        if (sample.value(QString::fromLatin1(key))) ++given;
    return given;
}

// What the review shows first on each worksheet: the layout it preselects, the records
// it takes and whether that reading blocks the import.
void print_first_proposals(const WorkbookImportPreviewDialog& dialog)
{
    for (const SheetRecipePage* page : dialog.pages()) {
        const LayoutCandidate* candidate = page->selected_candidate();
        if (!candidate) {
            std::printf("  review proposes: no table\n");
            continue;
        }
        const SheetRecipePage::Review review = page->review();
        std::printf("  review proposes on '%s': %s, header %lld:%lld, %lld records (%.0f%%)%s, %lld blocking%s%s\n",
                    qPrintable(candidate->sheet_name),
                    candidate->orientation == u"samples_by_rows" ? "samples in rows" : "samples in columns",
                    static_cast<long long>(candidate->header_start), static_cast<long long>(candidate->header_end()),
                    static_cast<long long>(review.record_count), candidate->confidence * 100.0,
                    page->is_included() ? "" : ", not included", static_cast<long long>(review.errors.size()),
                    review.errors.isEmpty() ? "" : ": ",
                    review.errors.isEmpty() ? "" : qPrintable(review.errors.front().left(200)));
    }
}

void BM_RealFileImport(benchmark::State& state)
{
    const QStringList files = real_files();
    bench_application();
    if (files.isEmpty()) {
        state.SkipWithError("VARONITE_REAL_FILES names no file");
        return;
    }
    for (auto _ : state) {
        std::printf("| file | analyses read | TAS eligible / drawn | REE eligible / drawn | Piper eligible / drawn |\n");
        std::printf("|---|---|---|---|---|\n");
        long tas_eligible_total = 0, tas_drawn_total = 0;
        for (const QString& file : files) {
            answer_dialogs_with(file);
            std::unique_ptr<VaroniteMainWindow> window = shown_window();
            window->ask_identifier_column = [](QWidget*, const IdentifierFallbackRequest& request) {
                IdentifierColumnDialog dialog(request);
                dialog._use_selected();
                std::printf("  identifier question: proposed %s\n",
                            qPrintable(dialog.selected_column.value_or(QStringLiteral("<generated row names>"))));
                return std::pair{dialog.choice, dialog.selected_column};
            };
            kit_dialogs().warning = [](QWidget*, const QString& text) {
                std::printf("  warning box: %s\n", qPrintable(text.left(400)));
            };
            window->review_workbook = [](QWidget* parent, const WorkbookGrid& grid, const QString& title)
                -> std::optional<std::vector<ImportRecipe>> {
                WorkbookImportPreviewDialog dialog(grid, parent, {.title = title});
                print_first_proposals(dialog);
                QTimer::singleShot(0, &dialog, [&dialog] { dialog.accept(); });
                if (dialog.exec() != QDialog::Accepted) {
                    std::printf("  the review did not accept its proposal\n");
                    return std::nullopt;
                }
                return dialog.recipes();
            };
            window->import_data();
            run_until_idle();
            const std::vector<SamplePtr> samples = window->current_project().all_samples();
            int tas_eligible = 0, ree_eligible = 0, piper_eligible = 0;
            for (const SamplePtr& s : samples) {
                if (s->value(QStringLiteral("SiO2")) &&
                    (count_given(*s, {"Na2O", "K2O"}) == 2 || s->value(QStringLiteral("Na2O + K2O"))))
                    ++tas_eligible;
                if (count_given(*s, {"La", "Ce", "Pr", "Nd", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Yb",
                                     "Lu"}) >= 3)
                    ++ree_eligible;
                if (count_given(*s, {"Ca", "Mg", "Na", "K", "Cl", "SO4", "HCO3"}) == 7) ++piper_eligible;
            }
            const RenderedTasDiagram tas = render_tas_diagram(diagram_of(QStringLiteral("TAS")), {.samples = samples});
            QSet<QString> tas_ids;
            for (std::size_t i = 0; i < tas.points.size(); ++i) {
                const RenderPoint p = tas.points[i];
                if (!p.sample_id.isEmpty()) tas_ids.insert(p.sample_id);
            }
            const RenderedMultielementDiagram ree =
                render_ree_diagram(diagram_of(QStringLiteral("REE")), {.samples = samples});
            const RenderedPiperDiagram piper =
                render_piper_diagram(diagram_of(QStringLiteral("PIPER")), {.samples = samples});
            std::printf("| %s | %zu | %d / %lld | %d / %d | %d / %zu |\n", qPrintable(QFileInfo(file).fileName()),
                        samples.size(), tas_eligible, static_cast<long long>(tas_ids.size()), ree_eligible,
                        ree.diagnostics.total_samples - ree.diagnostics.omitted_samples, piper_eligible,
                        piper.sample_analyses.size());
            tas_eligible_total += tas_eligible;
            tas_drawn_total += tas_ids.size();
            window->close();
            run_until_idle();
        }
        std::printf("TAS drawn over all files: %ld of %ld eligible\n", tas_drawn_total, tas_eligible_total);
    }
}
BENCHMARK(BM_RealFileImport)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace varonite::bench
