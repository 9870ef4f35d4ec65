#include "config/translationpack.h"

#include <QCoreApplication>
#include <QTranslator>

// Made by the resource compiler for the library's translation resource.
int qInitResources_tvn_config_translations();
int qCleanupResources_tvn_config_translations();

namespace tvn::translationpack {

namespace {
bool g_registered = false;
}

void qInitResources()
{
    if (g_registered)
        return;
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
    if (!translator.load(QString::fromLatin1(kCatalogue)))
        return false;
    return QCoreApplication::installTranslator(&translator);
}

void remove(QTranslator &translator)
{
    QCoreApplication::removeTranslator(&translator);
}

}  // namespace tvn::translationpack
