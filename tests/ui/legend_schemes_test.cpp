/*
 * Checks the legend dialog and the legend schemes panel on small projects built in memory, without
 * showing a window. The dialog tests set its combos, validate, and read the saved scheme or the
 * recorded warnings. The panel tests prepare the project first and then build the panel, which
 * takes a baseline of the legend in use; edits are made directly on the legend and announced with
 * mark_dirty, and saving, discarding or changing context settles them. Modal questions are
 * answered by replaceable functions, so each test sets the answer before the step that asks.
 */
#include "ui/kit/ui_text.h"
#include "core/legend_config.h"
#include "core/legend_operations.h"
#include "core/project.h"
#include "core/project_records.h"
#include "kit_dialog_recorder.h"
#include "ui_language_guard.h"
#include "ui/panels/groups_legend.h"
#include "ui/kit/kit_dialogs.h"
#include "ui/dialogs/legend_scheme_dialog.h"
#include "ui/panels/legend_schemes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace varonite;
using testing_support::KitDialogRecorder;

namespace {

// The dialog's combos hold this accented label as the column's value and store it in the scheme,
// while column_legend below uses the plain key "lithology". Both classify by the samples'
// lithology, but the two texts are not equal when compared.
const QString LITHOLOGY = QString::fromUtf8("Litología");

// The one id serves as name and sample id. The dataset id is fixed at "ds", whichever dataset the
// caller puts the sample in.
SamplePtr rock(const QString& id, const QString& lithology, const QString& group = {})
{
    return make_sample(Sample{.name = id, .sample_id = id, .dataset_id = "ds", .lithology = lithology, .group = group});
}

// `categories` distinct lithologies, two samples each.
std::unique_ptr<Project> project_with_lithologies(int categories)
{
    auto project = std::make_unique<Project>();
    Dataset dataset{.name = "ds", .id = "ds"};
    for (int i = 0; i < categories; ++i) {
        // Padded to three digits so that text order is also number order: 7 gives "rock-007",
        // which comes before "rock-010".
        const QString lithology = QStringLiteral("rock-%1").arg(i, 3, 10, QChar('0'));
        // The two samples of a lithology fall in different groups, so grouping by "groups" doubles
        // the category rows: 3 lithologies are 6 samples, and 6 rows when split between G1 and G2.
        dataset.samples.push_back(rock(QStringLiteral("a%1").arg(i), lithology, "G1"));
        dataset.samples.push_back(rock(QStringLiteral("b%1").arg(i), lithology, "G2"));
    }
    project->add_datasets({make_dataset(std::move(dataset))});
    return project;
}

// Creates the legend in the project but does not activate it; a test that needs it in use calls
// set_active_legend_scheme. The options are passed by pointer and live only for this call.
LegendSchemePtr column_legend(Project& project, const QString& name, const QString& column = "lithology")
{
    Record options = Record::object();
    options["name"] = name;
    return create_legend_scheme_from_column(project, column, &options);
}

// The texts in the order shown, so a comparison checks the sorting as well as the entries.
QStringList combo_texts(const QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
    return texts;
}

}  // namespace

// ---- the legend dialog -------------------------------------------------------------------

TEST(LegendSchemeDialog, NewLegendOpensManualWithTheSamplesCountedUnderSamples)
{
    auto project = project_with_lithologies(3);
    LegendSchemeDialog dialog(project.get());
    EXPECT_EQ(dialog.windowTitle(), "Nueva leyenda");
    EXPECT_EQ(dialog.name_edit->text(), "Nueva leyenda");
    EXPECT_EQ(LegendSchemeDialog::_combo_value(dialog.mode_combo), LEGEND_CLASSIFICATION_MANUAL);
    // The dialog is never shown, so isVisible would be false for every widget in it. isHidden is
    // true here only for a widget that was hidden on purpose.
    EXPECT_TRUE(dialog.primary_combo->isHidden());
    EXPECT_TRUE(dialog.supergroup_combo->isHidden());
    ASSERT_EQ(dialog.preview_tree->topLevelItemCount(), 1);
    EXPECT_EQ(dialog.preview_tree->topLevelItem(0)->text(0), ui_text("Samples"));
    // One row stands for the whole project: 3 lithologies with two samples each make 6.
    EXPECT_EQ(dialog.preview_tree->topLevelItem(0)->text(1), "6");
    EXPECT_EQ(dialog.warning_label->text(), QString::fromUtf8("La columna Group de la tabla editará esta clasificación."));
    EXPECT_EQ(dialog.supergroup_combo->itemText(0), NO_SUPERGROUP_LABEL);
}

