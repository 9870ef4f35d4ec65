#include "assistant/apiconfigdialog.h"

#include <utility>

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include "assistant/chatservice.h"
#include "base/errorboundary.h"
#include "config/secretstore.h"
#include "config/settingsbase.h"

namespace tvn::assistant {

namespace {

// An answer too large must not fill memory: nothing reads the reply before it ends, and a fast
// server sends much within the wait.
constexpr qsizetype kMaxListBytes = qsizetype(1) << 20;
constexpr int kListTimeoutMs = 2000;

}  // namespace

const Dict &DEFAULT_CONFIG()
{
    static const Dict config = [] {
        Dict d;
        d.insert(QStringLiteral("backend"), QStringLiteral("Ollama"));
        d.insert(QStringLiteral("api_url"), QString::fromLatin1(config::kDefaultChatUrl));
        d.insert(QStringLiteral("api_key"), QString());
        d.insert(QStringLiteral("model_name"), QStringLiteral("deepseek-chat"));
        return d;
    }();
    return config;
}

QString backendKeyAccount(const QString &backend)
{
    return QStringLiteral("raridovuvuzured/gpt/api_key/") + backend.toLower();
}

std::optional<QString> storedBackendKey(const QString &backend)
{
    return config::SecretStore::system()->read(backendKeyAccount(backend));
}

void storeBackendKey(const QString &backend, const QString &key)
{
    if (key.isEmpty())
        config::SecretStore::system()->remove(backendKeyAccount(backend));
    else
        config::SecretStore::system()->write(backendKeyAccount(backend), key);
}

const QList<QPair<QString, QString>> &APIconfigDialog::defaulturl()
{
    static const QList<QPair<QString, QString>> urls = {
        {QStringLiteral("ollama"), QString::fromLatin1(config::kDefaultChatUrl)},
        {QStringLiteral("deepseek"), QStringLiteral("https://api.deepseek.com")},
        // with the path "/v1": the request appends "/chat/completions", so the service's root
        // address would fail every request to it
        {QStringLiteral("openai"), QStringLiteral("https://api.openai.com/v1")},
    };
    return urls;
}

APIconfigDialog::APIconfigDialog(QWidget *parent, const std::optional<Dict> &defaultsconfig)
    : QDialog(parent), config(defaultsconfig ? *defaultsconfig : DEFAULT_CONFIG())
{
    setupUi(this);
    setWindowModality(Qt::NonModal);
    setWindowTitle(QCoreApplication::translate("RaridovuVuzuRedUi", "GPT api config"));
    // item text is the backend value; not translated
    comboBox_backend->setCurrentText(config.value(QStringLiteral("backend")).toString());
    lineEdit_url->setText(config.value(QStringLiteral("api_url")).toString());
    lineEdit_api->setText(config.value(QStringLiteral("api_key")).toString());
    comboBox_model->setEditText(config.value(QStringLiteral("model_name")).toString());
    m_backend = comboBox_backend->currentText();
    m_ownNetwork.setProxy(QNetworkProxy::NoProxy);
    connect(comboBox_backend, &QComboBox::currentIndexChanged, this, [this] { backendChosen(); });
    connect(pbt_re, &QPushButton::clicked, this, &APIconfigDialog::update_ollamodel);
}

void APIconfigDialog::backendChosen()
{
    // The key field follows the backend: the new one's own key, never the old one's, or an OK
    // would store one service's key under another and send it there.
    m_keys.insert(m_backend, lineEdit_api->text());
    m_backend = comboBox_backend->currentText();
    QString key = m_keys.value(m_backend);
    if (!m_keys.contains(m_backend))
        key = storedBackendKey(m_backend).value_or(QString());
    lineEdit_api->setText(key);
    updateurl();
}

void APIconfigDialog::updateurl()
{
    comboBox_model->clear();
    const QString backend = comboBox_backend->currentText();
    for (const auto &[name, url] : defaulturl())
        if (name == backend)
            lineEdit_url->setText(url);
    if (backend == QLatin1String("deepseek"))
        comboBox_model->addItems(
            {QStringLiteral("deepseek-chat"), QStringLiteral("deepseek-coder"), QStringLiteral("deepseek-reasoner")});
    else if (backend == QLatin1String("openai"))
        comboBox_model->addItems({QStringLiteral("GPT-4"), QStringLiteral("GPT-3.5-turbo")});
    else if (backend == QLatin1String("ollama"))
        update_ollamodel();
}

namespace {

// A failed model list is told in the log alone: the user may type a name or refresh again.
Q_LOGGING_CATEGORY(lcModelList, "tarvena.assistant.models")

// Inside a catch block: the failure's text, in the log (never a message box).
void logListFailure()
{
    qCWarning(lcModelList).noquote() << describeCurrentException(QStringLiteral("list models")).text;
}

}  // namespace

void APIconfigDialog::changeEvent(QEvent *event)
{
    // The form's own texts follow the language while the dialog is open; the title is the
    // dialog's, set once when it was built (the form's own would turn an open dialog into
    // "Dialog"), and the fields keep what they hold.
    if (event->type() == QEvent::LanguageChange) {
        const QString title = windowTitle();
        retranslateUi(this);
        setWindowTitle(title);
    }
    QDialog::changeEvent(event);
}

void APIconfigDialog::update_ollamodel()
{
    if (comboBox_backend->currentText() != QLatin1String("ollama"))
        return;
    comboBox_model->clear();
    // a give-up belongs to the reply it ended: the next request starts without one
    m_gaveUp = GaveUp::No;
    if (m_reply) {
        QNetworkReply *old = m_reply;
        m_reply = nullptr;
        old->abort();
        old->deleteLater();
    }
    const QString address = lineEdit_url->text();
    const QUrl url(address + QStringLiteral("/api/tags"));
    try {
        checkEndpointUrl(url);
    } catch (...) {
        logListFailure();
        return;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(kListTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    QNetworkAccessManager *network = m_network ? m_network : &m_ownNetwork;
    QNetworkReply *reply = network->get(request);
    m_reply = reply;
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        if (reply->bytesAvailable() > kMaxListBytes && reply == m_reply) {
            m_gaveUp = GaveUp::TooLarge;
            reply->abort();  // its end says why, through modelsArrived
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, backend = comboBox_backend->currentText(), address] {
        modelsArrived(reply, backend, address);
    });
    // The dialog goes on only with the answer or after the time-out, so an OK never takes the
    // list's empty name; the wait turns the event loop (windows repaint) and holds input back.
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(kListTimeoutMs, &loop, &QEventLoop::quit);
    const QPointer<QNetworkReply> waited(reply);
    const QPointer<APIconfigDialog> self(this);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!self)
        return;  // closed for good while it waited
    if (waited && waited == m_reply && !waited->isFinished()) {
        m_gaveUp = GaveUp::TimedOut;
        waited->abort();  // its end says why, through modelsArrived
    }
}

void APIconfigDialog::modelsArrived(QNetworkReply *reply, const QString &backend, const QString &address)
{
    reply->deleteLater();
    if (reply != m_reply)
        return;  // a newer request replaced it
    m_reply = nullptr;
    // An answer for another backend or address than the one now shown is of no use.
    if (comboBox_backend->currentText() != backend || lineEdit_url->text() != address)
        return;
    const GaveUp gaveUp = std::exchange(m_gaveUp, GaveUp::No);
    const QString tooLarge = QStringLiteral("%1: the model list is over %2 MB; none of it was read and the list "
                                            "stays empty")
                                 .arg(reply->url().toString())
                                 .arg(kMaxListBytes >> 20);
    try {
        if (gaveUp == GaveUp::TimedOut)
            throw std::runtime_error(QStringLiteral("%1: no answer within %2 s")
                                         .arg(reply->url().toString())
                                         .arg(kListTimeoutMs / 1000)
                                         .toStdString());
        if (gaveUp == GaveUp::TooLarge)
            throw std::runtime_error(tooLarge.toStdString());
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError && status < 400)
            throw std::runtime_error(reply->errorString().toStdString());
        if (status >= 400)
            throw std::runtime_error(
                QStringLiteral("%1 Error for url: %2").arg(status).arg(reply->url().toString()).toStdString());
        const QByteArray body = reply->read(kMaxListBytes + 1);
        if (body.size() > kMaxListBytes)
            throw std::runtime_error(tooLarge.toStdString());
        QJsonParseError err{};
        const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
        if (err.error != QJsonParseError::NoError || !doc.isObject())
            throw std::runtime_error(err.error != QJsonParseError::NoError
                                         ? err.errorString().toStdString()
                                         : std::string("the answer is no JSON object"));
        QStringList names;
        for (const QJsonValue &m : doc.object().value(QLatin1String("models")).toArray()) {
            const QJsonValue name = m.toObject().value(QLatin1String("name"));
            if (!m.isObject() || !name.isString())
                throw std::runtime_error("a model without a name");
            names.append(name.toString());
        }
        comboBox_model->clear();
        comboBox_model->addItems(names);
    } catch (...) {
        comboBox_model->clear();
        logListFailure();
    }
}

Dict APIconfigDialog::currentValue() const
{
    Dict d;
    d.insert(QStringLiteral("backend"), comboBox_backend->currentText());
    d.insert(QStringLiteral("api_url"), lineEdit_url->text());
    d.insert(QStringLiteral("api_key"), lineEdit_api->text());
    d.insert(QStringLiteral("model_name"), comboBox_model->currentText());
    return d;
}

std::optional<Dict> APIconfigDialog::getValue()
{
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return currentValue();
}

}  // namespace tvn::assistant
