#pragma once

#include <gtest/gtest.h>

#include "framework/dbdevice.h"
#include "framework/devicemanager.h"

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
