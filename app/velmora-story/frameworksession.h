#pragma once

// The framework for one run of the command: initialised on construction, shut down on
// destruction, which closes every story file (checkpointing it and removing its journal).
class FrameworkSession {
public:
    FrameworkSession();
    ~FrameworkSession();
    FrameworkSession(const FrameworkSession&) = delete;
    FrameworkSession& operator=(const FrameworkSession&) = delete;
};
