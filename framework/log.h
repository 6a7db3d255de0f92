#pragma once

#include <fstream>
#include <string>

#include "framework/base.h"
#include "framework/singletonholder.h"

namespace Tovask {

// The process-wide error log: one file per run, one time-stamped line per message.
// Logging is on while the configuration value "/config/system/log" is exactly "true".
class Log : public Base<_NoCountPolicy, Loki::SingleThreaded>,
            public Loki::ObjectLevelLockable<Log> {
public:
    typedef Loki::ObjectLevelLockable<Log> Lockable;

    Log();
    ~Log() override;

    // Appends one line; does nothing for a null message, with logging off or no open file.
    void Write(const char* message);
    void Write(const std::string& message) { Write(message.c_str()); }

    // Accepts only 0 and 1, and only while logging is on.
    void SetLevel(int level);
    int Level() const;

    bool IsOpen() const;
    // The file name formed at construction (empty when logging was off).
    std::string FileName() const { return m_fileName; }

    static bool Enabled();

private:
    std::ofstream m_file;
    int m_level = 0;
    std::string m_name;
    std::string m_fileName;
};

// The log of the process: LogHolder::Instance().
typedef SingletonHolder<Log, true> LogHolder;

} // namespace Tovask