TEST(LegendSchemeDialog, FiftyCategoriesSaveAtOnceFiftyOneAsk)
{
    // The two sides of the limit: 50 categories are still saved without a question, 51 is the
    // first count that asks.
    for (const int categories : {50, 51}) {
        SCOPED_TRACE(categories);
        auto project = project_with_lithologies(categories);
        KitDialogRecorder recorder;
        // Answering no makes the two runs differ in their result as well: with 51 categories the
        // dialog must stay unaccepted.
        recorder.answer_yes = false;
        LegendSchemeDialog dialog(project.get());
        dialog.name_edit->setText("Rocks");
        LegendSchemeDialog::_set_combo_value(dialog.mode_combo, LEGEND_CLASSIFICATION_COLUMN);
        LegendSchemeDialog::_set_combo_value(dialog.primary_combo, LITHOLOGY);
        // Stops here if the combo did not take the column; the counts below would then say nothing
        // about the limit.
        ASSERT_EQ(LegendSchemeDialog::_combo_value(dialog.primary_combo), LITHOLOGY);
        dialog.validate_and_accept();
        if (categories == 50) {
            EXPECT_TRUE(recorder.questions.empty());
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            const LegendSchemePtr saved = dialog.save_scheme();
            EXPECT_EQ(saved->name, "Rocks");
            EXPECT_EQ(saved->classification_column, LITHOLOGY);
            EXPECT_EQ(saved->categories.size(), 50);
        } else {
            ASSERT_EQ(recorder.questions.size(), 1u);
            // No is the default button, so pressing Return by habit does not save an oversized
            // legend.
            EXPECT_TRUE(recorder.questions[0].default_no);
            EXPECT_TRUE(recorder.questions[0].text.endsWith(QString::fromUtf8("\n\n¿Guardar igualmente?")));
            EXPECT_NE(dialog.result(), QDialog::Accepted);
        }
    }
}

TEST(LegendSchemeDialog, NamesAreRefusedWhenBlankOrTakenUnderFullCaseFolding)
{
    auto project = project_with_lithologies(2);
    // Full case folding turns "ß" into "ss", so "Straße" and "STRASSE" both become "strasse".
    // Plain lowercasing would keep the "ß" and let the second name through.
    const LegendSchemePtr strasse = column_legend(*project, QString::fromUtf8("Straße"));
    KitDialogRecorder recorder;
    {
        LegendSchemeDialog dialog(project.get());
        dialog.name_edit->setText("   ");
        dialog.validate_and_accept();
        // The spaces around the name are dropped before the comparison, so they do not make it a
        // new name.
        dialog.name_edit->setText("  STRASSE ");
        dialog.validate_and_accept();
        ASSERT_EQ(recorder.warnings.size(), 2u);
        EXPECT_EQ(recorder.warnings[0].text, "La leyenda necesita un nombre.");
        EXPECT_EQ(recorder.warnings[1].text, QString::fromUtf8("Ya existe una leyenda llamada ‘Straße’. Elija otro nombre."));
        EXPECT_EQ(recorder.warnings[1].title, "Varonite");
        EXPECT_NE(dialog.result(), QDialog::Accepted);
    }
    // Editing a legend and keeping its own name is fine.
    LegendSchemeDialog edit(project.get(), strasse);
    // The legend being edited is left out of the search for taken names; otherwise it would clash
    // with itself and could not be saved unchanged.
    edit.validate_and_accept();
    EXPECT_EQ(edit.result(), QDialog::Accepted);
    // Still the two warnings from the first dialog, so this one gave none.
    EXPECT_EQ(recorder.warnings.size(), 2u);
}

TEST(LegendSchemeDialog, ColumnChoicesMustBeValidAndDistinct)
{
    auto project = project_with_lithologies(2);
    KitDialogRecorder recorder;
    LegendSchemeDialog dialog(project.get());
    LegendSchemeDialog::_set_combo_value(dialog.mode_combo, LEGEND_CLASSIFICATION_COLUMN);
    // The supergroup list still offers the primary column right after opening.
    LegendSchemeDialog::_set_combo_value(dialog.primary_combo, LITHOLOGY);
    {
        // With its signals blocked, the combo changes without the dialog reacting. The clash of
        // primary and supergroup column therefore lasts until validation, which has to catch it by
        // itself.
        const QSignalBlocker block(dialog.supergroup_combo);
        LegendSchemeDialog::_set_combo_value(dialog.supergroup_combo, LITHOLOGY);
    }
    dialog.validate_and_accept();
    ASSERT_EQ(recorder.warnings.size(), 1u);
    EXPECT_EQ(recorder.warnings[0].text, QString::fromUtf8("Seleccione columnas de clasificación válidas y distintas."));
    // Choosing the supergroup column as primary puts the supergroup back to none.
    LegendSchemeDialog::_set_combo_value(dialog.supergroup_combo, "groups");
    // The order is the point: the supergroup is chosen first, then the same column as primary. The
    // primary choice wins and the supergroup falls back to the empty value, which stands for no
    // supergroup.
    LegendSchemeDialog::_set_combo_value(dialog.primary_combo, "groups");
    EXPECT_EQ(LegendSchemeDialog::_combo_value(dialog.supergroup_combo), "");
}

