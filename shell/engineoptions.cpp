#include "shell/engineoptions.h"

#include <QByteArray>
#include <QtGlobal>

namespace {

QtMessageHandler passOn = nullptr;

void filterStartNotices(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtCriticalMsg && type != QtFatalMsg && EngineOptions::isStartNotice(message))
        return;
    if (passOn)
        passOn(type, context, message);
}

} // namespace

void EngineOptions::useChinese()
{
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (flags.contains("--lang="))
        return;
    if (!flags.isEmpty())
        flags += ' ';
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags + "--lang=zh-CN");
}

void EngineOptions::quietStartNotices()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    passOn = qInstallMessageHandler(filterStartNotices);
}

bool EngineOptions::isStartNotice(const QString& message)
{
    // Said on every start as root (the sandbox cannot run there) and without a graphics card
    // (offscreen, a virtual display); the pages are drawn in software then.
    static const QString notices[] = {
        QStringLiteral("Sandboxing disabled by user."),
        QStringLiteral("No suitable graphics backend found"),
        QStringLiteral("WebEngineContext used before QtWebEngineCore::initialize() or OpenGL "
                       "context creation failed."),
    };
    const QString text = message.trimmed();
    for (const QString& notice : notices) {
        if (text == notice)
            return true;
    }
    return false;
}
