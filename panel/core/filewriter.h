#pragma once

#include <string>
#include <string_view>

// Writes whole files without ever writing through a link someone planted: a temporary file made
// by mkstemp in the target's folder, synced, then renamed over the target (a rename replaces a
// symbolic link itself, never the file it points to).
class FileWriter {
public:
    // Replaces (or creates) path with bytes. False and a reason when it fails; the old file, if
    // any, is then unchanged and no temporary file is left.
    static bool Replace(const std::string& path, std::string_view bytes, std::string& error);
    // A new empty private folder inside parent (mkdtemp). Empty when it cannot be made.
    static std::string MakeTempFolder(const std::string& parent);
    // Creates every missing folder of path (mode 0700 for new ones). False when one cannot be
    // made or a part of the path is not a folder.
    static bool MakeFolders(const std::string& path, std::string& error);
};
