/*
 * Builds the path from environment variables alone, treating one set to nothing like one that is
 * unset; the folder is neither checked nor created.
 */
#include "app/userfolder/userfolderpath.h"

#include <cstdlib>

namespace {

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

} // namespace

std::string UserFolderPath::get()
{
    const std::string explicitHome = environment("VELMORA_HOME");
    if (!explicitHome.empty())
        return explicitHome;
    std::string dataHome = environment("XDG_DATA_HOME");
    if (dataHome.empty()) {
        std::string home = environment("HOME");
        if (home.empty())
            home = "/";
        // /home/u/ becomes /home/u, so the joined path has no double slash.
        if (home.size() > 1 && home.back() == '/')
            home.pop_back();
        dataHome = home + "/.local/share";
    }
    return dataHome + "/velmora";
}
