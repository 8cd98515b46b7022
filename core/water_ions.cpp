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

const OrderedMap<QString, double>& atomic_weight_table()
{
    // IUPAC (CIAAW) standard atomic weights of 2021, abridged to the digits the
    // Commission gives, with its 2024 values for Zr, Gd and Lu. Lead, whose standard
    // weight is an interval, takes the conventional 207.2.
    static const OrderedMap<QString, double> table = {
        {"K", 39.0983},      {"Ti", 47.867},       {"Rb", 85.4678},     {"Sr", 87.62},
        {"Y", 88.905838},    {"Zr", 91.222},       {"Nb", 92.90637},    {"Cs", 132.90545196},
        {"Ba", 137.327},     {"La", 138.90547},    {"Ce", 140.116},     {"Pr", 140.90766},
        {"Nd", 144.242},     {"Sm", 150.36},       {"Eu", 151.964},     {"Gd", 157.249},
        {"Tb", 158.925354},  {"Dy", 162.500},      {"Ho", 164.930329},  {"Er", 167.259},
        {"Tm", 168.934219},  {"Yb", 173.045},      {"Lu", 174.96669},   {"Hf", 178.486},
        {"Ta", 180.94788},   {"Pb", 207.2},        {"Th", 232.0377},    {"U", 238.02891},
    };
    return table;
}

}  // namespace varonite
