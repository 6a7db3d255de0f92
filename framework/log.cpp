#include "framework/log.h"

#include <cstdio>
#include <iostream>
#include <stdexcept>

#include <ace/Date_Time.h>

#include "framework/settings.h"

namespace Tovask {

namespace {

std::string FormatLineStamp(const ACE_Date_Time& now)
{
    char stamp[64];
    std::snprintf(stamp, sizeof stamp,
        "%04d-%02d-%02d %02d:%02d:%02d   error:", static_cast<int>(now.year()),
        static_cast<int>(now.month()), static_cast<int>(now.day()), static_cast<int>(now.hour()),
        static_cast<int>(now.minute()), static_cast<int>(now.second()));
    return stamp;
}

// One file a day, appended by every run of that day, so that logs do not pile up with every
// start. The name is built in a string, so a long output path is never cut short.
std::string FormatFileName(
    const std::string& outputPath, const std::string& name, const ACE_Date_Time& now)
{
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "_%04d_%02d_%02d.txt", static_cast<int>(now.year()),
        static_cast<int>(now.month()), static_cast<int>(now.day()));
    return outputPath + "log_" + name + stamp;
}

} // namespace

bool Log::Enabled()
{
    return Settings::systemLog.Value();
}

Log::Log()
{
    m_name = Settings::logName.Value();
    if (!Enabled())
        return;
    Lockable::Lock guard(*this);
    ACE_Date_Time now;
    m_fileName = FormatFileName(Settings::outputPath.Value(), m_name, now);
    m_file.open(m_fileName, std::ios::out | std::ios::app | std::ios::binary);
    if (!m_file.is_open())
        std::cout << "Log::Log(), fopen error!" << std::endl;
}

Log::~Log()
{
    if (m_file.is_open())
        m_file.close();
}

void Log::Write(const char* message)
{
    if (!message)
        return;
    try {
        if (!Enabled())
            return;
    } catch (const std::logic_error&) {
        return; // the configuration is already gone at process exit
    }
    ACE_Date_Time now;
    const std::string stamp = FormatLineStamp(now);
    Lockable::Lock guard(*this);
    if (m_level > 1 || !m_file.is_open())
        return;
    m_file << stamp << message << "\r\n";
    m_file.flush();
}

void Log::SetLevel(int level)
{
    if (!Enabled() || (level != 0 && level != 1))
        return;
    Lockable::Lock guard(*this);
    m_level = level;
}

int Log::Level() const
{
    Lockable::Lock guard(*this);
    return m_level;
}

bool Log::IsOpen() const
{
    Lockable::Lock guard(*this);
    return m_file.is_open();
}

} // namespace Tovask
