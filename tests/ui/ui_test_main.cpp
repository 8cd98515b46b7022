/*
 * Builds the test environment, defaults Qt to the offscreen platform and creates the application
 * before running registered tests.
 */
#include <gtest/gtest.h>

#include "support/test_environment.h"

#include <QApplication>

#include <cstdlib>

int main(int argc, char** argv)
{
    const varonite::testing_support::TestEnvironment environment;
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
