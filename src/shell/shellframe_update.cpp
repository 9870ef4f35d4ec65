/*
 * Asks the update index for the published version and compares it with the running one, in two
 * ways. initchecklog does so on a worker whose result comes back through showupdate, which speaks
 * up only for a newer version; checkupdate does so in the calling thread and answers with message
 * boxes. Both rest on getlatestverion and isNewerVersion, and at most one background check runs at
 * a time, guarded by init_thread.
 */
#include <cstdio>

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
#include "shell/shellframe.h"
#include "shell/shellsettings.h"

Q_LOGGING_CATEGORY(lcUpdate, "tarvena.update")

using namespace tvn::shell;

namespace {

void printError(const QString &text)
{
    qCDebug(lcUpdate).noquote() << text;
}

// Gives false for another scheme, such as file:, without calling the opener.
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

// Returns once the reply has finished, while the local event loop keeps handling events. It
// touches no window member and creates its network manager in the calling thread, so a worker can
// run it. A cancel, a failed request or an unexpected answer gives nullopt.
std::optional<QString> Shellframe::getlatestverion()
{
    const QUrl url(updateIndexUrl());
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(200 * 1000);
    QNetworkReply *reply = manager.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Run as a job, the request gives up once the job is cancelled.
    QTimer poll;
    // abort() makes the reply emit finished, which ends the loop below, so a cancel takes effect
    // within about 100 ms.
    QObject::connect(&poll, &QTimer::timeout, reply, [reply] {
        if (tvn::cancelRequested())
            reply->abort();
    });
    poll.start(100);
    loop.exec();
    poll.stop();
    reply->deleteLater();
    if (tvn::cancelRequested())
        return std::nullopt;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Status 0 means that no HTTP answer came, for instance when the host was not found; it goes
    // on to the error check, which logs the reason. A 404 ends here.
    if (status != 0 && status != 200)
        return std::nullopt;
    if (reply->error() != QNetworkReply::NoError) {
        printError(reply->errorString());
        return std::nullopt;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(reply->readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        printError(parseError.errorString());
        return std::nullopt;
    }
    // Missing keys and a document that is no object yield an undefined value through the whole
    // chain, so the one isString test covers them all. {"info": {"version": "1.2.3"}} gives 1.2.3;
    // a bare number is refused.
    const QJsonValue version = doc.object().value(QStringLiteral("info")).toObject().value(QStringLiteral("version"));
    if (!version.isString()) {
        printError(QStringLiteral("KeyError: 'version'"));
        return std::nullopt;
    }
    return version.toString();
}

bool Shellframe::isNewerVersion(const QString &published, const QString &running)
{
    // Versions compare as integers with their dots removed; text that is no number fails.
    auto number = [](QString text, bool *ok) {
        text.remove(QLatin1Char('.'));
        return text.toLongLong(ok);
    };
    bool okPublished = false, okRunning = false;
    const qlonglong p = number(published, &okPublished);
    const qlonglong r = number(running, &okRunning);
    // When both texts fail, the message quotes the published one.
    if (!okPublished || !okRunning)
        throw tvn::ValueError(
            QStringLiteral("invalid literal for int() with base 10: '%1'").arg(okPublished ? running : published));
    return p > r;
}

void Shellframe::initchecklog()
{
    if (init_thread)
        return;
    init_worker = new ThreadWorker([]() -> QVariant {
        const auto version = getlatestverion();
        return version ? QVariant(*version) : QVariant();
    });
    init_worker->setParent(this);
    connect(init_worker, &ThreadWorker::finished, this, &Shellframe::showupdate);
    init_thread = init_worker->launch();
}

void Shellframe::showupdate(const QVariantList &sigLog)
{
    // Cleared first, so that a later initchecklog can start again whatever the result. The worker
    // is deleted later, not at once, because this slot runs from its own signal.
    init_thread = nullptr;
    if (init_worker)
        init_worker->deleteLater();
    init_worker = nullptr;
    // The list holds a success flag, then the version. value() gives an invalid QVariant past the
    // end, so a short list counts as a failure.
    const bool flag = sigLog.value(0).toBool();
    const QVariant published = sigLog.value(1);
    if (published.isNull() || !flag)
        return;
    // Caught here because an exception must not leave a slot into Qt's event handling.
    try {
        if (isNewerVersion(published.toString(), version)) {
            statusbar->pbt_update->show();
            statusbar->showMessage(QStringLiteral("New Version %1 is available!").arg(published.toString()));
        }
    } catch (const tvn::Error &e) {
        printError(e.message());
    }
}

void Shellframe::checkupdate()
{
    const auto published = getlatestverion();
    const QString title = translate("Tarvena", "Updata");
    if (!published) {
        dialogs().information(this, title, translate("Tarvena", "connection failed"), QMessageBox::Yes);
        return;
    }
    bool newer = false;
    try {
        newer = isNewerVersion(*published, version);
    } catch (const tvn::Error &e) {
        printError(e.message());
        return;
    }
    if (!newer) {
        dialogs().information(this, title, translate("Tarvena", "The current version is the latest!"),
                              QMessageBox::Yes);
        return;
    }
    const QByteArray text = QStringLiteral("New version %1 is available!").arg(*published).toUtf8();
    const int answer =
        dialogs().information(this, title, translate("Tarvena", text.constData()), QMessageBox::Yes | QMessageBox::No);
    // Shown whatever the answer, so the button stays as a reminder after No.
    statusbar->pbt_update->show();
    if (answer == QMessageBox::Yes)
        openWebPage(installPageUrl());
}

void Shellframe::tvnhelp()
{
    openWebPage(websiteUrl());
}
