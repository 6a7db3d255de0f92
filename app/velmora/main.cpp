#include "app/velmora/chinesedates.h"
#include "app/velmora/commandline.h"
#include "app/velmora/screenshot.h"
#include "app/velmora/userfolder.h"
#include "app/velmora/writingside.h"
#include "commands/apptitle.h"
#include "framework/threadsignalstacks.h"
#include "shell/cbrowserapp.h"
#include "shell/cbrowserview.h"
#include "shell/cmainframe.h"
#include "shell/engineoptions.h"
#include "shell/qttranslations.h"
#include "shell/shellsettings.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLoggingCategory>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace {

QStringList rawArguments(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

void printText(FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

// Names given on the command line are relative to where the program was started, not to the
// user folder it changes into.
QString absolutePath(const QString& path)
{
    return path.isEmpty() ? path : QFileInfo(path).absoluteFilePath();
}

} // namespace

int main(int argc, char** argv)
{
    // --help and --version need no display.
    const QStringList early = rawArguments(argc, argv);
    if (CommandLine::asksForInformation(early)) {
        const CommandLine line = CommandLine::parse(early);
        if (!line.error.isEmpty()) {
            printText(stderr, QStringLiteral("velmora: %1\n").arg(line.error));
            return 2;
        }
        printText(stdout, line.help ? CommandLine::usage() : CommandLine::versionText());
        return 0;
    }

    // The browser engine's sandbox refuses to run as root.
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The engine reports its graphics set-up on every start; QT_LOGGING_RULES can bring it back.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    EngineOptions::quietStartNotices();
    EngineOptions::useChinese();
    // Qt starts threads of its own with the application (the display connection's reader):
    // they get signal stacks too, for the crash handler the framework installs later.
    Tovask::EnableThreadSignalStacks();
    ChineseDates::apply();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velmora"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/velmora/velmora.png")));
    QtTranslations::install();

    const CommandLine line = CommandLine::parse(QApplication::arguments().mid(1));
    if (!line.error.isEmpty()) {
        printText(
            stderr, QStringLiteral("velmora: %1\n用 velmora --help 查看用法。\n").arg(line.error));
        return 2;
    }
    const QString storyPath = absolutePath(line.story);
    const QString screenshotPath = absolutePath(line.screenshot);

    QString folderError;
    if (!UserFolder::enter(folderError)) {
        printText(stderr, QStringLiteral("velmora: %1\n").arg(folderError));
        QMessageBox::critical(nullptr, appTitle(), folderError);
        return 1;
    }
    ShellSettings::keepSettingsIn(QDir::currentPath());
    // Without a configuration the framework complains on every start; a new folder gets one.
    QString configError;
    if (!ShellSettings::writeDefaultConfig(QStringLiteral("config.txt"), configError))
        printText(stderr, QStringLiteral("velmora: %1\n").arg(configError));

    CbrowserApp app;
    CbrowserApp::Options options;
    options.frameCreated = [&](CMainFrame& frame) {
        WritingSideOptions writing;
        writing.showPanel = line.panel;
        writing.openComposite = line.composite;
        writing.storyPath = storyPath;
        // A screenshot run has nobody to answer a message box: messages go to standard error.
        writing.unattended = !screenshotPath.isEmpty();
        attachWritingSide(frame, writing);
    };
    if (!app.InitInstance(options))
        return 1;

    std::unique_ptr<Screenshot> screenshot;
    if (!screenshotPath.isEmpty()) {
        CMainFrame* frame = app.mainFrame();
        screenshot
            = std::make_unique<Screenshot>(frame, frame->activeBrowserView(), screenshotPath);
    }
    const int result = application.exec();
    const int screenshotResult = screenshot ? screenshot->exitCode() : 0;
    screenshot.reset();
    app.ExitInstance();
    const int exitCode = screenshotPath.isEmpty() ? result : screenshotResult;
    // The update check is ended with the process when it still hangs on its connection.
    if (app.leftUpdateCheckRunning())
        std::_Exit(exitCode);
    return exitCode;
}
