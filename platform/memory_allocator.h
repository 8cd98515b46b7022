#pragma once
// Tuning of the C library's allocator for a program that builds and drops large
// drawings and tables again and again.

#include <cstddef>
#include <cstdint>
#include <new>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

class QObject;
class QTimer;

namespace varonite {

// The memory this machine can give a process at most: its physical memory and its swap
// space together, or 0 when the system does not tell. What needs more than this can
// never be held here, however much else is closed.
std::uint64_t machine_memory_bytes();

namespace detail {
// Tests stand a machine of `bytes` in for this one; 0 puts this one back.
void set_machine_memory_for_tests(std::uint64_t bytes);
}  // namespace detail

// Keeps freed memory in the process for reuse instead of returning every large
// block to the system at once: each render or export of tens of thousands of
// samples would otherwise fault its buffers back in page by page, which costs
// more than the drawing. Call once, first thing in main(). Does nothing where the
// allocator has no such settings.
void tune_memory_allocator();

// Whether large pages pay on this machine. On a virtual machine that hands its free
// memory back to the host (free page reporting), a fresh large page comes back from
// the host several times slower than the same memory in small pages, on one thread
// or many (160 MB: 290-400 ms against 95 ms); there no large pages are asked for.
// VARONITE_LARGE_PAGES=0 or 1 decides instead. Read once per process.
bool large_pages_pay_off();

namespace detail {
// Whether a memory balloon among the virtio devices under `devices` (as
// /sys/bus/virtio/devices lists them) reports free pages to the host.
bool balloon_reports_free_pages(const std::string& devices);
}  // namespace detail

// Asks for large pages behind the whole pages of a block of many megabytes that is
// about to be filled (a project file's text): faulting it in page by page costs
// more than filling it. A hint only; does nothing where there is no such facility
// or large pages do not pay off.
void advise_large_pages(void* data, std::size_t size);

// Faults in the whole pages of a block that is about to be filled, on a few threads at
// once, leaving its contents as they are. A fresh page costs the system more than
// filling it does (on a virtual machine that hands free memory back to its host, a
// large page costs a few milliseconds), and a lone thread filling a hundred megabytes
// would wait on one fault after another. For a block smaller than a large page, or
// where there is no such facility, it does nothing and the pages fault in as they are
// filled.
void populate_pages(void* data, std::size_t size);
// Several blocks faulted in together, each thread taking its share of all of them
// rather than each block in turn waiting for its own few threads.
struct PageBlock {
    void* data = nullptr;
    std::size_t size = 0;
};
void populate_pages(std::span<const PageBlock> blocks);

// The same hint for heap memory about to be taken by many blocks, about `bytes` in all
// (the samples of a large project as it is read, a file's text and cells): the free
// space at the top of the calling thread's heap, which those blocks are carved from,
// is marked (the main heap grown by `bytes` first when its top is shorter), so that
// they are faulted in a large page at a time. With `fault_in`, for a caller that knows
// its blocks will take about `bytes`, that much of it is also faulted in at once
// (populate_pages); a guess is better left unfaulted, since what it overshoots would
// stay resident. Below a large page it does nothing, and without `fault_in` so it does
// where large pages do not pay off (large_pages_pay_off); it takes effect only with
// tune_memory_allocator's settings, which keep the heap's top in the process, and does
// nothing where there is no such facility.
void advise_large_pages_for_heap_growth(std::size_t bytes, bool fault_in = false);

namespace detail {
// The free bytes the main heap (the one the program's first thread takes its blocks
// from) holds below its top: the blocks it would hand out before carving its top. The
// allocator's statistics add up every thread's heap, whose free blocks the first thread
// never takes. None where the allocator does not tell.
std::optional<std::size_t> main_heap_free_bytes_below_top();
// The same, read from the allocator's report of its heaps (malloc_info's text): the
// first heap's free blocks, its top among them, less `top`.
std::optional<std::size_t> main_heap_free_bytes_below_top(std::string_view report, std::size_t top);
}  // namespace detail

// A block of at least `bytes` for a pool of many small objects, mapped apart from the
// heap (where large pages pay off, on a large-page boundary and marked for them) and
// faulted in at once (populate_pages), unless it is in small pages and the calling
// thread runs side by side with others (running_side_by_side) on a machine of more
// than four processors: it is meant to be filled, and it leaves no gap in the heap for
// small blocks to fault in page by page. Aligned to at least
// __STDCPP_DEFAULT_NEW_ALIGNMENT__; throws std::bad_alloc when there is no memory.
// Give it back with release_pool_block and the same size.
void* allocate_pool_block(std::size_t bytes);
void release_pool_block(void* block, std::size_t bytes) noexcept;

// An allocator for large lists that live for one burst of work (a file's cells as it
// is read): from a large page up, a list takes a pool block, so that it is faulted in
// a large page at a time and, once released, goes back to the system at once rather
// than staying resident at the top of a worker thread's heap, which the allocator
// never trims. Smaller lists come from the heap.
template <typename T>
struct LargeBlockAllocator {
    using value_type = T;
    static constexpr std::size_t kSmallestBlock = std::size_t(2) << 20;

    LargeBlockAllocator() noexcept = default;
    template <typename U>
    LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t n)
    {
        if (n > std::size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
        const std::size_t bytes = n * sizeof(T);
        return static_cast<T*>(bytes >= kSmallestBlock ? allocate_pool_block(bytes) : ::operator new(bytes));
    }
    void deallocate(T* block, std::size_t n) noexcept
    {
        const std::size_t bytes = n * sizeof(T);
        if (bytes >= kSmallestBlock)
            release_pool_block(block, bytes);
        else
            ::operator delete(block);
    }
    template <typename U>
    bool operator==(const LargeBlockAllocator<U>&) const noexcept
    {
        return true;
    }
};

// Bytes the allocator has handed out and not had back, or none where it cannot say.
std::optional<std::size_t> heap_bytes_in_use();

// Hands the free memory the allocator holds back to the system: what a burst of work
// (a render, an import, a project closed) freed and tune_memory_allocator's settings
// keep for the next burst. Costs a few milliseconds, about a tenth of a second with a
// gigabyte free. Does nothing where the allocator has no such call.
void release_free_memory();

// Holds back the release of free memory while it lives: work under way on another
// thread (an import, a project being read) is about to take what was freed, and
// giving it back now would only have it faulted in again.
class FreeMemoryHold {
public:
    FreeMemoryHold();
    ~FreeMemoryHold();
    FreeMemoryHold(const FreeMemoryHold&) = delete;
    FreeMemoryHold& operator=(const FreeMemoryHold&) = delete;
};
// Whether some FreeMemoryHold lives.
bool free_memory_release_held();

// How long the window stays quiet after its last burst of work before the free memory
// goes back: long enough that a run of zoom steps or renders keeps reusing it.
inline constexpr int MEMORY_SETTLE_DELAY_MS = 250;

// Calls release_free_memory once the program settles: `delay_ms` after the event loop
// last woke to find `work_count` changed (the renders run so far, say). A wake that
// finds it unchanged, the release's own included, arms nothing, so a program at rest
// stays at rest. While the release is held back, the timer is only started again.
// The answer is the single-shot timer, a child of `owner`, that runs the release;
// without an event loop in the owner's thread it never runs.
QTimer* release_free_memory_when_settled(QObject* owner, std::function<long long()> work_count,
                                         int delay_ms = MEMORY_SETTLE_DELAY_MS);

}  // namespace varonite
