#pragma once
// Work cut into a few parts run side by side.

#include <cstddef>
#include <functional>

namespace varonite {

// Runs part(0) … part(parts - 1): the first on the calling thread, each other on a
// thread of its own (or on the calling thread too, when no thread can be had), and
// returns once every part has finished. A part must not throw.
void run_parts_on_threads(std::size_t parts, const std::function<void(std::size_t)>& part);

// The processors this program may run on, at least one. Read once per process: the
// system's answer costs a file read each time, which work cut up per dataset of a
// project would pay a hundred thousand times.
std::size_t processor_count();

// How many stretches of at least `smallest` items `count` items are cut into for
// run_in_stretches: at least one, and no more than the processors, nor sixteen.
std::size_t stretches_for(std::size_t count, std::size_t smallest);

// Runs work(stretch, begin, end) over `stretches` equal stretches of [0, count) side by
// side (run_parts_on_threads); the first failure is raised here once every stretch has
// finished.
void run_in_stretches(std::size_t count, std::size_t stretches,
                      const std::function<void(std::size_t stretch, std::size_t begin, std::size_t end)>& work);

}  // namespace varonite
