#pragma once
// The assistant's request worker: takes one prompt at a time and answers it through the chat
// service, whole or piece by piece, reporting only through its signals. Requests are asynchronous
// Qt Network replies on the thread the worker lives in, so it needs no thread of its own and an
// idle worker costs nothing (no polling); stop() ends a request under way at once.
#include <atomic>
#include <memory>
#include <optional>

#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QSemaphore>
#include <QString>

#include "assistant/chatservice.h"
#include "base/dict.h"

namespace tvn::assistant {

class GPTWorker : public QObject {
    Q_OBJECT
public:
    explicit GPTWorker(const Dict &config, bool stream = false);
    ~GPTWorker() override;

    // The endpoint settings, replaced whole; a request reads them when it starts.
    void setConfig(const Dict &config);
    Dict config() const;
    // The request mode of the next prompt taken (a request under way keeps its own).
    std::atomic<bool> stream{false};
    // Ends the worker: the request under way is aborted without a signal and a waiting prompt
    // is dropped. Called on the worker's thread.
    void stop();
    bool busy() const { return m_reply != nullptr; }

    // The network access the worker uses (tests give one of their own); the worker does not own it,
    // and leaves its proxy as it is. Its own goes through the proxy the environment names.
    void setNetwork(QNetworkAccessManager *network);
    // Certificates a test trusts besides the system's (https to a fixture server).
    static void setExtraCaCertificates(const QList<QByteArray> &pem);

public slots:
    // Offers one prompt. The slot holds one: from another thread an offer waits until the worker
    // has taken the prompt before it; on the worker's own thread a second waiting prompt is
    // refused with error_occurred (waiting there would stop the very loop that frees the slot).
    void enqueue_prompt(const QString &prompt);

signals:
    void response_ready(const QString &text);
    void error_occurred(const QString &message);
    void chunk_received(const QString &piece);
    void response_done();
    // Declared for the window's wiring; the worker never sends it.
    void prompt_received(const QString &prompt);

private:
    void takeNext();
    void offer(const QString &prompt);
    void start(const QString &prompt);
    void onReadyRead();
    void onFinished();
    void fail(const QString &message);
    void endRequest();
    // Aborts the reply under way without a signal.
    void dropReply();

    mutable QMutex m_configLock;
    Dict m_config;
    QMutex m_slotLock;
    std::optional<QString> m_slot;
    QSemaphore m_free{1};  // one free slot
    std::atomic<bool> m_stopped{false};

    QNetworkAccessManager *m_network = nullptr;
    std::unique_ptr<QNetworkAccessManager> m_ownNetwork;
    QPointer<QNetworkReply> m_reply;
    ChatRequest m_request;
    bool m_streamed = false;
    std::unique_ptr<StreamDecoder> m_decoder;
    QByteArray m_body;
    qint64 m_received = 0;  // body bytes read from the reply
};

}  // namespace tvn::assistant
