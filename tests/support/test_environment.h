#pragma once
// What a test program sets up before anything else, so that a run does not depend on the
// machine nor leave anything on it: fontconfig points at the test programs' own
// configuration (tests/support/fonts.conf.in: only the fonts the project installs,
// whatever else the machine has), and what Qt keeps in the user's configuration folder
// (the file dialog's state) goes into a folder of the run's own, not into the home
// folder, which may be missing or read-only. A run by CTest and a run of the program
// by hand see the same. A death test's child is the same program started again by the
// run; it takes its parent's folder, since it may end without removing one of its own.

#include <QTemporaryDir>

#include <cstdlib>
#include <optional>

namespace varonite::testing_support {

class TestEnvironment {
public:
    TestEnvironment()
    {
#ifdef VARONITE_TEST_FONTCONFIG_FILE
        if (VARONITE_TEST_FONTCONFIG_FILE[0] != '\0') setenv("FONTCONFIG_FILE", VARONITE_TEST_FONTCONFIG_FILE, 1);
#endif
        static constexpr const char* folder_of_the_run = "VARONITE_TEST_CONFIGURATION_FOLDER";
        if (const char* parents = std::getenv(folder_of_the_run); parents && parents[0] != '\0') {
            setenv("XDG_CONFIG_HOME", parents, 1);
            return;
        }
        _configuration.emplace();
        if (!_configuration->isValid()) return;
        const QByteArray path = _configuration->path().toLocal8Bit();
        setenv("XDG_CONFIG_HOME", path.constData(), 1);
        setenv(folder_of_the_run, path.constData(), 1);
    }

private:
    std::optional<QTemporaryDir> _configuration;
};

}  // namespace varonite::testing_support
