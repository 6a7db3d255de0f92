#include <gtest/gtest.h>

#include "framework/dbdevice.h"
#include "framework/devicemanager.h"

namespace {

// The story file code reaches its files through the registry's database device.
class DatabaseDeviceEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        Tovask::DeviceManagerHolder::Instance().Register(
            Tovask::kDbDevicePath, new Tovask::DbDevice);
    }
    void TearDown() override { Tovask::DeviceManagerHolder::Destroy(); }
};

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new DatabaseDeviceEnvironment);
    return RUN_ALL_TESTS();
}
