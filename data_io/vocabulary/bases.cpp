#include "data_io/vocabulary/bases.h"

namespace varonite {

const std::vector<KnownBasis>& known_bases()
{
    static const std::vector<KnownBasis> bases{
        // A total alkalinity given as calcium carbonate; the alias tables read its
        // headers ("Alkalinity as CaCO3") as bicarbonate.
        {u"CaCO3", {u"mg/lascaco3", u"mg/lcaco3", u"mgcaco3/l"}},
    };
    return bases;
}

}  // namespace varonite
