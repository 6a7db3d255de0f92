/*
 * Tries each catalogue in Qt's translations folder with a translator of its own, owned by the
 * application, and counts those that were both loaded and installed.
 */
#include "shell/qttranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int QtTranslations::install()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return 0;
    // Every message of the program is Chinese, whatever the system's language.
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    int installed = 0;
    for (const char* catalogue : { "qtbase", "qtwebengine" }) {
        auto* translator = new QTranslator(application);
        // The file is looked up by catalogue, "_" and locale, as in qtbase_zh_CN.
        if (translator->load(chinese, QString::fromLatin1(catalogue), QStringLiteral("_"), folder)
            && QCoreApplication::installTranslator(translator)) {
            ++installed;
            continue;
        }
        // One that failed is not kept until the application ends.
        delete translator;
    }
    return installed;
}
