#include "chart/figdensityeditor.h"

#include <QIcon>

#include "base/dictread.h"
#include "base/errors.h"
#include "chartdoc/glyphoutlines.h"

namespace tvn::chart {

namespace {

const QVariant &need(const Dict &rec, const QString &key)
{
    const QVariant *v = rec.find(key);
    if (!v)
        throw KeyError(QStringLiteral("'%1'").arg(key));
    return *v;
}

}  // namespace

SCEditer2::SCEditer2(const Dict &parm, QWidget *parent) : ColourMappedEditor(parent)
{
    setupUi(this);
    m_parm = parm;
    buildColourControls({gridLayout_35, gridLayout_11, formLayout, 16, 17, 250});
    for (const auto &[code, label] : markerTable()) {
        QIcon icon;
        icon.addFile(QStringLiteral(":/marker/%1.svg").arg(label), QSize(50, 50));
        mkstyle->addItem(icon, label, code);
    }
}

void SCEditer2::writeControls()
{
    const Dict &p = m_parm;
    // every key is looked up first, so a record the editor cannot show changes no control
    for (const char *key :
         {"legend",       "norm",         "alpha",     "cmap",         "clim",          "s",
          "marker",       "ylocator",     "ylctvalue", "color_yt",     "length_yt",     "width_yt",
          "pad_yt",       "yfmt",         "yfmtvalue", "fontname_ytl", "fontstyle_ytl", "fontweight_ytl",
          "fontsize_ytl", "color_ytl",    "barvis",    "location",     "pad",           "fraction",
          "aspect",       "ylabel",       "blloc",     "fontname_yl",  "fontstyle_yl",  "fontweight_yl",
          "fontsize_yl",  "fontcolor_yl", "pad_yl"})
        need(p, QLatin1String(key));
    // a locator or formatter the lists do not offer (a stored colour bar's own) leaves its list
    // where it is and comes back as stored while the list is not touched
    // the list shows a code by its name in the marker table, so each spelling of "no marker"
    // ("none", a blank, the empty text) shows as "nothing", which stands for "None"
    const QVariant code = need(p, "marker");
    int at = -1;
    for (const chartdoc::MarkerSymbol &m : chartdoc::markerSymbols())
        if (pyEqual(m.symbol, code)) {
            at = mkstyle->findText(m.name, Qt::MatchExactly | Qt::MatchCaseSensitive);
            break;
        }
    if (at < 0)
        throw ValueError(QStringLiteral("marker '%1' is not offered").arg(code.toString()));

    sclabeledit->setText(readText(p, "legend"));
    writeCmap(p);
    writeClim(p);
    writeAlpha(p);
    writeSize(p.value("s"));
    mkstyle->setCurrentIndex(at);
    writeNorm(p);
    writeBar(p);
}

Dict SCEditer2::readControls() const
{
    Dict r;
    r.insert("legend", sclabeledit->text());
    r.insert("norm", m_norm.toVariant());
    r.insert("alpha", readAlpha());
    r.insert("cmap", readCmap());
    r.insert("clim", readClim());
    r.insert("s", readSize());
    r.insert("marker", mkstyle->currentData());
    readBar(r);
    return r;
}

void SCEditer2::writeSize(const QVariant &s)
{
    mksize->setValue(requireNumber(s, "s"));
}

QVariant SCEditer2::readSize() const
{
    return mksize->value();
}

}  // namespace tvn::chart
