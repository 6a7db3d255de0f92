#include "app/velmora-story/frameworksession.h"

#include <cstdio>

#include <sys/stat.h>

#include "app/userfolder/userfolderpath.h"
#include "framework/config.h"
#include "framework/journaltrust.h"
#include "framework/myframework.h"
#include "framework/settings.h"

FrameworkSession::FrameworkSession()
{
    // The configuration is the window's, in the user folder: a folder the command happens to run
    // in has no say. Without one the configuration starts empty (and nothing is printed to the
    // command's output about it).
    const std::string folder = UserFolderPath::get() + "/";
    const std::string configPath = folder + "config.txt";
    struct stat info;
    if (::stat(configPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        Tovask::Config::SetFileName("/dev/null");
    else
        Tovask::Config::SetFileName(configPath);
    // Scripts run the command many times: it leaves no log file behind unless the configuration
    // asks for one for the command itself (the window's own switch is not enough).
    Settings::systemLog.Set(Settings::commandLog.Value());
    // The window runs in the user folder, so its log and dump names are relative to it; so are
    // this command's, wherever it is started.
    const std::string outputPath = Settings::outputPath.Value();
    if (outputPath.empty() || outputPath.front() != '/')
        Settings::outputPath.Set(folder + outputPath);
    MyFrameworkHolder::Instance().Init();
    // The library's messages on std::cerr go to the log; what the user must read goes to the
    // real error stream.
    Tovask::JournalTrust::SetNoticeHandler(
        [](const std::string& text) { std::fprintf(stderr, "velmora-story: %s\n", text.c_str()); });
}

FrameworkSession::~FrameworkSession()
{
    MyFrameworkHolder::Instance().Fini();
}
