#pragma once

#include <QWebEngineUrlRequestInterceptor>

// Refuses the requests of one page that its window's blocking switches forbid: images, Java
// archives loaded into the page, and plug-in content (which stands in for ActiveX controls; the
// page's settings also switch plug-ins off).
class ContentBlocker : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT

public:
    ContentBlocker(bool blockImages, bool blockJava, bool blockObjects, QObject* parent = nullptr);

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

    static bool isJavaUrl(const QUrl& url);

private:
    bool m_blockImages;
    bool m_blockJava;
    bool m_blockObjects;
};
