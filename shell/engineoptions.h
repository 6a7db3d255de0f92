#pragma once

#include <QString>

// How the browser engine is started, set before it starts (before the first page or profile).
class EngineOptions {
public:
    // The engine's own pages (a site that cannot be reached, a server that did not answer) in
    // Chinese, whatever the system's language: "--lang=zh-CN" among its flags, unless a language
    // is given there already.
    static void useChinese();

    // Drops the engine's start-up notices that tell the user nothing (no sandbox as root, no
    // graphics card to draw with); every other message passes on as before.
    static void quietStartNotices();
    static bool isStartNotice(const QString& message);
};