TEST(LegendSchemeDialog, AStoredColumnNoLongerOfferedIsShownMissingAndKept)
{
    auto project = project_with_lithologies(3);
    const LegendSchemePtr scheme = column_legend(*project, "Rocks");
    // Neither name is a column of the project, as when a legend outlives the columns it was made
    // from.
    scheme->classification_column = "vanished";
    scheme->supergroup_column = "gone too";
    LegendSchemeDialog dialog(project.get(), scheme);
    EXPECT_EQ(dialog.windowTitle(), "Editar leyenda");
    EXPECT_EQ(LegendSchemeDialog::_combo_value(dialog.primary_combo), "vanished");
    // The note about the missing column is only in the visible text. The combo's value stays the
    // bare name, so saving does not write the note into the scheme.
    EXPECT_EQ(dialog.primary_combo->currentText(), "vanished (columna no disponible)");
    EXPECT_EQ(LegendSchemeDialog::_combo_value(dialog.supergroup_combo), "gone too");
    EXPECT_EQ(dialog.supergroup_combo->itemText(0), NO_SUPERGROUP_LABEL);

    // Accepts directly, without validate_and_accept, so what is tested is how save_scheme treats
    // columns that are no longer offered.
    dialog.accept();
    const LegendSchemePtr saved = dialog.save_scheme();
    // Compares pointers: editing changes the existing scheme object and does not make a second
    // one, so other holders of it see the edit.
    EXPECT_EQ(saved, scheme);
    EXPECT_EQ(saved->classification_column, "vanished");
    EXPECT_EQ(saved->supergroup_column, std::optional<QString>("gone too"));

    // Picking another column replaces it.
    LegendSchemeDialog again(project.get(), scheme);
    LegendSchemeDialog::_set_combo_value(again.primary_combo, LITHOLOGY);
    // The empty combo value is stored as no supergroup at all, not as an empty column name.
    LegendSchemeDialog::_set_combo_value(again.supergroup_combo, "");
    again.accept();
    again.save_scheme();
    EXPECT_EQ(scheme->classification_column, LITHOLOGY);
    EXPECT_FALSE(scheme->supergroup_column.has_value());
}

TEST(LegendSchemeDialog, PreviewListsTwoHundredCategoriesAndSaysHowManyMore)
{
    auto project = project_with_lithologies(260);
    LegendSchemeDialog dialog(project.get());
    LegendSchemeDialog::_set_combo_value(dialog.mode_combo, LEGEND_CLASSIFICATION_COLUMN);
    LegendSchemeDialog::_set_combo_value(dialog.primary_combo, LITHOLOGY);
    // The limit counts category rows; the extra row holds the text about the rest. With 260
    // categories and 200 shown, 60 are left.
    ASSERT_EQ(dialog.preview_tree->topLevelItemCount(), MAX_PREVIEW_CATEGORY_ROWS + 1);
    EXPECT_EQ(dialog.preview_tree->topLevelItem(MAX_PREVIEW_CATEGORY_ROWS)->text(0),
              QString::fromUtf8("… y 60 categorías más"));
    // The warning still speaks of every category.
    EXPECT_TRUE(dialog.warning_label->text().contains("260"));

    // Grouped by supergroup, the cap counts category rows under every group.
    LegendSchemeDialog::_set_combo_value(dialog.supergroup_combo, "groups");
    // Adds up the children of the top-level rows, because with a supergroup the categories hang
    // under their group. The groups themselves and the closing row do not count towards the limit.
    int categories = 0;
    for (int i = 0; i < dialog.preview_tree->topLevelItemCount(); ++i)
        categories += dialog.preview_tree->topLevelItem(i)->childCount();
    EXPECT_EQ(categories, MAX_PREVIEW_CATEGORY_ROWS);
    // Each of the 260 lithologies appears under both groups, which makes 520 category rows; 200
    // are shown and 320 are left.
    EXPECT_TRUE(dialog.preview_tree->topLevelItem(dialog.preview_tree->topLevelItemCount() - 1)->text(0).contains("320"));
}

// ---- the legend schemes panel ------------------------------------------------------------

namespace {

// Tests change the project first and call build() afterwards, since the panel takes its baseline
// of the legend as it is built. The project is declared before the panel and so outlives it. Once
// built, the fixture must stay where it is, because the question's function captures its address.
struct PanelFixture {
    std::unique_ptr<Project> project = project_with_lithologies(3);
    GroupsLegendTableModel* model = nullptr;
    GroupsLegendTableView* view = nullptr;
    std::unique_ptr<LegendSchemesPanel> panel;
    std::vector<QString> pending_questions;
    // Read each time the question is asked, so a test can change the answer between two steps.
    // Cancel is the starting answer: a question that a test did not expect then blocks the step.
    LegendSchemesPanel::PendingChangesAnswer pending_answer = LegendSchemesPanel::PendingChangesAnswer::Cancel;

    void build()
    {
        view = new GroupsLegendTableView();
        model = new GroupsLegendTableModel(project.get(), view);
        view->setModel(model);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        panel = std::make_unique<LegendSchemesPanel>(project.get(), view);
        panel->ask_pending_changes = [this](QWidget*, const QString& text) {
            pending_questions.push_back(text);
            return pending_answer;
        };
        // The legend dialog would wait for a user; returning false stands for closing it without
        // accepting.
        panel->run_legend_dialog = [](LegendSchemeDialog&) { return false; };
    }
};

}  // namespace

