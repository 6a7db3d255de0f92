#pragma once

#include <QString>

// The shell's settings from the framework's configuration ("config.txt"), with their defaults.
class ShellSettings {
public:
    // "/config/browser/start", or the built-in scrambled start address.
    static QString startAddress();
    // "/config/update/host": the vendor's web server, also named in the update message.
    static QString vendorHost();
    // "/config/update/port", 80 when absent or not a port number.
    static int vendorPort();
    // "/config/update/delay": milliseconds from start-up to the update check, 8000 when absent
    // or not a number from 0 to 600000.
    static int updateCheckDelayMs();
    // The vendor's home page: "http://", the host (with ":port" unless 80) and "/".
    static QString homePage();

    static QString defaultVendorHost();

    // What a new "config.txt" holds: the keys the program reads, with their default values.
    static QByteArray defaultConfigText();
    // Writes defaultConfigText() to path unless a file is there already, so that a first start
    // leaves a configuration the user can edit. False, with the reason in error, when it cannot
    // be written.
    static bool writeDefaultConfig(const QString& path, QString& error);

    // Makes every QSettings of the process (the program's own, such as the recent files, and
    // Qt's, such as the file dialog's) an INI file in folder, the user folder, so that nothing
    // is kept where another user folder would see it. The program's own are folder/velmora.ini
    // (ProgramSettings); an earlier version's file there is moved over once.
    static void keepSettingsIn(const QString& folder);

private:
    static void moveOldSettings(const QString& folder);
};
