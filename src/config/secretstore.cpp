/*
 * Stores secrets by account name in the system keyring, and in process memory once the keyring has
 * failed. The keyring works through asynchronous jobs; a helper makes them look synchronous by
 * starting a job and running a local event loop until the answer or a time-out. A failed job sets
 * a flag that sends later calls to the in-memory store. One shared instance, built on demand,
 * serves the whole process.
 */
#include "config/secretstore.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QPointer>
#include <QThread>
#include <QTimer>

#ifdef TVN_HAVE_KEYCHAIN
#include <qt6keychain/keychain.h>
#endif

Q_LOGGING_CATEGORY(lcSecrets, "prefstore.secrets")

namespace tvn::config {

SecretStore::~SecretStore() = default;

namespace {
std::shared_ptr<SecretStore> &systemSlot()
{
    static std::shared_ptr<SecretStore> store;
    return store;
}
}  // namespace

std::shared_ptr<SecretStore> SecretStore::system()
{
    auto &slot = systemSlot();
    // Built on first use unless setSystem() has filled the slot; setting null empties it, so the
    // next call builds a new keyring store.
    if (!slot)
        slot = std::make_shared<KeyringSecretStore>();
    return slot;
}

void SecretStore::setSystem(std::shared_ptr<SecretStore> store)
{
    systemSlot() = std::move(store);
}

std::optional<QString> MemorySecretStore::read(const QString &account)
{
    const auto it = m_values.constFind(account);
    if (it == m_values.cend())
        return std::nullopt;
    return *it;
}

void MemorySecretStore::write(const QString &account, const QString &secret)
{
    m_values.insert(account, secret);
}

void MemorySecretStore::remove(const QString &account)
{
    m_values.remove(account);
}

KeyringSecretStore::KeyringSecretStore(const QString &service) : m_service(service) {}

bool KeyringSecretStore::keyringUsable() const
{
#ifdef TVN_HAVE_KEYCHAIN
    if (m_fallenBack)
        return false;
    // The keyring jobs need a running event loop on the GUI thread.
    auto *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return false;
#if defined(Q_OS_LINUX)
    // Without a session bus no Secret Service or KWallet can answer; asking would only wait.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return false;
#endif
    return true;
#else
    return false;
#endif
}

void KeyringSecretStore::fallBack()
{
    // The flag is false only before the first failure, so the warning appears once per store.
    if (!m_fallenBack)
        qCWarning(lcSecrets) << "no system keyring answered; secrets are kept for this session only";
    m_fallenBack = true;
}

#ifdef TVN_HAVE_KEYCHAIN
namespace {

struct JobOutcome {
    bool done = false;
    QKeychain::Error error = QKeychain::OtherError;
    QString text;
};

// Runs a keyring job to its end or for at most three seconds. The job deletes itself when it
// finishes, also after a time-out, so a late answer cannot reach freed memory.
JobOutcome runJob(QKeychain::Job *job)
{
    // Shared with the callback, which can still run after a time-out has ended this function and
    // its stack frame.
    auto outcome = std::make_shared<JobOutcome>();
    QEventLoop loop;
    QPointer<QEventLoop> loopGuard(&loop);
    job->setAutoDelete(true);
    QObject::connect(job, &QKeychain::Job::finished, job, [outcome, loopGuard](QKeychain::Job *j) {
        outcome->done = true;
        outcome->error = j->error();
        if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(j))
            outcome->text = read->textData();
        if (loopGuard)
            loopGuard->quit();
    });
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);
    job->start();
    // A job may finish inside start(). quit() has no effect on a loop that is not yet running, so
    // exec() would then wait the full 3000 ms.
    if (!outcome->done)
        loop.exec();
    return *outcome;
}

}  // namespace
#endif

std::optional<QString> KeyringSecretStore::read(const QString &account)
{
#ifdef TVN_HAVE_KEYCHAIN
    if (keyringUsable()) {
        auto *job = new QKeychain::ReadPasswordJob(m_service);
        job->setKey(account);
        const JobOutcome r = runJob(job);
        if (r.done && r.error == QKeychain::NoError)
            return r.text;
        // A missing entry is a normal answer, not a failure, so the keyring stays in use.
        if (r.done && r.error == QKeychain::EntryNotFound)
            return m_session.read(account);
    }
#endif
    fallBack();
    return m_session.read(account);
}

void KeyringSecretStore::write(const QString &account, const QString &secret)
{
#ifdef TVN_HAVE_KEYCHAIN
    if (keyringUsable()) {
        auto *job = new QKeychain::WritePasswordJob(m_service);
        job->setKey(account);
        job->setTextData(secret);
        const JobOutcome r = runJob(job);
        if (r.done && r.error == QKeychain::NoError) {
            m_session.remove(account);
            return;
        }
    }
#endif
    // Reached when the keyring cannot be used, reports an error or times out; the secret then
    // lives until the process ends.
    fallBack();
    m_session.write(account, secret);
}

void KeyringSecretStore::remove(const QString &account)
{
    // Done first and in every case, because read() also looks in the session store.
    m_session.remove(account);
#ifdef TVN_HAVE_KEYCHAIN
    if (keyringUsable()) {
        auto *job = new QKeychain::DeletePasswordJob(m_service);
        job->setKey(account);
        const JobOutcome r = runJob(job);
        // Deleting an entry that is not there counts as success, so it does not trigger the
        // fallback.
        if (r.done && (r.error == QKeychain::NoError || r.error == QKeychain::EntryNotFound))
            return;
        fallBack();
    }
#endif
}

}  // namespace tvn::config
