#pragma once
// What the tests of the project file reader look into.

namespace varonite::detail {

// Called with the name of the read's phase ("parse", "document", "datasets",
// "samples", "sections", "project") each time a read of a project file looks whether
// it was cancelled, before it looks; nullptr stops the calls.
using LoadCheckObserver = void (*)(const char* phase);
void set_load_check_observer(LoadCheckObserver observer);

}  // namespace varonite::detail
