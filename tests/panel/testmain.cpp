#include "panelfixture.h"

#include "framework/dbdevice.h"
#include "framework/devicemanager.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("VelmoraTest"));
    QCoreApplication::setApplicationName(QStringLiteral("test_panel"));
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new DatabaseDeviceEnvironment);
    // The database device keeps its files open until it is destroyed, after the last test:
    // the folder that holds them outlives it.
    QTemporaryDir files;
    PanelTest::setFilesFolder(files.path());
    return RUN_ALL_TESTS();
}
