#pragma once
// A chat service on 127.0.0.1 for the tests: records each request and answers with a scripted
// status line, headers and body, written in timed pieces, then closes the connection.
#include <QByteArray>
#include <QList>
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

class MockServer : public QObject {
public:
    MockServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection())
                QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] { read(s); });
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    QList<MockAnswer> answers;  // one per request, in order (the last repeats)
    QList<SeenRequest> seen;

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
        s->disconnect(this);
        const MockAnswer a = answers.isEmpty() ? MockAnswer{} : answers.value(seen.size(), answers.last());
        seen.append(r);
        if (a.hold)
            return;
        s->write("HTTP/1.1 " + a.status + "\r\nContent-Type: " + a.contentType + "\r\nConnection: close\r\n" +
                 a.headers + "\r\n");
        int at = 0;
        for (const auto &[delay, bytes] : a.pieces) {
            at += delay;
            QTimer::singleShot(at, s, [s, bytes] { s->write(bytes); });
        }
        QTimer::singleShot(at + 1, s, [s] { s->disconnectFromHost(); });
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

}  // namespace tvn::testing
