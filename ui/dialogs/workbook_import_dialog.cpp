#include "ui/dialogs/workbook_import_dialog.h"

#include "core/errors.h"
#include "core/text_utils.h"
#include "data_io/review/review_proposal.h"
#include "ui/kit/i18n.h"
#include "ui/kit/scrolled_text.h"
#include "ui/kit/ui_text.h"
#include "ui/dialogs/workbook_import_page.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace varonite {

namespace {

// Texts set after the dialog is shown follow the interface language too; the language
// service translates a window only when widgets are added or shown.
QString shown_text(const QString& text) { return translate_text(text, active_ui_language()); }

}  // namespace

QSize review_dialog_size(const QWidget* parent)
{
    // The review's own size, held within the screen it opens on (a frame's worth
    // left over), so that its buttons stay in reach on a small screen.
    const QSize wanted(1120, 720);
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (!screen) return wanted;
    const QSize frame(16, 48);
    return wanted.boundedTo((screen->availableGeometry().size() - frame).expandedTo(QSize(480, 360)));
}

WorkbookImportPreviewDialog::WorkbookImportPreviewDialog(const WorkbookGrid& workbook, QWidget* parent,
                                                         const WorkbookImportPreviewOptions& options)
    : QDialog(parent), _workbook(workbook)
{
    setWindowTitle(options.title);
    resize(review_dialog_size(parent));

    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(
        QStringLiteral("Review each worksheet before importing. Choose the table layout, sample identifier, field "
                       "mappings, units, ignored fields, and how Excel percentage-formatted and below-detection "
                       "values should be interpreted."),
        this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    _tabs = new QTabWidget(this);
    _pages.reserve(_workbook.sheets.size());
    for (const SheetGrid& sheet : _workbook.sheets) {
        auto* page = new SheetRecipePage(sheet, {.materialize = false, .source_path = _workbook.source_path});
        connect(page, &SheetRecipePage::changed, this, &WorkbookImportPreviewDialog::_update_accept_enabled);
        _pages.push_back(page);
        // Tab texts are read for mnemonics ("R&D" must show its "&") and hold a
        // worksheet name, which is never translated.
        const int tab = _tabs->addTab(page, escape_mnemonics(sheet.name()));
        mark_user_tab(_tabs, tab);
    }
    connect(_tabs, &QTabWidget::currentChanged, this, &WorkbookImportPreviewDialog::_activate_page);

    if (!_pages.empty()) {
        const std::int64_t active = _workbook.active_sheet_index;
        const int initial =
            active >= 0 && active < static_cast<std::int64_t>(_pages.size()) ? static_cast<int>(active) : 0;
        _tabs->setCurrentIndex(initial);
        _pages[static_cast<std::size_t>(initial)]->materialize();
    }

    layout->addWidget(_tabs, 1);
    _summary = new QLabel(this);
    _summary->setWordWrap(true);
    _summary->setTextFormat(Qt::PlainText);
    // One line per worksheet left out: a workbook of many sheets would push the buttons
    // off the screen.
    layout->addWidget(scrolled_text(_summary, 5, this));

    _buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    _import_button = _buttons->button(QDialogButtonBox::Ok);
    _import_button->setText(QStringLiteral("Import confirmed sheets"));
    connect(_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(_buttons);

    _update_accept_enabled();
    _leave_out_blocked_sheets();
    _leave_out_copies();
    // Once, on opening: show the first worksheet that blocks the import, unless the
    // worksheet shown already has errors of its own. Later updates leave the current
    // tab to the user, who may look at a valid worksheet while another has errors.
    _show_first_page_with_errors();
}

WorkbookImportPreviewDialog::~WorkbookImportPreviewDialog() = default;

QString WorkbookImportPreviewDialog::tab_text(char16_t mark, const QString& sheet_name, qsizetype error_count)
{
    QString text = QString(QChar(mark)) + QLatin1Char(' ') + sheet_name;
    if (mark == MARK_ERRORS) text += QStringLiteral(" (") + QString::number(error_count) + QLatin1Char(')');
    return text;
}

std::vector<ImportRecipe> WorkbookImportPreviewDialog::recipes() const
{
    // What a ticked sheet imports is the import's answer, as the value gate reads it.
    std::vector<ImportRecipe> out;
    for (const SheetRecipePage* page : _pages) {
        if (!page->is_included()) continue;
        if (std::optional<ImportRecipe> recipe = page->recipe())
            for (ImportRecipe& each : sheet_recipes(*recipe, page->stacked_recipes())) out.push_back(std::move(each));
    }
    return out;
}

void WorkbookImportPreviewDialog::_activate_page(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= _pages.size()) return;
    SheetRecipePage* page = _pages[static_cast<std::size_t>(index)];
    try {
        page->materialize();
    } catch (const VaroniteError& error) {
        // A worksheet whose fields cannot be built imports nothing: its recipe has no
        // fields, so it stays blocked while included. The dialog itself stays usable.
        _update_accept_enabled();
        page->diagnostics()->setText(ui_text(QStringLiteral("Could not read this worksheet: ") + error.message()));
    }
}

void WorkbookImportPreviewDialog::_update_accept_enabled()
{
    if (!_import_button) return;  // pages signal while the dialog is still being built
    int included = 0;
    qsizetype error_count = 0;
    std::int64_t record_count = 0;
    _first_error_index = -1;
    std::vector<SheetReviewState> states(_pages.size());
    for (std::size_t i = 0; i < _pages.size(); ++i) {
        const SheetRecipePage* page = _pages[i];
        char16_t mark = MARK_EXCLUDED;
        qsizetype page_errors = 0;
        if (page->is_included()) {
            ++included;
            // An excluded worksheet is never validated.
            const SheetRecipePage::Review review = page->review();
            states[i] = {.included = true, .errors = review.errors, .faults = review.faults, .record_count = review.record_count};
            page_errors = review.errors.size();
            error_count += page_errors;
            record_count += review.record_count;
            if (page_errors != 0) {
                mark = MARK_ERRORS;
                if (_first_error_index < 0) _first_error_index = static_cast<int>(i);
            } else {
                mark = review.warnings != 0 ? MARK_WARNINGS : MARK_READY;
            }
        }
        _tabs->setTabText(static_cast<int>(i), escape_mnemonics(tab_text(mark, page->sheet().name(), page_errors)));
    }
    // Whether the import can be confirmed is the import's answer, as the value gate reads it.
    _import_button->setEnabled(review_importable(states));
    QString summary;
    if (included == 0) {
        summary = QStringLiteral("Select at least one worksheet to import.");
    } else if (error_count != 0) {
        summary = QString::number(error_count)
                  + QStringLiteral(" blocking issue(s) remain. Open the marked worksheet tabs and resolve them before "
                                   "importing.");
    } else {
        summary = QString::number(included) + QStringLiteral(" worksheet(s), ") + QString::number(record_count)
                  + QStringLiteral(" source record(s) ready for confirmed import.");
    }
    for (const SheetRecipePage* page : _pages)
        if (!page->is_included() && page->without_analyses())
            summary += u'\n'
                       + (page->without_header()
                              ? QStringLiteral("Worksheet %1 is left out of this import: %2")
                              : QStringLiteral("Worksheet %1 holds no analyses and is left out of this import: %2 "
                                               "Include it to import it as it is."))
                             .arg(quoted_text(page->sheet().name()), *page->without_analyses());
    for (const auto& [index, reason] : _left_out)
        if (!_pages[index]->is_included())
            summary += u'\n'
                       + QStringLiteral("Worksheet %1 is left out of this import, as its proposal cannot be imported: "
                                        "%2 Include it again once its fields are settled.")
                             .arg(quoted_text(_pages[index]->sheet().name()), reason);
    for (const auto& [index, reason] : _copies)
        if (!_pages[index]->is_included()) summary += u'\n' + reason;
    _summary->setText(shown_text(summary));
}

void WorkbookImportPreviewDialog::_leave_out_copies()
{
    // Which sheets repeat another's analyses is the import's decision, read from each
    // ticked sheet's reading as it stands; the dialog unticks them as the user would.
    std::vector<std::optional<ImportRecipe>> readings;
    readings.reserve(_pages.size());
    std::vector<const ImportRecipe*> ticked;
    ticked.reserve(_pages.size());
    for (const SheetRecipePage* page : _pages) readings.push_back(page->is_included() ? page->recipe() : std::nullopt);
    for (const std::optional<ImportRecipe>& reading : readings) ticked.push_back(reading ? &*reading : nullptr);
    std::vector<std::pair<std::size_t, QString>> copies = sheets_left_out_as_copies(_workbook, ticked);
    if (copies.empty()) return;
    _copies = std::move(copies);
    for (const auto& [index, reason] : _copies) _pages[index]->include_checkbox()->setChecked(false);
    _update_accept_enabled();
}

void WorkbookImportPreviewDialog::_leave_out_blocked_sheets()
{
    // Which sheets start left out for how their proposal names its fields is the
    // import's decision; the dialog unticks them as the user would.
    std::vector<SheetReviewState> states;
    states.reserve(_pages.size());
    for (const SheetRecipePage* page : _pages) {
        SheetReviewState state;
        state.included = page->is_included();
        if (state.included) {
            SheetRecipePage::Review review = page->review();
            state.errors = std::move(review.errors);
            state.faults = std::move(review.faults);
            state.record_count = review.record_count;
        }
        states.push_back(std::move(state));
    }
    std::vector<std::pair<std::size_t, QString>> blocked = sheets_left_out_for_their_fields(states);
    if (blocked.empty()) return;
    _left_out = std::move(blocked);
    // Unticked as the user would: the page says it is excluded and the dialog updates.
    for (const auto& [index, reason] : _left_out) _pages[index]->include_checkbox()->setChecked(false);
    _update_accept_enabled();
}

void WorkbookImportPreviewDialog::_show_first_page_with_errors()
{
    // A worksheet left out for its errors is shown as one that blocks would be.
    if (_first_error_index < 0 && !_left_out.empty()) _first_error_index = static_cast<int>(_left_out.front().first);
    if (_first_error_index < 0) return;
    const int current = _tabs->currentIndex();
    const auto left_out = [&](int index) {
        return std::any_of(_left_out.begin(), _left_out.end(),
                           [&](const auto& entry) { return entry.first == static_cast<std::size_t>(index); });
    };
    if (current >= 0 && static_cast<std::size_t>(current) < _pages.size()
        && (!_pages[static_cast<std::size_t>(current)]->validation_errors().isEmpty() || left_out(current)))
        return;
    _tabs->setCurrentIndex(_first_error_index);
}

}  // namespace varonite
