#pragma once

// Qt's dialogs (the open dialog's date column among them) format dates in the system locale's
// time category. The window is Chinese whatever the user's locale says, so its dates are too.
class ChineseDates {
public:
    // Call before the QApplication is made: sets the time category to Chinese; the user's other
    // categories (numbers, messages, sorting) stay as they are.
    static void apply();
};
