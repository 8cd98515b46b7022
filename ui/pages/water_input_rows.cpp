#include "ui/pages/water_input_rows.h"

#include "geochem/water_chemistry.h"
#include "ui/kit/i18n.h"
#include "ui/pages/piper_page.h"
#include "ui/kit/ui_text.h"

#include <QCheckBox>
#include <QComboBox>

namespace varonite {

QComboBox* WaterInputRows::column_combo(const QString& key) const
{
    for (const auto& entry : column_combos)
        if (entry.first == key) return entry.second;
    return nullptr;
}

void WaterInputRows::build_water_inputs()
{
    input_unit_combo = new QComboBox();
    input_unit_combo->addItem(QStringLiteral("mg/L"), STIFF_UNIT_MG_L);
    input_unit_combo->addItem(QStringLiteral("meq/L"), STIFF_UNIT_MEQ_L);
    carbonate_mode_combo = new QComboBox();
    carbonate_mode_combo->addItem(ui_text(QStringLiteral("HCO3 + CO3 species")), STIFF_CARBONATE_SPECIES);
    carbonate_mode_combo->addItem(ui_text(QStringLiteral("Alkalinity as CaCO3")), STIFF_ALKALINITY_AS_CACO3);
    // The import stores bicarbonate as the ion, converting an alkalinity its file gave as
    // CaCO3: the setting is for a column kept as the file wrote it.
    carbonate_mode_combo->setItemData(
        1,
        ui_text(QStringLiteral("Reads the bicarbonate column as alkalinity in mg/L as CaCO3. Bicarbonate the import "
                               "converted from alkalinity as CaCO3 is read as the ion, never converted a second time.")),
        Qt::ToolTipRole);
    mark_interface_items(carbonate_mode_combo);
    include_fluoride_check = new QCheckBox(ui_text(QStringLiteral("Include F with Cl")));
    optional_zero_check = new QCheckBox(ui_text(QStringLiteral("Missing K, CO3 and F = 0")));
    for (const auto& [key, default_column] : detail::hydro_ion_default_columns()) {
        auto* combo = new QComboBox();
        combo->setEditable(false);
        combo->addItem(default_column);
        combo->setEnabled(false);
        column_combos.emplace_back(key, combo);
    }
}

std::vector<std::pair<QString, QWidget*>> WaterInputRows::water_input_rows() const
{
    std::vector<std::pair<QString, QWidget*>> rows = {{QStringLiteral("Input units"), input_unit_combo},
                                                      {QStringLiteral("Carbonate source"), carbonate_mode_combo},
                                                      {QString(), include_fluoride_check},
                                                      {QString(), optional_zero_check}};
    for (const auto& entry : column_combos) rows.emplace_back(entry.first + QStringLiteral(" column"), entry.second);
    return rows;
}

void WaterInputRows::connect_water_inputs(QObject* context, const std::function<void()>& changed) const
{
    for (QComboBox* combo : {input_unit_combo, carbonate_mode_combo})
        QObject::connect(combo, &QComboBox::currentIndexChanged, context, changed);
    for (QCheckBox* check : {include_fluoride_check, optional_zero_check})
        QObject::connect(check, &QCheckBox::toggled, context, changed);
    for (const auto& entry : column_combos)
        QObject::connect(entry.second, &QComboBox::currentTextChanged, context, changed);
}

void WaterInputRows::show_water_inputs(const WaterIonInputs& inputs) const
{
    detail::select_data(input_unit_combo, inputs.input_unit);
    detail::select_data(carbonate_mode_combo, inputs.carbonate_mode);
    include_fluoride_check->setChecked(inputs.include_fluoride);
    optional_zero_check->setChecked(inputs.optional_missing_as_zero);
    for (const auto& [key, column] : water_ion_column_map(inputs))
        detail::select_configured_column(column_combo(key), column);
}

void WaterInputRows::read_water_inputs(WaterIonInputs& inputs) const
{
    static const WaterIonInputs defaults;
    inputs.input_unit = input_unit_combo->currentData().toString();
    inputs.carbonate_mode = carbonate_mode_combo->currentData().toString();
    for (const WaterIonColumn& column : water_ion_columns())
        inputs.*column.member = detail::column_or(column_combo(column.species), defaults.*column.member);
    inputs.include_fluoride = include_fluoride_check->isChecked();
    inputs.optional_missing_as_zero = optional_zero_check->isChecked();
}

void WaterInputRows::offer_sample_columns(const WaterIonInputs& inputs, const std::vector<SamplePtr>& samples) const
{
    const QStringList keys = detail::sorted_chemistry_keys(samples);
    for (const auto& [key, column] : water_ion_column_map(inputs))
        detail::fill_column_combo(column_combo(key), column, keys);
}

}  // namespace varonite
