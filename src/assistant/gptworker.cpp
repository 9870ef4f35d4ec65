#include "assistant/gptworker.h"

#include <cstdio>

#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QThread>

#include "base/errormessage.h"
#include "base/errors.h"
#include "base/textcontext.h"

namespace tvn::assistant {

namespace {

// The worker's texts go through the lookup under its bare class name; the catalogue has no such
// context, so they stay English under every language.
constexpr TextContext ctr{"GPTWorker"};

// Streams may stay quiet between pieces while a model thinks, but not for ever: a stalled
// connection would hold the one-request worker for good.
constexpr int kIdleMs = 120000;

QList<QByteArray> &extraCas()
{
    static QList<QByteArray> pem;
    return pem;
}

// Diagnostics of the exchange go to the log, off unless asked for (QT_LOGGING_RULES), never to the
// terminal the program was started from.
Q_LOGGING_CATEGORY(lcWorker, "tarvena.assistant.worker", QtInfoMsg)

void traceLine(const char *text)
{
    qCDebug(lcWorker).noquote() << QString::fromUtf8(text);
}

int statusOf(QNetworkReply *reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

}  // namespace

GPTWorker::GPTWorker(const Dict &config, bool streamMode) : QObject(nullptr), m_config(config)
{
    stream = streamMode;
}

GPTWorker::~GPTWorker()
{
    stop();
}

void GPTWorker::setConfig(const Dict &config)
{
    QMutexLocker lock(&m_configLock);
    m_config = config;
}

Dict GPTWorker::config() const
{
    QMutexLocker lock(&m_configLock);
    return m_config;
}

void GPTWorker::setNetwork(QNetworkAccessManager *network)
{
    m_network = network;
}

void GPTWorker::setExtraCaCertificates(const QList<QByteArray> &pem)
{
    extraCas() = pem;
}

void GPTWorker::enqueue_prompt(const QString &prompt)
{
    if (m_stopped)
        return;
    if (QThread::currentThread() == thread()) {
        if (!m_free.tryAcquire()) {
            emit error_occurred(ctr("A request is already waiting; wait for the answer before sending another."));
            return;
        }
    } else {
        m_free.acquire();
        if (m_stopped) {
            m_free.release();
            return;
        }
    }
    offer(prompt);
}

void GPTWorker::offer(const QString &prompt)
{
    {
        QMutexLocker lock(&m_slotLock);
        m_slot = prompt;
    }
    // An idle worker takes the prompt at once, so the slot is free again for the next offer.
    if (QThread::currentThread() == thread())
        takeNext();
    else
        QMetaObject::invokeMethod(this, &GPTWorker::takeNext, Qt::QueuedConnection);
}

void GPTWorker::takeNext()
{
    if (m_stopped || busy())
        return;
    QString prompt;
    {
        QMutexLocker lock(&m_slotLock);
        if (!m_slot)
            return;
        prompt = *m_slot;
        m_slot.reset();
    }
    m_free.release();  // an offer waiting on another thread may go on now
    start(prompt);
}

void GPTWorker::start(const QString &prompt)
{
    m_streamed = stream;
    traceLine(m_streamed ? "streamed answer" : "whole answer");
    QNetworkRequest request;
    QNetworkProxy proxy;
    try {
        const Endpoint endpoint = readEndpoint(config());
        m_request = buildRequest(endpoint, prompt, m_streamed, m_streamed);
        checkEndpointUrl(m_request.url);
        if (keyInClear(m_request) && config().value(QLatin1String(kKeyInClearHost))
                                             .toString()
                                             .compare(m_request.url.host(), Qt::CaseInsensitive) != 0)
            throw ValueError(
                QStringLiteral("the key would travel unencrypted over plain http to %1; use https, or agree to it "
                               "when the assistant asks")
                    .arg(m_request.url.host()));
        if (m_request.url.scheme() == QLatin1String("https") && !QSslSocket::supportsSsl())
            throw IOError(QStringLiteral("https is not available on this computer"));
        proxy = proxyFromEnvironment(m_request.url);
    } catch (const std::exception &e) {
        fail(errorMessage(e));
        return;
    }
    request.setUrl(m_request.url);
    for (const auto &[name, value] : m_request.headers)
        request.setRawHeader(name, value);
    // A redirect elsewhere would carry the key along.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setTransferTimeout(m_request.timeoutMs > 0 ? m_request.timeoutMs : kIdleMs);
    if (m_request.url.scheme() == QLatin1String("https") && !extraCas().isEmpty()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        QList<QSslCertificate> cas = ssl.caCertificates();
        for (const QByteArray &pem : extraCas())
            cas += QSslCertificate::fromData(pem);
        ssl.setCaCertificates(cas);
        request.setSslConfiguration(ssl);
    }
    if (!m_network) {
        m_ownNetwork = std::make_unique<QNetworkAccessManager>();
        m_network = m_ownNetwork.get();
    }
    // Behind a proxy no remote service is reached directly; a local one is reached past it.
    if (m_network == m_ownNetwork.get())
        m_ownNetwork->setProxy(proxy);
    if (m_streamed) {
        m_decoder = std::make_unique<StreamDecoder>(
            m_request.answer, [this](const QString &piece) { emit chunk_received(piece); },
            [](const QString &line) {
                const QByteArray text = line.toUtf8();
                traceLine(text.constData());
            });
    }
    m_body.clear();
    m_received = 0;
    m_reply = m_network->post(request, m_request.body);
    connect(m_reply, &QNetworkReply::readyRead, this, &GPTWorker::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &GPTWorker::onFinished);
}

void GPTWorker::onReadyRead()
{
    if (!m_reply)
        return;
    const QByteArray bytes = m_reply->readAll();
    m_received += bytes.size();
    const int status = statusOf(m_reply);
    // An error status's body is the error's text (the plain local stream reads it as lines).
    const bool decode = m_streamed && (status < 400 || !m_request.checkStatus);
    if (!decode) {
        m_body += bytes;
        if (m_body.size() > kMaxAnswerBytes)
            fail(QStringLiteral("the answer is larger than %1 bytes").arg(kMaxAnswerBytes));
        return;
    }
    try {
        m_decoder->feed(bytes);
    } catch (const std::exception &e) {
        fail(errorMessage(e));
        return;
    }
    if (m_decoder->ended()) {
        endRequest();
        emit response_done();
    }
}

void GPTWorker::onFinished()
{
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply;
    const int status = statusOf(reply);
    if (status == 0 && reply->error() != QNetworkReply::NoError) {
        // No answer at all: refused, unreachable, TLS refused, timed out. Where no service was
        // reached, the likely cause is the address, key or model set in Config.
        const QNetworkReply::NetworkError e = reply->error();
        QString text = e == QNetworkReply::OperationCanceledError ? QStringLiteral("the service did not answer in time")
                                                                  : reply->errorString();
        if (e == QNetworkReply::ConnectionRefusedError || e == QNetworkReply::HostNotFoundError ||
            e == QNetworkReply::TimeoutError || e == QNetworkReply::OperationCanceledError)
            text += QStringLiteral(" (%1)").arg(
                ctr("no service answered at %1: start it, or set its address in the assistant's Config")
                    .arg(m_request.url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)));
        fail(text);
        return;
    }
    onReadyRead();
    if (!m_reply)
        return;
    // The service had begun its answer when the connection broke or the time ran out: what came
    // is a part, never an answer that ended (a stream's pieces stay shown above the message).
    if (const QNetworkReply::NetworkError e = reply->error();
        (e != QNetworkReply::NoError && e < 100) || (e >= 300 && e < 400)) {
        const QString why = e == QNetworkReply::OperationCanceledError
                                ? QStringLiteral("the service did not answer in time")
                            : e == QNetworkReply::RemoteHostClosedError ? QStringLiteral("the connection was closed")
                                                                        : reply->errorString();
        fail(ctr("The answer was cut off before its end (%1); what arrived is incomplete.").arg(why));
        return;
    }
    // Qt's HTTP client at times ends a reply whose connection closed under way without an error,
    // as if its body had ended there: a body shorter than its stated length is cut off all the
    // same. (Qt drops the length of a body it decompresses, so a length left is the body's own.)
    if (const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        length.isValid() && m_received < length.toLongLong()) {
        fail(ctr("The answer was cut off before its end (%1); what arrived is incomplete.")
                 .arg(QStringLiteral("the connection was closed")));
        return;
    }
    const QString body = QString::fromUtf8(m_body.left(2048));
    if (m_request.checkStatus && status >= 400) {
        if (m_request.answer == ChatRequest::Answer::Ollama2) {
            const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
            fail(QStringLiteral("%1 %2 Error: %3 for url: %4")
                     .arg(status)
                     .arg(status < 500 ? QStringLiteral("Client") : QStringLiteral("Server"), reason,
                          m_request.url.toString()));
        } else {
            fail(QStringLiteral("Error code: %1 - %2").arg(status).arg(body));
        }
        return;
    }
    if (m_streamed) {
        try {
            m_decoder->finish();
        } catch (const std::exception &e) {
            fail(errorMessage(e));
            return;
        }
        endRequest();
        emit response_done();
        return;
    }
    std::optional<QString> answer;
    try {
        answer = decodeAnswer(m_request.answer, m_body);
    } catch (const std::exception &e) {
        fail(errorMessage(e));
        return;
    }
    endRequest();
    if (answer)
        emit response_ready(*answer);
    else
        emit error_occurred(ctr("the service answered without content"));
}

void GPTWorker::fail(const QString &message)
{
    endRequest();
    emit error_occurred(message);
}

void GPTWorker::dropReply()
{
    if (QNetworkReply *reply = m_reply) {
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void GPTWorker::endRequest()
{
    dropReply();
    m_decoder.reset();
    m_body.clear();
    QMetaObject::invokeMethod(this, &GPTWorker::takeNext, Qt::QueuedConnection);
}

void GPTWorker::stop()
{
    if (m_stopped.exchange(true))
        return;
    dropReply();
    QMutexLocker lock(&m_slotLock);
    if (m_slot) {
        m_slot.reset();
        m_free.release();
    }
}

}  // namespace tvn::assistant
