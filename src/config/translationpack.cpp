#include "config/translationpack.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

// Made by the resource compiler for the library's translation resource.
int qInitResources_tvn_config_translations();
int qCleanupResources_tvn_config_translations();

namespace tvn::config::translationpack {

namespace {
bool g_registered = false;

// Qt's own texts (the file chooser, colour and font pickers, a line edit's menu) from the
// catalogue Qt installs beside itself; empty where it is not installed (they stay English).
QTranslator &qtCatalogue()
{
    static QTranslator t;
    static const bool loaded = t.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                                      QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    Q_UNUSED(loaded);
    return t;
}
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
    if (!translator.load(QString::fromLatin1(kCatalogue)))
        return false;
    // Qt's catalogue goes in first: the one installed last is searched first, so where both
    // translate a text (the message box buttons) ours holds
    if (QTranslator &qt = qtCatalogue(); !qt.isEmpty())
        QCoreApplication::installTranslator(&qt);
    return QCoreApplication::installTranslator(&translator);
}

void remove(QTranslator &translator)
{
    QCoreApplication::removeTranslator(&translator);
    QCoreApplication::removeTranslator(&qtCatalogue());
}

}  // namespace tvn::config::translationpack
