#include "config/translationpack.h"

#include <QCoreApplication>
#include <QFile>
#include <QTranslator>

// Made by the resource compiler for the library's translation resource.
int qInitResources_tvn_config_translations();
int qCleanupResources_tvn_config_translations();

namespace tvn::config::translationpack {

namespace {
bool g_registered = false;
}  // namespace

void qInitResources()
{
    if (g_registered)
        return;
    // The resource object registers itself at start-up when it is linked in; register it here
    // only when that did not happen, so it is never registered twice.
    if (!QFile::exists(QString::fromLatin1(kCatalogue)))
        ::qInitResources_tvn_config_translations();
    g_registered = true;
}

void qCleanupResources()
{
    if (!g_registered)
        return;
    ::qCleanupResources_tvn_config_translations();
    g_registered = false;
}

bool install(QTranslator &translator)
{
    qInitResources();
    // ours alone: Qt's own dialogs and buttons stay English under Chinese, like every text the
    // catalogue holds no entry for
    if (!translator.load(QString::fromLatin1(kCatalogue)))
        return false;
    return QCoreApplication::installTranslator(&translator);
}

void remove(QTranslator &translator)
{
    QCoreApplication::removeTranslator(&translator);
}

}  // namespace tvn::config::translationpack
