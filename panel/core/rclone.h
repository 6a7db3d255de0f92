#pragma once

#include <string>
#include <vector>

// rclone as a subprocess: every remote rclone reaches (WebDAV, S3, SFTP, a local folder), with
// the user's rclone configuration, bounded in time. Arguments go to the program as they are,
// never through a shell.
class Rclone {
public:
    struct Result {
        int exitCode = -1; // rclone's own; -1 when it could not be started or was stopped
        bool timedOut = false;
        std::string out;
        std::string err;
    };

    // configPath: rclone's configuration file (rclone's own format; need not exist).
    // timeoutSeconds bounds each call as a whole; network waits inside are bounded by rclone.
    Rclone(std::string configPath, int timeoutSeconds);

    // The program: $VELMORA_RCLONE when set (tests), else "rclone" on the PATH.
    static std::string Program();

    // timeoutSeconds 0: the one given at construction (a call that moves many files needs more).
    Result Run(const std::vector<std::string>& arguments, const std::string* input = nullptr,
        int timeoutSeconds = 0) const;

    // The file at remotePath. 0; 1 when there is no such file; -1 on any other failure (error).
    int Read(const std::string& remotePath, std::string& content, std::string& error) const;
    // Writes content to remotePath (replacing a file there). 0, or -1 with error.
    int Write(const std::string& remotePath, const std::string& content, std::string& error) const;
    // Renames within the remote (atomic where the remote renames, as WebDAV and folders do).
    int Move(const std::string& from, const std::string& to, std::string& error) const;
    // Removes a file; 0 also when it is gone already.
    int Remove(const std::string& remotePath, std::string& error) const;

    // remote joined with a name: "name:" + "a" is "name:a", "name:folder" + "a" is
    // "name:folder/a".
    static std::string Join(const std::string& remote, const std::string& name);
    // What rclone's error output means, in the user's words (Chinese).
    static std::string Explain(const Result& result);
    // True when rclone's output says the file or folder does not exist.
    static bool SaysNotFound(const Result& result);

private:
    std::string m_configPath;
    int m_timeoutSeconds;
};
