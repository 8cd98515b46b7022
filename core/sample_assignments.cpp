#include "core/sample_assignments.h"

#include <atomic>

namespace varonite {

namespace {

std::atomic<std::uint64_t> g_last_stamp{SampleAssignments::EMPTY_STAMP};

}  // namespace

void SampleAssignments::_restamp() { _stamp = g_last_stamp.fetch_add(1, std::memory_order_relaxed) + 1; }

}  // namespace varonite
