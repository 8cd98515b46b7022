#pragma once
// Work cut into a few parts run side by side.

#include <cstddef>
#include <functional>

namespace varonite {

// Runs part(0) … part(parts - 1): the first on the calling thread, the others on
// threads kept for the purpose (as many as the processors less one, fifteen at most)
// or, those being busy or none to be had, on the calling thread too; returns once
// every part has finished. Parts must not wait on each other, nor throw.
void run_parts_on_threads(std::size_t parts, const std::function<void(std::size_t)>& part);

// Whether the calling thread is one of several running side by side: a part of
// run_parts_on_threads cut in more than one, or a thread that says so with
// SideBySide. Such a thread leaves the pages of its fresh blocks to fault in as it
// fills them: the others fault theirs in meanwhile, and faulting a block in at once
// would wait on their mappings.
bool running_side_by_side();

// Marks the calling thread as running side by side with others while this lives.
class SideBySide {
public:
    SideBySide();
    ~SideBySide();
    SideBySide(const SideBySide&) = delete;
    SideBySide& operator=(const SideBySide&) = delete;

private:
    bool _was;
};

// The processors this program may run on, at least one. Read once per process: the
// system's answer costs a file read each time, which work cut up per dataset of a
// project would pay a hundred thousand times.
std::size_t processor_count();

// How many stretches of at least `smallest` items `count` items are cut into for
// run_in_stretches: at least one, and no more than the processors, nor sixteen.
std::size_t stretches_for(std::size_t count, std::size_t smallest);

// As stretches_for, but up to four stretches per processor (sixty-four at most), for
// work whose stretches cost alike but may not run alike: run_in_stretches hands them
// out one at a time, so a thread held up (faulting pages in, or the system running
// something else on its processor) leaves its later stretches to the others instead of
// keeping them all waiting on its share.
std::size_t balanced_stretches_for(std::size_t count, std::size_t smallest);

// Runs work(stretch, begin, end) over `stretches` equal stretches of [0, count) side by
// side (run_parts_on_threads); the first failure is raised here once every stretch has
// finished.
void run_in_stretches(std::size_t count, std::size_t stretches,
                      const std::function<void(std::size_t stretch, std::size_t begin, std::size_t end)>& work);

// Whether found(begin, end) holds for any stretch of [0, count): stretches of at least
// `smallest` items looked at side by side (run_in_stretches), none once one was found;
// fewer than two stretches' worth is looked at whole on the calling thread.
bool any_stretch(std::size_t count, std::size_t smallest, const std::function<bool(std::size_t begin, std::size_t end)>& found);

}  // namespace varonite
