#include "panelfixture.h"

#include "tests/story/databasedeviceenvironment.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
    // The writing statistics go to the user folder: a test's own.
    qputenv("VELMORA_HOME", (files.path() + QStringLiteral("/home")).toLocal8Bit());
    return RUN_ALL_TESTS();
}
