#include "platform/mapped_file.h"

#include "platform/memory_allocator.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>

#if defined(__linux__)
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace varonite {

struct MappedFile::ReadAhead {
    std::atomic<bool> stop{false};
    std::thread thread;
};

#if defined(__linux__)

namespace {

// The ranges of the live views. The bus-error handler reads them without a lock, so
// each is set end first and start last, and cleared in the reverse order.
struct GuardedRange {
    std::atomic<std::uintptr_t> start{0};
    std::atomic<std::uintptr_t> end{0};
    std::atomic<bool> faulted{false};
};

constexpr int GUARD_SLOTS = 16;
GuardedRange guarded[GUARD_SLOTS];
std::atomic<std::uintptr_t> page_size{4096};

std::mutex install_mutex;
int guard_users = 0;
struct sigaction previous_action;

void on_bus_error(int signal_number, siginfo_t* info, void* context)
{
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (GuardedRange& range : guarded) {
        const std::uintptr_t start = range.start.load(std::memory_order_acquire);
        if (start == 0 || address < start || address >= range.end.load(std::memory_order_acquire)) continue;
        // A page of the file that is gone: zeros take its place, and the view is marked.
        const std::uintptr_t page = address & ~(page_size.load(std::memory_order_relaxed) - 1);
        void* zeros = ::mmap(reinterpret_cast<void*>(page), page_size.load(std::memory_order_relaxed), PROT_READ,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (zeros != MAP_FAILED) {
            range.faulted.store(true, std::memory_order_release);
            return;
        }
        break;
    }
    // Not a page of a view: what would have happened without this handler.
    if ((previous_action.sa_flags & SA_SIGINFO) != 0) {
        if (previous_action.sa_sigaction) {
            previous_action.sa_sigaction(signal_number, info, context);
            return;
        }
    } else if (previous_action.sa_handler != SIG_DFL && previous_action.sa_handler != SIG_IGN) {
        previous_action.sa_handler(signal_number);
        return;
    }
    // The default action, taken when the faulting access runs again.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(SIGBUS, &standard, nullptr);
}

// A free slot with the handler installed, or -1.
int acquire_guard(std::uintptr_t start, std::uintptr_t end)
{
    const std::lock_guard lock(install_mutex);
    int slot = -1;
    for (int i = 0; i < GUARD_SLOTS && slot < 0; ++i)
        if (guarded[i].start.load(std::memory_order_acquire) == 0) slot = i;
    if (slot < 0) return -1;
    if (guard_users == 0) {
        struct sigaction action {};
        action.sa_sigaction = &on_bus_error;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        if (::sigaction(SIGBUS, &action, &previous_action) != 0) return -1;
    }
    ++guard_users;
    guarded[slot].faulted.store(false, std::memory_order_relaxed);
    guarded[slot].end.store(end, std::memory_order_release);
    guarded[slot].start.store(start, std::memory_order_release);
    return slot;
}

void release_guard(int slot)
{
    const std::lock_guard lock(install_mutex);
    guarded[slot].start.store(0, std::memory_order_release);
    guarded[slot].end.store(0, std::memory_order_release);
    if (--guard_users == 0) ::sigaction(SIGBUS, &previous_action, nullptr);
}

}  // namespace

std::unique_ptr<MappedFile> MappedFile::map(int descriptor, std::size_t size)
{
    struct stat status {};
    if (size == 0 || descriptor < 0 || ::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<std::size_t>(status.st_size) != size)
        return nullptr;
    const long page = ::sysconf(_SC_PAGESIZE);
    if (page <= 0 || (page & (page - 1)) != 0) return nullptr;
    page_size.store(static_cast<std::uintptr_t>(page), std::memory_order_relaxed);
    const std::size_t mapped = (size + static_cast<std::size_t>(page) - 1) & ~(static_cast<std::size_t>(page) - 1);
    // Not populated: a populated view makes the whole text resident at once, on top of
    // what the reader builds from it. The system is told to read ahead instead, so the
    // faults while the text is read find its pages in the page cache.
    // Room for the file's pages and a page of zeros after them, the file mapped over its
    // start: a reader that looks one byte past the end finds a zero there, even where
    // the file fills its last page.
    void* room = ::mmap(nullptr, mapped + static_cast<std::size_t>(page), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (room == MAP_FAILED) return nullptr;
    void* data = ::mmap(room, mapped, PROT_READ, MAP_PRIVATE | MAP_FIXED, descriptor, 0);
    if (data == MAP_FAILED) {
        ::munmap(room, mapped + static_cast<std::size_t>(page));
        return nullptr;
    }
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const int guard = acquire_guard(start, start + mapped);
    if (guard < 0) {
        ::munmap(data, mapped + static_cast<std::size_t>(page));
        return nullptr;
    }
    ::madvise(data, mapped, MADV_SEQUENTIAL);
    ::madvise(data, mapped, MADV_WILLNEED);
    std::unique_ptr<MappedFile> view(new MappedFile(descriptor, static_cast<const char*>(data), size, mapped, guard));
    // The file may have changed between its measure and the mapping.
    if (!view->intact()) return nullptr;
    return view;
}

MappedFile::~MappedFile()
{
    stop_reading_ahead();
    // Unguarded first: the address range may be handed out again once unmapped.
    release_guard(_guard);
    ::munmap(const_cast<char*>(_data), _mapped + page_size.load(std::memory_order_relaxed));
}

bool MappedFile::intact() const
{
    struct stat status {};
    return !guarded[_guard].faulted.load(std::memory_order_acquire) && ::fstat(_descriptor, &status) == 0 &&
           static_cast<std::size_t>(status.st_size) == _size;
}

bool MappedFile::cut_short() const
{
    struct stat status {};
    return guarded[_guard].faulted.load(std::memory_order_acquire) || ::fstat(_descriptor, &status) != 0 ||
           static_cast<std::size_t>(status.st_size) < _size;
}

void MappedFile::fault_in(std::size_t from, std::size_t to) const
{
#if defined(MADV_POPULATE_READ)
    to = std::min(to, _size);
    if (from >= to) return;
    const std::uintptr_t page = page_size.load(std::memory_order_relaxed);
    const auto first = reinterpret_cast<std::uintptr_t>(_data + from) & ~(page - 1);
    // A page past a cut end is refused here, and read as zeros by the reader.
    ::madvise(reinterpret_cast<void*>(first), reinterpret_cast<std::uintptr_t>(_data + to) - first, MADV_POPULATE_READ);
#else
    (void)from;
    (void)to;
#endif
}

void MappedFile::release_resident_pages() const
{
    // The view is private and never written, so every page of it is the file's own
    // (or a page of zeros the bus-error handler put in, which reads as zeros again).
    ::madvise(const_cast<char*>(_data), _mapped, MADV_DONTNEED);
}

namespace {

// Whether the pages at a few places spread over the view, its first and last among
// them, are in the system's cache: a file just written or read is there whole.
bool looks_cached(const char* data, std::size_t mapped)
{
    constexpr std::size_t kPlaces = 64;
    const std::uintptr_t page = page_size.load(std::memory_order_relaxed);
    const std::size_t pages = mapped / page;
    for (std::size_t i = 0; i < kPlaces; ++i) {
        const std::size_t at = pages <= 1 ? 0 : (pages - 1) * i / (kPlaces - 1);
        unsigned char resident = 0;
        if (::mincore(const_cast<char*>(data) + at * page, page, &resident) != 0 || (resident & 1) == 0) return false;
    }
    return true;
}

}  // namespace

void MappedFile::read_ahead()
{
    if (_read_ahead) return;
    const std::uint64_t memory = machine_memory_bytes();
    if (memory == 0 || _size > memory / 4 || looks_cached(_data, _mapped)) return;
    auto state = std::make_unique<ReadAhead>();
    ReadAhead* const shared = state.get();
    const int descriptor = _descriptor;
    const std::size_t size = _size;
    try {
        state->thread = std::thread([shared, descriptor, size] {
            // The processors' idle time only: a reader whose pages are at hand never
            // waits on this thread, and one that waits on the disk leaves it the time.
            sched_param idle{};
            ::pthread_setschedparam(::pthread_self(), SCHED_IDLE, &idle);
            // A request is cut to the device's read-ahead window; pieces this small are
            // read whole on any usual one.
            constexpr std::size_t kPiece = std::size_t(512) << 10;
            for (std::size_t offset = 0; offset < size && !shared->stop.load(std::memory_order_relaxed); offset += kPiece)
                ::posix_fadvise(descriptor, static_cast<off_t>(offset), static_cast<off_t>(std::min(kPiece, size - offset)),
                                POSIX_FADV_WILLNEED);
        });
    } catch (const std::system_error&) {
        // No thread to be had: the reader's faults read the file as they come.
        return;
    }
    _read_ahead = std::move(state);
}

void MappedFile::stop_reading_ahead()
{
    if (!_read_ahead) return;
    _read_ahead->stop.store(true, std::memory_order_relaxed);
    // A thread of the idle class may wait long for a processor: while it is joined, the
    // joining thread's own processor is free.
    _read_ahead->thread.join();
    _read_ahead.reset();
}

#else

std::unique_ptr<MappedFile> MappedFile::map(int, std::size_t) { return nullptr; }

MappedFile::~MappedFile() = default;

void MappedFile::read_ahead() {}

void MappedFile::stop_reading_ahead() {}

bool MappedFile::intact() const { return true; }

bool MappedFile::cut_short() const { return false; }

void MappedFile::fault_in(std::size_t, std::size_t) const {}

void MappedFile::release_resident_pages() const {}

#endif

MappedFile::MappedFile(int descriptor, const char* data, std::size_t size, std::size_t mapped, int guard)
    : _descriptor(descriptor), _data(data), _size(size), _mapped(mapped), _guard(guard)
{
}

}  // namespace varonite
