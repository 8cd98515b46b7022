#include "core/water_ions.h"

namespace varonite {

const OrderedMap<QString, double>& molar_mass_table()
{
    static const OrderedMap<QString, double> table = {
        {"Na", 22.98976928}, {"K", 39.0983}, {"Ca", 40.078},  {"Mg", 24.305},   {"Cl", 35.45},
        {"F", 18.998403163}, {"SO4", 96.06}, {"HCO3", 61.0168}, {"CO3", 60.0089}, {"CaCO3", 100.0869},
    };
    return table;
}

const OrderedMap<QString, int>& ion_charge_table()
{
    static const OrderedMap<QString, int> table = {
        {"Na", 1}, {"K", 1}, {"Ca", 2}, {"Mg", 2}, {"Cl", 1}, {"F", 1}, {"SO4", 2}, {"HCO3", 1}, {"CO3", 2},
    };
    return table;
}

}  // namespace varonite
