#pragma once

#include <QString>

// The per-user folder that holds the files the program keeps by relative name ("config.txt",
// "scj.txt", logs, dumps, "data/"): $VELMORA_HOME, else $XDG_DATA_HOME/velmora, else
// ~/.local/share/velmora.
class UserFolder {
public:
    static QString path();
    // Creates the folder when needed, private to the user (0700; the default folder is made
    // private also when it exists), and makes it the current directory. False, with the reason
    // in error, when that cannot be done.
    static bool enter(QString& error);
};
