/*
 * A text browser that checks a URL's scheme twice: on a click, before openLink gets it, and on
 * loading a resource.
 */
#include "assistant/answerbrowser.h"

#include <QDesktopServices>

namespace tvn::assistant {

AnswerBrowser::AnswerBrowser(QWidget *parent) : QTextBrowser(parent)
{
    // an answer is untrusted text: only web links are opened, never local files or programs
    openLink = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    // Otherwise the browser would navigate to the clicked target itself, besides emitting
    // anchorClicked.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) {
        if (isOpenableLink(url) && openLink)
            openLink(url);
    });
}

bool AnswerBrowser::isOpenableLink(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QVariant AnswerBrowser::loadResource(int type, const QUrl &name)
{
    const QString scheme = name.scheme().toLower();
    // A relative name such as "a.png" has an empty scheme, so it gets the empty result below and
    // the base class never looks for a file.
    if (scheme == QLatin1String("data") || scheme == QLatin1String("qrc"))
        return QTextBrowser::loadResource(type, name);
    return {};
}

}  // namespace tvn::assistant
