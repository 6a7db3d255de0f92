#include "app/velmora-story/frameworksession.h"

#include <sys/stat.h>

#include "framework/config.h"
#include "framework/myframework.h"

FrameworkSession::FrameworkSession()
{
    // A config.txt in the current folder is read as the program reads it; without one the
    // configuration starts empty (and nothing is printed to the command's output about it).
    struct stat info;
    if (::stat("config.txt", &info) != 0)
        Tovask::Config::SetFileName("/dev/null");
    else
        Tovask::Config::SetFileName("config.txt");
    Tovask::Config& config = Tovask::ConfigHolder::Instance();
    // A command run leaves no log file behind unless the configuration asks for one.
    if (config.Get("/config/system/log").empty())
        config.Set("/config/system/log", "false");
    MyFrameworkHolder::Instance().Init();
}

FrameworkSession::~FrameworkSession()
{
    MyFrameworkHolder::Instance().Fini();
}
