#pragma once

#include <string>
#include <vector>

// A zip file made of entries held in memory (a Word document), written in a private folder
// beside the target, synced, and then renamed over it, so that a failed write leaves nothing, a
// crash leaves the old file or the new one, and a link in the target's place is replaced, never
// written through.
class ZipPackage {
public:
    // level: 0 stores the entry, 1 to 9 deflate it (1 fastest).
    void add(std::string name, std::string data, int level = 6);
    // False with a reason; nothing is left behind then.
    bool write(const std::string& path, std::string& error) const;

private:
    struct Entry {
        std::string name;
        std::string data;
        int level;
    };
    std::vector<Entry> m_entries;
};
