#include "platform/memory_allocator.h"

#include "platform/thread_parts.h"

// Any C library header names the library (__GLIBC__); without one the test below is
// always false and the settings are silently skipped.
#include <cstdlib>

#include <QAbstractEventDispatcher>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#include <sys/sysinfo.h>
#include <unistd.h>
#endif

namespace varonite {

void tune_memory_allocator()
{
#if defined(__GLIBC__)
    // Blocks up to 256 MiB come from the reusable heap rather than fresh mappings,
    // and up to 256 MiB of free space at its top is kept instead of trimmed. Both
    // are fixed values: the allocator's own sliding threshold stops at 32 MiB.
    constexpr int kKeep = 256 * 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, kKeep);
    mallopt(M_TRIM_THRESHOLD, kKeep);
    mallopt(M_TOP_PAD, 64 * 1024 * 1024);
#endif
}

namespace {
std::atomic<std::uint64_t> g_machine_memory_for_tests{0};
}  // namespace

std::uint64_t machine_memory_bytes()
{
    if (const std::uint64_t stand_in = g_machine_memory_for_tests.load()) return stand_in;
#if defined(__linux__)
    struct sysinfo info {};
    if (::sysinfo(&info) != 0) return 0;
    const auto unit = static_cast<std::uint64_t>(info.mem_unit ? info.mem_unit : 1);
    return (static_cast<std::uint64_t>(info.totalram) + static_cast<std::uint64_t>(info.totalswap)) * unit;
#else
    return 0;
#endif
}

namespace detail {

void set_machine_memory_for_tests(std::uint64_t bytes) { g_machine_memory_for_tests.store(bytes); }

bool balloon_reports_free_pages(const std::string& devices)
{
    // The balloon is virtio device 5; its features read as one digit per bit, and bit 5
    // is free page reporting.
    constexpr std::size_t kReportingBit = 5;
    std::error_code error;
    for (const std::filesystem::directory_entry& device : std::filesystem::directory_iterator(devices, error)) {
        std::ifstream id(device.path() / "device");
        std::string kind;
        if (!(id >> kind) || (kind != "0x0005" && kind != "5")) continue;
        std::ifstream bits(device.path() / "features");
        std::string features;
        if (bits >> features && features.size() > kReportingBit && features[kReportingBit] == '1') return true;
    }
    return false;
}

}  // namespace detail

bool large_pages_pay_off()
{
    static const bool pay = [] {
        if (const char* value = std::getenv("VARONITE_LARGE_PAGES"); value && (*value == '0' || *value == '1'))
            return *value == '1';
        return !detail::balloon_reports_free_pages("/sys/bus/virtio/devices");
    }();
    return pay;
}

void advise_large_pages(void* data, std::size_t size)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (!large_pages_pay_off()) return;
    constexpr std::uintptr_t large_page = std::uintptr_t(2) << 20;
    const auto start = (reinterpret_cast<std::uintptr_t>(data) + large_page - 1) & ~(large_page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(large_page - 1);
    if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

void populate_pages(void* data, std::size_t size)
{
    const PageBlock block{data, size};
    populate_pages(std::span<const PageBlock>(&block, 1));
}

void populate_pages(std::span<const PageBlock> blocks)
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    // Blocks are cut at large-page boundaries into pieces, and the threads take one
    // piece at a time: a large page is never faulted by two threads. A block smaller
    // than a large page is left to fault in as it is filled.
    constexpr std::uintptr_t page = 4096;
    constexpr std::uintptr_t large_page = std::uintptr_t(2) << 20;
    // Older kernels refuse the request: asked once, then never again.
    static std::atomic<bool> unsupported{false};
    if (unsupported.load(std::memory_order_relaxed)) return;
    struct Piece {
        std::uintptr_t from, to;
    };
    std::vector<Piece> pieces;
    for (const PageBlock& block : blocks) {
        if (!block.data || block.size < large_page) continue;
        const auto start = (reinterpret_cast<std::uintptr_t>(block.data) + page - 1) & ~(page - 1);
        const auto end = (reinterpret_cast<std::uintptr_t>(block.data) + block.size) & ~(page - 1);
        for (std::uintptr_t from = start; from < end;) {
            const std::uintptr_t to = std::min(end, (from & ~(large_page - 1)) + large_page);
            pieces.push_back({from, to});
            from = to;
        }
    }
    if (pieces.empty()) return;
    const std::size_t cores = processor_count();
    const std::size_t parts = std::min<std::size_t>({pieces.size(), cores, 8});
    // Pieces are taken one at a time: where some of a block is already in memory, or
    // the system is slow to give some pages, a fixed share per thread would leave one
    // thread faulting on its own at the end.
    std::atomic<std::size_t> next{0};
    const auto populate = [&](std::size_t) {
        for (std::size_t i = next++; i < pieces.size(); i = next++)
            if (::madvise(reinterpret_cast<void*>(pieces[i].from), pieces[i].to - pieces[i].from, MADV_POPULATE_WRITE) != 0
                && errno == EINVAL)
                unsupported.store(true, std::memory_order_relaxed);
    };
    run_parts_on_threads(parts, populate);
#else
    (void)blocks;
#endif
}