TEST(LegendSchemesPanel, CatalogueIsSortedCaselesslyWithTheDefaultLegendLast)
{
    PanelFixture f;
    column_legend(*f.project, "b");
    const LegendSchemePtr a = column_legend(*f.project, "A");
    column_legend(*f.project, "c", "group");
    f.project->set_active_legend_scheme(a->id);
    f.build();
    // Created as b, A, c, so the order shown is the panel's own. The default legend is not in the
    // list while another legend is in use.
    EXPECT_EQ(combo_texts(f.panel->scheme_combo), (QStringList{"A (lithology)", "b (lithology)", "c (group)"}));
    EXPECT_EQ(f.panel->active_label->text(), QString::fromUtf8("Leyenda activa (proyecto): A — lithology"));
    EXPECT_EQ(f.panel->selected_scheme_id(), a->id);
    EXPECT_TRUE(f.panel->delete_scheme_button->isEnabled());
    EXPECT_FALSE(f.panel->is_dirty());

    f.project->set_active_legend_scheme(DEFAULT_LEGEND_SCHEME_ID);
    // The active legend was changed in the project directly, so the panel is given the project
    // again to reread it.
    f.panel->set_project(f.project.get());
    EXPECT_EQ(combo_texts(f.panel->scheme_combo).last(), "Grupos (manual)");  // the starting legend's name in Spanish
    // The default legend cannot be deleted: other legends fall back to it when they are.
    EXPECT_FALSE(f.panel->delete_scheme_button->isEnabled());
}

TEST(LegendSchemesPanel, DirtyMarkShowsOnceAndTheQuestionSettlesIt)
{
    PanelFixture f;
    const LegendSchemePtr rocks = column_legend(*f.project, "Rocks");
    f.project->set_active_legend_scheme(rocks->id);
    f.build();
    QSignalSpy dirty(f.panel.get(), &LegendSchemesPanel::legend_dirty_changed);
    QSignalSpy changed(f.panel.get(), &LegendSchemesPanel::legend_schemes_changed);

    // With nothing unsaved the answer is yes at once and no question is asked, so callers can use
    // this before every change of legend.
    EXPECT_TRUE(f.panel->confirm_pending_changes());
    EXPECT_TRUE(f.pending_questions.empty());

    rocks->category_styles["rock-000"].marker_color = "#ff0000";
    // The style was changed in the legend itself, so the panel has to be told. The second call
    // finds it already dirty and sends no further signal.
    f.panel->mark_dirty();
    f.panel->mark_dirty();
    EXPECT_EQ(dirty.count(), 1);
    EXPECT_EQ(f.panel->scheme_combo->currentText(), "Rocks * (lithology)");
    EXPECT_TRUE(f.panel->active_label->text().contains("Rocks *"));

    // Cancel keeps everything.
    EXPECT_FALSE(f.panel->confirm_pending_changes());
    ASSERT_EQ(f.pending_questions.size(), 1u);
    // It says what "Descartar" gives up and what it keeps.
    EXPECT_EQ(f.pending_questions[0], QString::fromUtf8("La leyenda ‘Rocks’ tiene cambios sin guardar.\n\n«Descartar» "
                                                        "devuelve los colores y símbolos de la leyenda a como se "
                                                        "guardaron; los datos de las muestras se conservan."));
    EXPECT_TRUE(f.panel->is_dirty());
    EXPECT_EQ(rocks->category_styles["rock-000"].marker_color, "#ff0000");

    // Discard restores the baseline into the legend in use.
    f.pending_answer = LegendSchemesPanel::PendingChangesAnswer::Discard;
    // Discard also returns true: the caller may go on because the edits have been settled.
    EXPECT_TRUE(f.panel->confirm_pending_changes());
    EXPECT_FALSE(f.panel->is_dirty());
    // Read through the pointer obtained before the edit, so the restored colours went into the
    // same legend object and not into a replacement.
    EXPECT_NE(rocks->category_styles["rock-000"].marker_color, "#ff0000");
    EXPECT_EQ(dirty.last().at(0).toBool(), false);
    EXPECT_EQ(changed.last().at(0).toString(), "classification");

    // Save on a catalogue legend with a unique name asks nothing more.
    KitDialogRecorder recorder;
    // Dirty again without a new edit; the flag alone is enough to bring up the question.
    f.panel->mark_dirty();
    f.pending_answer = LegendSchemesPanel::PendingChangesAnswer::Save;
    EXPECT_TRUE(f.panel->confirm_pending_changes());
    // A legend that is already in the catalogue under its own name is saved in place, so no name
    // is asked for.
    EXPECT_TRUE(recorder.text_requests.empty());
    EXPECT_EQ(f.project->active_legend_scheme_id, rocks->id);
    EXPECT_EQ(changed.last().at(0).toString(), "global_scheme");
}

