// The workbook review dialog over real workbooks: tab marks, summary and import button,
// the one jump to a blocked worksheet on opening, hidden and table-less worksheets, the
// accepted recipes, the field table's edits and the diagnostics panel.

#include "data_io/readers/workbook_grid.h"
#include "data_io/readers/workbook_fast_reader.h"
#include "data_io/review/recipe_import.h"
#include "data_io/review/recipe_validation.h"
#include "data_io/review/workbook_schema.h"
#include "ui/dialogs/workbook_import_dialog.h"
#include "ui/dialogs/workbook_import_fields.h"
#include "ui/dialogs/workbook_import_page.h"
#include "data_io/package_builder.h"
#include "data_io/sheet_builder.h"
#include "ui_language_guard.h"
#include "support/number_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTableView>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using namespace varonite;

namespace {

const QString kBlocking =
    QStringLiteral(" blocking issue(s) remain. Open the marked worksheet tabs and resolve them before importing.");

WorkbookGrid fixture(const char* name)
{
    return read_workbook_grid_fast(QStringLiteral(VARONITE_FIXTURES_DIR "/workbooks/") + QString::fromLatin1(name));
}

QStringList tab_texts(const WorkbookImportPreviewDialog& dialog)
{
    QStringList out;
    for (int i = 0; i < dialog.tabs()->count(); ++i) out.append(dialog.tabs()->tabText(i));
    return out;
}

QStringList sheet_names(const std::vector<ImportRecipe>& recipes)
{
    QStringList out;
    for (const ImportRecipe& recipe : recipes) out.append(recipe.sheet_name);
    return out;
}

// The row of the field at a source position.
int row_of(const SheetRecipePage& page, std::int64_t position)
{
    const std::vector<FieldRow>& rows = page.field_model()->rows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].source_position == position) return static_cast<int>(i);
    ADD_FAILURE() << "no field at position " << position;
    return -1;
}

const FieldImportRecipe& field_at(const ImportRecipe& recipe, std::int64_t position)
{
    for (const FieldImportRecipe& field : recipe.fields)
        if (field.source_position == position) return field;
    throw std::runtime_error("no field at that position");
}

QModelIndex cell(const SheetRecipePage& page, std::int64_t position, int column)
{
    return page.field_model()->index(row_of(page, position), column);
}

