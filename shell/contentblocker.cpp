/*
 * Judges each request by its resource type and, for Java, by its URL, using three switches fixed
 * at construction. A request that no rule matches goes through unchanged.
 */
#include "shell/contentblocker.h"

#include <QUrl>

ContentBlocker::ContentBlocker(bool images, bool java, bool objects, QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent)
    , m_blockImages(images)
    , m_blockJava(java)
    , m_blockObjects(objects)
{
}

void ContentBlocker::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    const auto type = info.resourceType();
    if (m_blockImages && type == QWebEngineUrlRequestInfo::ResourceTypeImage) {
        info.block(true);
        return;
    }
    const bool plugin = type == QWebEngineUrlRequestInfo::ResourceTypeObject
        || type == QWebEngineUrlRequestInfo::ResourceTypePluginResource;
    if (m_blockObjects && plugin) {
        info.block(true);
        return;
    }
    // An <embed> or <object> without a type loads like a frame; a Java archive is refused there
    // too.
    const bool embedded = plugin || type == QWebEngineUrlRequestInfo::ResourceTypeSubFrame;
    // Plug-in types get this far only while objects are allowed.
    if (m_blockJava && embedded && isJavaUrl(info.requestUrl()))
        info.block(true);
}

// Tests the lower-cased path without the query: /a/Game.JAR?v=2 matches, /get?file=game.jar does
// not.
bool ContentBlocker::isJavaUrl(const QUrl& url)
{
    const QString path = url.path().toLower();
    return path.endsWith(QLatin1String(".jar")) || path.endsWith(QLatin1String(".class"))
        || path.endsWith(QLatin1String(".jnlp"));
}
