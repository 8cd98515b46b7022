/*
 * Narrows a set of selected sample ids to the samples shown, and reports whether that changed it.
 */
#include "ui/views/view_sample_selection.h"

#include <utility>

namespace varonite {

bool assign_shown_sample_selection(QSet<QString>& selected, const std::vector<SamplePtr>& samples,
                                   const QSet<QString>& sample_ids)
{
    QSet<QString> shown;
    for (const SamplePtr& sample : samples) {
        // Null samples are skipped; with a, b and c shown, the ids b and x leave only b.
        if (sample && sample_ids.contains(sample->sample_id)) shown.insert(sample->sample_id);
    }
    if (shown == selected) return false;
    selected = std::move(shown);
    return true;
}

void keep_shown_sample_selection(QSet<QString>& selected, const std::vector<SamplePtr>& samples)
{
    const QSet<QString> before = selected;
    assign_shown_sample_selection(selected, samples, before);
}

}  // namespace varonite