// The question about the starting legend's edits names it as the catalogue does, in the
// interface language; a legend the user named keeps its name in either language.
TEST(LegendSchemesPanel, TheQuestionNamesTheStartingLegendInTheInterfaceLanguage)
{
    PanelFixture f;
    f.project->set_active_legend_scheme(DEFAULT_LEGEND_SCHEME_ID);
    f.build();
    f.panel->mark_dirty();
    EXPECT_FALSE(f.panel->confirm_pending_changes());
    {
        // English holds only inside this block. The earlier Cancel left the panel dirty, so the
        // same question is asked again and can be compared in both languages.
        testing_support::EnglishInterface english;
        EXPECT_FALSE(f.panel->confirm_pending_changes());
    }
    ASSERT_EQ(f.pending_questions.size(), 2u);
    EXPECT_TRUE(f.pending_questions[0].startsWith(QString::fromUtf8("La leyenda ‘Grupos’ tiene cambios sin guardar.")))
        << f.pending_questions[0].toStdString();
    EXPECT_TRUE(f.pending_questions[1].startsWith(QString::fromUtf8("The legend ‘Groups’ has unsaved changes.")))
        << f.pending_questions[1].toStdString();

    PanelFixture named;
    // This name is the same word as the default legend's English one, so a translation that went
    // by the name instead of the legend's identity would show "Grupos" here.
    const LegendSchemePtr groups = column_legend(*named.project, "Groups", "group");
    named.project->set_active_legend_scheme(groups->id);
    named.build();
    named.panel->mark_dirty();
    EXPECT_FALSE(named.panel->confirm_pending_changes());
    ASSERT_EQ(named.pending_questions.size(), 1u);
    EXPECT_TRUE(named.pending_questions[0].startsWith(QString::fromUtf8("La leyenda ‘Groups’ tiene")));
}

TEST(LegendSchemesPanel, SavingOverAnotherNameAsksBeforeReplacingIt)
{
    PanelFixture f;
    const LegendSchemePtr rocks = column_legend(*f.project, "Rocks");
    const LegendSchemePtr other = column_legend(*f.project, "Other", "group");
    f.project->set_active_legend_scheme(rocks->id);
    f.build();
    KitDialogRecorder recorder;
    // Trimmed and compared without case, this is the name of the legend "Other", so saving under
    // it would replace that legend.
    recorder.text_answer = "  OTHER ";
    recorder.answer_yes = false;
    // True asks for a name even though the legend already has one. Declining the replacement makes
    // the whole save return false.
    EXPECT_FALSE(f.panel->save_current_legend(true));
    ASSERT_EQ(recorder.questions.size(), 1u);
    EXPECT_EQ(recorder.questions[0].text, QString::fromUtf8("Ya existe una leyenda llamada ‘Other’. ¿Desea reemplazarla?"));
    EXPECT_TRUE(recorder.questions[0].default_no);
    // The refused replacement left the other legend as it was, still classified by group.
    EXPECT_EQ(f.project->legend_schemes[other->id]->classification_column, "group");

    recorder.answer_yes = true;
    EXPECT_TRUE(f.panel->save_current_legend(true));
    // The replaced legend keeps its id, so whatever refers to that id still finds it, but it takes
    // the classification of "Rocks" and the name as typed, without the spaces. It also becomes the
    // active one, and "Rocks" stays in the catalogue.
    EXPECT_EQ(f.project->legend_schemes[other->id]->classification_column, "lithology");
    EXPECT_EQ(f.project->legend_schemes[other->id]->name, "OTHER");
    EXPECT_EQ(f.project->active_legend_scheme_id, other->id);
    EXPECT_TRUE(f.project->legend_schemes.contains(rocks->id));

    // An empty name is refused with a warning.
    recorder.text_answer = "   ";
    // Only spaces are left after the name "Rocks" was replaced by the typed one, so the save is
    // refused and returns false.
    EXPECT_FALSE(f.panel->save_current_legend(true));
    EXPECT_EQ(recorder.warnings.back().text, "La leyenda necesita un nombre.");
}

TEST(LegendSchemesPanel, SaveAsMovesTheUnsavedEditsToTheNewLegendOnly)
{
    PanelFixture f;
    const LegendSchemePtr rocks = column_legend(*f.project, "Rocks");
    f.project->set_active_legend_scheme(rocks->id);
    f.build();
    // Kept before the edit, to show later that the original legend gets its own colour back.
    const QString before = rocks->category_styles["rock-001"].marker_color;
    rocks->category_styles["rock-001"].marker_color = "#123456";
    f.panel->mark_dirty();
    KitDialogRecorder recorder;
    recorder.text_answer = "Rocks copy";
    QSignalSpy dirty(f.panel.get(), &LegendSchemesPanel::legend_dirty_changed);
    ASSERT_TRUE(f.panel->save_current_legend(true));
    ASSERT_EQ(recorder.text_requests.size(), 1u);
    // The name offered in the prompt is the current legend's, without the mark for unsaved
    // changes.
    EXPECT_EQ(recorder.text_requests[0].text, "Rocks");
    const LegendSchemePtr copy = f.project->get_active_legend_scheme();
    EXPECT_NE(copy->id, rocks->id);
    EXPECT_EQ(copy->name, "Rocks copy");
    EXPECT_EQ(copy->category_styles["rock-001"].marker_color, "#123456");
    // The edit belongs to the copy alone. If the original kept it too, a legend the user chose not
    // to overwrite would have changed.
    EXPECT_EQ(rocks->category_styles["rock-001"].marker_color, before);
    EXPECT_FALSE(f.panel->is_dirty());
    EXPECT_EQ(dirty.last().at(0).toBool(), false);
}

