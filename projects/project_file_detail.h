#pragma once
// What the tests of the project file reader look into.

#include <cstddef>

namespace varonite::detail {

// Called with the name of the read's phase ("parse", "document", "datasets",
// "samples", "sections", "project") each time a read of a project file looks whether
// it was cancelled, before it looks; nullptr stops the calls.
using LoadCheckObserver = void (*)(const char* phase);
void set_load_check_observer(LoadCheckObserver observer);

// The fewest bytes of a samples array's text that one part of its reading takes
// (parts are read side by side); a test lowers it to read a small file in parts.
std::ptrdiff_t sample_read_part_bytes();
void set_sample_read_part_bytes(std::ptrdiff_t bytes);

}  // namespace varonite::detail
