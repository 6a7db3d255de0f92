#include <ostream>

#include "app/velmora-story/arguments.h"
#include "app/velmora-story/terminaltext.h"
#include "app/velmora-story/versioncommands.h"
#include "panel/core/storybackup.h"
#include "story/story.h"

// Writes a verified copy of the story to DIR (default $VELMORA_HOME/backups), keeping the
// configured number of copies, and prints its path.
void VersionCommands::Backup(const std::vector<std::string>& words)
{
    const Arguments args(words, {});
    args.ExpectPositional(1, 2);
    CStory story;
    Open(story, args.Positional()[0], true);
    const std::string folder
        = args.Positional().size() > 1 ? args.Positional()[1] : StoryBackup::DefaultFolder();
    std::string made;
    std::string error;
    if (StoryBackup::Make(story.Path(), folder, StoryBackup::ConfiguredKeep(), made, error) != 0)
        throw CommandError(1, error);
    m_out << TerminalText::Plain(made) << "\n";
}
