#include "config/secretstore.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QThread>
#include <QTimer>

#ifdef TVN_HAVE_KEYCHAIN
#include <qt6keychain/keychain.h>
#endif

Q_LOGGING_CATEGORY(lcSecrets, "prefstore.secrets")

namespace tvn {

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
    if (!m_fallenBack)
        qCWarning(lcSecrets) << "no system keyring answered; secrets are kept for this session only";
    m_fallenBack = true;
}

#ifdef TVN_HAVE_KEYCHAIN
namespace {
// Runs a keyring job to its end; false when it did not finish in time.
bool runJob(QKeychain::Job &job)
{
    QEventLoop loop;
    bool done = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        done = true;
        loop.quit();
    });
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    job.start();
    if (!done)
        loop.exec();
    return done;
}
}  // namespace
#endif

std::optional<QString> KeyringSecretStore::read(const QString &account)
{
#ifdef TVN_HAVE_KEYCHAIN
    if (keyringUsable()) {
        QKeychain::ReadPasswordJob job(m_service);
        job.setAutoDelete(false);
        job.setKey(account);
        if (runJob(job)) {
            if (job.error() == QKeychain::NoError)
                return job.textData();
            if (job.error() == QKeychain::EntryNotFound)
                return m_session.read(account);
        }
        fallBack();
    } else {
        fallBack();
    }
#else
    fallBack();
#endif
    return m_session.read(account);
}

void KeyringSecretStore::write(const QString &account, const QString &secret)
{
#ifdef TVN_HAVE_KEYCHAIN
    if (keyringUsable()) {
        QKeychain::WritePasswordJob job(m_service);
        job.setAutoDelete(false);
        job.setKey(account);
        job.setTextData(secret);
        if (runJob(job) && job.error() == QKeychain::NoError) {
            m_session.remove(account);
            return;
        }
    }
#endif
    fallBack();
    m_session.write(account, secret);
}

void KeyringSecretStore::remove(const QString &account)
{
    m_session.remove(account);
#ifdef TVN_HAVE_KEYCHAIN
    if (keyringUsable()) {
        QKeychain::DeletePasswordJob job(m_service);
        job.setAutoDelete(false);
        job.setKey(account);
        if (runJob(job) && (job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound))
            return;
        fallBack();
    }
#endif
}

}  // namespace tvn
