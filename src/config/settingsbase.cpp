#include "config/settingsbase.h"

#include <QCoreApplication>
#include <QDir>

#include "base/version.h"

namespace tvn {

QString installationFolder()
{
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
    IniSection general;
    general.set(QStringLiteral("version"), programVersion());
    general.set(QStringLiteral("windowstyle"), QStringLiteral("default"));
    general.set(QStringLiteral("iconstyle"), QStringLiteral("blue"));
    general.set(QStringLiteral("language"), QStringLiteral("zh-CN"));
    general.set(QStringLiteral("theme"), QStringLiteral("lightblue"));
    general.set(QStringLiteral("modelpath"), defaultModelPath());

    IniSection mpl;
    mpl.set(QStringLiteral("pltstyle"), QStringLiteral("default"));
    mpl.set(QStringLiteral("figwidth"), 12);
    mpl.set(QStringLiteral("figheight"), 10);
    mpl.set(QStringLiteral("figdpi"), 100);
    mpl.set(QStringLiteral("colormap"), QStringLiteral("jet"));
    mpl.set(QStringLiteral("mplrcpath"), defaultMplrcPath());

    IniSection pg;
    pg.set(QStringLiteral("originalcolor"), QStringLiteral("#1f77b4ff"));
    pg.set(QStringLiteral("fitcolor"), QStringLiteral("#ff7f0eff"));
    pg.set(QStringLiteral("curvecolor"), QStringLiteral("#2ca02cff"));
    pg.set(QStringLiteral("plotDataitemcolor"), QStringLiteral("blue"));
    pg.set(QStringLiteral("curosecolor"), QStringLiteral("#DAA520"));
    pg.set(QStringLiteral("curosewidth"), 3);
    pg.set(QStringLiteral("baselinecolor"), QStringLiteral("red"));
    pg.set(QStringLiteral("labelcolor"), QStringLiteral("#DAA520"));
    pg.set(QStringLiteral("labelmarkersize"), 15);

    IniSection nano;
    nano.set(QStringLiteral("mergeth"), 1);
    nano.set(QStringLiteral("baselinepoint"), 100);
    nano.set(QStringLiteral("th"), 3);

    IniSection gpt;
    gpt.set(QStringLiteral("backend"), QStringLiteral("Ollama"));
    gpt.set(QStringLiteral("api_url"), QString::fromLatin1(kDefaultChatUrl));
    gpt.set(QStringLiteral("api_key"), QString(""));
    gpt.set(QStringLiteral("model_name"), QStringLiteral("deepseek-r1:32b"));
    IniSection chat;
    chat.setSection(QStringLiteral("gpt"), gpt);

    IniSection table;
    table.setSection(QStringLiteral("General"), general);
    table.setSection(QStringLiteral("matplotlib"), mpl);
    table.setSection(QStringLiteral("pyqtgraph"), pg);
    table.setSection(QStringLiteral("nanopore"), nano);
    table.setSection(QStringLiteral("raridovuvuzured"), chat);
    return table;
}

}  // namespace

const IniSection &defaultconfig()
{
    static const IniSection table = buildDefaults();
    return table;
}

}  // namespace tvn
