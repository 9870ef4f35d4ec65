/*
 * Builds the default settings document once and hands out a reference to it. The rows of the
 * settings table come first, grouped by section, and the chat section with its nested part is
 * added after them.
 */
#include "config/settingsbase.h"

#include <QCoreApplication>
#include <QDir>

#include "config/settingkeys.h"

namespace tvn::config {

QString installationFolder()
{
    // applicationDirPath() needs the application object; without one the working directory is
    // used.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

QString defaultModelPath()
{
    return QDir::toNativeSeparators(installationFolder() + QStringLiteral("/tracestore/model.tvn"));
}

QString defaultMplrcPath()
{
    return QDir::toNativeSeparators(installationFolder() + QStringLiteral("/mpl-data/matplotlibrc"));
}

namespace {

IniSection buildDefaults()
{
    IniSection table;
    for (const SettingRow &row : settingTable()) {
        if (!row.written)
            continue;
        const QString section = QString::fromLatin1(row.key.section);
        IniSection *into = table.findSection(section);
        if (!into)
            into = &table.setSection(section, IniSection());
        into->set(QString::fromLatin1(row.key.name), row.value);
    }

    IniSection gpt;
    gpt.set(QStringLiteral("backend"), QStringLiteral("Ollama"));
    gpt.set(QStringLiteral("api_url"), QString::fromLatin1(kDefaultChatUrl));
    gpt.set(QStringLiteral("api_key"), QString(""));
    gpt.set(QStringLiteral("model_name"), QStringLiteral("deepseek-r1:32b"));
    IniSection chat;
    chat.setSection(QStringLiteral("gpt"), gpt);

    table.setSection(QStringLiteral("raridovuvuzured"), chat);
    return table;
}

}  // namespace

const IniSection &defaultconfig()
{
    // Built on the first call and then kept, so the paths in it stay as they were computed at that
    // moment.
    static const IniSection table = buildDefaults();
    return table;
}

}  // namespace tvn::config
