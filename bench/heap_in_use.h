#pragma once
// The heap a benchmark step leaves in use, for the memory counters beside the times.

#include "platform/memory_allocator.h"

namespace varonite::bench {

// Bytes the C library's allocator has handed out and not had back; 0 where unknown.
inline double heap_in_use_bytes() { return static_cast<double>(heap_bytes_in_use().value_or(0)); }

}  // namespace varonite::bench
