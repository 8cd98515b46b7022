#pragma once
// Work cut into a few parts run side by side.

#include <cstddef>
#include <functional>

namespace varonite {

// Runs part(0) … part(parts - 1): the first on the calling thread, each other on a
// thread of its own (or on the calling thread too, when no thread can be had), and
// returns once every part has finished. A part must not throw.
void run_parts_on_threads(std::size_t parts, const std::function<void(std::size_t)>& part);

}  // namespace varonite
