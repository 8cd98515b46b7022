#include <gtest/gtest.h>

#include "support/gui_app.h"

int main(int argc, char** argv)
{
    varonite::testing_support::remember_arguments(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
