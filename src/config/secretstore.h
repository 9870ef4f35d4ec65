#pragma once
// Where secrets of the settings (the chat service key) live instead of the settings file: the
// system keyring when one answers, otherwise memory for the running session only. No key is built
// into the program and nothing is ever written in clear text.
#include <memory>
#include <optional>

#include <QHash>
#include <QString>

namespace tvn::config {

class SecretStore {
public:
    virtual ~SecretStore();
    // The stored secret for `account`, or nothing when none is stored.
    virtual std::optional<QString> read(const QString &account) = 0;
    virtual void write(const QString &account, const QString &secret) = 0;
    virtual void remove(const QString &account) = 0;
    // False while secrets last only as long as the process (no keyring answered).
    virtual bool persistent() const = 0;

    // The process-wide store: the system keyring with the session fallback.
    static std::shared_ptr<SecretStore> system();
    // Replaces the process-wide store (tests use an in-memory one).
    static void setSystem(std::shared_ptr<SecretStore> store);
};

// Keeps secrets in memory; `persistent` is what it reports (tests use true to stand in for a
// keyring that survives between objects).
class MemorySecretStore : public SecretStore {
public:
    explicit MemorySecretStore(bool persistent = false) : m_persistent(persistent) {}
    std::optional<QString> read(const QString &account) override;
    void write(const QString &account, const QString &secret) override;
    void remove(const QString &account) override;
    bool persistent() const override { return m_persistent; }

private:
    bool m_persistent;
    QHash<QString, QString> m_values;
};

// The system keyring through QtKeychain (Secret Service, KWallet, Keychain, Credential Store).
// When the keyring cannot be reached it switches, for the rest of the session, to memory.
class KeyringSecretStore : public SecretStore {
public:
    explicit KeyringSecretStore(const QString &service = QStringLiteral("Tarvena"));
    std::optional<QString> read(const QString &account) override;
    void write(const QString &account, const QString &secret) override;
    void remove(const QString &account) override;
    bool persistent() const override { return !m_fallenBack; }

private:
    bool keyringUsable() const;
    void fallBack();
    QString m_service;
    bool m_fallenBack = false;
    MemorySecretStore m_session;
};

}  // namespace tvn::config
