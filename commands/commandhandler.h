#pragma once

// Something that takes part in the main frame's command routing. The frame offers every command
// and every command-update first to the writing panel's handler, then to the widget of the active
// MDI child window when that widget is a CommandHandler, then handles it itself. A command that
// nobody handles is shown disabled.
class CommandHandler {
public:
    virtual ~CommandHandler() = default;

    // True when the command was handled.
    virtual bool onCommand(int id) = 0;

    // True when this handler knows the command; then enabled/checked say how to show it.
    virtual bool onUpdateCommand(int id, bool& enabled, bool& checked) = 0;

    // Called by the main frame on the writing panel's handler before the program closes or quits
    // (close button, exit command, window close), while every window still exists, so that the
    // panel can commit the chapter text and save the story.
    virtual void aboutToClose() { }
};
