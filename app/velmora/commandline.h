#pragma once

#include <QString>
#include <QStringList>

// The program's command line: velmora [--panel] [--composite] [--screenshot PNG] [STORY.db].
struct CommandLine {
    bool help = false;
    bool version = false;
    bool panel = false;
    bool composite = false;
    QString screenshot;
    QString story;
    // Why the command line was refused; empty when it was understood.
    QString error;

    // arguments without the program name; everything after "--webEngineArgs" is the browser
    // engine's and is not looked at.
    static CommandLine parse(const QStringList& arguments);
    // True when the arguments ask for --help or --version, looked for without a GUI.
    static bool asksForInformation(const QStringList& arguments);
    static QString usage();
    static QString versionText();
};
