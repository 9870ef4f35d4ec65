#pragma once
// The process-wide settings object over the settings file sysconfig.ini, and its start-up merge
// with the default table.
#include <memory>
#include <optional>

#include <QString>
#include <QVariant>

#include "config/inicodec.h"
#include "config/secretstore.h"

namespace tvn::config {

// A settings document bound to a file. Assigning a top-level entry writes the file at once;
// changing a key inside a section changes memory only, until `write`. Every write replaces the
// whole file atomically: a failed write leaves the old file as it was.
//
// The chat service key (raridovuvuzured/gpt/api_key) is handed out like any other value but is
// never written to the file: it goes to the secret store, and the file keeps an empty value. A
// key an older file holds in clear text is read, and leaves the file at the next write that a
// keyring keeps it; while no keyring does (secretsPersistent() false) the file keeps that key
// rather than lose it, and a key set then lasts this session only.
class Settingsbase {
public:
    // Opens the document over `filename` (parsed when the file exists, else empty and bound to the
    // name). Without a name the document lives in memory only. FormatError on a broken file,
    // IOError on one that cannot be read.
    explicit Settingsbase(const std::optional<QString> &filename = std::nullopt,
                          std::shared_ptr<SecretStore> secrets = SecretStore::system());

    std::optional<QString> filename() const { return m_filename; }
    // Later writes go to the new file; nothing is read from it.
    void setFilename(const std::optional<QString> &filename) { m_filename = filename; }

    // Writes the whole document to its file (nothing without a file name). IOError on failure,
    // ValueError when a value cannot be quoted; the old file stays in both cases.
    void write();

    // The section of that name, or null after printing the lookup error to standard output.
    IniSection *operator[](const QString &name);
    // The top-level value of that name, or null after printing the lookup error.
    QVariant value(const QString &name) const;
    // The top-level value of that name, or `defaultValue` when absent.
    QVariant get(const QString &key, const QVariant &defaultValue = QVariant()) const;
    // Top-level assignment: stores the value (a section is copied) and writes the file.
    void setItem(const QString &name, const QVariant &value);
    void setItem(const QString &name, const IniSection &section);
    // The section put in place whole, in memory (setItem without the write). Without a keyring
    // the chat service key the document holds stays: it is kept nowhere else.
    void replaceSection(const QString &name, const IniSection &section);

    // Why the settings of this session are not kept (the file could not be read or written, see
    // initConfig); empty while they are.
    QString unkept() const { return m_unkept; }
    void setUnkept(const QString &reason) { m_unkept = reason; }

    IniDocument &document() { return m_doc; }
    const IniDocument &document() const { return m_doc; }
    // False when secrets last for this session only (no system keyring answered).
    bool secretsPersistent() const { return m_secrets && m_secrets->persistent(); }
    // Whether the chat service key now in the document is kept beyond this session: by a keyring,
    // or as the clear-text key the file already holds; true for no key.
    bool secretOutlivesSession() const;

    // Where the chat service key sits in the document, and its name in the secret store.
    static const QString kSecretSection, kSecretSubsection, kSecretKey, kSecretAccount;

private:
    void loadSecret();
    void storeSecret();

    std::optional<QString> m_filename;
    IniDocument m_doc;
    std::shared_ptr<SecretStore> m_secrets;
    std::optional<QString> m_storedSecret;  // what the secret store holds, as far as we know
    QString m_fileSecret;                   // the key the file holds in clear text, if any
    QString m_unkept;
};

// Opens the settings file of this platform, fills it from the defaults on the first run and after
// a version change (each default section replaces the stored one whole), refreshes the two
// installation paths and writes. A file that cannot be parsed, or lacks General or matplotlib, is
// rebuilt from the defaults; a file that cannot be parsed is kept as "<file>.bak" (or the first
// free "<file>.bakN": no earlier backup is replaced). Never throws for the file: when it cannot
// be read, moved aside or written, the settings live in memory (no file name) and unkept() says
// why.
std::unique_ptr<Settingsbase> initConfig(std::shared_ptr<SecretStore> secrets = SecretStore::system());

// The one settings object of the process, made by initConfig on first use (GUI thread).
Settingsbase &baseconfig();

}  // namespace tvn::config
