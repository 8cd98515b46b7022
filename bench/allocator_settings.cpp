// The benchmarks run with the allocator settings the program itself starts with.

#include "platform/memory_allocator.h"

namespace {

const bool allocator_tuned = [] {
    varonite::tune_memory_allocator();
    return true;
}();

}  // namespace
