#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "tests/common/tempdir.h"

// What a run of a command printed, and the code it exited with.
struct CommandResult {
    int code;
    std::string out;
    std::string err;
};

// Runs program in folder with args, each quoted for the shell. The user folder is folder/home, so
// the machine's configuration has no say. The standard input is *input (through the file
// "stdin" in folder), or empty without one.
inline CommandResult RunStoryCommand(const std::string& program,
    const std::filesystem::path& folder, const std::vector<std::string>& args,
    const std::string* input = nullptr)
{
    std::string command = "cd '" + folder.string() + "' && VELMORA_HOME='" + folder.string()
        + "/home' '" + program + "'";
    for (const std::string& arg : args)
        command += " '" + arg + "'";
    if (input) {
        std::ofstream(folder / "stdin", std::ios::binary) << *input;
        command += " <stdin";
    } else {
        command += " </dev/null";
    }
    command += " >stdout 2>stderr";
    const int status = std::system(command.c_str());
    return { WEXITSTATUS(status), ReadTextFile(folder / "stdout"),
        ReadTextFile(folder / "stderr") };
}
