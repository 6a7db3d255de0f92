/*
 * Fills a locked map with key/value words from a text file. The file name is static state behind
 * its own mutex and is copied once per Config, so SetFileName must run before the object is
 * constructed.
 */
#include "framework/config.h"

#include <fstream>
#include <iostream>
#include <mutex>

namespace Tovask {

namespace {

std::mutex& FileNameMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::string& CurrentFileName()
{
    static std::string name = "config_tovask.txt";
    return name;
}

} // namespace

Config::Config()
    : m_fileName(FileName())
{
    std::ifstream file(m_fileName, std::ios::in);
    if (!file.is_open()) {
        std::cout << "Config::Config(), fopen error!" << std::endl;
        return;
    }
    std::string key;
    std::string word;
    bool haveKey = false;
    // Words pair up in reading order: "a 1 b" stores a=1 and drops the lone b. A value can't
    // contain spaces.
    while (file >> word) {
        if (!haveKey) {
            key = word;
            haveKey = true;
            continue;
        }
        Set(key, word);
        haveKey = false;
    }
}

void Config::SetFileName(const std::string& name)
{
    std::lock_guard<std::mutex> guard(FileNameMutex());
    CurrentFileName() = name;
}

std::string Config::FileName()
{
    std::lock_guard<std::mutex> guard(FileNameMutex());
    return CurrentFileName();
}

std::string Config::Get(const std::string& key) const
{
    // The text is copied under the lock, so later changes don't reach the caller.
    Lockable::Lock guard(static_cast<const Lockable&>(*this));
    auto it = m_map.find(key);
    return it == m_map.end() ? std::string() : *it->second;
}

int Config::Set(const std::string& key, const std::string& value)
{
    return KeyVal::Set(key, new std::string(value));
}

} // namespace Tovask
