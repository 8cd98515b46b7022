#pragma once
// Tests that need fonts, images or painter paths create the GUI application lazily,
// on the offscreen platform.

namespace varonite::testing_support {

void remember_arguments(int argc, char** argv);
void ensure_gui_application();

}  // namespace varonite::testing_support
