/*
 * Reads a fixed list of data files into memory when the object is constructed, keeping their bytes
 * uninterpreted. The constructor passes each path to Load, which adds an entry only after the
 * whole file has been read, so a partial file never shows up in the list.
 */
#include "panel/core/iictclas.h"

#include <cstdio>
#include <memory>

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

} // namespace

Iictclas::Iictclas()
{
    for (const std::string& path : DataFilePaths())
        Load(path);
}

std::vector<std::string> Iictclas::DataFilePaths()
{
    std::vector<std::string> paths { "data/coreDict.dct", "data/lexical.ctx" };
    // Each base gives two paths, so "data/nr" becomes "data/nr.dct" and then "data/nr.ctx".
    for (const char* base : { "data/nr", "data/ns", "data/tr" }) {
        paths.push_back(std::string(base) + ".dct");
        paths.push_back(std::string(base) + ".ctx");
    }
    paths.push_back("data/BigramDict.dct");
    return paths;
}

void Iictclas::Load(const std::string& path)
{
    FileHandle file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return;
    DataFile loaded { path, {} };
    char buffer[64 * 1024];
    size_t count = 0;
    // fread returns 0 at the end and on an error alike, which is why ferror is asked afterwards.
    while ((count = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
        loaded.bytes.insert(loaded.bytes.end(), buffer, buffer + count);
    // A file that opens but cannot be read (a folder, an I/O error) counts as missing.
    if (std::ferror(file.get()))
        return;
    m_loaded.push_back(std::move(loaded));
}
