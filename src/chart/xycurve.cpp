#include "chart/xycurve.h"

#include "base/dictread.h"
#include "base/errors.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"

namespace tvn::chart {

namespace {

// The record of a curve, in its key order: what the curve editor shows and the file keeps.
const QStringList &curveKeys()
{
    static const QStringList keys = {"label",           "color",  "linewidth",  "linestyle",
                                     "drawstyle",       "marker", "markersize", "markerfacecolor",
                                     "markeredgecolor", "alpha",  "visible",    "zorder"};
    return keys;
}

std::vector<double> readValues(const h5::Group &group, const QString &name)
{
    const h5::Handle ds = group.openDataset(name);
    return h5::readFloat64(ds.id());
}

}  // namespace

std::shared_ptr<Xycurve> Xycurve::create(plot::Axes *ax, std::vector<double> x, std::vector<double> y,
                                         const QStringList &longnames, const QString &name)
{
    if (x.size() != y.size())
        throw ValueError(QStringLiteral("x and y must have same first dimension, but have shapes (%1,) and (%2,)")
                             .arg(x.size())
                             .arg(y.size()));
    auto curve = std::make_shared<Xycurve>();
    curve->m_longnames = longnames;
    curve->draw(ax, std::move(x), std::move(y));
    curve->setName(name);
    return curve;
}

void Xycurve::draw(plot::Axes *ax, std::vector<double> x, std::vector<double> y)
{
    m_ax = ax;
    m_line = ax->plot(std::move(x), std::move(y));
    m_line->setPicker(5.0);
    m_removed = false;
}

void Xycurve::setName(const QString &name)
{
    m_name = name;
    if (m_line) {
        m_line->setProperty(QStringLiteral("obname"), name);
        if (m_line->label().isEmpty() || m_line->label().startsWith(QLatin1Char('_')))
            m_line->setLabel(name);
    }
}

void Xycurve::remove()
{
    if (m_line && !m_removed) {
        m_line->remove();
        m_removed = true;
    }
}

void Xycurve::restore()
{
    if (m_line && m_removed) {
        m_ax->addArtist(m_line, true);
        m_removed = false;
    }
}

Dict Xycurve::plotparm() const
{
    Dict parm;
    for (const QString &key : curveKeys())
        parm.insert(key, m_line->get(key));
    return parm;
}

void Xycurve::setPlotparm(const Dict &parm)
{
    Dict known;
    for (auto it = parm.begin(); it != parm.end(); ++it) {
        if (!curveKeys().contains(it.key()))
            throw KeyError(QStringLiteral("'%1'").arg(it.key()));
        known.insert(it.key(), it.value());
    }
    // Tried on a scratch line first: a value the line refuses must not leave half a record applied.
    plot::Line2D scratch;
    scratch.set(known);
    m_line->set(known);
}

ElementPtr Xycurve::copy(plot::Axes *target) const
{
    auto other = create(target, m_line->xdata(), m_line->ydata(), m_longnames, m_name);
    other->setPlotparm(plotparm());
    return other;
}

void Xycurve::save(const h5::Group &group) const
{
    h5::writeAttribute(group.id(), QStringLiteral("artisttype"), h5::PyValue(artisttype()));
    Dict info;
    info.insert(QStringLiteral("name"), m_name);
    info.insert(QStringLiteral("plotparm"), plotparm().toVariant());
    info.insert(QStringLiteral("longnames"), QVariant(m_longnames));
    h5::writeAttribute(group.id(), QStringLiteral("artistinfo"), h5::fromVariant(info.toVariant()));
    for (const auto &[key, values] :
         {std::pair{QStringLiteral("x"), &m_line->xdata()}, std::pair{QStringLiteral("y"), &m_line->ydata()}}) {
        h5::ArraySpec spec;
        spec.dims = {hsize_t(values->size())};
        spec.data = values->data();
        h5::writeCArray(group, key, spec);
    }
}

void Xycurve::load(plot::Axes *ax, const h5::Group &group)
{
    const Dict info = h5::toVariant(h5::readAttribute(group.id(), QStringLiteral("artistinfo"))).value<Dict>();
    const QString name = readText(info, "name");
    const auto parm = recordArg(requiredValue(info, "plotparm"), "plotparm");
    std::vector<double> x = readValues(group, QStringLiteral("x"));
    std::vector<double> y = readValues(group, QStringLiteral("y"));
    if (x.size() != y.size())
        throw FormatError(QStringLiteral("curve '%1': x and y differ in length").arg(name));
    m_longnames.clear();
    for (const QVariant &v : readList(info, "longnames", {}))
        m_longnames << v.toString();
    draw(ax, std::move(x), std::move(y));
    setName(name);
    if (parm)
        setPlotparm(*parm);
}

std::vector<FitColumn> Xycurve::fitobjdata() const
{
    return {{m_longnames.value(0), m_line->xdata(), {}, QStringLiteral("float64")},
            {m_longnames.value(1), m_line->ydata(), {}, QStringLiteral("float64")}};
}

void Xycurve::updateLimits()
{
    if (m_ax)
        m_ax->relim();
}

}  // namespace tvn::chart
