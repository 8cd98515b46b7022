// Files a user brings, imported as a user would: each path of VARONITE_REAL_FILES (paths
// separated by ':', or one folder whose .csv and .xlsx files are all taken) goes
// through "Importar datos" with every question answered as the window proposes it.
// Printed per file: analyses read, the analyses a geologist would plot on TAS (SiO2,
// Na2O and K2O given), on the REE diagram (three or more REE given) and on Piper (the
// seven major ions given), beside what each of those diagrams draws. Nothing is kept.
//
// A second table reads the file itself (raw_file_tables.h): the analyses its own
// headers hold, those TAS, REE and Piper could take by the same rules, and the
// analyses that carry iron, paired with the imported sample of the same SiO2, TiO2,
// Al2O3, MgO and CaO (rows and samples of one such key in their order). For those it
// counts where the program's total iron ("FeO(t)", AFM's F and Frost's total
// Fe-number) differs from a petrologist's, formed from the file's own FeO, Fe2O3, FeOT
// and Fe2O3T columns: an FeO(t) of another value, or none where the file gives iron.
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
#include "data_io/entry/geochem_import.h"
#include "geochem/afm.h"
#include "geochem/frost.h"
#include "geochem/major_oxides.h"
#include "raw_file_tables.h"
#include "diagrams/multielement_rendering.h"
#include "diagrams/piper_rendering.h"
#include "diagrams/tas_rendering.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <cmath>
#include <cstdio>
#include <deque>

