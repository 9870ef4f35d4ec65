#pragma once
// A chat service on this computer for the tests: records each request and answers with a scripted
// status line, headers and body, written in timed pieces.
#include <QByteArray>
#include <QList>
#include <QRandomGenerator>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace tvn::testing {

struct MockAnswer {
    QByteArray status = "200 OK";
    QByteArray contentType = "application/json";
    QList<QPair<int, QByteArray>> pieces;  // (delay in ms before it, bytes)
    bool hold = false;                     // never answer (a silent server)
    QByteArray headers = {};               // more header lines, each ending in CRLF
};

struct SeenRequest {
    QByteArray method, path, body;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &[k, v] : headers)
            if (k.compare(name, Qt::CaseInsensitive) == 0)
                return v;
        return {};
    }
};

// An address of the loopback range that no other server of these tests shares: other test
// processes run at the same time, and a request one of them sends to a port of 127.0.0.1 it used
// before (and that a new server here got) must not count as this server's.
inline QHostAddress ownLoopbackAddress()
{
    const quint32 host = QRandomGenerator::global()->bounded(1u << 24);
    return QHostAddress((127u << 24) | (host == 1 ? 2u : host));  // never 127.0.0.1 itself
}

class MockServer : public QObject {
public:
    // `host` 127.0.0.1 only for a test that must name the server "localhost".
    explicit MockServer(const QHostAddress &host = ownLoopbackAddress())
    {
        if (!m_server.listen(host, 0))
            m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] { read(s); });
                QObject::connect(s, &QTcpSocket::disconnected, this, [this, s] {
                    if (m_held.remove(s))
                        ++dropped;
                });
            }
        });
    }
    QString url() const
    {
        return QStringLiteral("http://%1:%2").arg(m_server.serverAddress().toString()).arg(m_server.serverPort());
    }
    QList<MockAnswer> answers;  // one per request, in order (the last repeats)
    QList<SeenRequest> seen;
    int dropped = 0;  // requests left unanswered (`hold`) whose connection the client closed

private:
    void read(QTcpSocket *s)
    {
        QByteArray &buf = m_buffers[s];
        buf += s->readAll();
        const qsizetype end = buf.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        SeenRequest r;
        const QList<QByteArray> lines = buf.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        r.method = first.value(0);
        r.path = first.value(1);
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray k = lines[i].left(colon).trimmed(), v = lines[i].mid(colon + 1).trimmed();
            r.headers.append({k, v});
            if (k.compare("content-length", Qt::CaseInsensitive) == 0)
                length = v.toLongLong();
        }
        if (buf.size() < end + 4 + length)
            return;
        r.body = buf.mid(end + 4, length);
        m_buffers.remove(s);
        QObject::disconnect(s, &QTcpSocket::readyRead, this, nullptr);
        const MockAnswer a = answers.isEmpty() ? MockAnswer{} : answers.value(seen.size(), answers.last());
        seen.append(r);
        if (a.hold) {
            m_held.insert(s);
            return;
        }
        // A body of the answer's own length ends there and the client closes the connection: a
        // server that closes right after its answer races Qt's client, which may then take the
        // close for a lost connection and send the request again. An answer that frames its body
        // itself (cut off on purpose), and a proxy's tunnel this stand-in cannot carry on, are
        // closed by the server.
        const bool framed = a.headers.contains("Content-Length") || a.headers.contains("Transfer-Encoding");
        const bool closes = framed || r.method == "CONNECT";
        qsizetype bodyLength = 0;
        for (const auto &piece : a.pieces)
            bodyLength += piece.second.size();
        s->write("HTTP/1.1 " + a.status + "\r\nContent-Type: " + a.contentType + "\r\nConnection: close\r\n" +
                 (framed ? QByteArray() : "Content-Length: " + QByteArray::number(bodyLength) + "\r\n") + a.headers +
                 "\r\n");
        int at = 0;
        for (const auto &[delay, bytes] : a.pieces) {
            at += delay;
            QTimer::singleShot(at, s, [s, bytes] { s->write(bytes); });
        }
        if (closes)
            QTimer::singleShot(at + 1, s, [s] { s->disconnectFromHost(); });
    }

    QHash<QTcpSocket *, QByteArray> m_buffers;
    QSet<QTcpSocket *> m_held;
    QTcpServer m_server;  // last: its sockets, and their signals, go before what those reach
};

}  // namespace tvn::testing
