#pragma once
// The rows the water-chemistry pages (Piper, Stiff) share at the top of their options:
// the input unit, the carbonate source, the fluoride and missing-as-zero switches and
// one column selector per ion. A page derives from WaterInputRows beside its page base,
// builds the controls once, and reads and shows its configuration through it.

#include "core/sample.h"

#include <QString>

#include <functional>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QObject;
class QWidget;

namespace varonite {

struct WaterIonInputs;

class WaterInputRows {
public:
    // The ion column selector of the key ("Na", "F"…); none for an unknown key.
    QComboBox* column_combo(const QString& key) const;

    QComboBox* input_unit_combo = nullptr;
    QComboBox* carbonate_mode_combo = nullptr;
    QCheckBox* include_fluoride_check = nullptr;
    QCheckBox* optional_zero_check = nullptr;
    std::vector<std::pair<QString, QComboBox*>> column_combos;  // ion key -> its column selector, in key order

protected:
    // Makes the controls: each column selector shows its default column, disabled
    // until samples offer a choice.
    void build_water_inputs();
    // The rows in form order (label text, or none for a spanning control).
    std::vector<std::pair<QString, QWidget*>> water_input_rows() const;
    // Runs `changed` on every change of these controls.
    void connect_water_inputs(QObject* context, const std::function<void()>& changed) const;
    // Shows the inputs; the caller blocks its own change handling.
    void show_water_inputs(const WaterIonInputs& inputs) const;
    // Writes what the controls show into the inputs (an empty column gives the default).
    void read_water_inputs(WaterIonInputs& inputs) const;
    // Offers every chemistry key of the samples in each column selector, the
    // configured column first.
    void offer_sample_columns(const WaterIonInputs& inputs, const std::vector<SamplePtr>& samples) const;
};

}  // namespace varonite
