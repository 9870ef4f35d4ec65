#include "plot/fonts.h"

#include <QFontDatabase>
#include <QHash>

#include "base/errors.h"
#include "plot/rcparams.h"

namespace tvn::plot {

namespace {

const QHash<QString, int> &weightTable()
{
    static const QHash<QString, int> t = {
        {"ultralight", 100}, {"light", 200}, {"normal", 400},     {"regular", 400},  {"book", 400},
        {"medium", 500},     {"roman", 500}, {"semibold", 600},   {"demibold", 600}, {"demi", 600},
        {"bold", 700},       {"heavy", 800}, {"extra bold", 800}, {"black", 900},
    };
    return t;
}

QStringList expandFamily(const QString &f)
{
    static const QStringList generic = {"serif", "sans-serif", "sans serif", "cursive", "fantasy", "monospace", "sans"};
    if (generic.contains(f.toLower())) {
        QString key = f.toLower();
        if (key == "sans serif" || key == "sans")
            key = "sans-serif";
        QStringList out;
        for (const QVariant &v : rc().value("font." + key).toList())
            out << v.toString();
        return out;
    }
    return {f};
}

}  // namespace

FontProperties::FontProperties()
{
    for (const QVariant &v : rc().value("font.family").toList())
        m_family << v.toString();
    m_style = rc().text("font.style");
    m_weight = rc().value("font.weight");
    m_size = rc().value("font.size");
}

void FontProperties::setFamily(const QVariant &f)
{
    if (f.typeId() == QMetaType::QString)
        m_family = QStringList{f.toString()};
    else
        m_family = f.toStringList();
    if (m_family.isEmpty())
        m_family = QStringList{"sans-serif"};
}

void FontProperties::setStyle(const QString &s)
{
    if (s != "normal" && s != "italic" && s != "oblique")
        throw ValueError(QStringLiteral("'%1' is not a valid value for style; supported values are 'normal', "
                                        "'italic', 'oblique'")
                             .arg(s));
    m_style = s;
}

void FontProperties::setWeight(const QVariant &w)
{
    if (w.typeId() == QMetaType::QString) {
        bool ok = false;
        const int n = w.toString().toInt(&ok);
        if (ok) {
            m_weight = n;
            return;
        }
        if (!weightTable().contains(w.toString()))
            throw ValueError(QStringLiteral("weight is invalid"));
        m_weight = w.toString();
        return;
    }
    const int n = w.toInt();
    if (n < 0 || n > 1000)
        throw ValueError(QStringLiteral("weight is invalid"));
    m_weight = n;
}

void FontProperties::setSize(const QVariant &s)
{
    if (s.typeId() == QMetaType::QString) {
        rc().fontSizePoints(s);  // validates
        bool ok = false;
        const double d = s.toString().toDouble(&ok);
        m_size = ok ? QVariant(d) : s;
        return;
    }
    m_size = s.toDouble();
}

double FontProperties::sizeInPoints() const
{
    return std::max(1.0, rc().fontSizePoints(m_size));
}

int FontProperties::numericWeight() const
{
    if (m_weight.typeId() == QMetaType::QString)
        return weightTable().value(m_weight.toString(), 400);
    return m_weight.toInt();
}

QString FontProperties::resolvedFamily() const
{
    static QStringList known;
    static bool loaded = false;
    if (!loaded) {
        known = QFontDatabase::families();
        loaded = true;
    }
    for (const QString &f : m_family)
        for (const QString &name : expandFamily(f))
            for (const QString &k : known)
                if (k.compare(name, Qt::CaseInsensitive) == 0)
                    return k;
    return QStringLiteral("DejaVu Sans");
}

QFont FontProperties::toQFont() const
{
    QFont f(resolvedFamily());
    f.setPointSizeF(sizeInPoints());
    f.setWeight(QFont::Weight(std::clamp(numericWeight(), 1, 1000)));
    f.setStyle(m_style == "italic"    ? QFont::StyleItalic
               : m_style == "oblique" ? QFont::StyleOblique
                                      : QFont::StyleNormal);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(true);
    return f;
}

bool FontProperties::operator==(const FontProperties &o) const
{
    return m_family == o.m_family && m_style == o.m_style && m_weight == o.m_weight && m_size == o.m_size;
}

QStringList availableFontFamilies()
{
    QStringList l = QFontDatabase::families();
    l.sort(Qt::CaseInsensitive);
    return l;
}

bool addFontFile(const QString &path)
{
    return QFontDatabase::addApplicationFont(path) >= 0;
}

}  // namespace tvn::plot
