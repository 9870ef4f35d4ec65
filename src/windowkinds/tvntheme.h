#pragma once
// The window themes: each names a style sheet and the icon style its icons are drawn in.
#include <QList>
#include <QString>

namespace tvn::windowkinds {

struct ThemeEntry {
    QString name;
    QString icostyle;  // folder of the icon resources (":/<icostyle>/<name>_<icostyle>.svg")
    QString qssfile;   // style-sheet resource
};

// The themes in menu order; "lightblue" is the default.
const QList<ThemeEntry> &stylelist();

// The one shared theme object: assigning `setStyle` a theme name makes that theme current.
class TvnTheme {
public:
    QString style() const { return m_current.name; }
    void setStyle(const QString &name);  // an unknown name keeps the current theme
    QString icostyle() const { return m_current.icostyle; }
    QString qssfile() const { return m_current.qssfile; }

private:
    ThemeEntry m_current = stylelist().first();
};

TvnTheme &tvntheme();

// Reads a style sheet file or resource whole; an unreadable one gives an empty text.
class CommonHelper {
public:
    static QString readQss(const QString &style);
};

}  // namespace tvn::windowkinds
