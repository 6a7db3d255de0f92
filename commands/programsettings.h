#pragma once

#include <QSettings>
#include <QString>

// The program's own settings (recent files, window state, editor appearance): one INI file in
// the user folder, named after the program, without the organisation folder that QSettings'
// default constructor puts around it.
class ProgramSettings : public QSettings {
public:
    ProgramSettings()
        : QSettings(path(), QSettings::IniFormat)
    {
    }

    // The settings are kept in folder/velmora.ini from now on.
    static void keepIn(const QString& folder)
    {
        storedPath() = folder + QStringLiteral("/") + QString::fromLatin1(kFileName);
    }
    // Until keepIn is called, the default QSettings file of the application.
    static QString path()
    {
        const QString& stored = storedPath();
        return stored.isEmpty() ? QSettings().fileName() : stored;
    }

    static constexpr const char* kFileName = "velmora.ini";

private:
    static QString& storedPath()
    {
        static QString stored;
        return stored;
    }
};
