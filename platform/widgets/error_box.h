#pragma once
// A native-looking modal error box, used where the program cannot rely on its own
// windows (start-up failures).

#include <QString>

namespace varonite {

// Shows a modal error box with an error icon; returns false when no box can be
// shown (no GUI application, or no display), so the caller can print instead.
bool show_native_error_box(const QString& title, const QString& text);

}  // namespace varonite
