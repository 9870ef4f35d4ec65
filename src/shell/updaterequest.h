#pragma once
// One request for the published version of the program, asynchronous on the thread that starts
// it: no thread of its own and no nested event loop, so quitting never waits for it.
#include <chrono>
#include <optional>

#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVariantList>

class QNetworkAccessManager;

namespace tvn::shell {

class UpdateRequest : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kTimeout{200 * 1000};

    explicit UpdateRequest(QObject *parent = nullptr, std::chrono::milliseconds timeout = kTimeout);
    // Deleting a running request aborts it without a report.
    ~UpdateRequest() override;

    // Sends the request to the index address of the settings; `finished` comes once, later, from the
    // event loop: [true, version text] on an answer, [true, null] on any failure or time-out.
    void start();
    // Gives up at once; `finished` reports [true, null] unless it was sent already.
    void abort();
    bool running() const { return m_reply || m_pending; }

    // The index address of the settings when it may be asked: https, or plain http to this
    // machine's loopback address (a local mirror); none for any other scheme or a bad address.
    static std::optional<QUrl> indexAddress();

signals:
    void finished(const QVariantList &result);

private:
    void finish(const std::optional<QString> &version);
    void readReply();

    QNetworkAccessManager *m_manager = nullptr;
    QPointer<QNetworkReply> m_reply;
    QTimer m_deadline;
    bool m_pending = false;  // a report queued for a request refused before it was sent
    bool m_done = false;
};

}  // namespace tvn::shell
