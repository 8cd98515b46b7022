#include "app/identifier_column_dialog.h"

#include "core/interface_text.h"
#include "data_io/entry/geochem_import.h"
#include "ui/kit/ui_frame.h"
#include "ui/kit/ui_text.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace varonite {

namespace {

// How much of a candidate's first values its entry in the list holds, in characters:
// about the width the box keeps, so that an entry reads whole in the box.
constexpr qsizetype kPreviewCharacters = 40;

// A box that draws its current entry cut at its own width with an ellipsis, not clipped
// in the middle of a glyph; the list it opens shows every entry whole.
class ElidingComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        option.currentText = fontMetrics().elidedText(option.currentText, Qt::ElideRight, field.width() - 2);
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }
};

// A candidate's entry: its name and as many of its first values, each whole, as fit the
// entry; the values left out are marked with an ellipsis inside the parentheses.
QString candidate_entry(const QString& shown, const QStringList& preview)
{
    if (preview.isEmpty()) return shown;
    QStringList kept;
    qsizetype length = 0;
    for (const QString& value : preview) {
        if (!kept.isEmpty() && length + 2 + value.size() > kPreviewCharacters) break;
        kept << value;
        length += (kept.size() > 1 ? 2 : 0) + value.size();
    }
    QString joined = kept.join(QStringLiteral(", "));
    if (kept.size() < preview.size()) joined += QStringLiteral(", \u2026");
    return shown + QStringLiteral("   (") + joined + u')';
}

}  // namespace

IdentifierColumnDialog::IdentifierColumnDialog(const IdentifierFallbackRequest& request, QWidget* parent)
    : QDialog(parent)
{
    // Every text is set in the interface language before the first layout: a text
    // translated after the dialog has taken its size would be cut to the English
    // one's lines.
    setWindowTitle(ui_text(QStringLiteral("Select row identifier column")));
    auto* layout = new QVBoxLayout(this);
    // The sheet name comes from the file: shown as plain text. A CSV file has no sheets:
    // the question names the file.
    const QString question =
        request.csv_file ? QStringLiteral("No sample identifier column was detected in file %1, but geochemical "
                                          "columns were found. Choose a column to identify each row.")
                         : QStringLiteral("No sample identifier column was detected in sheet %1, but geochemical "
                                          "columns were found. Choose a column to identify each row.");
    auto* label = new QLabel(ui_frame(question, {request.sheet_name}), this);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    combo = new ElidingComboBox(this);
    // A column's preview can run to hundreds of characters: the list opens as wide as
    // it needs, the dialog keeps a readable width.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(48);
    // The values of the entry chosen, whole and wrapped under the box, where the entry
    // could not hold them all: a long value, or many, cannot be read in one line of the
    // dialog's width.
    values = new QLabel(this);
    values->setTextFormat(Qt::PlainText);
    values->setWordWrap(true);
    QStringList previews;
    for (const QString& column : request.candidate_columns) {
        QStringList preview;
        if (const auto found = request.candidate_preview.find(column); found != request.candidate_preview.end())
            for (const QString& text : found->second)
                if (!text.isEmpty()) preview << text;
        // A column the import named by its place ("Column 1") is named in the window's
        // language, as the table and the report name it; the data stays the stored name.
        const QString shown =
            is_place_column_name(column) ? column_name_in_language(column, active_ui_language()) : column;
        const QString entry = candidate_entry(shown, preview);
        combo->addItem(entry, column);
        const QString joined = preview.join(QStringLiteral(", "));
        if (!joined.isEmpty()) combo->setItemData(combo->count() - 1, joined, Qt::ToolTipRole);
        // Said again under the box only where the entry left values out, or holds a value
        // too long for the box.
        const bool cut =
            entry.endsWith(QStringLiteral("\u2026)")) || entry.size() > shown.size() + 5 + kPreviewCharacters;
        previews << (cut ? joined : QString());
    }
    // Proposed first when no column tells the rows apart with a name of its own.
    const QString generate_text = ui_text(GENERATE_AUTOMATIC);
    if (request.generated_names_first) combo->insertItem(0, generate_text, GENERATE_AUTOMATIC);
    else combo->addItem(generate_text, GENERATE_AUTOMATIC);
    const auto show_values = [this, previews, generated_first = request.generated_names_first](int index) {
        const qsizetype at = index - (generated_first ? 1 : 0);
        const QString joined = at >= 0 && at < previews.size() ? previews[at] : QString();
        values->setText(joined.isEmpty() ? QString() : ui_frame(QStringLiteral("First values: %1"), {joined}));
        values->setVisible(!joined.isEmpty());
    };
    combo->setCurrentIndex(0);
    show_values(0);
    connect(combo, &QComboBox::currentIndexChanged, this, show_values);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* use = buttons->addButton(ui_text(QStringLiteral("Use selected column")), QDialogButtonBox::AcceptRole);
    QPushButton* skip = buttons->addButton(
        ui_text(request.csv_file ? QStringLiteral("Skip file") : QStringLiteral("Skip sheet")), QDialogButtonBox::DestructiveRole);
    QPushButton* cancel = buttons->addButton(ui_text(QStringLiteral("Cancel import")), QDialogButtonBox::RejectRole);
    connect(use, &QPushButton::clicked, this, &IdentifierColumnDialog::_use_selected);
    connect(skip, &QPushButton::clicked, this, &IdentifierColumnDialog::_skip_sheet);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(label);
    layout->addWidget(combo);
    layout->addWidget(values);
    layout->addWidget(buttons);
}

void IdentifierColumnDialog::_use_selected()
{
    const QString data = combo->currentData().toString();
    if (data == GENERATE_AUTOMATIC) {
        choice = IdentifierFallbackChoice::GENERATE;
        selected_column.reset();
    } else {
        choice = IdentifierFallbackChoice::USE_COLUMN;
        selected_column = data;
    }
    accept();
}

void IdentifierColumnDialog::_skip_sheet()
{
    choice = IdentifierFallbackChoice::SKIP;
    accept();
}

}  // namespace varonite
