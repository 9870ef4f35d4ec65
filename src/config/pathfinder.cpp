/*
 * Turns a purpose name into a per-user path by joining a folder taken from the environment with
 * fixed components, creating the folder on the way. Each lookup asks PlatformInfo::active() once,
 * so a single override slot redirects all the rules, including buildfile, which goes through
 * getdefaultspath. The rules read variables through the platform's env callback, so an override
 * can supply its own environment.
 */
#include "config/pathfinder.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QSysInfo>

#include "base/errors.h"

namespace tvn::config {

namespace {

// The slot has no lock, so an override must not be set while another thread resolves a path.
std::optional<PlatformInfo> &overrideSlot()
{
    static std::optional<PlatformInfo> slot;
    return slot;
}

// Only an absent variable throws; one set to an empty text is returned as it is. A platform
// without an env callback counts every variable as unset.
QString requireEnv(const PlatformInfo &p, const QString &name)
{
    const std::optional<QString> v = p.env ? p.env(name) : std::nullopt;
    if (!v)
        throw KeyError(QStringLiteral("'%1'").arg(name));
    return *v;
}

// Joins path components with the platform's separator, as the platform's own path joining does
// for relative components.
QString join(const QString &sep, const QStringList &parts)
{
    QString out;
    for (int i = 0; i < parts.size(); ++i) {
        if (i == 0) {
            out = parts[i];
            continue;
        }
        // A backslash counts as a separator only where it is the platform's own; elsewhere it is
        // an ordinary file name character.
        const bool endsWithSep = out.endsWith('/') || (sep == QStringLiteral("\\") && out.endsWith('\\'));
        if (!out.isEmpty() && !endsWithSep)
            out += sep;
        out += parts[i];
    }
    return out;
}

void makeFolder(const QString &path)
{
    // mkpath succeeds when the folder already exists, so a folder made meanwhile by another
    // process is no error.
    if (!QDir().mkpath(path) || !QFileInfo(path).isDir())
        throw IOError(QStringLiteral("Cannot create the folder \"%1\".").arg(path));
}

QString parentOf(const QString &file, const QString &sep)
{
    // Windows paths may mix both separators, so the later one marks the end of the folder.
    const int cut = std::max(file.lastIndexOf(sep), file.lastIndexOf('/'));
    return cut > 0 ? file.left(cut) : file;
}

}  // namespace

PlatformInfo PlatformInfo::current()
{
    PlatformInfo p;
#if defined(Q_OS_WIN)
    p.osName = QStringLiteral("Windows");
#elif defined(Q_OS_MACOS)
    p.osName = QStringLiteral("Darwin");
#elif defined(Q_OS_LINUX)
    p.osName = QStringLiteral("Linux");
#else
    p.osName = QSysInfo::kernelType();
#endif
    p.env = [](const QString &name) -> std::optional<QString> {
        const QByteArray key = name.toLocal8Bit();
        // Asked first because qEnvironmentVariable alone gives an empty text for an unset variable
        // too, and requireEnv must tell the two apart.
        if (!qEnvironmentVariableIsSet(key.constData()))
            return std::nullopt;
        return qEnvironmentVariable(key.constData());
    };
    return p;
}

PlatformInfo PlatformInfo::active()
{
    return overrideSlot() ? *overrideSlot() : current();
}

void PlatformInfo::setOverride(std::optional<PlatformInfo> platform)
{
    overrideSlot() = std::move(platform);
}

std::optional<QString> getdefaultspath(const QString &ref)
{
    const bool doc = ref == QLatin1String("Doc");
    const bool ui = ref == QLatin1String("uiconfig");
    const bool sys = ref == QLatin1String("sysconfig");
    if (!doc && !ui && !sys)
        return std::nullopt;
    const PlatformInfo p = PlatformInfo::active();
    const bool windows = p.osName == QLatin1String("Windows");
    const bool unixLike = p.osName == QLatin1String("Linux") || p.osName == QLatin1String("Darwin");
    if (!windows && !unixLike) {
        if (doc)
            throw ValueError(QStringLiteral("No documents folder is defined for the platform \"%1\".").arg(p.osName));
        return std::nullopt;
    }
    const QString sep = windows ? QStringLiteral("\\") : QStringLiteral("/");
    if (doc) {
        QString path;
        if (windows) {
            // The empty last component leaves a trailing separator: a USERPROFILE of C:\Users\x
            // ends up as "C:/Users/x/Documents/" after the replacement below.
            path = join(sep, {requireEnv(p, QStringLiteral("USERPROFILE")), QStringLiteral("Documents"), QString()});
            path.replace('\\', '/');
        } else {
            path = join(
                sep, {requireEnv(p, QStringLiteral("HOME")), QStringLiteral(".Tarvena"), QStringLiteral("Documents")});
        }
        makeFolder(path);
        return path;
    }
    const QString file = ui ? QStringLiteral("Settingsbase.ini") : QStringLiteral("sysconfig.ini");
    QString path;
    if (windows)
        path = join(sep, {requireEnv(p, QStringLiteral("APPDATA")), QStringLiteral("Tarvena"), file});
    else
        path = join(
            sep, {requireEnv(p, QStringLiteral("HOME")), QStringLiteral(".Tarvena"), QStringLiteral("setting"), file});
    // Only the parent is made: with HOME=/home/x that is /home/x/.Tarvena/setting, and the ini
    // file may still be absent.
    makeFolder(parentOf(path, sep));
    return path;
}

QString buildfile(const std::optional<QString> &file)
{
    // Dereferenced without a check because "Doc" either yields a path or throws, never nullopt.
    const QString folder = *getdefaultspath(QStringLiteral("Doc"));
    return folder + '/' + file.value_or(QStringLiteral("None"));
}

}  // namespace tvn::config
