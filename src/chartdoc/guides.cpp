#include "chartdoc/guides.h"

#include "base/dictread.h"
#include "base/errors.h"
#include "chartdoc/recordkeys.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"
#include "plot/colors.h"

namespace tvn::chart {

namespace k = recordkeys;

namespace {

std::pair<double, double> pairOf(const Dict &d, const char *key)
{
    const QVariantList l = readList(d, key);
    if (l.size() != 2)
        throw ValueError(QStringLiteral("%1 must hold two numbers").arg(QString::fromLatin1(key)));
    return {requireNumber(l[0], key), requireNumber(l[1], key)};
}

// The common look keys, checked before anything is drawn.
void checkLook(const Dict &parm)
{
    if (const QVariant *c = parm.find(k::color); c && !plot::isColorLike(*c))
        throw ValueError(QStringLiteral("color: invalid colour %1").arg(c->toString()));
    if (const QVariant *w = parm.find(k::linewidth))
        requireNumber(*w, k::linewidth);
    if (const QVariant *ls = parm.find(k::linestyle))
        plot::shortLineStyle(ls->toString());
    if (const QVariant *a = parm.find(k::alpha))
        requireNumber(*a, k::alpha);
}

Dict merged(const Dict &base, const Dict &changes)
{
    Dict out = base;
    for (auto it = changes.begin(); it != changes.end(); ++it)
        out.insert(it.key(), it.value());
    return out;
}

void saveInfo(const h5::Group &group, const QString &kind, const QString &name, const Dict &parm)
{
    h5::writeAttribute(group.id(), "artisttype", h5::PyValue(kind));
    Dict info;
    info.insert("name", name);
    info.insert("plotparm", parm.toVariant());
    h5::writeAttribute(group.id(), "artistinfo", h5::fromVariant(info.toVariant()));
}

std::pair<QString, Dict> loadInfo(const h5::Group &group)
{
    const Dict info = h5::toVariant(h5::readAttribute(group.id(), "artistinfo")).value<Dict>();
    const auto parm = recordArg(requiredValue(info, "plotparm"), "plotparm");
    return {readText(info, "name"), parm.value_or(Dict())};
}

}  // namespace

// ---- reference lines ----

Dict Guiderule::defaultRecord(plot::Axes *ax)
{
    const auto [x0, x1] = ax->xlim();
    const auto [y0, y1] = ax->ylim();
    Dict d = k::defaults(k::guideLine);
    d.insert("xy1", QVariantList{(x0 + x1) / 2, (y0 + y1) / 2});
    return d;
}

std::shared_ptr<Guiderule> Guiderule::create(plot::Axes *ax, const Dict &drawparm, const QString &name)
{
    auto g = std::make_shared<Guiderule>();
    g->m_ax = ax;
    g->setPlotparm(merged(defaultRecord(ax), drawparm));
    g->setName(name);
    return g;
}

void Guiderule::draw()
{
    const auto [x, y] = pairOf(m_parm, "xy1");
    const QString type = linetype();
    std::shared_ptr<plot::Line2D> line;
    if (type == "VLine") {
        line = m_ax->axvline(x);
    } else if (type == "HLine") {
        line = m_ax->axhline(y);
    } else if (m_parm.value("by").toString() == "coord") {
        // two points are data points whatever the coordinates of a slope would be
        const auto [x2, y2] = pairOf(m_parm, "xy2");
        line = m_ax->axline(QPointF(x, y), QPointF(x2, y2));
    } else if (m_parm.value("tansform").toString() == "axes") {
        // the slope is relative to the axes box: a second point one axes width along
        const double slope = readNumber(m_parm, "slope");
        line = m_ax->axline(QPointF(x, y), QPointF(x + 1, y + slope), std::nullopt, m_ax->transAxes());
    } else {
        line = m_ax->axline(QPointF(x, y), std::nullopt, readNumber(m_parm, "slope"));
    }
    line->setColor(m_parm.value(k::color));
    line->setLinewidth(m_parm.value(k::linewidth).toDouble());
    line->setLinestyle(m_parm.value(k::linestyle).toString());
    line->setPicker(5.0);
    line->setProperty("tvnlabel", m_name);
    line->setLabel("_" + m_name);  // not in legends
    if (m_line && !m_removed)
        m_line->remove();
    m_line = line;
    m_removed = false;
}

void Guiderule::setPlotparm(const Dict &parm)
{
    const Dict next = merged(m_parm, parm);
    const QString type = next.value("linetype").toString();
    if (type != "VLine" && type != "HLine" && type != "slopeline")
        throw ValueError(QStringLiteral("linetype must be 'VLine', 'HLine' or 'slopeline', not '%1'").arg(type));
    pairOf(next, "xy1");
    if (type == "slopeline") {
        // records without "by" or "tansform" are lines through a point with a slope in data
        const QVariant by = next.value("by", QStringLiteral("slope"));
        const QVariant frame = next.value("tansform", QStringLiteral("data"));
        if (by != QStringLiteral("slope") && by != QStringLiteral("coord"))
            throw ValueError(QStringLiteral("by must be 'slope' or 'coord', not '%1'").arg(by.toString()));
        if (frame != QStringLiteral("axes") && frame != QStringLiteral("data"))
            throw ValueError(QStringLiteral("tansform must be 'axes' or 'data', not '%1'").arg(frame.toString()));
        if (by == QStringLiteral("coord"))
            pairOf(next, "xy2");
        else
            readNumber(next, "slope");
    }
    checkLook(next);
    m_parm = next;
    draw();
}

void Guiderule::setName(const QString &name)
{
    m_name = name;
    if (m_line)
        m_line->setProperty("tvnlabel", name);
}

void Guiderule::remove()
{
    if (m_line && !m_removed) {
        m_line->remove();
        m_removed = true;
    }
}

void Guiderule::restore()
{
    if (m_line && m_removed) {
        m_ax->addArtist(m_line, false);
        m_removed = false;
    }
}

ElementPtr Guiderule::copy(plot::Axes *target) const
{
    return create(target, m_parm, m_name);
}

void Guiderule::save(const h5::Group &group) const
{
    saveInfo(group, artisttype(), m_name, m_parm);
}

void Guiderule::load(plot::Axes *ax, const h5::Group &group)
{
    const auto [name, parm] = loadInfo(group);
    m_ax = ax;
    m_name = name;
    setPlotparm(merged(defaultRecord(ax), parm));
}

bool Guiderule::inAxesFractions() const
{
    return linetype() == "slopeline" && m_parm.value("by").toString() != "coord" &&
           m_parm.value("tansform").toString() == "axes";
}

void Guiderule::updatepos(double xdata, double ydata)
{
    auto [x, y] = pairOf(m_parm, "xy1");
    const QString type = linetype();
    if (type == "VLine") {
        x = xdata;
        m_line->setXdata({x, x});
    } else if (type == "HLine") {
        y = ydata;
        m_line->setYdata({y, y});
    } else {
        x = xdata;
        y = ydata;
    }
    m_parm.insert("xy1", QVariantList{x, y});
    if (type == "slopeline")
        draw();
}

// ---- reference spans ----

Dict Guideband::defaultRecord(plot::Axes *ax)
{
    const auto [x0, x1] = ax->xlim();
    Dict d = k::defaults(k::guideSpan);
    d.insert("range", QVariantList{x0 + (x1 - x0) * 0.4, x0 + (x1 - x0) * 0.6});
    return d;
}

std::shared_ptr<Guideband> Guideband::create(plot::Axes *ax, const Dict &drawparm, const QString &name)
{
    auto g = std::make_shared<Guideband>();
    g->m_ax = ax;
    g->setPlotparm(merged(defaultRecord(ax), drawparm));
    g->setName(name);
    return g;
}

void Guideband::draw()
{
    const auto [a, b] = pairOf(m_parm, "range");
    std::shared_ptr<plot::Polygon> band =
        m_parm.value("spantype").toString() == "VSpan" ? m_ax->axvspan(a, b) : m_ax->axhspan(a, b);
    band->setFacecolor(m_parm.value(k::color));
    band->setAlpha(m_parm.value(k::alpha).toDouble());
    band->setPicker(5.0);
    band->setProperty("tvnlabel", m_name);
    band->setLabel("_" + m_name);
    if (m_band && !m_removed)
        m_band->remove();
    m_band = band;
    m_removed = false;
}

void Guideband::setPlotparm(const Dict &parm)
{
    const Dict next = merged(m_parm, parm);
    const QString type = next.value("spantype").toString();
    if (type != "VSpan" && type != "HSpan")
        throw ValueError(QStringLiteral("spantype must be 'VSpan' or 'HSpan', not '%1'").arg(type));
    pairOf(next, "range");
    checkLook(next);
    m_parm = next;
    draw();
}

void Guideband::setName(const QString &name)
{
    m_name = name;
    if (m_band)
        m_band->setProperty("tvnlabel", name);
}

void Guideband::remove()
{
    if (m_band && !m_removed) {
        m_band->remove();
        m_removed = true;
    }
}

void Guideband::restore()
{
    if (m_band && m_removed) {
        m_ax->addArtist(m_band, false);
        m_removed = false;
    }
}

ElementPtr Guideband::copy(plot::Axes *target) const
{
    return create(target, m_parm, m_name);
}

void Guideband::save(const h5::Group &group) const
{
    saveInfo(group, artisttype(), m_name, m_parm);
}

void Guideband::load(plot::Axes *ax, const h5::Group &group)
{
    const auto [name, parm] = loadInfo(group);
    m_ax = ax;
    m_name = name;
    setPlotparm(merged(defaultRecord(ax), parm));
}

void Guideband::updatepos(double xdata, double ydata)
{
    const auto [a, b] = pairOf(m_parm, "range");
    const double half = (b - a) / 2;
    const double centre = m_parm.value("spantype").toString() == "VSpan" ? xdata : ydata;
    m_parm.insert("range", QVariantList{centre - half, centre + half});
    draw();
}

}  // namespace tvn::chart
