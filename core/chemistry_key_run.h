#pragma once

#include "core/sample.h"

#include <QString>

#include <vector>

namespace varonite {

// Samples of one table hold the same shared key texts in the same order. Walking many
// samples' chemistry keys, a sample whose keys are the previous sample's (the same
// texts, by address) can add nothing new to a union of the keys.
class ChemistryKeyRun {
public:
    // True when `sample` has the previous sample's keys; otherwise its keys start the run.
    bool repeats(const Sample& sample);

private:
    std::vector<const QString*> _keys;
};

}  // namespace varonite