void advise_large_pages_for_heap_growth(std::size_t bytes, bool fault_in)
{
#if defined(__GLIBC__) && defined(__linux__) && defined(MADV_HUGEPAGE) \
    && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    // Small requests are not worth a system call; large ones are cut so that a block
    // stays below the mapping and trimming thresholds tune_memory_allocator sets.
    constexpr std::size_t smallest = std::size_t(2) << 20;
    constexpr std::size_t largest = std::size_t(160) << 20;
    if (bytes < smallest) return;
    // Without large pages only the faulting in is left to do: the allocator's
    // statistics, which walk every free list, are not asked for nothing.
    if (!fault_in && !large_pages_pay_off()) return;
    if (bytes > largest) bytes = largest;
    // Small blocks are carved from the free space at the top of the calling thread's
    // heap once the free lists are empty, so that is the space to mark, whole: a block
    // of `bytes` released at once may have come from a hole further down, or (in a
    // thread's own heap) from a reservation of its own that is unmapped as it is freed.
    void* probe = std::malloc(64);
    if (!probe) return;
    const auto at = reinterpret_cast<std::uintptr_t>(probe);
    const auto brk_end = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    if (at < brk_end) {
        // The main heap: grown by at least `bytes` if its top is short of that (the
        // block, released, joins the top), and its whole top marked.
        // (The allocator's statistics walk its free lists: asked again only after growing.)
        // Free blocks below the top are taken first: what they hold needs no faulting
        // in at the top (a project opened over another reuses the one it replaces).
        // Only the main heap's own count: the statistics' free bytes add in what the
        // import's threads freed in their heaps, which this thread never takes from.
        // (Counted first: counting may grow the top, which the statistics then see.)
        const std::optional<std::size_t> own_holes = detail::main_heap_free_bytes_below_top();
        const struct mallinfo2 before = ::mallinfo2();
        std::size_t top = before.keepcost;
        const std::size_t holes = own_holes.value_or(before.fordblks > top ? before.fordblks - top : 0);
        if (top < bytes) {
            if (void* block = std::malloc(bytes)) std::free(block);
            top = ::mallinfo2().keepcost;
        }
        const auto end = reinterpret_cast<std::uintptr_t>(::sbrk(0));
        if (top > 0 && top <= end) {
            advise_large_pages(reinterpret_cast<void*>(end - top), top);
            // Blocks are carved from the bottom of the top upwards.
            if (fault_in && holes < bytes)
                populate_pages(reinterpret_cast<void*>(end - top), std::min(top, bytes - holes));
        }
    } else {
        // A thread's heap is a reservation of a fixed power-of-two size at an address
        // aligned to it (64 MiB on 64-bit systems), made readable as it grows: marking
        // the whole reservation marks the part still to come.
        constexpr std::uintptr_t reservation = std::uintptr_t(64) << 20;
        const std::uintptr_t start = at & ~(reservation - 1);
        advise_large_pages(reinterpret_cast<void*>(at), start + reservation - at);
        // The heap grows only as far as it is asked, so it is asked for `bytes` at once
        // (no more than its reservation holds, which a larger block would leave for a
        // mapping of its own): the block comes from its top, and freed it joins the top
        // again, faulted in.
        constexpr std::size_t spare = std::size_t(64) << 10;
        const std::size_t left = start + reservation - at;
        const std::size_t room = left > spare ? left - spare : 0;
        if (void* block = fault_in && room > smallest ? std::malloc(std::min(bytes, room)) : nullptr) {
            populate_pages(block, std::min(bytes, room));
            std::free(block);
        }
    }
    std::free(probe);
#else
    (void)bytes;
    (void)fault_in;
#endif
}

