/*
 * Reads a colour-mapped element and its colour bar into a flat record of keys, and writes such a
 * record back onto a new bar. The readers share one base: the element's label, bar visibility and
 * colour limits, followed by the bar's keys, to which the contour readers add line and label
 * entries. Writing runs in two phases: locator, formatter and colours are built or tried first,
 * and only then are the bar's axis, label and ticks changed. Both directions use the same key
 * names, so a key renamed in one must be renamed in the other.
 */
#include "chartdoc/chartutils.h"

#include "base/errors.h"
#include "chartdoc/chartsettings.h"
#include "plot/artist.h"
#include "plot/colors.h"
#include "plot/fonts.h"
#include "plot/pyformat.h"
#include "plot/rcparams.h"
#include "plot/ticker.h"

namespace tvn::chartdoc::utils {

namespace {

// The suffix picks the text the font belongs to: "yl" for the bar's label, "ytl" for its tick
// labels. The family is passed in because the two callers obtain it differently.
void putFont(Dict &p, const plot::FontProperties &f, const QString &family, const QString &suffix)
{
    p.insert("fontname_" + suffix, family);
    p.insert("fontstyle_" + suffix, f.style());
    p.insert("fontweight_" + suffix, fontWeightOf(f));
    p.insert("fontsize_" + suffix, f.sizeInPoints());
}

// The bar's long-axis keys; without a bar, those a new bar would start with.
Dict barKeys(const plot::Colorbar *bar)
{
    // A record made without a bar has no font or label colour keys. That works with
    // setcolorbarparm, which leaves alone what the record does not name.
    Dict p;
    if (!bar) {
        const plot::TickStyle ts;
        p.insert("ylabel", QString());
        p.insert("blloc", QStringLiteral("center"));
        p.insert("pad_yl", plot::rc().number("axes.labelpad"));
        p.insert("ylocator", QStringLiteral("AutoLocator"));
        p.insert("ylctvalue", Dict().toVariant());
        p.insert("yfmt", QStringLiteral("ScalarFormatter"));
        p.insert("yfmtvalue", Dict().toVariant());
        p.insert("color_yt", plot::rc().value("ytick.color"));
        p.insert("length_yt", plot::rc().number("ytick.major.size"));
        p.insert("width_yt", plot::rc().number("ytick.major.width"));
        p.insert("pad_yt", plot::rc().number("ytick.major.pad"));
        return p;
    }
    // The bar arrives as const but longAxis() is called on a non-const one, hence the cast. The
    // std::as_const calls below pick the const overloads, so reading goes through the const side
    // where there is one.
    plot::Axis &axis = const_cast<plot::Colorbar *>(bar)->longAxis();
    const plot::Text &label = std::as_const(axis).label();
    p.insert("ylabel", label.text());
    p.insert("blloc", axis.labelLoc());
    p.insert("pad_yl", axis.labelpad());
    putFont(p, label.font(), label.fontname(), "yl");
    p.insert("fontcolor_yl", label.color());
    p.insert("ylocator", axis.majorLocator()->className());
    p.insert("ylctvalue", axis.majorLocator()->params().toVariant());
    p.insert("yfmt", axis.majorFormatter()->className());
    p.insert("yfmtvalue", axis.majorFormatter()->params().toVariant());
    const plot::TickStyle &mj = std::as_const(axis).tickStyle(true);
    p.insert("color_yt", mj.color);
    p.insert("length_yt", mj.size);
    p.insert("width_yt", mj.width);
    p.insert("pad_yt", mj.pad);
    const auto labels = axis.tickLabels();
    // The first tick label stands for all of them. With no tick labels, a default font carrying
    // just the tick style's label size takes its place.
    plot::FontProperties tf;
    if (!labels.empty())
        tf = std::as_const(*labels.front()).font();
    else
        tf.setSize(mj.labelsize);
    putFont(p, tf, tf.resolvedFamily(), "ytl");
    // "inherit" means the label takes the tick mark's colour, so the mark's colour is recorded: a
    // red mark with an inheriting label stores red.
    p.insert("color_ytl", mj.labelcolor.toString() == "inherit" ? mj.color : mj.labelcolor);
    return p;
}

Dict mappableKeys(const plot::ScalarMappable &m, const plot::Colorbar *bar)
{
    Dict p;
    const auto *artist = dynamic_cast<const plot::Artist *>(&m);
    p.insert("legend", artist ? artist->label() : QString());
    // A bar that was removed but is still pointed to counts as no bar, both here and in the choice
    // of bar keys below.
    p.insert("barvis", bar != nullptr && !bar->removed());
    const auto [lo, hi] = m.clim();
    // The list has two entries in every case; a limit that is not set is stored as a null value,
    // so readers can index it without testing its size.
    p.insert("clim", QVariantList{lo ? QVariant(*lo) : QVariant(), hi ? QVariant(*hi) : QVariant()});
    for (const auto &kv : barKeys(bar && !bar->removed() ? bar : nullptr))
        p.insert(kv.first, kv.second);
    return p;
}

// A printf form that gives every drawn label's text from its level.
QString labelFormat(const plot::ContourSet &cs, const std::vector<plot::TextPtr> &labels)
{
    // The forms are tried in order and the first that reproduces every compared text wins. Levels
    // 0.5 and 1 drawn as "0.5" and "1.0" fail "%g", which gives "1" for the second, and match
    // "%1.1f". Labels and levels are paired by index up to the shorter list, so with no labels at
    // all "%g" wins at once.
    const std::vector<double> &levels = cs.labelCValues();
    for (const char *fmt : {"%g", "%1.1f", "%1.2f", "%1.3f", "%1.4f", "%.0f"}) {
        bool all = true;
        for (std::size_t i = 0; i < labels.size() && i < levels.size() && all; ++i)
            all = plot::percentFormat(QString::fromLatin1(fmt), levels[i]) ==
                  QString(labels[i]->text()).replace(QChar(0x2212), QLatin1Char('-'));  // typeset minus
        if (all)
            return QString::fromLatin1(fmt);
    }
    return QStringLiteral("%g");
}

Dict labelKeys(const plot::ContourSet &cs, const std::vector<plot::TextPtr> &labels)
{
    Dict c;
    c.insert("fmt", labelFormat(cs, labels));
    // Stays an empty dictionary when no label was drawn, so "font" is present in the record either
    // way.
    Dict font;
    if (!labels.empty()) {
        const plot::Text &t = *labels.front();
        font.insert("family", t.fontname());
        font.insert("style", t.font().style());
        font.insert("weight", fontWeightOf(t.font()));
        font.insert("size", t.font().sizeInPoints());
    }
    c.insert("font", font.toVariant());
    return c;
}

QString shortStyle(const QString &s)
{
    // Long and short names are both accepted. Any other text, an empty one included, becomes
    // "None".
    if (s == "solid" || s == "-")
        return QStringLiteral("-");
    if (s == "dashed" || s == "--")
        return QStringLiteral("--");
    if (s == "dashdot" || s == "-.")
        return QStringLiteral("-.");
    if (s == "dotted" || s == ":")
        return QStringLiteral(":");
    return QStringLiteral("None");
}

}  // namespace

Dict getcolumnbinchartparm(const plot::ScalarMappable &drawn, const plot::Colorbar *bar)
{
    return mappableKeys(drawn, bar);
}

Dict getQuadContourSetparm(const plot::ContourSet &cs, const plot::Colorbar *bar,
                           const std::vector<plot::TextPtr> *labels)
{
    Dict p = mappableKeys(cs, bar);
    Dict line;
    // One width and one style stand for the whole set: the first of each list, or the configured
    // line width and "solid" when a list is empty.
    line.insert("linewidth", cs.linewidths().empty() ? plot::rc().number("lines.linewidth") : cs.linewidths().front());
    const QStringList styles = cs.linestyles();
    line.insert("linestyle", shortStyle(styles.isEmpty() ? QStringLiteral("solid") : styles.front()));
    p.insert("clineparm", line.toVariant());
    if (labels)
        p.insert("clabelparm", labelKeys(cs, *labels).toVariant());
    return p;
}

Dict getQuadContourSetfillparm(const plot::ContourSet &cs, const plot::Colorbar *bar,
                               const std::vector<plot::TextPtr> *labels)
{
    Dict p = mappableKeys(cs, bar);
    if (labels) {
        // bands take their labels' colour from the record
        Dict c = labelKeys(cs, *labels);
        // With labels switched on but none drawn there is no colour to read, so opaque black is
        // recorded.
        c.insert("color", labels->empty() ? QStringLiteral("#000000ff") : plot::toHex(labels->front()->color(), true));
        p.insert("clabelparm", c.toVariant());
    }
    return p;
}

void setcolorbarparm(plot::Colorbar &bar, const Dict &parm)
{
    // everything that can be refused is built first, so a bad record changes nothing
    plot::LocatorPtr locator;
    plot::FormatterPtr formatter;
    if (const QVariant *v = parm.find("ylocator"); v && !v->toString().isEmpty()) {
        // Parameters stored as none are taken out, so makeLocator sees just those that have a
        // value. They are collected first because removing entries while iterating over the
        // dictionary would disturb the loop.
        Dict params = parm.dict("ylctvalue");
        std::vector<std::pair<QString, QVariant>> unset;
        for (const auto &kv : params)
            if (isNone(kv.second))
                unset.push_back(kv);
        for (const auto &kv : unset)
            params.remove(kv.first);
        locator = plot::makeLocator(v->toString(), params);
    }
    // An empty class name is treated like an absent key, as for the locator, and leaves the
    // pointer null.
    if (const QVariant *v = parm.find("yfmt"); v && !v->toString().isEmpty())
        formatter = plot::makeFormatter(v->toString(), parm.dict("yfmtvalue"));
    // The converted colour is thrown away; the call is made for the error it raises on a value
    // that is no colour, while the bar is still untouched.
    for (const char *key : {"fontcolor_yl", "color_yt"})
        if (const QVariant *v = parm.find(QString::fromLatin1(key)))
            plot::toRgba(*v);

    plot::Axis &axis = bar.longAxis();
    if (const QVariant *v = parm.find("ylabel"))
        bar.setLabel(v->toString());
    plot::Text &label = axis.label();
    if (const QVariant *v = parm.find("blloc"))
        axis.setLabelLoc(v->toString());
    if (const QVariant *v = parm.find("pad_yl"))
        axis.setLabelpad(v->toDouble());
    applyFontRecord(label.font(), parm, "yl");
    if (const QVariant *v = parm.find("fontcolor_yl"))
        label.setColor(*v);
    // A null pointer here means the record named no locator, so the bar keeps the one it has. The
    // formatter follows the same rule.
    if (locator)
        axis.setMajorLocator(locator);
    if (formatter)
        axis.setMajorFormatter(formatter);
    // Record keys are translated to tick parameter names and applied in one call; "length_yt"
    // becomes "length", for example. With no such key in the record the call is skipped.
    Dict major;
    for (const auto &[key, name] :
         {std::pair{"color_yt", "color"}, std::pair{"length_yt", "length"}, std::pair{"width_yt", "width"},
          std::pair{"pad_yt", "pad"}, std::pair{"color_ytl", "labelcolor"}, std::pair{"fontsize_ytl", "labelsize"}})
        if (const QVariant *v = parm.find(QString::fromLatin1(key)))
            major.insert(QString::fromLatin1(name), *v);
    if (!major.isEmpty())
        axis.setTickParams("major", major);
    // The label size reaches the tick style through "labelsize" above; the rest of the font is set
    // here on the tick labels that exist now.
    for (const auto &t : axis.tickLabels())
        applyFontRecord(t->font(), parm, "ytl");
    bar.ax()->markStale();
}

}  // namespace tvn::chartdoc::utils
