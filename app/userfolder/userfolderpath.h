#pragma once

#include <string>

// Where the per-user folder is, without Qt, so that the command-line program finds the same
// folder as the window: $VELMORA_HOME, else $XDG_DATA_HOME/velmora, else ~/.local/share/velmora.
class UserFolderPath {
public:
    static std::string get();
};
