// velmora-story: the story core on the command line, for scripts, batch work and tests.

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "app/velmora-story/arguments.h"
#include "app/velmora-story/frameworksession.h"
#include "app/velmora-story/storycommand.h"

int main(int argc, char** argv)
{
    const std::vector<std::string> words(argv + 1, argv + argc);
    if (words.empty() || words[0] == "--help" || words[0] == "-h") {
        std::cout << StoryCommand::Usage();
        return words.empty() ? 2 : 0;
    }
    int code = 0;
    {
        // Shut down (closing every story file) before the result is reported, on every path.
        FrameworkSession framework;
        try {
            StoryCommand command(std::cout, std::cin);
            code = command.Run(words);
        } catch (const CommandError& error) {
            std::cerr << "velmora-story: " << error.what() << "\n";
            if (error.ExitCode() == 2)
                std::cerr << StoryCommand::Usage();
            code = error.ExitCode();
        } catch (const std::exception& error) {
            std::cerr << "velmora-story: " << error.what() << "\n";
            code = 1;
        }
    }
    std::cout.flush();
    return code;
}
