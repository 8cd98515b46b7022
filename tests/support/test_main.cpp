#include <gtest/gtest.h>

#include "support/gui_app.h"
#include "support/test_environment.h"

#include <QGuiApplication>

#include <cstdlib>

int main(int argc, char** argv)
{
    const varonite::testing_support::TestEnvironment environment;
    varonite::testing_support::remember_arguments(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // The test program owns the application object, as the real program does: the
    // engine asks for one where it needs fonts and never makes its own. The offscreen
    // platform keeps the run headless.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