TEST(LegendSchemesPanel, ActivatingFollowsTheScopeAndTheQuestion)
{
    PanelFixture f;
    const LegendSchemePtr rocks = column_legend(*f.project, "Rocks");
    const LegendSchemePtr other = column_legend(*f.project, "Other", "group");
    f.project->set_active_legend_scheme(rocks->id);
    f.build();
    QSignalSpy changed(f.panel.get(), &LegendSchemesPanel::legend_schemes_changed);
    QSignalSpy scope(f.panel.get(), &LegendSchemesPanel::legend_scope_changed);

    // The entries carry the scheme's id as their data. Looking the index up by id keeps the test
    // independent of the sorted order.
    f.panel->scheme_combo->setCurrentIndex(f.panel->scheme_combo->findData(other->id));
    EXPECT_EQ(f.project->active_legend_scheme_id, other->id);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.last().at(0).toString(), "global_scheme");

    // Dirty and cancelled: the combo goes back, nothing changes.
    f.panel->mark_dirty();
    // The pending answer is still Cancel, so the change is refused after the combo has already
    // moved; the panel has to set it back to the legend in use.
    f.panel->scheme_combo->setCurrentIndex(f.panel->scheme_combo->findData(rocks->id));
    EXPECT_EQ(f.project->active_legend_scheme_id, other->id);
    EXPECT_EQ(f.panel->selected_scheme_id(), other->id);
    EXPECT_TRUE(f.panel->is_dirty());

    // Isolated: the diagram takes the legend, the project keeps its own.
    f.pending_answer = LegendSchemesPanel::PendingChangesAnswer::Discard;
    f.panel->isolate_check->setChecked(true);
    ASSERT_EQ(scope.count(), 1);
    EXPECT_TRUE(scope.last().at(0).toBool());
    // The signal carries whether the diagram is isolated and the id of its legend. On isolating,
    // the diagram starts from the legend it was already showing.
    EXPECT_EQ(scope.last().at(1).toString(), other->id);
    f.panel->scheme_combo->setCurrentIndex(f.panel->scheme_combo->findData(rocks->id));
    EXPECT_EQ(scope.last().at(1).toString(), rocks->id);
    // From here on the combo moves only the diagram's legend. The project's active legend is still
    // the one chosen before isolating.
    EXPECT_EQ(f.project->active_legend_scheme_id, other->id);
    EXPECT_TRUE(f.panel->active_label->text().startsWith("Leyenda activa (solo este diagrama): Rocks"));
    f.panel->isolate_check->setChecked(false);
    EXPECT_FALSE(scope.last().at(0).toBool());
    // An invalid variant, not an empty id, says that the diagram has no legend of its own and
    // follows the project again.
    EXPECT_FALSE(scope.last().at(1).isValid());
}

TEST(LegendSchemesPanel, DeletingALegendSaysHowManyDiagramsGoBackToTheGlobalLegend)
{
    PanelFixture f;
    const LegendSchemePtr rocks = column_legend(*f.project, "Rocks");
    f.project->set_active_legend_scheme(rocks->id);
    // Three diagrams that name the legend as their own, so the question must count 3 and the
    // deletion must reset them.
    for (int i = 0; i < 3; ++i) {
        f.project->diagram_instances.insert_or_assign(
            QStringLiteral("d%1").arg(i),
            make_diagram_instance(DiagramInstance{.id = QStringLiteral("d%1").arg(i),
                                                  .legend_mode = LEGEND_MODE_SPECIFIC,
                                                  .specific_legend_scheme_id = rocks->id}));
    }
    f.build();
    KitDialogRecorder recorder;
    recorder.answer_yes = true;
    QSignalSpy changed(f.panel.get(), &LegendSchemesPanel::legend_schemes_changed);
    f.panel->delete_selected_scheme();
    ASSERT_EQ(recorder.questions.size(), 1u);
    EXPECT_EQ(recorder.questions[0].text,
              QString::fromUtf8("¿Borrar la leyenda ‘Rocks’?\n\n3 diagramas volverán a usar la leyenda global."));
    EXPECT_FALSE(f.project->legend_schemes.contains(rocks->id));
    // Deleting the active legend makes the default one active, so the project is never left
    // pointing to an id that is gone.
    EXPECT_EQ(f.project->active_legend_scheme_id, DEFAULT_LEGEND_SCHEME_ID);
    EXPECT_EQ(f.project->diagram_instances["d0"]->legend_mode, LEGEND_MODE_GLOBAL);
    EXPECT_EQ(changed.last().at(0).toString(), "scheme_deleted");
    EXPECT_FALSE(f.panel->isolate_check->isChecked());
}

