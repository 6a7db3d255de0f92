// velmora-story: the story core on the command line, for scripts, batch work and tests.

#include <exception>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/log.h"

#include "app/velmora-story/arguments.h"
#include "app/velmora-story/frameworksession.h"
#include "app/velmora-story/interruption.h"
#include "app/velmora-story/storycommand.h"
#include "app/velmora-story/terminaltext.h"

int main(int argc, char** argv)
{
    const std::vector<std::string> words(argv + 1, argv + argc);
    if (words.empty() || words[0] == "--help" || words[0] == "-h") {
        std::cout << StoryCommand::Usage();
        return words.empty() ? 2 : 0;
    }
    if (words[0] == "--version" || words[0] == "-v") {
        std::cout << StoryCommand::Version();
        return 0;
    }
    Interruption::Install();
    int code = 0;
    {
        // Shut down (closing every story file) before the result is reported, on every path.
        FrameworkSession framework;
        // Berkeley DB writes its own messages to the error stream (a damaged file gives a
        // hundred lines): they go to the log, and the user reads the command's one line.
        std::ostringstream library;
        std::streambuf* const errors = std::cerr.rdbuf(library.rdbuf());
        const auto restore = [&] {
            std::cerr.rdbuf(errors);
            if (!library.str().empty() && Tovask::Log::Enabled())
                Tovask::LogHolder::Instance().Write("velmora-story Berkeley DB: " + library.str());
            library.str("");
        };
        try {
            StoryCommand command(std::cout, std::cin);
            code = command.Run(words);
            restore();
        } catch (const CommandError& error) {
            restore();
            std::cerr << "velmora-story: " << TerminalText::Lines(error.what()) << "\n";
            if (error.ExitCode() == 2)
                std::cerr << StoryCommand::Usage();
            code = error.ExitCode();
        } catch (const std::exception& error) {
            restore();
            std::cerr << "velmora-story: " << TerminalText::Lines(error.what()) << "\n";
            code = 1;
        }
    }
    std::cout.flush();
    return code;
}
