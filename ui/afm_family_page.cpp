#include "ui/afm_family_page.h"

#include "ui/ui_text.h"

#include <QFormLayout>
#include <QLabel>

namespace varonite {

void set_form_label(QFormLayout* form, QWidget* field, const QString& text)
{
    if (auto* label = qobject_cast<QLabel*>(form->labelForField(field))) label->setText(ui_text(text));
}

namespace detail {

void hide_form_row(QFormLayout* form, QWidget* control)
{
    if (!control) return;
    // The form hides the whole row, so its spacing goes too and the rows keep their height.
    int row = -1;
    QFormLayout::ItemRole role{};
    form->getWidgetPosition(control, &row, &role);
    if (row >= 0) form->setRowVisible(row, false);
    control->hide();
    if (QWidget* label = form->labelForField(control)) label->hide();
}

}  // namespace detail

}  // namespace varonite