TEST(LegendSchemesPanel, AChangeOfTheLegendInUseIsANewContextAndADiscardStaysInItsLegend)
{
    PanelFixture f;
    const LegendSchemePtr rocks = column_legend(*f.project, "Rocks");
    const LegendSchemePtr other = column_legend(*f.project, "Other", "group");
    f.project->set_active_legend_scheme(rocks->id);
    f.build();
    QSignalSpy dirty(f.panel.get(), &LegendSchemesPanel::legend_dirty_changed);
    rocks->category_styles["rock-000"].marker_color = "#abcdef";
    f.panel->mark_dirty();

    // The next diagram uses another legend as its own.
    f.panel->set_legend_context(nullptr, {.isolated = true, .selected_scheme_id = other->id});
    EXPECT_FALSE(f.panel->is_dirty());
    // The one signal came from mark_dirty. The change of context clears the flag without sending
    // another.
    EXPECT_EQ(dirty.count(), 1);
    ASSERT_TRUE(f.panel->baseline().has_value());
    EXPECT_EQ(f.panel->baseline()->id, other->id);
    other->category_styles["G1"].marker_color = "#000001";
    f.panel->mark_dirty();
    // The discard must use the baseline taken on the change of context. With the earlier one, the
    // name and column of "Rocks" would be written over "Other".
    f.panel->discard_current_changes();
    EXPECT_EQ(other->name, "Other");
    EXPECT_NE(other->category_styles["G1"].marker_color, "#000001");
    EXPECT_EQ(other->classification_column, "group");
    // Changing context is not a discard: the edit made on the first legend stays in it.
    EXPECT_EQ(rocks->category_styles["rock-000"].marker_color, "#abcdef");

    // Two diagrams on the same global legend: no context change, the flag stays.
    f.panel->set_legend_context(nullptr, {.selected_scheme_id = rocks->id});
    f.panel->mark_dirty();
    // The same legend in the same scope again. If this cleared the flag, moving between two
    // diagrams would drop the unsaved mark without asking.
    f.panel->set_legend_context(nullptr, {.selected_scheme_id = rocks->id});
    EXPECT_TRUE(f.panel->is_dirty());
}

// "Descartar" on the default legend gives every sample the group it had when the legend
// was taken up, wherever it stands: in one dataset or another (one of them empty), among
// a few shared texts or more than a short list holds, without a group, and on either
// side of where the samples are cut to be read side by side.
TEST(LegendSchemesPanel, DiscardGivesEverySampleItsOwnGroupBackInEveryDataset)
{
    PanelFixture f;
    f.project = std::make_unique<Project>();
    // Counted across the datasets, so that the sample ids do not repeat from one to the next.
    int made = 0;
    const auto dataset_of = [&](const QString& id, int count, int distinct) {
        Dataset dataset{.name = id, .id = id};
        std::vector<QString> groups;
        // The dataset's id is part of the group's text, so a sample given a group from another
        // dataset would show. In "a", with 12 groups, the sample at position 13 gets 13 % 12 = 1,
        // "a-G1".
        for (int g = 0; g < distinct; ++g) groups.push_back(QStringLiteral("%1-G%2").arg(id).arg(g));
        for (int i = 0; i < count; ++i, ++made)
            dataset.samples.push_back(
                rock(QStringLiteral("s%1").arg(made), "basalt", distinct > 0 ? groups[i % distinct] : QString()));
        return make_dataset(std::move(dataset));
    };
    // 180005 samples in all. The empty dataset sits between the two large ones, so an offset that
    // went wrong there would shift the groups of those after it; "c" has samples without a group.
    f.project->add_datasets(
        {dataset_of("a", 90000, 12), dataset_of("empty", 0, 0), dataset_of("b", 90000, 100), dataset_of("c", 5, 0)});
    // The baseline is taken here, so the groups must be in place before this call and renamed only
    // after it.
    f.build();
    ASSERT_TRUE(f.panel->baseline().has_value());
    ASSERT_EQ(f.panel->baseline()->id, DEFAULT_LEGEND_SCHEME_ID);

    std::vector<QString> taken;
    for (const SamplePtr& sample : f.project->all_samples()) {
        taken.push_back(sample->group);
        // One shared text for all the samples, so nothing of the old group can be worked out from
        // the new one; it has to come from the baseline.
        sample->group = QStringLiteral("renamed");
    }
    f.panel->mark_dirty();
    f.panel->discard_current_changes();
    const std::vector<SamplePtr> after = f.project->all_samples();
    // The loop below reads both lists by the same index, so it must not run if their lengths
    // differ.
    ASSERT_EQ(after.size(), taken.size());
    int wrong = 0;
    // Counts every wrong sample but describes only the first five, so a general failure does not
    // fill the log with thousands of lines.
    for (std::size_t i = 0; i < after.size(); ++i)
        if (after[i]->group != taken[i] && ++wrong <= 5)
            ADD_FAILURE() << after[i]->sample_id.toStdString() << ": " << after[i]->group.toStdString() << " instead of "
                          << taken[i].toStdString();
    EXPECT_EQ(wrong, 0);
}