namespace varonite::bench {
namespace {

// An unset or empty variable gives an empty list, which BM_RealFileImport turns into a skip. A
// folder is read one level deep and in name order, so the table's lines keep the same order from
// run to run. A single file is not a folder, so it falls through to the split and comes back as a
// list of one.
QStringList real_files()
{
    const QString given = qEnvironmentVariable("VARONITE_REAL_FILES");
    if (given.isEmpty()) return {};
    if (QFileInfo(given).isDir()) {
        QStringList files;
        const QDir dir(given);
        // entryList gives bare names, so each one is joined to the folder before anything opens
        // it.
        for (const QString& name : dir.entryList({"*.csv", "*.xlsx"}, QDir::Files, QDir::Name))
            files << dir.filePath(name);
        return files;
    }
    return given.split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

// A bare diagram of one type with no samples in it: the renderers get the samples as a separate
// argument, so only the type and the figure size matter here.
Diagram diagram_of(const QString& type)
{
    return Diagram(DiagramFields{.id = "d", .diagram_type = type, .figure_width = 12.0, .figure_height = 9.2});
}

// The keys are spelled as the imported samples spell them ("Na2O"), where raw_count_of takes the
// capitals of raw_chemistry_name ("NA2O"). The two are not interchangeable.
int count_given(const Sample& sample, std::initializer_list<const char*> keys)
{
    int given = 0;
    for (const char* key : keys)
        if (sample.value(QString::fromLatin1(key))) ++given;
    return given;
}

// A missing program value counts as a difference. Otherwise the allowance is a fixed 0.005 plus
// 0.05% of the petrologist's value: for 10.0 it is 0.005 + 0.005 = 0.01, so 10.008 agrees and
// 10.02 differs.
bool iron_differs(std::optional<double> program, double petrologist)
{
    return !program || std::abs(*program - petrologist) > 0.005 + 0.0005 * std::abs(petrologist);
}

// What the file's own headers hold, and how the imported samples' total iron stands
// against a petrologist's for the analyses that carry iron.
struct RawFileCounts {
    // Rows holding at least one value under a chemistry header. The diagram counts below are
    // overlapping subsets of these: one analysis may count for TAS, REE and Piper at once.
    long analyses = 0;
    long tas = 0;
    long ree = 0;
    long piper = 0;
    long iron = 0;
    // Analyses with iron that found an imported sample, at most as many as iron. The FeO(t), AFM
    // and Frost counts below are taken only among these.
    long iron_paired = 0;
    // Kept apart from feot_differs: a paired analysis adds to one of the two or to neither, so
    // their sum counts no analysis twice.
    long feot_none = 0;
    long feot_differs = 0;
    long afm_placed = 0;
    long afm_differs = 0;
    long frost_given = 0;
    long frost_differs = 0;
    // Header texts as the file writes them, without repeats and in order of first appearance, so
    // "FeO*" and "FeO(t)" both stay visible although each reads as FEOT.
    QStringList iron_headers;
};

// Works in two passes. The first reads the file, counts its analyses and queues each row's iron
// and MgO under its pairing key; the second takes the imported samples in order, removes the front
// row of the matching queue and compares the program's iron with it.
RawFileCounts raw_file_counts(const QString& file, const std::vector<SamplePtr>& samples)
{
    RawFileCounts counts;
    struct Iron {
        std::optional<double> total;
        std::optional<double> mgo;
    };
    // A queue per key, because rows may share all five oxides or lack them. Two rows giving only
    // SiO2 50 both have the key "50|-|-|-|-|"; the first such sample takes the first row and the
    // second sample takes the next.
    QHash<QString, std::deque<Iron>> rows_by_key;
    for (const RawTable& table : raw_tables(file)) {
        // The limit of 60 rows touches only the printed list of iron headers; raw_analyses below
        // goes through the whole table.
        for (std::size_t r = 0; r < table.rows.size() && r < 60; ++r) {
            for (const QString& cell : table.rows[r]) {
                if (cell.isEmpty() || raw_number(cell)) continue;
                const QString name = raw_chemistry_name(cell);
                // Among the names raw_chemistry_name can return, only FEO, FEOT, FE2O3 and FE2O3T
                // begin with FE.
                if (name.startsWith(QStringLiteral("FE")) && !counts.iron_headers.contains(cell.trimmed()))
                    counts.iron_headers << cell.trimmed();
            }
        }
        for (const RawAnalysis& analysis : raw_analyses(table)) {
            const auto mgo = analysis.constFind(QStringLiteral("MGO"));
            const auto total = raw_total_iron_as_feo(analysis);
            // Queued before the empty check, so that a row without chemistry still holds its place
            // under "-|-|-|-|-|". If it were dropped, a sample imported from such a row would take
            // the iron of a later row with that key.
            rows_by_key[raw_pairing_key(analysis)].push_back(
                {total, mgo == analysis.constEnd() ? std::nullopt : std::optional<double>(mgo.value())});
            if (analysis.isEmpty()) continue;
            ++counts.analyses;
            // A single column of summed alkalis serves as well as the two oxides: a header "Na2O +
            // K2O" loses its spaces and plus sign and reads as NA2OK2O.
            if (analysis.contains(QStringLiteral("SIO2")) &&
                (raw_count_of(analysis, {"NA2O", "K2O"}) == 2 || analysis.contains(QStringLiteral("NA2OK2O"))))
                ++counts.tas;
            if (raw_count_of(analysis, {"LA", "CE", "PR", "ND", "SM", "EU", "GD", "TB", "DY", "HO", "ER", "TM",
                                        "YB", "LU"}) >= 3)
                ++counts.ree;
            if (raw_count_of(analysis, {"CA", "MG", "NA", "K", "CL", "SO4", "HCO3"}) == 7) ++counts.piper;
            // Tests that a total could be formed, not that it is above zero: a reported FeO of 0
            // still carries iron.
            if (total) ++counts.iron;
        }
    }
    for (const SamplePtr& s : samples) {
        // The five values must come in the same order as in raw_pairing_key(analysis), or nothing
        // pairs. SiO2 48.5, no TiO2, Al2O3 15, MgO 7.2 and CaO 11 give "48.5|-|15|7.2|11|" on both
        // sides.
        const QString key =
            raw_pairing_key({s->value(QStringLiteral("SiO2")), s->value(QStringLiteral("TiO2")),
                             s->value(QStringLiteral("Al2O3")), s->value(QStringLiteral("MgO")),
                             s->value(QStringLiteral("CaO"))});
        const auto it = rows_by_key.find(key);
        // Either no row has this key or earlier samples have used up its rows; the sample is then
        // left out of the comparison.
        if (it == rows_by_key.end() || it->empty()) continue;
        // Copied, not referenced, because pop_front destroys the element. The row is removed even
        // when it has no iron, so the next sample of this key meets the next row.
        const Iron iron = it->front();
        it->pop_front();
        if (!iron.total) continue;
        const double total = *iron.total;
        ++counts.iron_paired;
        const auto program = major_oxide_value(*s, QStringLiteral("FeO(t)"));
        if (!program) ++counts.feot_none;
        else if (iron_differs(program, total)) ++counts.feot_differs;
        // A sample without AFM components is neither placed nor counted as different. F is held
        // against the same total, with the same allowance, as FeO(t).
        if (const auto afm = afm_components(*s)) {
            ++counts.afm_placed;
            if (iron_differs(afm->f, total)) ++counts.afm_differs;
        }
        // The sum must be positive because it is the divisor below; a row with zero iron and zero
        // MgO has no Fe-number.
        if (iron.mgo && total + *iron.mgo > 0.0) {
            const auto frost = frost_variable_value(*s, QStringLiteral("Fe-number"));
            if (frost) {
                ++counts.frost_given;
                // Iron 9 and MgO 6 give 9 / 15 = 0.6. The allowance is a plain 0.001 because this
                // is a ratio, not a weight percentage: 0.6005 agrees and 0.602 differs.
                const double petrologist = total / (total + *iron.mgo);
                if (std::abs(*frost - petrologist) > 0.001) ++counts.frost_differs;
            }
        }
    }
    return counts;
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
        // The review is asked for only once a candidate is known to exist. All its errors are
        // counted, but only the first is printed, cut to 200 characters.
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
        // Held back until every file is done, so the second table prints in one piece after the
        // first.
        std::vector<std::pair<QString, RawFileCounts>> raw_counts;
        for (const QString& file : files) {
            answer_dialogs_with(file);
            // A new window for each file, so one file's samples stay out of the next file's
            // counts.
            std::unique_ptr<VaroniteMainWindow> window = shown_window();
            // The dialog is built but never shown: _use_selected() accepts the column it
            // preselects. No selected column is printed as generated row names.
            window->ask_identifier_column = [](QWidget*, const IdentifierFallbackRequest& request) {
                IdentifierColumnDialog dialog(request);
                dialog._use_selected();
                std::printf("  identifier question: proposed %s\n",
                            qPrintable(dialog.selected_column.value_or(QStringLiteral("<generated row names>"))));
                return std::pair{dialog.choice, dialog.selected_column};
            };
            // Prints the text in place of opening a box, which would wait for a click that never
            // comes.
            kit_dialogs().warning = [](QWidget*, const QString& text) {
                std::printf("  warning box: %s\n", qPrintable(text.left(400)));
            };
            window->review_workbook = [](QWidget* parent, const WorkbookGrid& grid, const QString& title)
                -> std::optional<std::vector<ImportRecipe>> {
                WorkbookImportPreviewDialog dialog(grid, parent, {.title = title});
                print_first_proposals(dialog);
                // Queued before exec(), which blocks until the dialog closes; the timer fires
                // inside exec's own event loop. Naming the dialog as context drops the call if the
                // dialog is gone by then.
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
            // The rules of raw_file_counts again, on the imported values. A change to one must be
            // made in the other, or the two tables stop being comparable.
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
            // Distinct sample ids, so a sample drawn as several points counts once and points
            // without an id are left out.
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
            // Needs the samples just imported, so it runs before the window is closed.
            raw_counts.emplace_back(QFileInfo(file).fileName(), raw_file_counts(file, samples));
            window->close();
            run_until_idle();
        }
        std::printf("TAS drawn over all files: %ld of %ld eligible\n", tas_drawn_total, tas_eligible_total);
        std::printf("\nRead from the files' own headers; iron paired with the imported sample of the same SiO2, "
                    "TiO2, Al2O3, MgO and CaO:\n");
        std::printf("| file | analyses in file | TAS / REE / Piper by the file | carry iron | paired | FeO(t) "
                    "other value / none | AFM F differs / placed | Frost Fe-number differs / given | iron columns |\n");
        std::printf("|---|---|---|---|---|---|---|---|---|\n");
        RawFileCounts all;
        for (const auto& [name, c] : raw_counts) {
            std::printf("| %s | %ld | %ld / %ld / %ld | %ld | %ld | %ld / %ld | %ld / %ld | %ld / %ld | %s |\n",
                        qPrintable(name), c.analyses, c.tas, c.ree, c.piper, c.iron, c.iron_paired,
                        c.feot_differs, c.feot_none, c.afm_differs, c.afm_placed, c.frost_differs, c.frost_given,
                        qPrintable(c.iron_headers.join(QStringLiteral(", "))));
            all.analyses += c.analyses;
            all.tas += c.tas;
            all.piper += c.piper;
            all.iron += c.iron;
            all.iron_paired += c.iron_paired;
            all.feot_differs += c.feot_differs;
            all.feot_none += c.feot_none;
            all.afm_differs += c.afm_differs;
            all.afm_placed += c.afm_placed;
            all.frost_differs += c.frost_differs;
            all.frost_given += c.frost_given;
        }
        std::printf("Over all files: %ld analyses, %ld TAS and %ld Piper by the files' headers; %ld carry iron, "
                    "%ld paired; FeO(t) differs from a petrologist's total iron in %ld (%ld another value, %ld "
                    "none), AFM F in %ld of %ld, Frost's Fe-number in %ld of %ld\n",
                    all.analyses, all.tas, all.piper, all.iron, all.iron_paired, all.feot_differs + all.feot_none,
                    all.feot_differs, all.feot_none, all.afm_differs, all.afm_placed, all.frost_differs,
                    all.frost_given);
    }
}
// One iteration, because each one imports every file and prints both tables; left to choose, the
// library could repeat them.
BENCHMARK(BM_RealFileImport)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace varonite::bench
