#include "ui/pages/afm_family_page.h"

#include "ui/kit/decimal_spin_box.h"
#include "ui/kit/ui_text.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>

#include <algorithm>

namespace varonite {

void set_form_label(QFormLayout* form, QWidget* field, const QString& text)
{
    if (auto* label = qobject_cast<QLabel*>(form->labelForField(field))) label->setText(ui_text(text));
}

namespace {

// A box made like `model` (range, step, decimals, suffix, tooltip), showing its value.
QDoubleSpinBox* spin_like(const QDoubleSpinBox* model)
{
    auto* spin = new DecimalSpinBox();
    spin->setRange(model->minimum(), model->maximum());
    spin->setSingleStep(model->singleStep());
    spin->setDecimals(model->decimals());
    spin->setSuffix(model->suffix());
    spin->setToolTip(model->toolTip());
    spin->setValue(model->value());
    return spin;
}

// The form row that holds the control, or -1.
int form_row_of(QFormLayout* form, QWidget* control)
{
    int row = -1;
    QFormLayout::ItemRole role{};
    form->getWidgetPosition(control, &row, &role);
    return row;
}

}  // namespace

FamilyStyleRows add_family_style_rows(AfmDiagramWidget& page, const FamilyStyleRowLabels& labels)
{
    QFormLayout* form = page.options_form();
    FamilyStyleRows rows{.line_width = spin_like(page.field_line_width_spin),
                         .label_size = spin_like(page.field_label_size_spin),
                         .title_size = spin_like(page.axis_title_size_spin)};
    // Each row goes right below the base row it stands for, which the page does not offer.
    const std::pair<QWidget*, std::pair<QString, QWidget*>> placed[] = {
        {page.field_line_width_spin, {labels.line_width, rows.line_width}},
        {page.field_label_size_spin, {labels.label_size, rows.label_size}},
        {page.axis_title_size_spin, {labels.title_size, rows.title_size}},
    };
    for (const auto& [base, row] : placed) detail::insert_rows_at(form, form_row_of(form, base) + 1, {row});
    return rows;
}

bool add_family_style_row_fields(const FamilyStyleRows& rows, const FamilyStyleRowFields& own, QObject* changed,
                                 DiagramStyle& common, std::vector<std::pair<QString, Record>>& fields)
{
    if (changed == rows.line_width) {
        fields.emplace_back(QStringLiteral("field_boundary_line_width"), rows.line_width->value());
        fields.emplace_back(own.line_width, rows.line_width->value());
    } else if (changed == rows.label_size) {
        fields.emplace_back(QStringLiteral("field_label_font_size"), rows.label_size->value());
        fields.emplace_back(own.label_size, rows.label_size->value());
    } else if (changed == rows.title_size) {
        fields.emplace_back(own.title_size, rows.title_size->value());
        // The title size is also the diagram's axis-title size.
        common.axis_title_font_size = rows.title_size->value();
    } else {
        return false;
    }
    return true;
}

namespace detail {

void hide_form_row(QFormLayout* form, QWidget* control)
{
    if (!control) return;
    // The form hides the whole row, so its spacing goes too and the rows keep their height.
    const int row = form_row_of(form, control);
    if (row >= 0) form->setRowVisible(row, false);
    control->hide();
    if (QWidget* label = form->labelForField(control)) label->hide();
}

void insert_rows_at(QFormLayout* form, int position, const std::vector<std::pair<QString, QWidget*>>& rows)
{
    // The form is rebuilt rather than inserted into: rows inserted above rows it has
    // already laid out get no height. Every row is taken out and added back, the new
    // rows at their position.
    struct Taken {
        QLayoutItem* label = nullptr;
        QLayoutItem* field = nullptr;
    };
    std::vector<Taken> taken;
    while (form->rowCount() > 0) {
        const QFormLayout::TakeRowResult row = form->takeRow(0);
        taken.push_back({row.labelItem, row.fieldItem});
    }
    const auto add_new_rows = [form, &rows] {
        for (const auto& [text, control] : rows) {
            if (text.isEmpty()) {
                form->addRow(control);
            } else {
                auto* label = new QLabel(ui_text(text));
                label->setTextFormat(Qt::PlainText);
                form->addRow(label, control);
            }
        }
    };
    const std::size_t at = position < 0 ? taken.size() : std::min(taken.size(), std::size_t(position));
    for (std::size_t index = 0; index <= taken.size(); ++index) {
        if (index == at) add_new_rows();
        if (index == taken.size()) break;
        const Taken& row = taken[index];
        QWidget* label = row.label ? row.label->widget() : nullptr;
        QWidget* field = row.field ? row.field->widget() : nullptr;
        QLayout* field_layout = row.field ? row.field->layout() : nullptr;
        if (label && field) form->addRow(label, field);
        else if (label && field_layout) form->addRow(label, field_layout);
        else if (field) form->addRow(field);
        else if (field_layout) form->addRow(field_layout);
        // The items only wrapped the widgets and layouts, which the form now holds anew.
        if (row.label && row.label->widget()) delete row.label;
        if (row.field && row.field->widget()) delete row.field;
    }
}

void insert_rows_at_top(QFormLayout* form, const std::vector<std::pair<QString, QWidget*>>& rows)
{
    insert_rows_at(form, 0, rows);
}

}  // namespace detail

}  // namespace varonite
