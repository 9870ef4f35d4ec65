/*
 * Keeps a fixed theme table and one shared object holding a copy of the current row. Switching
 * themes only changes that copy; a caller passes its qssfile to readQss to get the sheet's text.
 */
#include "windowkinds/tvntheme.h"

#include <QFile>

namespace tvn::windowkinds {

const QList<ThemeEntry> &stylelist()
{
    static const QList<ThemeEntry> themes = {
        {QStringLiteral("lightblue"), QStringLiteral("blue"), QStringLiteral(":/qss/lightblue.qss")},
        {QStringLiteral("dark"), QStringLiteral("white"), QStringLiteral(":/qss/dark.qss")},
        {QStringLiteral("classic"), QStringLiteral("black"), QStringLiteral(":/qss/classic.qss")},
    };
    return themes;
}

void TvnTheme::setStyle(const QString &name)
{
    // The match is exact, case included: "Dark" finds no row and m_current stays as it was.
    for (const ThemeEntry &entry : stylelist()) {
        if (entry.name == name) {
            m_current = entry;
            return;
        }
    }
}

TvnTheme &tvntheme()
{
    static TvnTheme theme;
    return theme;
}

QString CommonHelper::readQss(const QString &style)
{
    QFile file(style);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll());
}

}  // namespace tvn::windowkinds
