#pragma once

#include <QString>

class CMainFrame;

// What the command line asks of the writing side.
struct WritingSideOptions {
    bool showPanel = false; // --panel: show the writing panel at start-up
    bool openComposite = false; // --composite: open the composite view at start-up
    QString storyPath; // a story file to open, empty when none was given
    bool unattended = false; // --screenshot: messages are printed, not shown in boxes
};

// Builds the writing panel and the composite view and wires them into the main frame. Called once,
// right after the frame is created and before the browser windows open.
void attachWritingSide(CMainFrame& frame, const WritingSideOptions& options);
