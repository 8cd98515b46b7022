#pragma once
// The processor's wide vector registers, as the code around them leaves them.

namespace varonite {

// Marks the upper halves of the wide vector registers unused, where the processor has
// them. Qt's string hashing with the program's random seed (every lookup of a text in
// a hash) leaves them marked in use; until they are cleared, each instruction of the
// older encoding that this program and the C library are mostly built with waits on
// them, and the work of a page runs a fifth slower or more. Threads call it before and
// after a stretch of heavy work; it costs a cycle.
void clear_wide_registers();

}  // namespace varonite
