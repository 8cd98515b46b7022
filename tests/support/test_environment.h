#pragma once
// What a test program sets up before anything else, so that a run does not depend on the
// machine nor leave anything on it: fontconfig points at the test programs' own
// configuration (tests/support/fonts.conf.in: only the fonts the project installs,
// whatever else the machine has), and what Qt keeps in the user's configuration folder
// (the file dialog's state) goes into a folder of the run's own, not into the home
// folder, which may be missing or read-only. A run by CTest and a run of the program
// by hand see the same.

#include <QTemporaryDir>

#include <cstdlib>

namespace varonite::testing_support {

class TestEnvironment {
public:
    TestEnvironment()
    {
#ifdef VARONITE_TEST_FONTCONFIG_FILE
        if (VARONITE_TEST_FONTCONFIG_FILE[0] != '\0') setenv("FONTCONFIG_FILE", VARONITE_TEST_FONTCONFIG_FILE, 1);
#endif
        if (_configuration.isValid()) setenv("XDG_CONFIG_HOME", _configuration.path().toLocal8Bit().constData(), 1);
    }

private:
    QTemporaryDir _configuration;
};

}  // namespace varonite::testing_support
