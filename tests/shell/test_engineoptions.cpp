/*
 * Checks the two things the program settles about the web engine's start: which of its messages
 * are dropped, and which language flag it is given. The message test compares a table of texts
 * with the verdict on each. The flag test works on the real environment variable, which belongs to
 * the whole process, so it first keeps the value it found.
 */
#include "shell/engineoptions.h"

#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest.h>

// Only the engine's fixed start-up notices are dropped; anything else it or the program says,
// a near copy included, still reaches the user.
TEST(EngineOptionsTest, OnlyTheKnownStartNoticesAreDropped)
{
    // The whole message has to match: a line end after a notice is tolerated, but further words
    // after it are not.
    const struct {
        const char* message;
        bool dropped;
    } cases[] = {
        { "Sandboxing disabled by user.", true },
        { "No suitable graphics backend found", true },
        { "No suitable graphics backend found\n", true },
        { "WebEngineContext used before QtWebEngineCore::initialize() or OpenGL context creation "
          "failed.",
            true },
        { "No suitable graphics backend found for the page", false },
        { "Sandboxing disabled by user. Renderer crashed", false },
        { "Render process exited with code 139 (crashed)", false },
        { "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(EngineOptions::isStartNotice(QString::fromUtf8(c.message)), c.dropped)
            << c.message;
}

TEST(EngineOptionsTest, ChineseIsAddedToTheEngineFlagsUnlessALanguageIsGiven)
{
    const QByteArray saved = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    EngineOptions::useChinese();
    EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), QByteArray("--lang=zh-CN"));

    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    // The second call finds the language flag already there and must not add another.
    EngineOptions::useChinese();
    EngineOptions::useChinese();
    EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), QByteArray("--disable-gpu --lang=zh-CN"));

    // A language chosen from outside wins, even one that is not Chinese.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--lang=fr");
    EngineOptions::useChinese();
    EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), QByteArray("--lang=fr"));
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", saved);
}
