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

// The same hint for heap memory about to be taken by many small blocks, about `bytes`
// in all (the samples of a large project as it is read): the heap is grown by that
// much at once and its new pages marked, so that the blocks made next are faulted in
// a large page at a time. Takes effect only with tune_memory_allocator's settings,
// which keep such a block in the heap once released; does nothing elsewhere.
void advise_large_pages_for_heap_growth(std::size_t bytes);

}  // namespace varonite
