#pragma once
// The shared tick and frame rows of a diagram page's options form: "Show minor
// ticks", "Tick direction" and "Full frame". They never write the style: every change
// calls the owner's callback, which reads the three controls back.

#include <functional>
#include <optional>
#include <tuple>

class QCheckBox;
class QComboBox;

namespace varonite {

class DiagramPageStyleHost;

using SharedTickControls = std::tuple<QCheckBox*, QComboBox*, QCheckBox*>;

// Creates the controls the page lacks, sets them from the diagram's style before
// connecting them, and places them at form rows 1, 2 and 3. Controls the page built
// itself are stored again but neither set, connected nor placed. None when the page
// has no options form or no diagram.
std::optional<SharedTickControls> install_shared_tick_controls(DiagramPageStyleHost* widget,
                                                               std::function<void()> changed_callback);

}  // namespace varonite
