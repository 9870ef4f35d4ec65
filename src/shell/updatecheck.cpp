// The update check's request and the window's two checks over it.
#include "shell/updatecheck.h"

#include "shell/shellframe.h"

#include <QDesktopServices>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

#include "base/errors.h"
#include "shell/shellsettings.h"

// Asks an index over the network for a version text and reports a newer one to the user.
// UpdateRequest carries one request from start() to finish(), where a reply, a refused address, a
// time-out and a cancel all end, so its signal fires at most once per object. UpdateCheck makes a
// new request for each check: the quiet one answers in the status bar, the asked one in a message
// box, and latestVersion() blocks its caller on a local event loop. Both window checks compare
// versions through isNewerVersion().
Q_LOGGING_CATEGORY(lcUpdate, "tarvena.update")

namespace tvn::shell {

namespace {

void printError(const QString &text)
{
    qCDebug(lcUpdate).noquote() << text;
}

bool openWebPage(const QString &address)
{
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    // The address comes from an editable settings file; only web pages are handed to the opener.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    return QDesktopServices::openUrl(url);
}

}  // namespace

UpdateRequest::UpdateRequest(QObject *parent, std::chrono::milliseconds timeout)
    : QObject(parent), m_manager(new QNetworkAccessManager(this))
{
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(timeout);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        printError(QStringLiteral("the update check timed out"));
        abort();
    });
}

UpdateRequest::~UpdateRequest()
{
    // Set first so that nothing is reported from here on. The disconnect has to precede the abort,
    // because QNetworkReply::abort() emits finished at once and would run readReply() on an object
    // being destroyed.
    m_done = true;
    if (m_reply) {
        disconnect(m_reply, nullptr, this, nullptr);
        m_reply->abort();
    }
}

