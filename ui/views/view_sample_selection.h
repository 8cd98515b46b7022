#pragma once
// The sample selection a diagram view holds: only samples the view shows can be
// selected, so a selection handed in from the table is narrowed to them first.

#include "core/sample.h"

#include <QSet>
#include <QString>

#include <vector>

namespace varonite {

// Stores in `selected` the ids of `sample_ids` that belong to `samples`; false (and
// `selected` untouched) when that is the selection already.
bool assign_shown_sample_selection(QSet<QString>& selected, const std::vector<SamplePtr>& samples,
                                   const QSet<QString>& sample_ids);
// Narrows `selected` to the samples the view now shows.
void keep_shown_sample_selection(QSet<QString>& selected, const std::vector<SamplePtr>& samples);

}  // namespace varonite
