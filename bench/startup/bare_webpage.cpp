// The baseline of the start-up benchmark: the least a Qt WebEngine program does to show a page.
// Opens one 800 x 600 view on the address given, waits until the page is painted (looked at in
// the same way as the program's --screenshot), saves a picture of it as the program does, and
// ends.
#include <QApplication>
#include <QImage>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>

#include <cstdio>
#include <unistd.h>

namespace {

bool isPainted(const QImage& picture)
{
    const QImage pixels = picture.convertToFormat(QImage::Format_RGB32);
    if (pixels.isNull())
        return false;
    const QRgb first = pixels.pixel(0, 0);
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            if (line[x] != first)
                return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fputs("usage: bare_webpage URL PNG\n", stderr);
        return 2;
    }
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QWebEngineView view;
    view.resize(800, 600);
    view.show();
    QTimer poll;
    poll.setInterval(20);
    const QString picture = QString::fromLocal8Bit(argv[2]);
    QObject::connect(&poll, &QTimer::timeout, [&view, &poll, picture] {
        if (!isPainted(view.grab().toImage()))
            return;
        poll.stop();
        const bool saved = view.grab().save(picture, "PNG");
        std::puts("bare_webpage: saved");
        std::fflush(stdout);
        QCoreApplication::exit(saved ? 0 : 1);
    });
    QObject::connect(&view, &QWebEngineView::loadFinished, [&poll] { poll.start(); });
    QTimer::singleShot(30000, [] { QCoreApplication::exit(1); });
    view.setUrl(QUrl::fromUserInput(QString::fromLocal8Bit(argv[1])));
    return application.exec();
}
