#include "platform/memory_allocator.h"

// Any C library header names the library (__GLIBC__); without one the test below is
// always false and the settings are silently skipped.
#include <cstdlib>

#include <QAbstractEventDispatcher>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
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

void advise_large_pages(void* data, std::size_t size)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t large_page = std::uintptr_t(2) << 20;
    const auto start = (reinterpret_cast<std::uintptr_t>(data) + large_page - 1) & ~(large_page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(large_page - 1);
    if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

void advise_large_pages_for_heap_growth(std::size_t bytes)
{
#if defined(__GLIBC__) && defined(__linux__) && defined(MADV_HUGEPAGE)
    // Small requests are not worth a system call; large ones are cut so that the block
    // stays below the mapping and trimming thresholds tune_memory_allocator sets
    // (with the top pad added), and is carved from the heap's top rather than mapped
    // apart. Released at once, it joins the top of the heap, marked.
    constexpr std::size_t smallest = std::size_t(8) << 20;
    constexpr std::size_t largest = std::size_t(160) << 20;
    if (bytes < smallest) return;
    if (bytes > largest) bytes = largest;
    void* block = std::malloc(bytes);
    if (!block) return;
    advise_large_pages(block, bytes);
    std::free(block);
#else
    (void)bytes;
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

QTimer* release_free_memory_when_settled(QObject* owner, std::function<long long()> work_count, int delay_ms)
{
    auto* timer = new QTimer(owner);
    timer->setSingleShot(true);
    timer->setInterval(delay_ms);
    QObject::connect(timer, &QTimer::timeout, timer, [] { release_free_memory(); });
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
