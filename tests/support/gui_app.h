#pragma once
// The engine tests' main owns one GUI application on the offscreen platform; tests
// that need fonts, images or painter paths call ensure_gui_application() to say so
// (it creates one only for a main that did not).

namespace varonite::testing_support {

void remember_arguments(int argc, char** argv);
void ensure_gui_application();

}  // namespace varonite::testing_support
