#pragma once
// Points fontconfig at the test programs' own configuration (tests/support/fonts.conf.in):
// only the fonts the project installs, whatever else the machine has. Called first
// thing in each test program's main, before anything asks for a font, so that a run by
// CTest and a run of the program by hand see the same fonts.

#include <cstdlib>

namespace varonite::testing_support {

inline void use_test_fonts()
{
#ifdef VARONITE_TEST_FONTCONFIG_FILE
    if (VARONITE_TEST_FONTCONFIG_FILE[0] != '\0') setenv("FONTCONFIG_FILE", VARONITE_TEST_FONTCONFIG_FILE, 1);
#endif
}

}  // namespace varonite::testing_support
