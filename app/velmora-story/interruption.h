#pragma once

// Ctrl+C (SIGINT) and SIGTERM for the command. Once the command has opened a story for writing
// (Writing), the signal only asks its step to stop, which the step does before it commits,
// leaving the story as it was; a step that has committed finishes. Before that (and in a
// reading command, which opens the story read-only and leaves nothing behind) the signal ends
// the program as usual.
class Interruption {
public:
    static void Install();
    static void Writing();
    static bool Requested();
    // The exit status of a command stopped by the signal (128 + its number).
    static int ExitCode();
};
