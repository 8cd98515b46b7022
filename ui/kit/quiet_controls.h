#pragma once
// Setting a control from a stored record without its change signals: restoring a
// state must not read as the user editing it. A null control is skipped.

#include <QString>

class QAbstractButton;
class QComboBox;
class QDoubleSpinBox;
class QSpinBox;

namespace varonite {

class MarkerColorComboBox;

void set_checked_quietly(QAbstractButton* control, bool checked);
void set_value_quietly(QSpinBox* control, int value);
void set_value_quietly(QDoubleSpinBox* control, double value);
// Selects the entry whose data is the value; an unknown value leaves the combo as it is.
void set_combo_data_quietly(QComboBox* combo, const QString& value);
void set_color_quietly(MarkerColorComboBox* combo, const QString& color);

}  // namespace varonite
