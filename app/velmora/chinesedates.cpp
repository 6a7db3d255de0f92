#include "app/velmora/chinesedates.h"

#include <QByteArray>
#include <QtGlobal>

namespace {

bool isChinese(const QByteArray& locale)
{
    return locale.startsWith("zh");
}

} // namespace

void ChineseDates::apply()
{
    // LC_ALL outranks LC_TIME: what it held becomes the default of the other categories.
    const QByteArray all = qgetenv("LC_ALL");
    if (!all.isEmpty() && !isChinese(all)) {
        qputenv("LANG", all);
        qunsetenv("LC_ALL");
    }
    if (!isChinese(qgetenv("LC_ALL")) && !isChinese(qgetenv("LC_TIME")))
        qputenv("LC_TIME", "zh_CN.UTF-8");
}
