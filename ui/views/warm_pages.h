#pragma once
// Memory one step of a paint has faulted in and let go of, handed to the next step of
// the same paint instead of back to the system. A crowded profile page's lines let go
// of a few hundred megabytes just before its markers' stamps take about as much, and
// each fresh page costs the system more than writing it: taken over, those pages are
// already in. What no step takes is given back once the event that painted is over.

#include <cstddef>

namespace varonite {

// A block of `bytes` as allocate_pool_block() gives one (faulted in, to be given back
// with release_pool_block() and the same size), from kept pages where there are enough,
// otherwise mapped afresh. Any thread may ask. The contents are undefined.
void* take_pool_block(std::size_t bytes);

// Takes over a block allocate_pool_block() or take_pool_block() gave, done with: it is
// kept for take_pool_block() until the event loop next runs, then given back off the
// calling thread. Where its pages cannot be handed on, it is given back at once.
void keep_pool_block(void* block, std::size_t bytes);

// The bytes kept now (for tests).
std::size_t kept_pool_bytes();
// Gives back everything kept now (for tests, and what the event loop does).
void release_kept_pool_blocks();

}  // namespace varonite
