#pragma once

#include <string>
#include <string_view>
#include <vector>

// Replaces many files at once, as safely as FileWriter::Replace but with one sync for all of
// them: each file goes to a temporary file beside its target (mkstemp, never through a link);
// Commit makes them all durable with one syncfs of their disk, renames each over its target and
// syncs each folder once. Temporaries that were not committed are removed.
class FileBatch {
public:
    FileBatch() = default;
    ~FileBatch();
    FileBatch(const FileBatch&) = delete;
    FileBatch& operator=(const FileBatch&) = delete;

    // Writes bytes for path. False and a reason when that fails (nothing is left of it).
    bool Add(const std::string& path, std::string_view bytes, std::string& error);
    // Syncs and renames every file added. False and a reason when the sync fails (no target is
    // touched) or a rename fails (the targets renamed before it stay replaced).
    bool Commit(std::string& error);

private:
    struct File {
        std::string temp;
        std::string path;
    };
    std::vector<File> m_files;
    int m_mode = -1; // of the files made, once known
};