void set_include(SheetRecipePage& page, std::int64_t position, bool include)
{
    page.field_model()->setData(cell(page, position, FieldMappingModel::ImportColumn),
                                include ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

}  // namespace

TEST(WorkbookImportDialog, MarksSummaryAndButtonFollowEveryWorksheet)
{
    const testing_support::EnglishInterface english;
    struct Case {
        const char* file;
        QStringList tabs;
        bool enabled;
        QString summary;
    };
    const QString two_ready = QStringLiteral("2 worksheet(s), 7 source record(s) ready for confirmed import.");
    const std::vector<Case> cases{
        // Rows has a formula without a result (openpyxl) and percentage cells: warnings only.
        {"layouts_openpyxl.xlsx", {u"\u26A0 Rows"_qs, u"\u2713 Columns"_qs}, true, two_ready},
        {"layouts_libreoffice.xlsx", {u"\u26A0 Rows"_qs, u"\u2713 Columns"_qs}, true, two_ready},
        // Sample names computed by a formula without a stored result block the import.
        {"uncached.xlsx", {u"\u2715 Calc (1)"_qs}, false, QStringLiteral("1") + kBlocking},
        // Blocked2's SiO2 written twice is no block (the later column is kept as
        // "SiO2 (2)", as on every road): its uncached sample names are.
        {"review_sheets.xlsx",
         {u"\u2713 Ready"_qs, u"\u2715 Blocked2 (1)"_qs, u"\u2715 Blocked1 (1)"_qs, u"\u25CB Archive"_qs,
          u"\u25CB Notes"_qs},
         false,
         QStringLiteral("2") + kBlocking},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        WorkbookImportPreviewDialog dialog(fixture(c.file));
        EXPECT_EQ(tab_texts(dialog), c.tabs);
        EXPECT_EQ(dialog.import_button()->isEnabled(), c.enabled);
        EXPECT_EQ(dialog.import_button()->text(), QStringLiteral("Import confirmed sheets"));
        EXPECT_EQ(dialog.summary()->text(), c.summary);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Import Excel workbook"));
    }
}

TEST(WorkbookImportDialog, JumpsToTheFirstBlockedWorksheetOnceOnOpening)
{
    const testing_support::EnglishInterface english;
    WorkbookImportPreviewDialog dialog(fixture("review_sheets.xlsx"));
    const std::vector<SheetRecipePage*>& pages = dialog.pages();
    // The active sheet (Ready) is valid, so the dialog opens on Blocked2 and builds it.
    EXPECT_EQ(dialog.tabs()->currentIndex(), 1);
    EXPECT_TRUE(pages[0]->is_materialized());
    EXPECT_TRUE(pages[1]->is_materialized());
    EXPECT_FALSE(pages[2]->is_materialized());

    // From then on the user decides what is shown, while the other sheets keep errors.
    dialog.tabs()->setCurrentIndex(0);
    EXPECT_EQ(dialog.tabs()->currentIndex(), 0);
    SheetRecipePage& ready = *pages[0];
    set_include(ready, 4, false);  // K2O
    ready.field_model()->setData(cell(ready, 2, FieldMappingModel::UnitColumn), QStringLiteral("wt.%"));
    ready.identifier_combo()->setCurrentIndex(0);  // generated names
    ready.censored_value_combo()->setCurrentIndex(2);
    EXPECT_EQ(dialog.tabs()->currentIndex(), 0);
    EXPECT_EQ(tab_texts(dialog).mid(0, 3),
              (QStringList{u"\u2713 Ready"_qs, u"\u2715 Blocked2 (1)"_qs, u"\u2715 Blocked1 (1)"_qs}));

    // Showing another blocked sheet builds it and leaves it shown.
    dialog.tabs()->setCurrentIndex(2);
    EXPECT_TRUE(pages[2]->is_materialized());
    EXPECT_EQ(dialog.tabs()->currentIndex(), 2);

    // A dialog that opens on a worksheet with errors of its own stays there.
    WorkbookGrid grid = fixture("review_sheets.xlsx");
    grid.active_sheet_index = 2;
    WorkbookImportPreviewDialog on_blocked(grid);
    EXPECT_EQ(on_blocked.tabs()->currentIndex(), 2);
    EXPECT_FALSE(on_blocked.pages()[1]->is_materialized());
}

TEST(WorkbookImportDialog, IncludedWorksheetsGiveRecipesInWorkbookOrder)
{
    const testing_support::EnglishInterface english;
    WorkbookImportPreviewDialog dialog(fixture("review_sheets.xlsx"));
    const std::vector<SheetRecipePage*>& pages = dialog.pages();
    SheetRecipePage& archive = *pages[3];
    SheetRecipePage& notes = *pages[4];

    // A hidden worksheet starts excluded but can be ticked; one without a table cannot.
    EXPECT_FALSE(archive.include_checkbox()->isChecked());
    EXPECT_TRUE(archive.include_checkbox()->isEnabled());
    EXPECT_EQ(archive.diagnostics()->text(), QStringLiteral("Worksheet excluded from this import."));
    EXPECT_FALSE(notes.include_checkbox()->isChecked());
    EXPECT_FALSE(notes.include_checkbox()->isEnabled());
    EXPECT_FALSE(notes.recipe().has_value());
    EXPECT_EQ(notes.confidence_label()->text(), QStringLiteral("No table candidate"));
    EXPECT_EQ(notes.diagnostics()->text(),
              QStringLiteral("This worksheet contains no analyzable table and cannot be imported."));
    EXPECT_EQ(sheet_names(dialog.recipes()), (QStringList{"Ready", "Blocked2", "Blocked1"}));

    // Unticking the blocked sheets enables the import; ticking the hidden one validates it.
    pages[1]->include_checkbox()->setChecked(false);
    EXPECT_FALSE(dialog.import_button()->isEnabled());
    EXPECT_EQ(dialog.summary()->text(), QStringLiteral("1") + kBlocking);
    pages[2]->include_checkbox()->setChecked(false);
    EXPECT_TRUE(dialog.import_button()->isEnabled());
    archive.include_checkbox()->setChecked(true);
    EXPECT_EQ(tab_texts(dialog), (QStringList{u"\u2713 Ready"_qs, u"\u25CB Blocked2"_qs, u"\u25CB Blocked1"_qs,
                                              u"\u2713 Archive"_qs, u"\u25CB Notes"_qs}));
    EXPECT_EQ(dialog.summary()->text(), QStringLiteral("2 worksheet(s), 5 source record(s) ready for confirmed import."));
    EXPECT_TRUE(dialog.import_button()->isEnabled());

    const std::vector<ImportRecipe> recipes = dialog.recipes();
    EXPECT_EQ(sheet_names(recipes), (QStringList{"Ready", "Archive"}));
    // Never shown, the hidden sheet contributes its proposal.
    EXPECT_FALSE(archive.is_materialized());
    EXPECT_EQ(recipes[1], *archive.default_recipe());

    // Nothing included: nothing to import.
    pages[0]->include_checkbox()->setChecked(false);
    archive.include_checkbox()->setChecked(false);
    EXPECT_FALSE(dialog.import_button()->isEnabled());
    EXPECT_EQ(dialog.summary()->text(), QStringLiteral("Select at least one worksheet to import."));
    EXPECT_TRUE(dialog.recipes().empty());

    // The import button accepts; Cancel rejects.
    pages[0]->include_checkbox()->setChecked(true);
    dialog.import_button()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(WorkbookImportDialog, WorkbookWithoutSheetsAndActiveIndexOutOfRange)
{
    const testing_support::EnglishInterface english;
    WorkbookImportPreviewDialog empty(WorkbookGrid{}, nullptr, {.title = QStringLiteral("Review")});
    EXPECT_EQ(empty.windowTitle(), QStringLiteral("Review"));
    EXPECT_EQ(empty.tabs()->count(), 0);
    EXPECT_EQ(empty.tabs()->currentIndex(), -1);
    EXPECT_FALSE(empty.import_button()->isEnabled());
    EXPECT_EQ(empty.summary()->text(), QStringLiteral("Select at least one worksheet to import."));
    EXPECT_TRUE(empty.recipes().empty());

    for (const std::int64_t active : {std::int64_t(-1), std::int64_t(2), std::int64_t(99)}) {
        SCOPED_TRACE(active);
        WorkbookGrid grid = fixture("layouts_openpyxl.xlsx");
        grid.active_sheet_index = active;
        WorkbookImportPreviewDialog dialog(grid);
        EXPECT_EQ(dialog.tabs()->currentIndex(), 0);
        EXPECT_TRUE(dialog.pages()[0]->is_materialized());
        EXPECT_FALSE(dialog.pages()[1]->is_materialized());
    }
}

// The review opens at 1120 x 720 where the screen has room, and within the screen
// where it has not, so its import and cancel buttons stay on screen.
TEST(WorkbookImportDialog, OpensWithinTheScreen)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QSize available = screen->availableGeometry().size();
    WorkbookImportPreviewDialog dialog(fixture("layouts_openpyxl.xlsx"));
    EXPECT_LE(dialog.width(), available.width());
    EXPECT_LE(dialog.height(), available.height());
    EXPECT_EQ(dialog.width(), std::min(1120, available.width() - 16));
}

// A workbook of thirty sheets of notes gives a line each in the summary, and a sheet of
// a hundred unnamed columns a diagnostic each: the dialog's own layout still fits the
// screen, its buttons in reach, the lines scrolled within their panels.
TEST(WorkbookImportDialog, ManySheetsLeftOutAndManyDiagnosticsStayWithinTheScreen)
{
    using varonite::testing::real;
    using varonite::testing::SheetBuilder;
    using varonite::testing::text;
    WorkbookGrid grid;
    SheetBuilder data(QStringLiteral("Data"));
    data.row(1, 1, {text("Sample"), text("SiO2"), text("Na2O"), text("K2O")});
    for (std::int64_t c = 5; c <= 104; ++c) data.set(1, c, WorkbookScalar(QStringLiteral("Note %1").arg(c)));
    for (std::int64_t r = 2; r <= 4; ++r) {
        data.row(r, 1, {WorkbookScalar(QStringLiteral("R-%1").arg(r)), real(50.0 + r), real(3.0), real(1.0)});
        // Unnamed columns beside them, each said apart.
        for (std::int64_t c = 106; c <= 160; c += 2) data.set(r, c, real(static_cast<double>(c)));
    }
    grid.sheets.push_back(data.build());
    for (int i = 1; i <= 30; ++i) {
        SheetBuilder notes(QStringLiteral("Notes %1").arg(i));
        notes.row(1, 1, {text("Sheet"), text("Reference")});
        notes.row(2, 1, {text("Joy"), text("Author A (2011)")});
        grid.sheets.push_back(notes.build());
    }
    WorkbookImportPreviewDialog dialog(grid);
    ASSERT_FALSE(dialog.pages()[1]->is_included());
    ASSERT_GE(dialog.summary()->text().count(u'\n'), 30);
    const QSize available = QGuiApplication::primaryScreen()->availableGeometry().size();
    EXPECT_LE(dialog.minimumSizeHint().height(), available.height());
    EXPECT_LE(dialog.sizeHint().height(), available.height());
    dialog.show();
    EXPECT_LE(dialog.height(), available.height());
    const QPoint buttons = dialog.import_button()->mapTo(&dialog, QPoint(0, dialog.import_button()->height()));
    EXPECT_LE(buttons.y(), dialog.height());
}

TEST(WorkbookImportDialog, WorkbookTextsShowAsTheyAre)
{
    const testing_support::EnglishInterface english;
    // A worksheet name with markup and an ampersand, as any workbook may hold.
    const WorkbookGrid source = fixture("layouts_openpyxl.xlsx");
    const SheetGrid& rows = source.sheets[0];
    WorkbookGrid grid;
    grid.sheets.push_back(SheetGrid(SheetGridFields{.name = QStringLiteral("<b>R&D</b>"),
                                                    .state = QStringLiteral("visible"),
                                                    .max_row = rows.max_row(),
                                                    .max_column = rows.max_column(),
                                                    .cells = rows.cells(),
                                                    .merged_ranges = rows.merged_ranges()}));
    WorkbookImportPreviewDialog dialog(grid);
    EXPECT_EQ(dialog.tabs()->tabText(0), u"\u26A0 <b>R&&D</b>"_qs);  // "&&" shows one "&"
    EXPECT_EQ(dialog.recipes().front().sheet_name, QStringLiteral("<b>R&D</b>"));
    const SheetRecipePage& page = *dialog.pages()[0];
    EXPECT_EQ(dialog.summary()->textFormat(), Qt::PlainText);
    EXPECT_EQ(page.diagnostics()->textFormat(), Qt::PlainText);
    EXPECT_EQ(page.confidence_label()->textFormat(), Qt::PlainText);
}

TEST(SheetRecipePage, FieldTableStartsFromTheProposal)
{
    const testing_support::EnglishInterface english;
    const WorkbookGrid grid = fixture("layouts_openpyxl.xlsx");
    SheetRecipePage page(grid.sheets[0]);
    ASSERT_TRUE(page.is_materialized());
    const FieldMappingModel& model = *page.field_model();
    ASSERT_EQ(static_cast<std::size_t>(model.rowCount()), page.schema()->fields.size());
    // Editors exist only while a cell is edited.
    EXPECT_TRUE(page.fields_table()->viewport()->findChildren<QComboBox*>().isEmpty());

    EXPECT_EQ(page.identifier_combo()->itemText(0), QStringLiteral("Generate deterministic names"));
    EXPECT_EQ(page.identifier_combo()->itemData(0), QVariant(QStringLiteral("generated")));
    EXPECT_EQ(page.identifier_combo()->count(), model.rowCount() + 1);
    EXPECT_EQ(page.identifier_combo()->currentData().toLongLong(), 1);  // column A, "Sample"
    EXPECT_TRUE(page.candidate_combo()->itemText(0).startsWith(u"Samples in rows \u2014 header 1:2, data from 3 ("_qs));
    EXPECT_TRUE(page.confidence_label()->text().startsWith(QStringLiteral("Structure confidence: ")));

    // Percentage choice only for the percentage-formatted MgO (G), formula choice only
    // for TiO2 (C) with its formula without result; the identifier requires results.
    const auto editable = [&](std::int64_t position, int column) {
        return (cell(page, position, column).flags() & Qt::ItemIsEditable) != 0;
    };
    EXPECT_TRUE(editable(7, FieldMappingModel::PercentageColumn));
    EXPECT_FALSE(editable(2, FieldMappingModel::PercentageColumn));
    EXPECT_TRUE(editable(3, FieldMappingModel::UncachedFormulaColumn));
    EXPECT_FALSE(editable(7, FieldMappingModel::UncachedFormulaColumn));
    EXPECT_EQ(cell(page, 1, FieldMappingModel::UncachedFormulaColumn).data().toString(),
              QStringLiteral("Require stored result"));
    EXPECT_EQ(cell(page, 2, FieldMappingModel::UncachedFormulaColumn).data().toString(),
              QStringLiteral("Import as missing (recommended)"));
    // Previews: the first five records, a formula without result as its text.
    EXPECT_EQ(cell(page, 3, FieldMappingModel::PreviewColumn).data().toString(),
              QStringLiteral("1.25, =B4/40, 0.75, 0.3"));
    EXPECT_EQ(cell(page, 2, FieldMappingModel::UnitColumn).data().toString(), QStringLiteral("wt.%"));

    // Untouched editors give the proposal back.
    const std::optional<ImportRecipe> recipe = page.recipe();
    ASSERT_TRUE(recipe.has_value());
    EXPECT_EQ(recipe->fields, page.default_recipe()->fields);
    EXPECT_FALSE(recipe->generate_sample_identifiers);
    EXPECT_EQ(recipe->censored_value_handling, QStringLiteral("half_limit"));
    EXPECT_EQ(recipe->record_positions, (std::vector<std::int64_t>{3, 4, 5, 6}));
}

TEST(SheetRecipePage, EditsReachTheRecipeOneChangeEach)
{
    const testing_support::EnglishInterface english;
    const WorkbookGrid grid = fixture("layouts_openpyxl.xlsx");
    SheetRecipePage page(grid.sheets[0]);
    QSignalSpy changed(&page, &SheetRecipePage::changed);
    FieldMappingModel& model = *page.field_model();

    // Cells shown as percentages are proposed as the numbers they show; the user keeps
    // the stored fractions instead.
    EXPECT_EQ(cell(page, 7, FieldMappingModel::PercentageColumn).data(Qt::EditRole).toInt(), 1);
    model.setData(cell(page, 7, FieldMappingModel::PercentageColumn), 0);
    model.setData(cell(page, 3, FieldMappingModel::UncachedFormulaColumn), 1);
    model.setData(cell(page, 5, FieldMappingModel::UnitColumn), QStringLiteral("   "));
    model.setData(cell(page, 5, FieldMappingModel::TargetColumn), QStringLiteral("  Rb  "));
    set_include(page, 8, false);
    EXPECT_EQ(changed.count(), 5);
    // Writing the same value again is no change.
    set_include(page, 8, false);
    EXPECT_EQ(changed.count(), 5);

    ImportRecipe recipe = *page.recipe();
    EXPECT_EQ(field_at(recipe, 7).percentage_handling, QStringLiteral("stored"));
    EXPECT_EQ(field_at(recipe, 3).uncached_formula_handling, QStringLiteral("block"));
    EXPECT_FALSE(field_at(recipe, 5).unit.has_value());
    EXPECT_EQ(field_at(recipe, 5).target_name, QStringLiteral("Rb"));
    EXPECT_EQ(field_at(recipe, 5).role, QStringLiteral("chemistry"));
    EXPECT_TRUE(field_at(recipe, 8).ignored);
    // Requiring results of TiO2 blocks the sheet.
    EXPECT_EQ(page.validation_errors().size(), 1);
    EXPECT_TRUE(page.diagnostics()->text().startsWith(u"Blocking:\n\u2022 Field "_qs));

    // Generated names: no identifier field; the row still reading "Sample" is auxiliary.
    page.identifier_combo()->setCurrentIndex(0);
    EXPECT_EQ(changed.count(), 6);
    recipe = *page.recipe();
    EXPECT_TRUE(recipe.generate_sample_identifiers);
    EXPECT_EQ(field_at(recipe, 1).target_name, QStringLiteral("Sample"));
    EXPECT_EQ(field_at(recipe, 1).role, QStringLiteral("auxiliary"));

    // Another identifier field: its target becomes "Sample", the former row keeps its
    // proposed "Sample", and validation reports the repeated target.
    page.identifier_combo()->setCurrentIndex(row_of(page, 8) + 1);  // Lithology
    set_include(page, 8, true);
    recipe = *page.recipe();
    EXPECT_EQ(field_at(recipe, 8).target_name, QStringLiteral("Sample"));
    EXPECT_EQ(field_at(recipe, 8).role, QStringLiteral("sample_identifier"));
    EXPECT_EQ(model.rows()[static_cast<std::size_t>(row_of(page, 8))].target, QStringLiteral("Sample"));
    const QStringList shared = page.validation_errors().filter(QStringLiteral("Imported target names must be unique"));
    ASSERT_EQ(shared.size(), 1) << page.validation_errors().join(u'\n').toStdString();
    EXPECT_TRUE(shared.front().contains(QStringLiteral("are both imported as 'Sample'")));
    // The field list marks both rows, naming the other one.
    EXPECT_FALSE(model.shared_target_note(row_of(page, 8)).isEmpty());
    EXPECT_FALSE(model.shared_target_note(row_of(page, 1)).isEmpty());
    // Back to column A: Lithology gets its own target again.
    page.identifier_combo()->setCurrentIndex(row_of(page, 1) + 1);
    EXPECT_EQ(field_at(*page.recipe(), 8).target_name, QStringLiteral("Lithology"));
}

TEST(SheetRecipePage, ChoosingAnotherLayoutRebuildsRowsButKeepsPageRules)
{
    const testing_support::EnglishInterface english;
    const WorkbookGrid grid = fixture("layouts_openpyxl.xlsx");
    SheetRecipePage never_shown(grid.sheets[0], {.materialize = false});
    never_shown.censored_value_combo()->setCurrentIndex(3);
    // Until it is shown a page gives its proposal, whatever its controls say.
    EXPECT_EQ(never_shown.recipe(), never_shown.default_recipe());
    EXPECT_EQ(never_shown.field_model()->rowCount(), 0);
    EXPECT_EQ(never_shown.identifier_combo()->count(), 0);

    SheetRecipePage page(grid.sheets[0]);
    page.censored_value_combo()->setCurrentIndex(3);  // custom fraction
    EXPECT_TRUE(page.censored_custom_fraction()->isEnabled());
    EXPECT_FALSE(page.censored_custom_fraction()->isHidden());
    page.censored_custom_fraction()->setValue(0.3);
    set_include(page, 2, false);
    ASSERT_GT(page.candidate_combo()->count(), 1);
    page.candidate_combo()->setCurrentIndex(1);
    const LayoutCandidate& second = page.candidates()[1];
    EXPECT_EQ(static_cast<std::size_t>(page.field_model()->rowCount()), second.field_positions.size());
    for (const FieldRow& row : page.field_model()->rows()) {
        if (!row.source_header.isEmpty()) {
            EXPECT_TRUE(row.include) << row.source_header.toStdString();
        }
    }
    const ImportRecipe recipe = *page.recipe();
    EXPECT_EQ(recipe.header_start, second.header_start);
    EXPECT_EQ(recipe.header_depth, second.header_depth);
    EXPECT_EQ(recipe.censored_value_handling, QStringLiteral("custom_fraction"));
    EXPECT_DOUBLE_EQ(recipe.censored_custom_fraction, 0.3);

    page.censored_value_combo()->setCurrentIndex(0);
    EXPECT_FALSE(page.censored_custom_fraction()->isEnabled());
    EXPECT_TRUE(page.censored_custom_fraction()->isHidden());
    EXPECT_DOUBLE_EQ(page.recipe()->censored_custom_fraction, 0.3);  // still written
}

TEST(SheetRecipePage, TargetConfirmedWithEnterIsOfferedEverywhereAndDoesNotImport)
{
    const testing_support::EnglishInterface english;
    WorkbookImportPreviewDialog dialog(fixture("layouts_openpyxl.xlsx"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    SheetRecipePage& page = *dialog.pages()[0];
    QTableView* view = page.fields_table();
    const QModelIndex target = cell(page, 8, FieldMappingModel::TargetColumn);
    view->setCurrentIndex(target);  // any edit trigger opens the editor
    if (!view->indexWidget(target)) view->edit(target);
    auto* editor = qobject_cast<QComboBox*>(view->indexWidget(target));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->model(), shared_target_model());
    editor->lineEdit()->selectAll();
    QTest::keyClicks(editor->lineEdit(), QStringLiteral("Rock name"));
    // Every keystroke reaches the recipe, before any confirmation.
    EXPECT_EQ(field_at(*page.recipe(), 8).target_name, QStringLiteral("Rock name"));
    // Typing inside the text edits it there (the write-back does not move the cursor).
    editor->lineEdit()->setCursorPosition(4);
    QTest::keyClicks(editor->lineEdit(), QStringLiteral("y"));
    EXPECT_EQ(editor->currentText(), QStringLiteral("Rocky name"));
    QTest::keyClick(editor->lineEdit(), Qt::Key_Backspace);
    QTest::keyClick(editor->lineEdit(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(shared_target_model()->stringList().contains(QStringLiteral("Rock name")));
    EXPECT_EQ(field_at(*page.recipe(), 8).target_name, QStringLiteral("Rock name"));
    EXPECT_EQ(field_at(*page.recipe(), 8).role, QStringLiteral("auxiliary"));

    // A click anywhere in an import cell toggles the field once.
    const QRect box = view->visualRect(cell(page, 6, FieldMappingModel::ImportColumn));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box.center());
    EXPECT_TRUE(field_at(*page.recipe(), 6).ignored);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box.topLeft() + QPoint(2, 2));
    EXPECT_FALSE(field_at(*page.recipe(), 6).ignored);
    dialog.reject();
}

TEST(SheetRecipePage, DiagnosticsFollowTheImportedFields)
{
    const testing_support::EnglishInterface english;
    const WorkbookGrid grid = fixture("layouts_openpyxl.xlsx");
    SheetRecipePage page(grid.sheets[0]);
    // A percentage warning (MgO) and a formula warning (TiO2).
    EXPECT_EQ(page.warning_count(), 2);
    EXPECT_TRUE(page.diagnostics()->text().startsWith(QStringLiteral("Ready after confirmation.\n\nDiagnostics:\n")));
    EXPECT_TRUE(page.diagnostics()->text().contains(QStringLiteral("4 populated cell(s)")));
    set_include(page, 7, false);
    EXPECT_EQ(page.warning_count(), 1);
    EXPECT_FALSE(page.diagnostics()->text().contains(QStringLiteral("populated cell(s)")));
    set_include(page, 3, false);
    EXPECT_EQ(page.warning_count(), 0);
    EXPECT_EQ(page.diagnostics()->text(), QStringLiteral("Ready for confirmed import."));
    page.include_checkbox()->setChecked(false);
    EXPECT_EQ(page.diagnostics()->text(), QStringLiteral("Worksheet excluded from this import."));
}

TEST(SheetRecipePage, CondensedSchemaMessages)
{
    const testing_support::EnglishInterface english;
    const auto field = [](std::int64_t position, std::int64_t formulas, std::int64_t uncached, std::int64_t percent) {
        NormalizedField f;
        f.field_position = position;
        f.formula_count = formulas;
        f.uncached_formula_count = uncached;
        f.percentage_formatted_count = percent;
        return f;
    };
    const auto diagnostic = [](const char* code, const char* severity, const char* message,
                               std::optional<std::int64_t> position) {
        return ImportDiagnostic{.code = QString::fromLatin1(code),
                                .severity = QString::fromLatin1(severity),
                                .message = QString::fromLatin1(message),
                                .field_position = position};
    };
    NormalizedSheetSchema schema;
    schema.fields = {field(1, 5, 1, 4), field(2, 3, 0, 6), field(3, 0, 0, 0)};
    schema.diagnostics = {
        diagnostic("percentage_number_format", "warning", "per-field percent", 1),
        diagnostic("cached_formula_values", "info", "per-field results", 2),
        diagnostic("conflicting_units", "error", "an error", 2),
        diagnostic("missing_sample_identifier", "warning", "sheet-level", std::nullopt),
        diagnostic("formula_without_cached_result", "warning", "same text", 1),
        diagnostic("formula_without_cached_result", "warning", "same text", 3),
    };
    const QString results = QStringLiteral(" formula cell(s) have stored Excel results and can be imported.");
    const QString percent =
        u" populated cell(s) use an Excel percentage format; confirm stored value or \u00D7100 where applicable."_qs;
    struct Case {
        std::optional<std::set<std::int64_t>> active;
        QStringList expected;
    };
    const std::vector<Case> cases{
        // Field 1 has one formula without result: only field 2's 3 formulas count.
        {std::nullopt, {"3" + results, "10" + percent, "sheet-level", "same text"}},
        {std::set<std::int64_t>{1}, {"4" + percent, "sheet-level", "same text"}},
        {std::set<std::int64_t>{3}, {"sheet-level", "same text"}},
        {std::set<std::int64_t>{}, {"sheet-level"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.join(" / ").toStdString());
        EXPECT_EQ(condensed_schema_messages(&schema, c.active ? &*c.active : nullptr), c.expected);
    }
    EXPECT_TRUE(condensed_schema_messages(nullptr).isEmpty());
}

TEST(SheetRecipePage, TallSheetReadInColumnsGetsAFieldPerRowWithoutWidgets)
{
    const testing_support::EnglishInterface english;
    // Field names down column A, two samples in B and C: one field per worksheet row.
    constexpr int kFields = 20000;
    const QString general = QStringLiteral("General");
    SheetGridFields f{.name = QStringLiteral("Tall"), .state = QStringLiteral("visible"), .max_row = kFields,
                      .max_column = 3};
    const QStringList known{QStringLiteral("Sample"), QStringLiteral("SiO2"), QStringLiteral("TiO2"),
                            QStringLiteral("Al2O3"), QStringLiteral("MgO")};
    for (int r = 1; r <= kFields; ++r) {
        const QString name = r <= known.size() ? known[r - 1] : QStringLiteral("Trace %1").arg(r);
        f.cells.push_back(WorkbookCell::plain(r, 1, name, QStringLiteral("s"), general, 0, false));
        for (int c = 2; c <= 3; ++c) {
            const WorkbookScalar value = r == 1 ? WorkbookScalar(QStringLiteral("T-%1").arg(c - 1))
                                                : WorkbookScalar(double(r % 50) + 0.5 * c);
            f.cells.push_back(WorkbookCell::plain(r, c, value, QStringLiteral("n"), general, 0, false));
        }
    }
    SheetRecipePage page(SheetGrid(std::move(f)));
    ASSERT_NE(page.selected_candidate(), nullptr);
    EXPECT_EQ(page.selected_candidate()->orientation, QStringLiteral("samples_by_columns"));
    EXPECT_EQ(page.field_model()->rowCount(), kFields);
    EXPECT_EQ(page.identifier_combo()->count(), kFields + 1);
    EXPECT_TRUE(page.fields_table()->findChildren<QComboBox*>().isEmpty());
    // A field's preview reads along its own row.
    EXPECT_EQ(cell(page, 2, FieldMappingModel::PreviewColumn).data().toString(), QStringLiteral("3.0, 3.5"));
    EXPECT_EQ(page.recipe()->fields.size(), static_cast<std::size_t>(kFields));
}

TEST(WorkbookImportDialog, TextsSetAfterShowingFollowTheInterfaceLanguage)
{
    // The default interface language is Spanish; texts rewritten by later updates
    // must not fall back to English.
    const QString previous = active_ui_language();
    set_active_ui_language(u"es");
    {
        WorkbookImportPreviewDialog dialog(fixture("layouts_openpyxl.xlsx"));
        SheetRecipePage& columns = *dialog.pages()[1];
        columns.materialize();
        EXPECT_EQ(columns.diagnostics()->text(), QStringLiteral("Lista para la importaci\u00f3n confirmada."));
        EXPECT_EQ(columns.field_model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Importar"));
        for (SheetRecipePage* page : dialog.pages()) page->include_checkbox()->setChecked(false);
        EXPECT_EQ(dialog.summary()->text(), QStringLiteral("Seleccione al menos una hoja para importar."));
        EXPECT_EQ(columns.diagnostics()->text(), QStringLiteral("Hoja excluida de esta importaci\u00f3n."));
        // Worksheet names and headers stay as the workbook writes them.
        EXPECT_EQ(dialog.tabs()->tabText(0), u"\u25CB Rows"_qs);
        EXPECT_EQ(columns.identifier_combo()->itemText(1), QStringLiteral("Sample"));
    }
    set_active_ui_language(previous);
}

TEST(SheetRecipePage, BlockingReasonsFollowTheInterfaceLanguage)
{
    const QString previous = active_ui_language();
    set_active_ui_language(u"es");
    {
        const WorkbookGrid grid = fixture("layouts_openpyxl.xlsx");
        SheetRecipePage page(grid.sheets[0]);
        // Requiring results of TiO2 blocks the sheet.
        page.field_model()->setData(cell(page, 3, FieldMappingModel::UncachedFormulaColumn), 1);
        const QString text = page.diagnostics()->text();
        EXPECT_TRUE(text.startsWith(u"Bloqueos:\n\u2022 El campo 'Major elements (wt%) | TiO2' contiene "_qs))
            << text.toStdString();
        EXPECT_TRUE(text.contains(u"\n\nOtros diagn\u00f3sticos:\n\u2022 4 celda(s) con datos usan "_qs)) << text.toStdString();
        for (const char* english : {"without cached results", "formula cell(s)", "populated cell(s)"})
            EXPECT_FALSE(text.contains(QString::fromLatin1(english))) << text.toStdString();
    }
    set_active_ui_language(previous);
}

TEST(WorkbookImportDialog, LayoutAndSummaryNotesFollowTheInterfaceLanguage)
{
    const QString previous = active_ui_language();
    set_active_ui_language(u"es");
    {
        WorkbookImportPreviewDialog dialog(fixture("review_sheets.xlsx"));
        const std::vector<SheetRecipePage*>& pages = dialog.pages();
        SheetRecipePage& ready = *pages[0];
        ready.materialize();
        EXPECT_TRUE(ready.confidence_label()->text().startsWith(u"Confianza en la estructura: "_qs))
            << ready.confidence_label()->text().toStdString();
        EXPECT_TRUE(ready.candidate_combo()->itemText(0).startsWith(u"Muestras en filas \u2014 encabezado 1:1, datos desde 2 ("_qs))
            << ready.candidate_combo()->itemText(0).toStdString();
        EXPECT_EQ(ready.identifier_combo()->itemText(0), QString::fromUtf16(u"Generar nombres determin\u00edsticos"));
        SheetRecipePage& notes = *pages[4];
        EXPECT_EQ(notes.confidence_label()->text(), QStringLiteral("Ninguna tabla candidata"));
        EXPECT_EQ(notes.diagnostics()->text(),
                  QStringLiteral("Esta hoja no contiene ninguna tabla analizable y no se puede importar."));
        EXPECT_EQ(dialog.summary()->text(),
                  u"Quedan 2 problema(s) que bloquean la importaci\u00f3n. Abra las pesta\u00f1as de hoja marcadas y "
                  u"resu\u00e9lvalos antes de importar."_qs);
        pages[1]->include_checkbox()->setChecked(false);
        pages[2]->include_checkbox()->setChecked(false);
        pages[3]->include_checkbox()->setChecked(true);
        EXPECT_EQ(dialog.summary()->text(),
                  u"2 hoja(s) y 5 registro(s) de origen listos para la importaci\u00f3n confirmada."_qs);

        // A field without a header is named by its position, in words of the interface.
        FieldMappingModel model;
        model.reset_rows({FieldRow{.source_position = 5}}, nullptr, nullptr);
        EXPECT_EQ(model.index(0, FieldMappingModel::SourceHeaderColumn).data().toString(),
                  QStringLiteral("<campo sin encabezado 5>"));
    }
    set_active_ui_language(previous);
}

// Two headers that read alike give one target: the one written as the variable, and
// the other is kept apart under its numbered name, so the page does not block. A clash
// the user makes blocks the page naming the sheet, both fields and the target, in
// either language, and the field list marks both rows; two different headers of one
// oxide ("feo" beside "FeO wt%") fill in for each other and do not block, and total
// iron ("feot") is a target of its own.
TEST(SheetRecipePage, SharedTargetsAreNamedAndIronColumnsFillInForEachOther)
{
    using varonite::testing::SheetBuilder;
    using varonite::testing::real;
    using varonite::testing::text;
    const testing_support::EnglishInterface english;
    SheetBuilder water(QStringLiteral("Pozos"));
    water.row(1, 1, {text("Sample"), text("TA"), text("Ta"), text("SiO2")});
    water.row(2, 1, {text("W-1"), real(12.5), real(0.1), real(50.0)});
    water.row(3, 1, {text("W-2"), real(13.5), real(0.2), real(51.0)});
    SheetRecipePage blocked(water.build());
    EXPECT_TRUE(blocked.validation_errors().isEmpty()) << blocked.validation_errors().join(u'\n').toStdString();
    EXPECT_EQ(field_at(*blocked.recipe(), 2).target_name, QStringLiteral("Ta (2)"));
    EXPECT_EQ(field_at(*blocked.recipe(), 3).target_name, QStringLiteral("Ta"));
    // The user gives SiO2 the target Ta.
    blocked.field_model()->setData(cell(blocked, 4, FieldMappingModel::TargetColumn), QStringLiteral("Ta"));
    const QString shared = QString::fromUtf16(
        u"Imported target names must be unique: on sheet 'Pozos', the fields 'Ta' and 'SiO2' are both imported as "
        u"'Ta'.");
    EXPECT_TRUE(blocked.validation_errors().contains(shared)) << blocked.validation_errors().join(u'\n').toStdString();
    EXPECT_TRUE(blocked.diagnostics()->text().contains(shared)) << blocked.diagnostics()->text().toStdString();
    const FieldMappingModel& model = *blocked.field_model();
    EXPECT_EQ(model.shared_target_note(row_of(blocked, 4)),
              QString::fromUtf16(u"The field 'Ta' is imported as 'Ta' too; imported target names must be unique."));
    EXPECT_EQ(model.data(cell(blocked, 3, FieldMappingModel::TargetColumn), Qt::ToolTipRole).toString(),
              QStringLiteral("The field 'SiO2' is imported as 'Ta' too; imported target names must be unique."));
    EXPECT_TRUE(model.shared_target_note(row_of(blocked, 2)).isEmpty());
    // Renaming one target clears both marks.
    blocked.field_model()->setData(cell(blocked, 4, FieldMappingModel::TargetColumn), QStringLiteral("SiO2"));
    EXPECT_TRUE(model.shared_target_note(row_of(blocked, 3)).isEmpty());
    EXPECT_TRUE(blocked.validation_errors().filter(QStringLiteral("must be unique")).isEmpty());
    {
        const testing_support::EnglishInterface restores_english;
        set_active_ui_language(u"es");
        SheetRecipePage spanish(water.build());
        spanish.field_model()->setData(cell(spanish, 4, FieldMappingModel::TargetColumn), QStringLiteral("Ta"));
        EXPECT_TRUE(spanish.diagnostics()->text().contains(QString::fromUtf16(
            u"Los nombres de destino importados no deben repetirse: en la hoja 'Pozos', los campos 'Ta' y 'SiO2' se "
            u"importan ambos como 'Ta'.")))
            << spanish.diagnostics()->text().toStdString();
    }

    SheetBuilder rocks(QStringLiteral("Rocas"));
    rocks.row(1, 1, {text("Sample"), text("SiO2"), text("feo"), text("FeO wt%"), text("feot")});
    for (int r = 2; r <= 7; ++r)
        rocks.row(r, 1, {WorkbookScalar(QStringLiteral("R-%1").arg(r)), real(48.0 + r), r == 3 ? real(7.25) : WorkbookScalar{},
                         r == 4 ? real(7.5) : WorkbookScalar{}, real(8.5)});
    SheetRecipePage iron(rocks.build());
    EXPECT_TRUE(iron.validation_errors().isEmpty()) << iron.validation_errors().join(u'\n').toStdString();
    const ImportRecipe recipe = *iron.recipe();
    EXPECT_EQ(field_at(recipe, 3).target_name, QStringLiteral("FeO"));
    EXPECT_EQ(field_at(recipe, 4).target_name, QStringLiteral("FeO wt%"));
    EXPECT_EQ(field_at(recipe, 5).target_name, QStringLiteral("FeOT"));
    EXPECT_TRUE(iron.diagnostics()->text().contains(QStringLiteral(
        "FeO is given by the fields 'feo', 'FeO wt%'; each sample takes the first of them that holds a value.")))
        << iron.diagnostics()->text().toStdString();
}

namespace {

// A sheet of one row per line from `first_row`, cells split at commas, numbers as numbers.
SheetGrid lines_sheet(const std::vector<std::string>& lines)
{
    varonite::testing::SheetBuilder builder(QStringLiteral("Datos"));
    std::int64_t row = 1;
    for (const std::string& line : lines) {
        std::int64_t column = 1;
        std::size_t start = 0;
        for (;;) {
            const std::size_t comma = line.find(',', start);
            const std::string text = line.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            if (!text.empty()) {
                if (const std::optional<double> number = varonite::testing_support::number_of(text))
                    builder.set(row, column, varonite::testing::real(*number));
                else builder.set(row, column, WorkbookScalar(QString::fromStdString(text)));
            }
            if (comma == std::string::npos) break;
            start = comma + 1;
            ++column;
        }
        ++row;
    }
    return builder.build();
}

WorkbookGrid workbook_of(SheetGrid sheet)
{
    WorkbookGrid grid;
    grid.source_path = QStringLiteral("/data/book.xlsx");
    grid.sheets = {std::move(sheet)};
    return grid;
}

}  // namespace

TEST(SheetRecipePage, StackedTablesAreProposedAsDatasetsOfTheirOwnAndSaySo)
{
    const testing_support::EnglishInterface english;
    const WorkbookGrid grid = workbook_of(lines_sheet({"Nombre,SiO2,Na2O,K2O", "A-1,50,3,1", "A-2,51,3,1", "", "",
                                                       "Nombre,MgO,SiO2,K2O", "B-1,8.06,50.1,0.4", "B-2,7.5,51.3,0.5"}));
    WorkbookImportPreviewDialog dialog(grid);
    SheetRecipePage& page = *dialog.pages().front();
    // The column of names is proposed as the sample identifier.
    EXPECT_EQ(page.identifier_combo()->currentText(), QStringLiteral("Nombre"));
    const std::vector<ImportRecipe> recipes = dialog.recipes();
    ASSERT_EQ(recipes.size(), 2u);
    EXPECT_EQ(recipes[0].record_positions, (std::vector<std::int64_t>{2, 3}));
    EXPECT_EQ(recipes[1].header_start, 6);
    EXPECT_EQ(recipes[1].record_positions, (std::vector<std::int64_t>{7, 8}));
    EXPECT_TRUE(dialog.import_button()->isEnabled());
    const QString text = page.diagnostics()->text();
    EXPECT_TRUE(text.contains(QString::fromUtf16(u"This worksheet holds 2 tables, each under its own header and imported "
                                                 u"as a dataset of its own: rows 1\u20133, 6\u20138.")))
        << text.toStdString();
    // The summary counts the records of both tables, as both are imported.
    EXPECT_TRUE(dialog.summary()->text().startsWith(QStringLiteral("1 worksheet(s), 4 source record(s) ready")))
        << dialog.summary()->text().toStdString();
    // Read sideways, the sheet has no stacked tables.
    for (int i = 0; i < page.candidate_combo()->count(); ++i)
        if (page.candidates()[static_cast<std::size_t>(i)].orientation == u"samples_by_columns") {
            page.candidate_combo()->setCurrentIndex(i);
            break;
        }
    EXPECT_TRUE(page.stacked_recipes().empty());
}

TEST(SheetRecipePage, AFirstReadingWithRepeatedFieldsNamesOneThatHasNone)
{
    const testing_support::EnglishInterface english;
    // Read in rows, "Lithology" and "Litologia" both import as the lithology, which
    // only the user can settle, and block; read sideways, the first column names every
    // field once.
    const WorkbookGrid grid = workbook_of(lines_sheet({"Sample,SiO2,Lithology,Litologia,K2O", "SiO2,50,51,52,53",
                                                       "TiO2,1.1,1.2,1.3,1.4", "Al2O3,15,15.5,16,16.5",
                                                       "MgO,7,7.5,8,8.5", "CaO,10,10.5,11,11.5", "FeO,9,9.5,10,10.5",
                                                       "MnO,0.1,0.2,0.1,0.2", "P2O5,0.3,0.2,0.3,0.2"}));
    SheetRecipePage page(grid.sheets.front());
    const QString text = page.diagnostics()->text();
    ASSERT_TRUE(text.startsWith(QStringLiteral("Blocking:"))) << text.toStdString();
    const QString lead = QStringLiteral("Another reading imports this worksheet without repeated fields: ");
    const qsizetype at = text.indexOf(lead);
    ASSERT_GE(at, 0) << text.toStdString();
    // The reading it names imports.
    const QString named = text.mid(at + lead.size()).section(u'\n', 0, 0).chopped(1);
    const int index = page.candidate_combo()->findText(named);
    ASSERT_GE(index, 1) << named.toStdString();
    page.candidate_combo()->setCurrentIndex(index);
    EXPECT_TRUE(page.validation_errors().isEmpty()) << page.validation_errors().join(u'\n').toStdString();
    // A reading of no known fields is never named: read sideways, the names of the
    // samples name no field.
    const WorkbookGrid alone = workbook_of(
        lines_sheet({"Sample,SiO2,Lithology,Litologia", "W-1,49.8,50,51", "W-2,50.2,50.5,51.5"}));
    SheetRecipePage blocked(alone.sheets.front());
    ASSERT_TRUE(blocked.diagnostics()->text().startsWith(QStringLiteral("Blocking:")))
        << blocked.diagnostics()->text().toStdString();
    EXPECT_FALSE(blocked.diagnostics()->text().contains(lead)) << blocked.diagnostics()->text().toStdString();

    const QString previous = active_ui_language();
    set_active_ui_language(u"es");
    {
        SheetRecipePage shown(grid.sheets.front());
        const QString spanish = shown.diagnostics()->text();
        EXPECT_TRUE(spanish.contains(QStringLiteral("Otra lectura importa esta hoja sin campos repetidos: ")))
            << spanish.toStdString();
        EXPECT_FALSE(spanish.contains(QStringLiteral("Samples in"))) << spanish.toStdString();
    }
    set_active_ui_language(previous);
}

// A worksheet whose proposal imports two fields under one name cannot be imported as it
// stands; it must not hold back the other worksheets: it starts left out, the summary
// names it and says why, the rest imports, and the user may include it again. A workbook
// with no other worksheet keeps it included, where it blocks and asks.
TEST(WorkbookImportDialog, AWorksheetWhoseProposalRepeatsATargetIsLeftOutAndNamed)
{
    using varonite::testing::real;
    using varonite::testing::SheetBuilder;
    using varonite::testing::text;
    const testing_support::EnglishInterface english;
    SheetBuilder water(QStringLiteral("Pozos"));
    // Two columns that each give the lithology: which one is meant is the user's call.
    water.row(1, 1, {text("Sample"), text("SiO2"), text("Lithology"), text("Litologia")});
    water.row(2, 1, {text("W-1"), real(50.0), text("basalt"), text("basalto")});
    SheetBuilder rocks(QStringLiteral("Rocas"));
    rocks.row(1, 1, {text("Sample"), text("SiO2"), text("Na2O"), text("K2O")});
    rocks.row(2, 1, {text("R-1"), real(50.0), real(3.0), real(1.0)});
    rocks.row(3, 1, {text("R-2"), real(60.0), real(4.0), real(2.0)});
    WorkbookGrid grid;
    grid.sheets.push_back(rocks.build());
    grid.sheets.push_back(water.build());

    WorkbookImportPreviewDialog dialog(grid);
    EXPECT_EQ(tab_texts(dialog), (QStringList{u"\u2713 Rocas"_qs, u"\u25CB Pozos"_qs}));
    EXPECT_TRUE(dialog.import_button()->isEnabled());
    EXPECT_EQ(dialog.tabs()->currentIndex(), 1);  // shown, so the user sees why
    EXPECT_EQ(dialog.summary()->text(),
              QStringLiteral("1 worksheet(s), 2 source record(s) ready for confirmed import.\nWorksheet 'Pozos' is "
                             "left out of this import, as its proposal cannot be imported: Imported target names "
                             "must be unique: on sheet 'Pozos', the fields 'Lithology' and 'Litologia' are both imported as 'Lithology'. "
                             "Include it again once its fields are settled."));
    EXPECT_EQ(sheet_names(dialog.recipes()), QStringList{"Rocas"});
    {
        const testing_support::EnglishInterface restores_english;
        set_active_ui_language(u"es");
        WorkbookImportPreviewDialog spanish(grid);
        EXPECT_TRUE(spanish.summary()->text().contains(QString::fromUtf16(
            u"La hoja 'Pozos' queda fuera de esta importación, porque su propuesta no se puede importar: Los nombres "
            u"de destino importados no deben repetirse: en la hoja 'Pozos', los campos 'Lithology' y 'Litologia' se "
            u"importan ambos como 'Lithology'.")))
            << spanish.summary()->text().toStdString();
    }

    // Included again, it blocks as before and the summary stops naming it as left out.
    dialog.pages()[1]->include_checkbox()->setChecked(true);
    EXPECT_FALSE(dialog.import_button()->isEnabled());
    EXPECT_EQ(dialog.summary()->text(), QStringLiteral("1") + kBlocking);

    WorkbookGrid alone;
    alone.sheets.push_back(water.build());
    WorkbookImportPreviewDialog single(alone);
    EXPECT_TRUE(single.pages()[0]->is_included());
    EXPECT_FALSE(single.import_button()->isEnabled());
}

TEST(WorkbookImportDialog, AUnitInTheFileNameIsProposedForFieldsThatGiveNone)
{
    const testing_support::EnglishInterface english;
    QTemporaryDir dir;
    const QString book = varonite::testing::csv_as_workbook(dir, QStringLiteral("seawater_REE_pmolkg.xlsx"),
                                                            "Sample,La,Ce_ppm\nS1,100,3\n");
    WorkbookImportPreviewDialog dialog(read_workbook_grid_fast(book));
    SheetRecipePage& page = *dialog.pages().front();
    page.materialize();
    // Positions count from 1: La is the second field, Ce_ppm keeps its header's unit.
    EXPECT_EQ(cell(page, 2, FieldMappingModel::UnitColumn).data().toString(), QStringLiteral("pmol/kg"));
    EXPECT_EQ(cell(page, 3, FieldMappingModel::UnitColumn).data().toString(), QStringLiteral("ppm"));
    EXPECT_TRUE(page.diagnostics()->text().contains(QStringLiteral("The file name 'seawater_REE_pmolkg.xlsx' gives "
                                                                   "the unit pmol/kg")))
        << page.diagnostics()->text().toStdString();
    const std::vector<ImportRecipe> recipes = dialog.recipes();
    ASSERT_EQ(recipes.size(), 1u);
    EXPECT_EQ(recipes.front().fields[1].unit, std::optional<QString>(QStringLiteral("pmol/kg")));
}

TEST(WorkbookImportDialog, AWorksheetOfNoAnalysesStartsLeftOutWithItsReason)
{
    using varonite::testing::real;
    using varonite::testing::SheetBuilder;
    using varonite::testing::text;
    const testing_support::EnglishInterface english;
    SheetBuilder data(QStringLiteral("Data"));
    data.row(1, 1, {text("Sample"), text("SiO2"), text("Na2O"), text("K2O")});
    data.row(2, 1, {text("R-1"), real(50.0), real(3.0), real(1.0)});
    SheetBuilder references(QStringLiteral("References"));
    references.row(1, 1, {text("Sheet"), text("Reference"), text("Type")});
    references.row(2, 1, {text("Joy"), text("Author A (2011)"), text("Regolith")});
    references.row(3, 1, {text("Saal"), text("Author B (2008)"), text("Glass")});
    // Chemistry headers over cells of text: nothing in them is a value.
    SheetBuilder garbled(QStringLiteral("Garbled"));
    garbled.row(1, 1, {text("Sample"), text("SiO2"), text("MgO")});
    garbled.row(2, 1, {text("#1"), text("\xc3\x83\xc2\xa9t"), text("##")});
    garbled.row(3, 1, {text("#2"), text("?\xc2\xbf"), text("##")});
    WorkbookGrid grid;
    grid.sheets = {data.build(), references.build(), garbled.build()};

    WorkbookImportPreviewDialog dialog(grid);
    EXPECT_TRUE(dialog.pages()[0]->is_included());
    EXPECT_FALSE(dialog.pages()[1]->is_included());
    EXPECT_FALSE(dialog.pages()[2]->is_included());
    EXPECT_TRUE(dialog.import_button()->isEnabled());
    EXPECT_EQ(sheet_names(dialog.recipes()), QStringList{"Data"});
    EXPECT_EQ(dialog.summary()->text(),
              QStringLiteral("1 worksheet(s), 1 source record(s) ready for confirmed import.\n"
                             "Worksheet 'References' holds no analyses and is left out of this import: No field of "
                             "this worksheet names a chemistry variable (an element, an oxide, an ion). Include it to "
                             "import it as it is.\n"
                             "Worksheet 'Garbled' holds no analyses and is left out of this import: No record of this "
                             "worksheet holds a number in its chemistry fields. Include it to import it as it is."));
    {
        const testing_support::EnglishInterface restores_english;
        set_active_ui_language(u"es");
        WorkbookImportPreviewDialog spanish(grid);
        EXPECT_TRUE(spanish.summary()->text().contains(QString::fromUtf16(
            u"La hoja 'References' no contiene análisis y queda fuera de esta importación: Ningún campo de esta hoja "
            u"nombra una variable química (un elemento, un óxido, un ion). Inclúyala para importarla tal como está.")))
            << spanish.summary()->text().toStdString();
    }
    // Included by hand, the sheet imports as it is and the summary stops naming it.
    dialog.pages()[1]->include_checkbox()->setChecked(true);
    EXPECT_TRUE(dialog.import_button()->isEnabled());
    EXPECT_EQ(sheet_names(dialog.recipes()), (QStringList{"Data", "References"}));
    EXPECT_FALSE(dialog.summary()->text().contains(QStringLiteral("'References'")));

    // Alone, such a sheet is still shown, left out, with its reason.
    WorkbookGrid alone;
    alone.sheets.push_back(references.build());
    WorkbookImportPreviewDialog single(alone);
    EXPECT_FALSE(single.pages()[0]->is_included());
    EXPECT_FALSE(single.import_button()->isEnabled());
    EXPECT_TRUE(single.summary()->text().contains(QStringLiteral("holds no analyses")));
}

TEST(WorkbookImportDialog, AWorksheetWithoutAHeaderRowIncludedByHandBlocksRatherThanLoseItsFirstRecord)
{
    using varonite::testing::real;
    using varonite::testing::SheetBuilder;
    using varonite::testing::text;
    const testing_support::EnglishInterface english;
    // Records from row 1: no field names a variable, so the sheet starts left out; ticked,
    // its proposal would read row 1 as the header and lose that record.
    SheetBuilder headerless(QStringLiteral("NoHeader"));
    headerless.row(1, 1, {text("S1"), real(50.1), real(3.1), real(1.1)});
    headerless.row(2, 1, {text("S2"), real(51.1), real(3.2), real(1.2)});
    headerless.row(3, 1, {text("S3"), real(52.1), real(3.3), real(1.3)});
    WorkbookGrid grid;
    grid.sheets = {headerless.build()};
    WorkbookImportPreviewDialog dialog(grid);
    SheetRecipePage& page = *dialog.pages().front();
    EXPECT_FALSE(page.is_included());
    // Left out for what it lacks, a header row, not as a sheet of no analyses.
    const QString summary = dialog.summary()->text();
    EXPECT_TRUE(summary.contains(QStringLiteral("Worksheet 'NoHeader' is left out of this import: Row 1 names no columns "
                                                "and holds values like the rows below it: the sheet has no header row")))
        << summary.toStdString();
    EXPECT_FALSE(summary.contains(QStringLiteral("no analyses"))) << summary.toStdString();
    {
        const testing_support::EnglishInterface restores_english;
        set_active_ui_language(u"es");
        WorkbookImportPreviewDialog spanish(grid);
        const QString resumen = spanish.summary()->text();
        EXPECT_TRUE(resumen.contains(QString::fromUtf16(u"La hoja 'NoHeader' queda fuera de esta importación: La fila 1 "
                                                        u"no nombra columnas")))
            << resumen.toStdString();
        EXPECT_FALSE(resumen.contains(QString::fromUtf16(u"no contiene análisis"))) << resumen.toStdString();
    }
    page.include_checkbox()->setChecked(true);
    page.materialize();
    EXPECT_FALSE(dialog.import_button()->isEnabled());
    EXPECT_TRUE(page.diagnostics()->text().startsWith(QStringLiteral("Blocking:"))) << page.diagnostics()->text().toStdString();
    EXPECT_TRUE(page.diagnostics()->text().contains(QStringLiteral("the sheet has no header row")))
        << page.diagnostics()->text().toStdString();
}

// A proposal the review's own findings block (a header given twice, which only the
// user can settle) is not offered for import as it stands, though its recipe would
// pass the recipe's check; once the user has settled the fields, it is.
TEST(SheetRecipePage, AHeaderGivenTwiceIsImportedUnderANumberedNameAndSaidSo)
{
    const testing_support::EnglishInterface english;
    const WorkbookGrid grid =
        workbook_of(lines_sheet({"Sample,SiO2,Na2O,K2O,Note,note", "A-1,50,3,1,fresh,weathered", "A-2,51,3,1,fresh,"}));
    WorkbookImportPreviewDialog dialog(grid);
    SheetRecipePage& page = *dialog.pages().front();
    page.materialize();
    ASSERT_TRUE(page.schema().has_value());
    // The header given twice is a word: the proposal numbers the later field.
    EXPECT_FALSE(page.schema()->blocking);
    ASSERT_TRUE(page.recipe().has_value());
    EXPECT_TRUE(validate_import_recipe(*page.recipe(), &grid.sheets.front()).isEmpty());
    EXPECT_TRUE(page.review().errors.isEmpty()) << page.review().errors.join(u'\n').toStdString();
    EXPECT_TRUE(dialog.import_button()->isEnabled());
    EXPECT_TRUE(page.diagnostics()->text().startsWith(QStringLiteral("Ready after confirmation.")))
        << page.diagnostics()->text().toStdString();
    EXPECT_TRUE(page.diagnostics()->text().contains(QStringLiteral("is duplicated"))) << page.diagnostics()->text().toStdString();
    const std::vector<Dataset> imported = import_excel_with_recipes(QString(), dialog.recipes(), {.workbook = &grid});
    ASSERT_EQ(imported.size(), 1u);
    ASSERT_EQ(imported.front().samples.size(), 2u);
    const Sample& first = *imported.front().samples.front();
    EXPECT_EQ(first.extra_values.find(QStringLiteral("Note"))->second, QStringLiteral("fresh"));
    EXPECT_EQ(first.extra_values.find(QStringLiteral("note (2)"))->second, QStringLiteral("weathered"));

    // A reading that only a sheet's header line can mislead (a header line that is one
    // of its records) still blocks: no choice of fields would keep that record.
    const WorkbookGrid headerless = workbook_of(lines_sheet({"A-1,50.1,3.1,1.2", "A-2,50.2,3.0,1.1", "A-3,50.3,3.2,1.0"}));
    WorkbookImportPreviewDialog none(headerless);
    const SheetRecipePage& lines = *none.pages().front();
    EXPECT_TRUE(lines.without_header());
    EXPECT_FALSE(lines.is_included());
}

// A field without a header is named in the identifier list as the field mapping names
// it: by its place, in the window's language.
TEST(SheetRecipePage, TheIdentifierListNamesAHeaderlessFieldAsTheMappingDoes)
{
    const SheetGrid sheet = lines_sheet({"Sample,SiO2,Na2O,,K2O", "A-1,50,3,L-1,1", "A-2,51,3,L-2,1"});
    const struct {
        const char16_t* language;
        const char* name;
    } cases[] = {{u"es", "Columna 4"}, {u"en", "Column 4"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.language).toStdString());
        set_active_ui_language(c.language);
        SheetRecipePage page(sheet);
        ASSERT_TRUE(page.is_materialized());
        QComboBox* identifiers = page.identifier_combo();
        const int place = identifiers->findData(QVariant(qlonglong(4)));
        ASSERT_GE(place, 0);
        EXPECT_EQ(identifiers->itemText(place), QString::fromUtf8(c.name));
        // The mapping's row of that field shows the same name.
        const FieldMappingModel& model = *page.field_model();
        bool shown_alike = false;
        for (int row = 0; row < model.rowCount(); ++row)
            for (int column = 0; column < model.columnCount(); ++column)
                shown_alike = shown_alike || model.index(row, column).data().toString() == QString::fromUtf8(c.name);
        EXPECT_TRUE(shown_alike);
    }
    set_active_ui_language(u"es");
}

// Spots whose sample number repeats beside a point number: the proposal keeps the
// import's choice (the point numbers name the samples), and a pick in the identifier
// list, the proposed field's included, is the user's and names the samples as picked.
TEST(SheetRecipePage, AnIdentifierPickedByHandNamesTheSamplesAsPicked)
{
    using varonite::testing::SheetBuilder;
    using varonite::testing::real;
    using varonite::testing::text;
    const testing_support::EnglishInterface english;
    SheetBuilder spots(QStringLiteral("Spots"));
    spots.row(1, 1, {text("Sample_number"), text("Point"), text("SiO2"), text("FeO"), text("MgO")});
    for (std::int64_t r = 2; r <= 5; ++r)
        spots.row(r, 1, {text("09KS_04_A"), real(static_cast<double>(r - 1)), real(40.6), real(11.1), real(46.9)});
    SheetRecipePage page(spots.build());
    ASSERT_TRUE(page.recipe());
    EXPECT_FALSE(page.recipe()->identifier_chosen_by_hand);
    QComboBox& identifiers = *page.identifier_combo();
    const int proposed = identifiers.currentIndex();
    const int sample_number = identifiers.findData(QVariant::fromValue<qlonglong>(1));
    ASSERT_GE(sample_number, 0);
    identifiers.setCurrentIndex(sample_number == proposed ? identifiers.findData(QVariant::fromValue<qlonglong>(2))
                                                          : sample_number);
    EXPECT_TRUE(page.recipe()->identifier_chosen_by_hand);
    identifiers.setCurrentIndex(proposed);
    EXPECT_TRUE(page.recipe()->identifier_chosen_by_hand);
    identifiers.setCurrentIndex(0);  // generated names: nothing to keep
    EXPECT_FALSE(page.recipe()->identifier_chosen_by_hand);
}

// A sheet that repeats another's analyses, each on several rows, opens unticked with the
// word of whose copy it is; the user may tick it again and import it.
TEST(WorkbookImportDialog, ASheetThatRepeatsAnothersAnalysesOpensLeftOutAndCanBeTicked)
{
    using varonite::testing::real;
    using varonite::testing::SheetBuilder;
    using varonite::testing::text;
    WorkbookGrid grid;
    SheetBuilder glass(QStringLiteral("Glass"));
    SheetBuilder pairs(QStringLiteral("Pairs"));
    glass.row(1, 1, {text("Sample"), text("SiO2"), text("TiO2"), text("Al2O3"), text("MgO")});
    pairs.row(1, 1, {text("Run"), text("Sample"), text("SiO2"), text("TiO2"), text("Al2O3"), text("MgO")});
    std::int64_t row = 2;
    for (int k = 0; k < 5; ++k) {
        const WorkbookScalar name(QStringLiteral("G-%1").arg(k + 1));
        glass.row(k + 2, 1, {name, real(47.6 + 0.7 * k), real(2.08 + 0.01 * k), real(14.3 - 0.1 * k), real(7.0 - 0.2 * k)});
        for (int t = 0; t < 3; ++t, ++row)
            pairs.row(row, 1, {WorkbookScalar(QStringLiteral("C%1").arg(t + 1)), name, real(47.6 + 0.7 * k),
                               real(2.08 + 0.01 * k), real(14.3 - 0.1 * k), real(7.0 - 0.2 * k)});
    }
    grid.sheets.push_back(glass.build());
    grid.sheets.push_back(pairs.build());
    WorkbookImportPreviewDialog dialog(grid);
    EXPECT_TRUE(dialog.pages()[0]->is_included());
    EXPECT_FALSE(dialog.pages()[1]->is_included());
    EXPECT_TRUE(dialog.summary()->text().contains(QStringLiteral("Glass"))) << dialog.summary()->text().toStdString();
    EXPECT_TRUE(dialog.summary()->text().contains(QStringLiteral("'Pairs'"))) << dialog.summary()->text().toStdString();
    EXPECT_EQ(dialog.recipes().size(), 1u);
    dialog.pages()[1]->include_checkbox()->setChecked(true);
    EXPECT_EQ(dialog.recipes().size(), 2u);
    EXPECT_FALSE(dialog.summary()->text().contains(QStringLiteral("'Pairs'")));
}
