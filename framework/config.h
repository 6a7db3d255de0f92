#pragma once

#include <string>

#include "framework/keyval.h"
#include "framework/singletonholder.h"

namespace Tovask {

// The process-wide configuration: key/value words read once from a text file.
class Config : public KeyVal<std::string, std::string> {
public:
    // Reads the file named by FileName() at the moment of construction.
    Config();

    // The file the next Config reads (default "config_tovask.txt").
    static void SetFileName(const std::string& name);
    static std::string FileName();

    // A copy of the value, or an empty text when the key is absent.
    std::string Get(const std::string& key) const;

    int Set(const std::string& key, const std::string& value);
    using KeyVal::Set;

    std::string SourceFileName() const { return m_fileName; }

private:
    std::string m_fileName;
};

// Config::Instance of the process: ConfigHolder::Instance().
typedef SingletonHolder<Config, true> ConfigHolder;

} // namespace Tovask
