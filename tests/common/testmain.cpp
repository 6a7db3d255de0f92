// The one main of every GoogleTest program. Compiled into each program with the options it needs:
//   VELMORA_TEST_DATABASE_DEVICE  the registry holds a database device for the whole run
//   VELMORA_TEST_QAPPLICATION     a QApplication (on the offscreen platform unless QT_QPA_PLATFORM
//                                 names another), with settings and the user folder
//                                 ($VELMORA_HOME) in a folder of the process's own
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#ifdef VELMORA_TEST_DATABASE_DEVICE
#include "tests/common/databasedeviceenvironment.h"
#endif

#ifdef VELMORA_TEST_QAPPLICATION
#include <QApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#endif

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the cases (ctest's discovery at build time) runs no test: it needs no display.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
#ifdef VELMORA_TEST_DATABASE_DEVICE
    ::testing::AddGlobalTestEnvironment(new DatabaseDeviceEnvironment);
#endif
#ifndef VELMORA_TEST_QAPPLICATION
    // The user folder (which keeps the journals' key) is the process's own, never the user's.
    std::string userFolder;
    if (const char* named = std::getenv("VELMORA_HOME"); !named || !*named) {
        userFolder = (std::filesystem::temp_directory_path() / "velmora-home-XXXXXX").string();
        if (::mkdtemp(userFolder.data()))
            ::setenv("VELMORA_HOME", userFolder.c_str(), 1);
        else
            userFolder.clear();
    }
    const int result = RUN_ALL_TESTS();
    if (!userFolder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(userFolder, ignored);
    }
    return result;
#endif
#ifdef VELMORA_TEST_QAPPLICATION
    // ctest runs cases of one program side by side: each process gets settings of its own.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir settingsFolder;
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder.path());
    // The program's user folder too, unless the test run names one.
    if (qEnvironmentVariableIsEmpty("VELMORA_HOME"))
        qputenv("VELMORA_HOME", settingsFolder.path().toLocal8Bit());
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("VelmoraTest"));
    QCoreApplication::setApplicationName(QStringLiteral("velmora-test"));
#endif
    return RUN_ALL_TESTS();
}
