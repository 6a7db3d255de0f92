#pragma once

#include <string>

// The folder an export writes into: made when it is missing, as backup makes its own.
class ExportFolder {
public:
    // Throws a CommandError (exit 1) naming the folder and the reason when it cannot be made.
    static void Prepare(const std::string& folder);
};
