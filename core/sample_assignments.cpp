#include "core/sample_assignments.h"

#include <algorithm>
#include <atomic>

namespace varonite {

namespace {

std::atomic<std::uint64_t> g_last_stamp{SampleAssignments::EMPTY_STAMP};

}  // namespace

void SampleAssignments::_restamp() { _stamp = g_last_stamp.fetch_add(1, std::memory_order_relaxed) + 1; }

std::vector<std::pair<std::string, const QString*>> entries_in_id_order(const SampleAssignments& assignments)
{
    std::vector<std::pair<std::string, const QString*>> entries;
    entries.reserve(assignments.size());
    for (const auto& [sample_id, category] : assignments) entries.emplace_back(sample_id.toStdString(), &category);
    // Stable: ids that differ only in unpaired surrogates spell the same UTF-8.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return entries;
}

}  // namespace varonite
