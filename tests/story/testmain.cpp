/*
 * Runs the whole test program with one global environment, registered before the tests start.
 */
#include <gtest/gtest.h>

#include "tests/story/databasedeviceenvironment.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new DatabaseDeviceEnvironment);
    return RUN_ALL_TESTS();
}
