#pragma once
// Tuning of the C library's allocator for a program that builds and drops large
// drawings and tables again and again.

#include <cstddef>

namespace varonite {

// Keeps freed memory in the process for reuse instead of returning every large
// block to the system at once: each render or export of tens of thousands of
// samples would otherwise fault its buffers back in page by page, which costs
// more than the drawing. Call once, first thing in main(). Does nothing where the
// allocator has no such settings.
void tune_memory_allocator();

// Asks for large pages behind the whole pages of a block of many megabytes that is
// about to be filled (a project file's text): faulting it in page by page costs
// more than filling it. A hint only; does nothing where there is no such facility.
void advise_large_pages(void* data, std::size_t size);

}  // namespace varonite
