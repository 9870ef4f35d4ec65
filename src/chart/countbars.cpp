/*
 * Draws a histogram of one column of values from a record of options, redraws it when the record
 * changes, and writes and reads it. Drawing goes through drawWith, which turns the record into
 * engine options with optionsOf and, once the bars exist, keeps the record in m_drawn. applyRecord
 * checks a new record first, then takes the old bars away and draws again; m_barsShown tells it
 * whether the bars of m_drawn are on the axes. load draws the stored values with a fresh record
 * before it applies the stored one, so a record that fails costs only the look.
 */
#include "chart/countbars.h"

#include <cmath>

#include <QDebug>

#include "base/dictread.h"
#include "base/errors.h"
#include "chart/dataelement.h"
#include "h5/frame.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"

namespace tvn::chart {

namespace {

// Keys the older record held: the look of the bars only.
bool isOlderRecord(const Dict &parm)
{
    // One of these keys is enough to make a record a full one: {facecolor, linewidth} counts as
    // older, {facecolor, bins} does not. applyRecord lays an older record over m_drawn and takes a
    // full one as it stands.
    for (const char *key : {"bins", "density", "histtype", "orientation", "range", "rwidth", "label"})
        if (parm.contains(QLatin1String(key)))
            return false;
    return !parm.isEmpty();
}

// The histogram options of a record; every key is checked before anything is drawn.
plot::HistOptions optionsOf(const Dict &parm)
{
    plot::HistOptions o;
    for (auto it = parm.begin(); it != parm.end(); ++it) {
        const QString &key = it.key();
        const QVariant &v = it.value();
        if (key == QLatin1String("bins")) {
            if (v.typeId() == QMetaType::QString) {
                o.bins = plot::Bins::ofRule(v.toString());
            } else if (v.typeId() == QMetaType::QVariantList) {
                std::vector<double> edges;
                for (const QVariant &e : v.toList())
                    edges.push_back(requireNumber(e, "bins"));
                o.bins = plot::Bins::ofEdges(std::move(edges));
            } else {
                // NaN fails n >= 1, so the negated test refuses it, and 10.5 fails the floor test;
                // what passes fits an int exactly.
                const double n = requireNumber(v, "bins");
                // a count from a file must not make the engine allocate without bound
                if (!(n >= 1 && n <= 1e6) || n != std::floor(n))
                    throw ValueError(QStringLiteral("bins must be a whole number in [1, 1e6], not %1").arg(n));
                o.bins = plot::Bins::ofCount(int(n));
            }
        } else if (key == QLatin1String("range")) {
            if (!isNone(v)) {
                const QVariantList r = requireList(v, "range");
                if (r.size() != 2)
                    throw ValueError(QStringLiteral("range must hold two numbers, not %1").arg(r.size()));
                o.range = std::pair{requireNumber(r[0], "range"), requireNumber(r[1], "range")};
            }
        } else if (key == QLatin1String("density")) {
            o.density = v.toBool();
        } else if (key == QLatin1String("histtype")) {
            o.histtype = requireText(v, "histtype");
        } else if (key == QLatin1String("orientation")) {
            o.orientation = requireText(v, "orientation");
        } else if (key == QLatin1String("rwidth")) {
            if (!isNone(v))
                o.rwidth = requireNumber(v, "rwidth");
        } else if (key == QLatin1String("label")) {
            o.label = {v.toString()};
        } else if (key == QLatin1String("stacked")) {
            o.stacked = v.toBool();
        } else if (key == QLatin1String("cumulative")) {
            // Read as a number and not as a flag: -1 stays -1, where toBool would make it a plain
            // true.
            o.cumulative = v.toInt();
        } else if (key == QLatin1String("log")) {
            o.log = v.toBool();
        } else if (key == QLatin1String("align")) {
            o.align = requireText(v, "align");
        } else if (key == QLatin1String("bottom")) {
            if (!isNone(v))
                o.bottom = requireNumber(v, "bottom");
        } else if (key == QLatin1String("color")) {
            o.color = {v};
        } else {
            // the rest are properties of every bar (facecolor, edgecolor, linewidth, hatch ...)
            o.props.insert(key, v);
        }
    }
    // Setting the properties on a throwaway rectangle lets a bad one throw here, while the bars
    // already drawn still stand.
    if (!o.props.isEmpty()) {
        plot::Rectangle scratch(QPointF(0, 0), 1, 1);
        scratch.set(o.props);
    }
    return o;
}

h5::FrameData frameOf(const std::vector<double> &v)
{
    return chart::frameOf(std::vector<const std::vector<double> *>{&v}, v.size());
}

std::vector<double> columnOf(const h5::Group &group, const QString &key, const QString &name)
{
    const h5::FrameData f = h5::getFrame(group, key);
    // The column count is tested first, so data[0] is looked at only when there is a column.
    if (f.cols() != 1 || f.data[0].dtype != DType::Float64)
        throw FormatError(QStringLiteral("element '%1': %2 is not one float64 column").arg(name, key));
    return f.data[0].f64;
}

}  // namespace

Dict Countbars::defaultRecord() const
{
    const QString color = m_options.value("initcolor", QStringLiteral("#1f77b4ff")).toString();
    Dict d;
    d.insert("bins", column("weight") ? QVariant(100) : QVariant(QStringLiteral("sqrt")));
    d.insert("density", true);
    d.insert("histtype", "barstacked");
    d.insert("facecolor", color);
    d.insert("edgecolor", color);
    d.insert("linewidth", 0.2);
    d.insert("rwidth", 1);
    d.insert("orientation", m_options.value("orientation", QStringLiteral("vertical")).toString());
    d.insert("hatch", QVariant());
    d.insert("label", m_name);
    return d;
}

void Countbars::draw()
{
    drawWith(m_drawn.isEmpty() ? defaultRecord() : m_drawn);
}

void Countbars::drawWith(const Dict &parm)
{
    plot::HistOptions o = optionsOf(parm);
    if (const std::vector<double> *w = column("weight")) {
        // kept by the element: the histogram reads them through a view
        m_weights.resize(w->size());
        // The sign of a weight is dropped: -2 counts as 2. The view is taken after the resize,
        // which may move the buffer.
        for (size_t i = 0; i < w->size(); ++i)
            m_weights[i] = std::abs((*w)[i]);
        o.weights = {plot::Values(m_weights)};
    }
    // An unset hatch, as in the default record, is taken out so that it is not passed on as a bar
    // property.
    if (!o.props.contains("hatch") || isNone(o.props.value("hatch")))
        o.props.remove("hatch");
    m_hist = m_ax->hist(plot::Values(*column("y")), o);
    for (const plot::BarContainerPtr &b : m_hist.bars) {
        m_containers.push_back(b);
        for (const auto &p : b->patches())
            own(p);
    }
    for (const auto &p : m_hist.polygons)
        own(p);
    // Reached only when hist has not thrown, so a failed drawing leaves the former record in
    // m_drawn.
    m_drawn = parm;
    m_barsShown = true;
    // The span of the drawn bins becomes part of the record: edges 0, 5, 10 add the range [0, 10],
    // so a later change of bins made on this record keeps the span. A range key already present,
    // even None, is left alone.
    if (!m_drawn.contains("range") && !m_hist.bins.empty())
        m_drawn.insert("range", QVariantList{m_hist.bins.front(), m_hist.bins.back()});
}

void Countbars::applyRecord(const Dict &parm)
{
    Dict next = parm;
    if (isOlderRecord(parm)) {
        // the look of the bars of a stored chart, over the bins drawn now
        next = m_drawn;
        for (auto it = parm.begin(); it != parm.end(); ++it)
            next.insert(it.key(), it.value());
    }
    // An equal record needs no redraw, but only while its bars are shown: after a failed drawing
    // the same record has to draw again.
    if (m_barsShown && pyEqual(next.toVariant(), m_drawn.toVariant()))
        return;
    optionsOf(next);  // refuses a bad record before the bars go
    // A ValueError from one patch is swallowed so that the loop reaches the others. After a failed
    // drawing m_hist still lists patches removed earlier, and they pass through here again.
    for (const plot::BarContainerPtr &b : m_hist.bars)
        for (const auto &p : b->patches())
            try {
                p->remove();
            } catch (const ValueError &) {
            }
    for (const auto &p : m_hist.polygons)
        try {
            p->remove();
        } catch (const ValueError &) {
        }
    // drawWith appends to m_containers, so without this the old bars would stay listed beside the
    // new ones.
    m_containers.clear();
    m_artists.clear();
    // a drawing that fails leaves no bars: the old record then draws them again
    m_barsShown = false;
    drawWith(next);
}

void Countbars::setPlotparm(const Dict &parm)
{
    Dataelement::setPlotparm(parm);
    // m_drawn can hold more than parm: the range found by the drawing and, for an older record,
    // the keys kept from before. save writes m_parm, so these are stored too.
    m_parm = m_drawn;
}

std::vector<FitColumn> Countbars::fitobjdata() const
{
    if (m_hist.bars.empty())
        return {};
    const plot::BarContainer &c = *m_hist.bars.front();
    std::vector<double> centres;
    // The position is the middle of the bar along x: x 2 and width 0.5 give 2.25.
    for (const auto &r : c.patches())
        centres.push_back(r->x() + r->width() / 2);
    return {{QStringLiteral("bins"), centres, {}, QStringLiteral("float64")},
            {QStringLiteral("density"), c.datavalues(), {}, QStringLiteral("float64")}};
}

void Countbars::save(const h5::Group &group) const
{
    h5::PyDictItems info;
    info.emplace_back(h5::PyValue("objtype"), h5::PyValue(artisttype()));
    info.emplace_back(h5::PyValue("name"), h5::PyValue(m_name));
    info.emplace_back(h5::PyValue("plotparm"), h5::fromVariant(m_parm.toVariant()));
    info.emplace_back(h5::PyValue("initcolor"),
                      h5::PyValue(m_options.value("initcolor", QStringLiteral("#1f77b4ff")).toString()));
    h5::putFrame(group, QStringLiteral("ydata"), frameOf(*column("y")));
    if (const std::vector<double> *w = column("weight")) {
        // Written without sign, as they were drawn; drawWith takes the absolute value again after
        // a load, which changes nothing.
        std::vector<double> abs(w->size());
        for (size_t i = 0; i < abs.size(); ++i)
            abs[i] = std::abs((*w)[i]);
        h5::putFrame(group, QStringLiteral("weightdata"), frameOf(abs));
    }
    h5::writeAttribute(group.id(), "artistinfo", h5::PyValue::dict(std::move(info)));
    h5::writeAttribute(group.id(), "artisttype", h5::PyValue(artisttype()));
}

void Countbars::load(plot::Axes *ax, const h5::Group &group)
{
    if (!group.hasChild(QStringLiteral("ydata"))) {
        Dataelement::load(ax, group);
        return;
    }
    // The reads and checks come before m_name and m_drawn change, so a malformed group throws
    // while both are as they were.
    const Dict info = h5::toVariant(h5::readAttribute(group.id(), "artistinfo")).value<Dict>();
    const QString name = readText(info, "name");
    Columns data{{"y", columnOf(group, QStringLiteral("ydata"), name)}};
    if (group.hasChild(QStringLiteral("weightdata"))) {
        data.push_back({"weight", columnOf(group, QStringLiteral("weightdata"), name)});
        // Each weight belongs to the value at the same index, so 3 weights for 4 values are
        // refused.
        if (data[1].values.size() != data[0].values.size())
            throw FormatError(QStringLiteral("element '%1': weights differ in length from the values").arg(name));
    }
    Dict options;
    options.insert("initcolor", readText(info, "initcolor"));
    const auto parm = recordArg(requiredValue(info, "plotparm"), "plotparm");
    // defaultRecord takes the orientation from the options, so the first drawing has the stored
    // direction even when the rest of the record is refused below.
    if (parm)
        options.insert("orientation", parm->value("orientation", QStringLiteral("vertical")));
    m_name = name;
    // draw() falls back to defaultRecord only when m_drawn is empty, so a record left from an
    // earlier drawing has to go first.
    m_drawn.clear();
    create(ax, std::move(data), {}, {}, options);
    setName(name);
    if (parm) {
        try {
            setPlotparm(*parm);
        } catch (const std::exception &e) {
            // the values are intact: keep the bars of the fresh record
            qWarning().noquote() << "element" << name << ": stored record not applied:" << e.what();
        }
    }
}

}  // namespace tvn::chart
