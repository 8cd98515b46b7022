#include "app/identifier_column_dialog.h"

#include "core/interface_text.h"
#include "data_io/entry/geochem_import.h"
#include "ui/kit/ui_frame.h"
#include "ui/kit/ui_text.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace varonite {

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
    combo = new QComboBox(this);
    // A column's preview can run to hundreds of characters: the list opens as wide as
    // it needs, the dialog keeps a readable width.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(48);
    for (const QString& column : request.candidate_columns) {
        QStringList preview;
        if (const auto found = request.candidate_preview.find(column); found != request.candidate_preview.end())
            for (const QString& text : found->second)
                if (!text.isEmpty()) preview << text;
        const QString joined = preview.join(QStringLiteral(", "));
        // A column the import named by its place ("Column 1") is named in the window's
        // language, as the table and the report name it; the data stays the stored name.
        const QString shown =
            is_place_column_name(column) ? column_name_in_language(column, active_ui_language()) : column;
        combo->addItem(joined.isEmpty() ? shown : shown + QStringLiteral("   (") + joined + QStringLiteral(")"), column);
    }
    // Proposed first when no column tells the rows apart with a name of its own.
    const QString generate_text = ui_text(GENERATE_AUTOMATIC);
    if (request.generated_names_first) combo->insertItem(0, generate_text, GENERATE_AUTOMATIC);
    else combo->addItem(generate_text, GENERATE_AUTOMATIC);
    combo->setCurrentIndex(0);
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
