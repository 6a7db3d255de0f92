#pragma once

#include <QString>

// Where the files the program ships (help.txt, start.html) are: beside the program in a build,
// or in the installed data folder (<prefix>/share/velmora beside <prefix>/bin).
class ProgramFiles {
public:
    // The path of name for the running program.
    static QString path(const QString& name);
    // The path of name for a program in programFolder: beside it when the file is there, else
    // in the installed data folder when it is there, else beside it (a path that does not exist).
    static QString pathFrom(const QString& programFolder, const QString& name);
};
