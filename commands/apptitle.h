#pragma once

#include <QString>

// The program's name: its window title, the title text on the toolbar and the caption of every
// message box.
inline constexpr char APP_TITLE[] = "Velmora写作助手";

inline QString appTitle()
{
    return QString::fromUtf8(APP_TITLE);
}
