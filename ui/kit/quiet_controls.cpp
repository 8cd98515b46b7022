#include "ui/kit/quiet_controls.h"

#include "ui/kit/color_combo.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSignalBlocker>
#include <QSpinBox>

namespace varonite {

void set_checked_quietly(QAbstractButton* control, bool checked)
{
    if (!control) return;
    const QSignalBlocker blocker(control);
    control->setChecked(checked);
}

void set_value_quietly(QSpinBox* control, int value)
{
    if (!control) return;
    const QSignalBlocker blocker(control);
    control->setValue(value);
}

void set_value_quietly(QDoubleSpinBox* control, double value)
{
    if (!control) return;
    const QSignalBlocker blocker(control);
    control->setValue(value);
}

void set_combo_data_quietly(QComboBox* combo, const QString& value)
{
    if (!combo) return;
    const int index = combo->findData(value);
    if (index < 0) return;
    const QSignalBlocker blocker(combo);
    combo->setCurrentIndex(index);
}

void set_color_quietly(MarkerColorComboBox* combo, const QString& color)
{
    if (!combo) return;
    const QSignalBlocker blocker(combo);
    combo->set_current_color(color);
}

}  // namespace varonite
