#include "shell/shellsettings.h"

#include "config/prefstore.h"

namespace tvn::shell {

QVariant setting(const QString &section, const QString &key, const QVariant &fallback)
{
    IniSection *s = baseconfig().document().root().findSection(section);
    return s ? s->get(key, fallback) : fallback;
}

void setSetting(const QString &section, const QString &key, const QVariant &value)
{
    IniSection &root = baseconfig().document().root();
    IniSection *s = root.findSection(section);
    if (!s)
        s = &root.setSection(section, IniSection());
    s->set(key, value);
}

void writeSettings()
{
    baseconfig().write();
}

QString updateIndexUrl()
{
    return setting(QStringLiteral("General"), QStringLiteral("updateurl"),
                   QStringLiteral("https://tarvena.org/pypi/tarvena/json"))
        .toString();
}

QString installPageUrl()
{
    return setting(QStringLiteral("General"), QStringLiteral("installurl"),
                   QStringLiteral("https://tarvena.org/install"))
        .toString();
}

QString websiteUrl()
{
    return setting(QStringLiteral("General"), QStringLiteral("website"), QStringLiteral("https://tarvena.org"))
        .toString();
}

}  // namespace tvn::shell
