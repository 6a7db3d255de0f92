#pragma once

#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <QTcpServer>

// A small HTTP server on 127.0.0.1 for the browser tests: serves fixed pages by path and records
// every path that was asked for. It answers from the test's own event loop.
class TestHttpServer : public QTcpServer {
    Q_OBJECT

public:
    explicit TestHttpServer(QObject* parent = nullptr);

    // headers: more header lines, each ending in CR LF.
    void addPage(const QString& path, const QByteArray& body,
        const QByteArray& type = "text/html; charset=utf-8", const QByteArray& headers = {});
    QString url(const QString& path) const;
    int requestCount(const QString& path) const;
    void clearRequests();
    QStringList requests() const { return requested; }

private:
    void serve(QTcpSocket* socket);

    struct Page {
        QByteArray body;
        QByteArray type;
        QByteArray headers;
    };
    QHash<QString, Page> pages;
    QStringList requested;
};
