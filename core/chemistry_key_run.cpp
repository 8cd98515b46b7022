#include "core/chemistry_key_run.h"

#include <algorithm>

namespace varonite {

bool ChemistryKeyRun::repeats(const Sample& sample)
{
    const auto& chemistry = sample.chemistry;
    if (chemistry.size() == _keys.size() &&
        std::equal(chemistry.begin(), chemistry.end(), _keys.begin(),
                   [](const auto& entry, const QString* key) { return &entry.first == key; }))
        return true;
    _keys.clear();
    for (const auto& entry : chemistry) _keys.push_back(&entry.first);
    return false;
}

}  // namespace varonite
