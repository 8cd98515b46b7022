#pragma once
// The modal review of an Excel workbook before anything is imported: one tab per
// worksheet (a SheetRecipePage with the proposed layout, identifier, field mappings,
// units and value rules), a mark on every tab that says where the worksheet stands,
// a summary line, and an import button that is enabled only while at least one
// worksheet is included and no included worksheet's recipe fails validation.
//
// The dialog creates no dataset and changes no project: after acceptance the caller
// passes recipes() and the same grid to import_excel_with_recipes.
//
//     WorkbookImportPreviewDialog dialog(grid, this, {.title = QStringLiteral("...")});
//     if (dialog.exec() == QDialog::Accepted) {
//         const std::vector<ImportRecipe> recipes = dialog.recipes();
//         ...
//     }
//
// Tab marks, each followed by one space and the worksheet name:
//   "○" excluded; "✕" included with validation errors (then " (N)" after the name);
//   "⚠" included, valid, with warnings; "✓" included, valid, without warnings.

#include "data_io/review/import_recipe.h"
#include "data_io/readers/workbook_grid.h"

#include <QDialog>
#include <QSize>
#include <QString>

#include <vector>

class QDialogButtonBox;
class QLabel;
class QPushButton;
class QTabWidget;

namespace varonite {

class SheetRecipePage;

// The tab marks.
inline constexpr char16_t MARK_EXCLUDED = u'\u25CB';
inline constexpr char16_t MARK_ERRORS = u'\u2715';
inline constexpr char16_t MARK_WARNINGS = u'\u26A0';
inline constexpr char16_t MARK_READY = u'\u2713';

// The review's size, 1120 x 720, held within the available area of the screen that
// `parent` (or, without one, the primary screen) is on.
QSize review_dialog_size(const QWidget* parent);

struct WorkbookImportPreviewOptions {
    QString title = QStringLiteral("Import Excel workbook");
};

class WorkbookImportPreviewDialog : public QDialog {
    Q_OBJECT
public:
    // Builds the whole dialog: every worksheet (hidden ones included, those unticked)
    // is analysed at once; field editors are built for the first shown worksheet only
    // and for every other one when its tab is first shown. Errors of the analysis
    // propagate to the caller.
    explicit WorkbookImportPreviewDialog(const WorkbookGrid& workbook, QWidget* parent = nullptr,
                                         const WorkbookImportPreviewOptions& options = {});
    ~WorkbookImportPreviewDialog() override;

    // One recipe per included worksheet that has one, in workbook order. A worksheet
    // never shown contributes its proposed recipe.
    std::vector<ImportRecipe> recipes() const;

    const WorkbookGrid& workbook() const { return _workbook; }
    QTabWidget* tabs() const { return _tabs; }
    // One page per worksheet, in workbook order; the i-th page is the i-th tab.
    const std::vector<SheetRecipePage*>& pages() const { return _pages; }
    QLabel* summary() const { return _summary; }
    QDialogButtonBox* buttons() const { return _buttons; }
    QPushButton* import_button() const { return _import_button; }

    // The tab text a worksheet's state gives ("✕ Name (2)"), before mnemonic escaping.
    static QString tab_text(char16_t mark, const QString& sheet_name, qsizetype error_count = 0);

private:
    void _activate_page(int index);
    void _update_accept_enabled();
    void _show_first_page_with_errors();
    void _leave_out_blocked_sheets();
    void _leave_out_copies();

    WorkbookGrid _workbook;
    QTabWidget* _tabs = nullptr;
    std::vector<SheetRecipePage*> _pages;
    QLabel* _summary = nullptr;
    QDialogButtonBox* _buttons = nullptr;
    QPushButton* _import_button = nullptr;
    // The first included page with errors after the last update, -1 when none.
    int _first_error_index = -1;
    // Worksheets left out on opening because their proposal cannot be imported, each
    // with the first reason; named in the summary while they stay left out.
    std::vector<std::pair<std::size_t, QString>> _left_out;
    // The sheets left out as copies of another's analyses, with the words said of each.
    std::vector<std::pair<std::size_t, QString>> _copies;
};

}  // namespace varonite