TEST(LegendSchemesPanel, ViewContextShowsTheLocalCopyAndNeverTouchesTheGlobalLegend)
{
    PanelFixture f;
    const LegendSchemePtr rocks = column_legend(*f.project, "Rocks");
    const LegendSchemePtr other = column_legend(*f.project, "Other", "group");
    f.project->set_active_legend_scheme(rocks->id);
    f.build();
    // A copy with its own id, so changing it leaves "Rocks" alone; source_scheme_id remembers
    // which catalogue legend it came from.
    LegendScheme local_record = clone_legend_scheme(*rocks, QStringLiteral("local-legend-d1"), rocks->name);
    local_record.source_scheme_id = rocks->id;
    const LegendSchemePtr local = make_legend_scheme(local_record);
    const std::vector<SamplePtr> samples{f.project->datasets.front()->samples.front()};
    f.panel->set_legend_context(local, {.label = "Leyenda activa de esta vista", .is_view_context = true, .samples = samples});
    EXPECT_TRUE(f.panel->isolate_check->isHidden());
    // The view shows the local copy, but the combo stands on the legend it was copied from, not on
    // the copy's id.
    EXPECT_EQ(f.panel->selected_scheme_id(), rocks->id);
    EXPECT_TRUE(f.panel->active_label->text().startsWith("Leyenda activa (vista actual): "));

    f.panel->scheme_combo->setCurrentIndex(f.panel->scheme_combo->findData(other->id));
    EXPECT_EQ(f.project->active_legend_scheme_id, rocks->id);
    // Choosing another legend fills the same local object with its contents. The id stays, so what
    // holds the copy keeps it, while the classification and the source change.
    EXPECT_EQ(local->id, "local-legend-d1");
    EXPECT_EQ(local->classification_column, "group");
    EXPECT_EQ(f.panel->local_source_scheme_id(), other->id);

    // Its source deleted, the local copy is listed first as its own entry.
    KitDialogRecorder recorder;
    f.panel->delete_selected_scheme();
    // The copy's source no longer exists in the catalogue, so there is no entry left to stand on
    // and the copy gets one of its own. It is not a catalogue legend, which is why deleting is
    // disabled for it.
    EXPECT_EQ(f.panel->scheme_combo->itemData(0).toString(), LOCAL_SCHEME_ITEM);
    EXPECT_TRUE(f.panel->scheme_combo->itemText(0).endsWith(QString::fromUtf8(" — local de esta vista")));
    EXPECT_FALSE(f.panel->delete_scheme_button->isEnabled());
}

TEST(LegendSchemesPanel, DeletingACategoryAsksOnlyForManualAssignments)
{
    PanelFixture f;
    OrderedMap<QString, QString> assignments;
    // The spaces do not make a separate category: " picked " counts as "picked", so a0 and b0 are
    // the 2 samples in the question. "picked later" is another category and must not be counted
    // for sharing its beginning.
    assignments.insert_or_assign("a0", " picked ");
    assignments.insert_or_assign("b0", "picked");
    assignments.insert_or_assign("a1", "picked later");
    const LegendSchemePtr manual = create_manual_legend_scheme(*f.project, "Hand", {.assignments = &assignments});
    f.project->set_active_legend_scheme(manual->id);
    f.build();
    KitDialogRecorder recorder;
    std::vector<QString> information;
    kit_dialogs().information = [&](QWidget*, const QString& text) { information.push_back(text); };
    // No row is selected yet, so the user is told to choose one and nothing is asked or deleted.
    f.panel->delete_selected_category();
    ASSERT_EQ(information.size(), 1u);
    EXPECT_EQ(information[0], "Seleccione una entrada de la leyenda para eliminar.");

    // The row is looked up after a refresh, so its number matches the rows the view now shows.
    f.model->refresh();
    const int row = f.model->row_of_group("picked");
    ASSERT_GE(row, 0);
    f.view->selectRow(row);
    recorder.answer_yes = false;
    f.panel->delete_selected_category();
    ASSERT_EQ(recorder.questions.size(), 1u);
    EXPECT_EQ(recorder.questions[0].text,
              QString::fromUtf8("2 muestras usan ‘picked’. Quedarán sin clasificación. ¿Continuar?"));
    // Declining leaves the category in the legend, and with it the samples' classification.
    EXPECT_TRUE(manual->category_styles.contains("picked"));
    recorder.answer_yes = true;
    f.panel->delete_selected_category();
    EXPECT_FALSE(manual->category_styles.contains("picked"));
    // The deletion is an unsaved edit like a change of colour, so it is marked and can still be
    // discarded.
    EXPECT_TRUE(f.panel->is_dirty());
}
