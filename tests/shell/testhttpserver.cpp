/*
 * Accepts connections on the loopback address and answers requests from a table of pages held in
 * memory. The constructor starts listening and routes each socket's incoming data to serve(),
 * which waits for a whole request head, logs its path and writes the page or a 404. A page must be
 * added before it is requested, and the log grows until it is cleared.
 */
#include "tests/shell/testhttpserver.h"

#include <QTcpSocket>
#include <QUrl>

TestHttpServer::TestHttpServer(QObject* parent)
    : QTcpServer(parent)
{
    // Port 0 lets the system pick a free port, which url() reads back through serverPort().
    listen(QHostAddress::LocalHost, 0);
    connect(this, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

void TestHttpServer::addPage(
    const QString& path, const QByteArray& body, const QByteArray& type, const QByteArray& headers)
{
    pages.insert(path, Page { body, type, headers });
}

QString TestHttpServer::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path);
}

int TestHttpServer::requestCount(const QString& path) const
{
    return requested.count(path);
}

void TestHttpServer::clearRequests()
{
    requested.clear();
}

void TestHttpServer::serve(QTcpSocket* socket)
{
    // A head may arrive in pieces, so the part read so far waits on the socket until the blank
    // line comes.
    QByteArray head = socket->property("head").toByteArray() + socket->readAll();
    if (!head.contains("\r\n\r\n")) {
        socket->setProperty("head", head);
        return;
    }
    socket->setProperty("head", QByteArray());
    const QList<QByteArray> words = head.left(head.indexOf("\r\n")).split(' ');
    // path() drops the query, so "/a.html?x=1" is counted and looked up as "/a.html".
    const QString path = words.size() > 1 ? QUrl(QString::fromLatin1(words[1])).path() : QString();
    requested.append(path);
    QByteArray response;
    if (pages.contains(path)) {
        const Page& page = pages[path];
        response = "HTTP/1.1 200 OK\r\nContent-Type: " + page.type
            + "\r\nContent-Length: " + QByteArray::number(page.body.size())
            + "\r\nCache-Control: no-store\r\n" + page.headers + "\r\n" + page.body;
    } else {
        response = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
    }
    socket->write(response);
    socket->flush();
}
