#pragma once
// The molar masses and charges of the major ions of a water analysis. The water
// chemistry engine turns mg/L into meq/L with them, and the import turns a column
// given in meq/L or mmol/L into mg/L with the same figures, so that a value read one
// way and plotted the other comes back to what the laboratory wrote.

#include "core/ordered_map.h"

#include <QString>

namespace varonite {

// Molar masses in g/mol of the nine species ("Na", "K", "Ca", "Mg", "Cl", "F", "SO4",
// "HCO3", "CO3") and of "CaCO3"; ionic charge magnitudes of the nine species.
const OrderedMap<QString, double>& molar_mass_table();
const OrderedMap<QString, int>& ion_charge_table();

// Standard atomic weights (g/mol) of the trace elements the import reads in ppm, by
// symbol: a molar amount per kilogram of such an element becomes a mass fraction with
// them. Only elements, no ions or oxides.
const OrderedMap<QString, double>& atomic_weight_table();

}  // namespace varonite
