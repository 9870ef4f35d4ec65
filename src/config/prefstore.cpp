#include "config/prefstore.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include "base/errors.h"
#include "base/fileops.h"
#include "base/version.h"
#include "config/pathfinder.h"
#include "config/settingkeys.h"
#include "config/settingsbase.h"

Q_LOGGING_CATEGORY(lcPrefstore, "prefstore")

namespace tvn::config {

const QString Settingsbase::kSecretSection = QStringLiteral("raridovuvuzured");
const QString Settingsbase::kSecretSubsection = QStringLiteral("gpt");
const QString Settingsbase::kSecretKey = QStringLiteral("api_key");
const QString Settingsbase::kSecretAccount = QStringLiteral("raridovuvuzured/gpt/api_key");

namespace {
// A missing key is no error for the caller (it gets nothing back), only a line in the log.
void logLookupError(const QString &text)
{
    qCWarning(lcPrefstore).noquote() << text;
}
}  // namespace

Settingsbase::Settingsbase(const std::optional<QString> &filename, std::shared_ptr<SecretStore> secrets)
    : m_filename(filename), m_secrets(std::move(secrets))
{
    if (m_filename && QFileInfo::exists(*m_filename)) {
        QFile f(*m_filename);
        if (!f.open(QIODevice::ReadOnly))
            throw IOError(QStringLiteral("Cannot read the settings file \"%1\": %2").arg(*m_filename, f.errorString()));
        try {
            m_doc = IniDocument::parse(f.readAll());
        } catch (const FormatError &e) {
            throw FormatError(QStringLiteral("The settings file \"%1\" is broken: %2").arg(*m_filename, e.message()));
        }
    }
    loadSecret();
}

void Settingsbase::loadSecret()
{
    if (!m_secrets)
        return;
    m_storedSecret = m_secrets->read(kSecretAccount);
    IniSection *chat = m_doc.root().findSection(kSecretSection);
    IniSection *gpt = chat ? chat->findSection(kSecretSubsection) : nullptr;
    if (!gpt || gpt->isSection(kSecretKey))
        return;
    const QVariant inFile = gpt->get(kSecretKey);
    // A key written in clear text by an older version stays in use; the next write moves it.
    if (inFile.isValid() && !inFile.toString().isEmpty()) {
        m_fileSecret = inFile.toString();
        return;
    }
    if (inFile.isValid() && m_storedSecret && !m_storedSecret->isEmpty())
        gpt->set(kSecretKey, *m_storedSecret);
}

void Settingsbase::storeSecret()
{
    if (!m_secrets)
        return;
    const IniSection *chat = m_doc.root().findSection(kSecretSection);
    const IniSection *gpt = chat ? chat->findSection(kSecretSubsection) : nullptr;
    const QString current = gpt ? gpt->get(kSecretKey).toString() : QString();
    if (current == m_storedSecret.value_or(QString()))
        return;
    if (current.isEmpty())
        m_secrets->remove(kSecretAccount);
    else
        m_secrets->write(kSecretAccount, current);
    m_storedSecret = current.isEmpty() ? std::nullopt : std::optional<QString>(current);
}

bool Settingsbase::secretOutlivesSession() const
{
    const IniSection *chat = m_doc.root().findSection(kSecretSection);
    const IniSection *gpt = chat ? chat->findSection(kSecretSubsection) : nullptr;
    const QString current = gpt && !gpt->isSection(kSecretKey) ? gpt->get(kSecretKey).toString() : QString();
    return current.isEmpty() || secretsPersistent() || current == m_fileSecret;
}

void Settingsbase::write()
{
    if (!m_filename)
        return;
    // The store first: whether it keeps the key decides what the file may drop. A failure
    // after it leaves the file as it was, and the store holding the value the settings hand out.
    storeSecret();
    const bool kept = secretsPersistent();
    IniDocument out = m_doc;
    QString inFile(QLatin1String(""));
    if (IniSection *chat = out.root().findSection(kSecretSection))
        if (IniSection *gpt = chat->findSection(kSecretSubsection))
            if (gpt->contains(kSecretKey) && !gpt->isSection(kSecretKey)) {
                // a clear-text key the file already holds stays there while nothing else keeps it
                if (!kept && !m_fileSecret.isEmpty() && gpt->get(kSecretKey).toString() == m_fileSecret)
                    inFile = m_fileSecret;
                gpt->set(kSecretKey, inFile);
            }
    const QByteArray bytes = out.serialize();  // throws before the file is touched

    try {
        writeWholeFile(*m_filename, bytes);
    } catch (const IOError &e) {
        throw IOError(QStringLiteral("Cannot write the settings file \"%1\": %2").arg(*m_filename, e.message()));
    }
    m_fileSecret = inFile;
}

IniSection *Settingsbase::operator[](const QString &name)
{
    IniSection *s = m_doc.root().findSection(name);
    if (!s)
        logLookupError(m_doc.root().contains(name) ? QStringLiteral("'%1' is not a section").arg(name)
                                                   : QStringLiteral("'%1'").arg(name));
    return s;
}

QVariant Settingsbase::value(const QString &name) const
{
    if (!m_doc.root().contains(name) || m_doc.root().isSection(name)) {
        logLookupError(m_doc.root().contains(name) ? QStringLiteral("'%1' is a section").arg(name)
                                                   : QStringLiteral("'%1'").arg(name));
        return {};
    }
    return m_doc.root().value(name);
}

QVariant Settingsbase::get(const QString &key, const QVariant &defaultValue) const
{
    return m_doc.root().get(key, defaultValue);
}

void Settingsbase::setItem(const QString &name, const QVariant &value)
{
    m_doc.root().set(name, value);
    write();
}

void Settingsbase::setItem(const QString &name, const IniSection &section)
{
    replaceSection(name, section);
    write();
}

void Settingsbase::replaceSection(const QString &name, const IniSection &section)
{
    if (name != kSecretSection || secretsPersistent()) {
        m_doc.root().setSection(name, section);
        return;
    }
    // Without a keyring the key in the document is kept nowhere else (the file's clear-text key,
    // or one typed this session): a section put in its place whole keeps it, else a version
    // change, which rebuilds the section, would lose the key the user typed.
    const IniSection *chat = m_doc.root().findSection(kSecretSection);
    const IniSection *gpt = chat ? chat->findSection(kSecretSubsection) : nullptr;
    const QString key = gpt && !gpt->isSection(kSecretKey) ? gpt->get(kSecretKey).toString() : QString();
    IniSection &placed = m_doc.root().setSection(name, section);
    if (IniSection *entry = placed.findSection(kSecretSubsection);
        !key.isEmpty() && entry && !entry->isSection(kSecretKey) && entry->get(kSecretKey).toString().isEmpty())
        entry->set(kSecretKey, key);
}

namespace {

// Where a damaged settings file is kept: "<file>.bak", or the first free "<file>.bakN" when
// earlier damages left backups, so that a later damage never removes the file that still held
// the user's settings.
QString backupName(const QString &path)
{
    QString name = path + QStringLiteral(".bak");
    for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = path + QStringLiteral(".bak%1").arg(n);
    return name;
}

}  // namespace

std::unique_ptr<Settingsbase> initConfig(std::shared_ptr<SecretStore> secrets)
{
    const std::optional<QString> path = getdefaultspath(QStringLiteral("sysconfig"));
    const IniSection &defaults = defaultconfig();
    std::unique_ptr<Settingsbase> cfg;
    QString unkept;  // why the settings live in memory only
    if (path && (QFileInfo::exists(*path) || QFileInfo(*path).isSymLink())) {
        try {
            cfg = std::make_unique<Settingsbase>(path, secrets);
        } catch (const FormatError &e) {
            // Keep the unreadable file for the user and start again from the defaults.
            const QString backup = backupName(*path);
            qCWarning(lcPrefstore) << e.message() << "- kept as" << backup << "and rebuilt from the defaults";
            if (QFile::rename(*path, backup))
                cfg = std::make_unique<Settingsbase>(path, secrets);
            else
                unkept = QStringLiteral("the broken settings file \"%1\" cannot be moved aside").arg(*path);
        } catch (const IOError &e) {
            unkept = e.message();
        }
    } else {
        cfg = std::make_unique<Settingsbase>(path, secrets);
    }
    if (!unkept.isEmpty()) {
        // A file that cannot be read or moved is left alone: writing over it would lose it.
        cfg = std::make_unique<Settingsbase>(std::nullopt, secrets);
    }
    const IniSection &root = cfg->document().root();
    const QVariant version = storedSetting(root, settingkeys::version);
    const bool rebuild = !root.findSection(QString::fromLatin1(settingkeys::version.section)) || !version.isValid() ||
                         version.toString() != programVersion() ||
                         !root.findSection(QString::fromLatin1(settingkeys::mplrcpath.section));
    if (rebuild)
        for (const QString &name : defaults.keys())
            cfg->replaceSection(name, defaults.section(name));
    writeSetting(cfg->document().root(), settingkeys::mplrcpath, defaultMplrcPath());
    writeSetting(cfg->document().root(), settingkeys::modelpath, defaultModelPath());
    try {
        cfg->write();
    } catch (const IOError &e) {
        // A settings folder that is read-only, a full disk: the program runs on the settings in
        // memory, and the file stays as it was.
        unkept = e.message();
    }
    if (!unkept.isEmpty()) {
        qCWarning(lcPrefstore).noquote() << unkept << "- the settings of this session will not be kept";
        cfg->setFilename(std::nullopt);
        cfg->setUnkept(unkept);
    }
    return cfg;
}

Settingsbase &baseconfig()
{
    static const std::unique_ptr<Settingsbase> instance = initConfig();
    return *instance;
}

}  // namespace tvn::config
