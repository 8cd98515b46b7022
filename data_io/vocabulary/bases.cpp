#include "data_io/vocabulary/bases.h"

namespace varonite {

const std::vector<KnownBasis>& known_bases()
{
    static const std::vector<KnownBasis> bases{
        {u"HCO3", u"CaCO3", 2.0, 0.0},
        {u"CO3", u"CaCO3", 1.0, 0.0},
        {u"SO4", u"S", 1.0, kSulphurWeight},
        {u"NO3", u"N", 1.0, kNitrogenWeight},
        {u"NH4", u"N", 1.0, kNitrogenWeight},
        {u"PO4", u"P", 1.0, kPhosphorusWeight},
        {u"Ca", u"CaCO3", 1.0, 0.0},
        {u"Mg", u"CaCO3", 1.0, 0.0},
    };
    return bases;
}

const std::vector<const char16_t*>& basis_species()
{
    static const std::vector<const char16_t*> species{u"CaCO3", u"HCO3", u"SO4", u"NO3", u"NH4", u"PO4",
                                                      u"S",     u"N",    u"P"};
    return species;
}

const std::vector<const char16_t*>& ions_given_as_an_element()
{
    static const std::vector<const char16_t*> ions{u"NO3",      u"NO2",       u"NH4",      u"SO4",     u"PO4",
                                                   u"Nitrate",  u"Nitrite",   u"Ammonium", u"Ammonia", u"Sulfate",
                                                   u"Sulphate", u"Phosphate"};
    return ions;
}

const std::vector<NutrientIon>& nutrient_ions()
{
    static const std::vector<NutrientIon> ions{
        {u"NO3", kNitrogenWeight + 3.0 * kOxygenWeight, 1},
        {u"NH4", kNitrogenWeight + 4.0 * kHydrogenWeight, 1},
        {u"PO4", kPhosphorusWeight + 4.0 * kOxygenWeight, 3},
    };
    return ions;
}

}  // namespace varonite