std::optional<QUrl> UpdateRequest::indexAddress()
{
    const QUrl url(updateIndexUrl());
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return url;
    // The settings file is editable: other schemes (file, ftp, data...) are never asked, and plain
    // http only on this machine.
    const QString host = url.host().toLower();
    // QUrl::host() gives an IPv6 address without its brackets, so the bare ::1 is the form to
    // compare. The port plays no part in the test.
    if (scheme == QLatin1String("http") &&
        (host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") || host == QLatin1String("::1")))
        return url;
    return std::nullopt;
}

void UpdateRequest::start()
{
    // An object serves one request: once m_done is set, also by an abort() before the start, this
    // does nothing and no signal follows.
    if (running() || m_done)
        return;
    const std::optional<QUrl> url = indexAddress();
    if (!url) {
        printError(QStringLiteral("the update address is not an https address: %1").arg(updateIndexUrl()));
        // m_pending keeps running() true until the queued report runs. Reporting through the event
        // loop lets start() return first, so latestVersion() is already inside its loop when
        // quit() is called; a quit() before exec() would be lost.
        m_pending = true;
        QTimer::singleShot(0, this, [this] { finish(std::nullopt); });
        return;
    }
    QNetworkRequest request(*url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // The transfer timeout starts over whenever bytes arrive, so a slow trickle could go on
    // without end; m_deadline, with the same interval, limits the request as a whole.
    request.setTransferTimeout(int(m_deadline.interval()));
    m_reply = m_manager->get(request);
    connect(m_reply, &QNetworkReply::finished, this, &UpdateRequest::readReply);
    m_deadline.start();
}

void UpdateRequest::abort()
{
    if (m_reply) {
        QNetworkReply *reply = m_reply;
        // m_reply is cleared and disconnected before the abort, whose immediate finished signal
        // would otherwise enter readReply() and report from there.
        m_reply = nullptr;
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        reply->deleteLater();
    }
    finish(std::nullopt);
}

void UpdateRequest::finish(const std::optional<QString> &version)
{
    m_pending = false;
    m_deadline.stop();
    // A refused request that is aborted before its queued report has run comes here twice; the
    // second call stops at this test.
    if (m_done)
        return;
    m_done = true;
    emit finished({true, version ? QVariant(*version) : QVariant()});
}

void UpdateRequest::readReply()
{
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    if (!reply)
        return;
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Status 0 means that no HTTP response came, as when the host is not found; that case goes on
    // to the error test below, which logs the reason. A 404 ends here without a log line.
    if (status != 0 && status != 200)
        return finish(std::nullopt);
    if (reply->error() != QNetworkReply::NoError) {
        printError(reply->errorString());
        return finish(std::nullopt);
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(reply->readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        printError(parseError.errorString());
        return finish(std::nullopt);
    }
    // A missing key or a root that is not an object yields an undefined value instead of an error,
    // so the single isString() test covers each of these cases.
    const QJsonValue version = doc.object().value(QStringLiteral("info")).toObject().value(QStringLiteral("version"));
    if (!version.isString()) {
        printError(QStringLiteral("KeyError: 'version'"));
        return finish(std::nullopt);
    }
    finish(version.toString());
}

UpdateCheck::UpdateCheck(Shellframe &window) : m_window(window) {}

UpdateCheck::~UpdateCheck()
{
    delete quiet;
    delete m_asked;
}

std::optional<QString> UpdateCheck::latestVersion()
{
    // A blocking form for callers on other threads (the window itself never waits): its own loop
    // ends with the request, and a cancelled job gives up at its next poll.
    UpdateRequest request;
    std::optional<QString> result;
    QEventLoop loop;
    QObject::connect(&request, &UpdateRequest::finished, &loop, [&](const QVariantList &r) {
        if (!r.value(1).isNull())
            result = r.value(1).toString();
        loop.quit();
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &request, [&request] {
        // abort() emits finished before it returns, which quits the loop; a cancelled caller
        // therefore waits about 100 ms at most for the next poll.
        if (tvn::cancelRequested())
            request.abort();
    });
    poll.start(100);
    request.start();
    if (request.running())
        loop.exec();
    if (tvn::cancelRequested())
        return std::nullopt;
    return result;
}

bool UpdateCheck::isNewerVersion(const QString &published, const QString &running)
{
    // Versions compare as integers with their dots removed; text that is no number fails.
    auto number = [](QString text, bool *ok) {
        text.remove(QLatin1Char('.'));
        return text.toLongLong(ok);
    };
    bool okPublished = false, okRunning = false;
    const qlonglong p = number(published, &okPublished);
    const qlonglong r = number(running, &okRunning);
    // Empty text, a suffix as in "1.2b" and a number too large for 64 bits all fail the
    // conversion. When both texts fail, the message names the published one.
    if (!okPublished || !okRunning)
        throw tvn::ValueError(
            QStringLiteral("invalid literal for int() with base 10: '%1'").arg(okPublished ? running : published));
    return p > r;
}

void UpdateCheck::startQuiet()
{
    // `quiet` stays set until showQuiet() clears it, so further calls are ignored until the answer
    // has been handed over there.
    if (quiet)
        return;
    quiet = new UpdateRequest(&m_window);
    QObject::connect(quiet, &UpdateRequest::finished, &m_window, &Shellframe::showupdate);
    quiet->start();
}

void UpdateCheck::showQuiet(const QVariantList &answer)
{
    // deleteLater() rather than delete, since this may run inside the request's own finished
    // signal. A failed check then ends silently, unlike one the user asked for.
    if (quiet)
        quiet->deleteLater();
    quiet = nullptr;
    const bool flag = answer.value(0).toBool();
    const QVariant published = answer.value(1);
    if (published.isNull() || !flag)
        return;
    try {
        if (isNewerVersion(published.toString(), m_window.version)) {
            m_window.statusbar->pbt_update->show();
            m_window.statusbar->showMessage(QStringLiteral("New Version %1 is available!").arg(published.toString()));
        }
    } catch (const tvn::Error &e) {
        printError(e.message());
    }
}

void UpdateCheck::checkNow()
{
    // The window stays responsive while the index answers.
    if (m_asked)
        return;
    m_asked = new UpdateRequest(&m_window);
    QObject::connect(m_asked, &UpdateRequest::finished, &m_window, [this](const QVariantList &result) {
        m_asked->deleteLater();
        // Cleared before tell(), so a new check can start while the box is still waiting for its
        // answer.
        m_asked = nullptr;
        tell(result.value(1).isNull() ? std::nullopt : std::optional<QString>(result.value(1).toString()));
    });
    m_asked->start();
}

void UpdateCheck::tell(const std::optional<QString> &published)
{
    Shellframe &w = m_window;
    const QString title = w.translate("Tarvena", "Updata");
    if (!published) {
        w.dialogs().information(&w, title, w.translate("Tarvena", "connection failed"), QMessageBox::Yes);
        return;
    }
    bool newer = false;
    try {
        newer = isNewerVersion(*published, w.version);
    } catch (const tvn::Error &e) {
        // A version that cannot be compared is only logged; the user gets no box.
        printError(e.message());
        return;
    }
    if (!newer) {
        w.dialogs().information(&w, title, w.translate("Tarvena", "The current version is the latest!"),
                                QMessageBox::Yes);
        return;
    }
    const QByteArray text = QStringLiteral("New version %1 is available!").arg(*published).toUtf8();
    const int answer = w.dialogs().information(&w, title, w.translate("Tarvena", text.constData()),
                                               QMessageBox::Yes | QMessageBox::No);
    // The update button appears whichever answer was given, so declining the page now leaves it in
    // the status bar.
    w.statusbar->pbt_update->show();
    if (answer == QMessageBox::Yes)
        openWebPage(installPageUrl());
}

void UpdateCheck::openWebsite()
{
    openWebPage(websiteUrl());
}

}  // namespace tvn::shell
