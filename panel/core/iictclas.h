#pragma once

#include <string>
#include <vector>

// The writing panel's lexical analyser. Nothing segments text yet: on construction it reads its
// dictionaries and context files, relative to the current directory, into memory, and keeps them
// until it is released with the panel. A file that cannot be opened is skipped silently.
class Iictclas {
public:
    struct DataFile {
        std::string path; // as opened, e.g. "data/coreDict.dct"
        std::vector<char> bytes; // the file's contents, unparsed
    };

    Iictclas();

    // The files in the order they load; a missing or unreadable one is not listed.
    const std::vector<DataFile>& LoadedFiles() const { return m_loaded; }

    // The paths tried, in order: core dictionary, context statistics, the person, place and
    // transliterated name recognisers (dictionary, then context each), the bigram dictionary.
    static std::vector<std::string> DataFilePaths();

private:
    void Load(const std::string& path);

    std::vector<DataFile> m_loaded;
};