namespace detail {

std::optional<std::size_t> main_heap_free_bytes_below_top(std::string_view report, std::size_t top)
{
    // <heap nr="0"> ... <total type="fast" count=".." size=".."/>
    // <total type="rest" count=".." size=".."/> ... </heap>: "rest" counts the top too.
    const std::size_t heap = report.find("<heap nr=\"0\">");
    if (heap == std::string_view::npos) return std::nullopt;
    const std::size_t heap_end = report.find("</heap>", heap);
    if (heap_end == std::string_view::npos) return std::nullopt;
    const std::string_view main = report.substr(heap, heap_end - heap);
    const auto total = [&](std::string_view type) -> std::optional<std::size_t> {
        const std::string opening = "<total type=\"" + std::string(type) + "\"";
        const std::size_t at = main.find(opening);
        if (at == std::string_view::npos) return std::nullopt;
        const std::size_t size_at = main.find("size=\"", at);
        const std::size_t line_end = main.find("/>", at);
        if (size_at == std::string_view::npos || line_end == std::string_view::npos || size_at > line_end)
            return std::nullopt;
        std::size_t value = 0;
        std::size_t digits = 0;
        for (std::size_t i = size_at + 6; i < main.size() && main[i] >= '0' && main[i] <= '9'; ++i, ++digits) {
            if (value > (std::numeric_limits<std::size_t>::max() - 9) / 10) return std::nullopt;
            value = value * 10 + static_cast<std::size_t>(main[i] - '0');
        }
        if (digits == 0) return std::nullopt;
        return value;
    };
    const std::optional<std::size_t> fast = total("fast");
    const std::optional<std::size_t> rest = total("rest");
    if (!fast || !rest) return std::nullopt;
    const std::size_t free = *fast + *rest;
    return free > top ? free - top : 0;
}

std::optional<std::size_t> main_heap_free_bytes_below_top()
{
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    // The top is read after everything the report needs is allocated and just before
    // the report is taken: a block asked for in between, carved from a top too short
    // for it, grows the top by the padding tune_memory_allocator sets, and that top,
    // counted in the report but not in the size read, would read as free bytes below
    // it. So the report goes into a buffer of its own, unbuffered, whose writes ask for
    // nothing; the main heap's part, which comes first, needs a few kilobytes, and what
    // the later heaps' parts find no room for is left out.
    constexpr std::size_t capacity = std::size_t(64) << 10;
    const std::unique_ptr<char, decltype(&std::free)> text(static_cast<char*>(std::malloc(capacity)), &std::free);
    if (!text) return std::nullopt;
    std::FILE* report = ::fmemopen(text.get(), capacity, "w");
    if (!report) return std::nullopt;
    if (std::setvbuf(report, nullptr, _IONBF, 0) != 0) {
        std::fclose(report);
        return std::nullopt;
    }
    const std::size_t top = ::mallinfo2().keepcost;
    const bool written = ::malloc_info(0, report) == 0;
    const long length = std::ftell(report);
    std::fclose(report);
    if (!written || length <= 0) return std::nullopt;
    return main_heap_free_bytes_below_top(
        std::string_view(text.get(), std::min(static_cast<std::size_t>(length), capacity)), top);
#else
    return std::nullopt;
#endif
}

}  // namespace detail

namespace {
constexpr std::size_t kLargePage = std::size_t(2) << 20;
constexpr std::size_t kFewProcessors = 4;
}

void* allocate_pool_block(std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    const std::size_t length = (bytes + 4095) & ~std::size_t(4095);
    if (!large_pages_pay_off()) {
        // Small pages need no boundary: no ends to cut off (each cut makes every
        // processor running one of the process's threads flush its address cache).
        void* mapped = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) throw std::bad_alloc();
        // Beside many others, a thread filling its blocks faults their pages in as it
        // goes: each block faulted in at once would wait on the mappings of all the
        // others. Among a few, faulting a block in at once still costs less.
        if (!running_side_by_side() || processor_count() <= kFewProcessors) populate_pages(mapped, length);
        return mapped;
    }
    // Mapped with a large page to spare, then cut to start on a large-page boundary.
    void* mapped = ::mmap(nullptr, length + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kLargePage - 1) & ~(kLargePage - 1);
    if (aligned > start) ::munmap(mapped, aligned - start);
    const std::uintptr_t tail = start + length + kLargePage - (aligned + length);
    if (tail > 0) ::munmap(reinterpret_cast<void*>(aligned + length), tail);
    ::madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
    populate_pages(reinterpret_cast<void*>(aligned), length);
    return reinterpret_cast<void*>(aligned);
#else
    return ::operator new(bytes, std::align_val_t{kLargePage});
#endif
}

void release_pool_block(void* block, std::size_t bytes) noexcept
{
    if (!block) return;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    ::munmap(block, (bytes + 4095) & ~std::size_t(4095));
#else
    (void)bytes;
    ::operator delete(block, std::align_val_t{kLargePage});
#endif
}

std::optional<std::size_t> heap_bytes_in_use()
{
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#else
    return std::nullopt;
#endif
}

void release_free_memory()
{
#if defined(__GLIBC__)
    // Frees the heap's top and the whole free pages inside it, whatever the trimming
    // threshold, in every arena.
    malloc_trim(0);
#endif
}

namespace {
std::atomic<int> free_memory_holds{0};
}

FreeMemoryHold::FreeMemoryHold() { free_memory_holds.fetch_add(1, std::memory_order_relaxed); }
FreeMemoryHold::~FreeMemoryHold() { free_memory_holds.fetch_sub(1, std::memory_order_relaxed); }
bool free_memory_release_held() { return free_memory_holds.load(std::memory_order_relaxed) > 0; }

QTimer* release_free_memory_when_settled(QObject* owner, std::function<long long()> work_count, int delay_ms)
{
    auto* timer = new QTimer(owner);
    timer->setSingleShot(true);
    timer->setInterval(delay_ms);
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        if (free_memory_release_held()) timer->start();
        else release_free_memory();
    });
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(owner->thread());
    if (!dispatcher) return timer;
    // Each wake with new work pushes the release back, so it runs once after the last.
    auto seen = std::make_shared<long long>(work_count());
    QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, timer,
                     [timer, seen, work_count = std::move(work_count)] {
                         const long long now = work_count();
                         if (now == *seen) return;
                         *seen = now;
                         timer->start();
                     });
    return timer;
}

}  // namespace varonite
