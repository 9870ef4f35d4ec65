#include "chartdoc/densitydots.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "base/dictread.h"
#include "base/errors.h"
#include "base/executor.h"
#include "chartdoc/chartutils.h"
#include "chartdoc/gridcolour.h"
#include "h5/frame.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"
#include "plot/colorbar.h"
#include "plot/colormaps.h"
#include "plot/figure.h"
#include "plot/lines.h"
#include "plot/norms.h"

namespace tvn::chart {

std::vector<double> kdeDensity(const std::vector<double> &x, const std::vector<double> &y)
{
    const size_t n = x.size();
    if (n < 2 || y.size() != n)
        throw ValueError(QStringLiteral("the density needs at least two points of x and y alike"));
    if (n > kMaxDensityPoints)
        throw ValueError(QStringLiteral("the density of more than %1 points is not estimated (%2 given); "
                                        "give the points their colours instead")
                             .arg(kMaxDensityPoints)
                             .arg(n));
    const double mx = std::accumulate(x.begin(), x.end(), 0.0) / double(n);
    const double my = std::accumulate(y.begin(), y.end(), 0.0) / double(n);
    double sxx = 0, syy = 0, sxy = 0;
    for (size_t i = 0; i < n; ++i) {
        sxx += (x[i] - mx) * (x[i] - mx);
        syy += (y[i] - my) * (y[i] - my);
        sxy += (x[i] - mx) * (y[i] - my);
    }
    const double f2 = std::pow(double(n), -1.0 / 3.0);  // Scott's factor n^(-1/6), squared
    const double a = f2 * sxx / double(n - 1), d = f2 * syy / double(n - 1), b = f2 * sxy / double(n - 1);
    const double det = a * d - b * b;
    if (!(det > 0) || !std::isfinite(det))
        throw ValueError(QStringLiteral("singular matrix: the points lie on a line"));
    // the inverse covariance; the normal's constant cancels in the colour scaling but is kept
    const double ia = d / det, id = a / det, ib = -b / det;
    const double norm = 1.0 / (2 * M_PI * std::sqrt(det) * double(n));
    std::vector<double> out(n);
    parallelFor(n, 256, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            double sum = 0;
            for (size_t j = 0; j < n; ++j) {
                const double dx = x[i] - x[j], dy = y[i] - y[j];
                sum += std::exp(-0.5 * (ia * dx * dx + 2 * ib * dx * dy + id * dy * dy));
            }
            out[i] = sum * norm;
        }
    });
    return out;
}

namespace {

// The keys this version applies, with their first values.
Dict firstRecord(double sizescale, double vmin, double vmax)
{
    Dict cmap, norm, value;
    cmap.insert("name", "jet_r");
    cmap.insert("lut", 256);
    value.insert("vmax", vmax);
    value.insert("vmin", vmin);
    norm.insert("normtype", "Normalize");
    norm.insert("value", value.toVariant());
    Dict p;
    p.insert("s", sizescale);
    p.insert("cmap", cmap.toVariant());
    p.insert("marker", "o");
    p.insert("norm", norm.toVariant());
    p.insert("alpha", 1);
    p.insert("ishc", false);
    p.insert("location", "right");
    p.insert("pad", 0.05);
    p.insert("fraction", 0.1);
    p.insert("aspect", 20);
    p.insert("barvis", true);
    return p;
}

// The record's keys in the order it keeps them; keys of older files come after.
Dict inRecordOrder(const Dict &p)
{
    static const QStringList order = {
        "s",        "cmap",         "marker",        "norm",           "alpha",        "ishc",
        "location", "pad",          "fraction",      "aspect",         "clim",         "legend",
        "ylabel",   "fontname_yl",  "fontstyle_yl",  "fontweight_yl",  "fontsize_yl",  "fontcolor_yl",
        "pad_yl",   "blloc",        "barvis",        "length_yt",      "width_yt",     "color_yt",
        "pad_yt",   "fontname_ytl", "fontstyle_ytl", "fontweight_ytl", "fontsize_ytl", "color_ytl",
        "ylocator", "ylctvalue",    "yfmt",          "yfmtvalue"};
    Dict out;
    for (const QString &k : order)
        if (const QVariant *v = p.find(k))
            out.insert(k, *v);
    for (auto it = p.begin(); it != p.end(); ++it)
        if (!out.contains(it.key()))
            out.insert(it.key(), it.value());
    return out;
}

// The norm a record names (any of the norm kinds, checked as the norm chooser checks it);
// a record without one maps 0..1, the range of estimated densities.
plot::NormalizePtr normOf(const Dict &p)
{
    const Dict norm = p.dict("norm");
    if (norm.isEmpty())
        return std::make_shared<plot::Normalize>(0.0, 1.0);
    return usableNorm(norm.value("normtype").toString(), norm.dict("value"));
}

void checkRecord(const Dict &p)
{
    if (const QVariant *s = p.find("s"); s && requireNumber(*s, "s") <= 0)
        throw ValueError(QStringLiteral("s must be positive"));
    if (const QVariant *a = p.find("alpha")) {
        const double v = requireNumber(*a, "alpha");
        if (v < 0 || v > 1)
            throw ValueError(QStringLiteral("alpha (%1) is outside 0-1 range").arg(v));
    }
    if (const QVariant *m = p.find("marker"); m && !plot::isValidMarker(*m))
        throw ValueError(QStringLiteral("Unrecognized marker style %1").arg(m->toString()));
    if (const QVariant *l = p.find("location");
        l && !QStringList{"left", "right", "top", "bottom"}.contains(l->toString()))
        throw ValueError(QStringLiteral("'%1' is not a valid value for location").arg(l->toString()));
    for (const char *k : {"pad", "fraction", "aspect"})
        if (const QVariant *v = p.find(k))
            requireNumber(*v, k);
    if (const QVariant *b = p.find("barvis"))
        requireBool(*b, "barvis");
    normOf(p);
}

}  // namespace

std::shared_ptr<Densitydots> Densitydots::create(plot::Axes *ax, Data data, const QStringList &longnames,
                                                 const QString &name)
{
    const size_t n = data.x.size();
    if (data.y.size() != n || (data.color && data.color->size() != n) || (data.size && data.size->size() != n))
        throw ValueError(QStringLiteral("x, y, color and size must have the same length"));
    if (!data.color) {
        const std::vector<double> dens = kdeDensity(data.x, data.y);
        std::vector<size_t> order(n);
        std::iota(order.begin(), order.end(), size_t(0));
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return dens[a] < dens[b]; });
        auto permute = [&](const std::vector<double> &v) {
            std::vector<double> out(n);
            for (size_t i = 0; i < n; ++i)
                out[i] = v[order[i]];
            return out;
        };
        data.x = permute(data.x);
        data.y = permute(data.y);
        if (data.size)
            data.size = permute(*data.size);
        std::vector<double> c = permute(dens);
        const auto [lo, hi] = std::minmax_element(c.begin(), c.end());
        const double min = *lo, span = *hi - *lo;
        for (double &v : c)
            v = span > 0 ? (v - min) / span : 0.0;
        data.color = std::move(c);
    }
    auto el = std::make_shared<Densitydots>();
    el->m_ax = ax;
    el->m_name = name;
    el->m_data = std::move(data);
    el->m_longnames = longnames;
    el->m_sizescale = el->m_data.size ? 1 : 3;
    const auto [lo, hi] = std::minmax_element(el->m_data.color->begin(), el->m_data.color->end());
    el->draw(firstRecord(el->m_sizescale, n ? *lo : 0.0, n ? *hi : 1.0));
    ax->setXlabel(longnames.value(0, "X"));
    ax->setYlabel(longnames.value(1, "Y"));
    ax->setMargins(0.0, 0.0);
    return el;
}

void Densitydots::draw(const Dict &parm)
{
    const std::vector<double> &c = *m_data.color;
    plot::ScatterOptions o;
    o.cValues = c;
    // marker areas: the scale times each point's size, or the scale alone
    const double s = parm.value("s", m_sizescale).toDouble();
    if (m_data.size) {
        o.s.resize(m_data.size->size());
        for (size_t i = 0; i < o.s.size(); ++i)
            o.s[i] = s * std::abs((*m_data.size)[i]);
    } else {
        o.s = {s};
    }
    o.norm = normOf(parm);
    o.cmapObject = plot::getCmap(parm.dict("cmap").value("name", "jet_r").toString(),
                                 int(parm.dict("cmap").value("lut", 256).toLongLong()));
    o.marker = parm.value("marker", "o");
    o.alpha = parm.value("alpha", 1.0).toDouble();
    o.label = m_name;
    // the new drawing is made first: a failure leaves the old one in place
    std::shared_ptr<plot::PathCollection> sc = m_ax->scatter(m_data.x, m_data.y, o);
    if (m_bar) {
        m_bar->remove();
        m_bar.reset();
    }
    if (m_scatter && !m_removed)
        m_scatter->remove();
    m_scatter = sc;
    m_scatter->setPicker(5.0);
    m_removed = false;
    if (const QVariant *legend = parm.find("legend"))
        m_scatter->setLabel(legend->toString());
    if (const QVariant *clim = parm.find("clim")) {
        const QVariantList l = clim->toList();
        auto limit = [](const QVariant &v) { return isNone(v) ? std::optional<double>() : v.toDouble(); };
        m_scatter->setClim(limit(l.value(0)), limit(l.value(1)));
    }
    if (parm.value("barvis", true).toBool()) {
        plot::ColorbarOptions bo;
        bo.location = parm.value("location", "right").toString();
        bo.pad = parm.value("pad", 0.05).toDouble();
        bo.fraction = parm.value("fraction", 0.1).toDouble();
        bo.aspect = parm.value("aspect", 20).toDouble();
        m_bar = m_ax->figure()->colorbar(m_scatter, m_ax, bo);
        utils::setcolorbarparm(*m_bar, parm);
    }
    // what is drawn, read back over what was asked; a hidden bar keeps its last keys
    Dict record = parm;
    const Dict drawn = utils::getcolumnbinchartparm(*m_scatter, m_bar.get());
    for (auto it = drawn.begin(); it != drawn.end(); ++it) {
        // the locator's and formatter's parameters are what the editor set, not all the bar's
        const bool params = it.key() == "ylctvalue" || it.key() == "yfmtvalue";
        if (params && !record.contains(it.key()))
            record.insert(it.key(), Dict().toVariant());
        else if (!params && (m_bar || it.key() == "legend" || it.key() == "barvis" || it.key() == "clim"))
            record.insert(it.key(), it.value());
    }
    m_parm = inRecordOrder(record);
}

void Densitydots::setPlotparm(const Dict &parm)
{
    Dict next = m_parm;
    for (auto it = parm.begin(); it != parm.end(); ++it)
        next.insert(it.key(), it.value());
    checkRecord(next);
    // limits left as they were follow the norm, which may have changed
    if (pyEqual(next.value("clim"), m_parm.value("clim")))
        next.remove("clim");
    const Dict before = m_parm;
    try {
        draw(next);
    } catch (...) {
        // the bar refused part of the record: the element goes back to what it was
        draw(before);
        throw;
    }
}

void Densitydots::setName(const QString &name)
{
    m_name = name;
    if (m_scatter)
        m_scatter->setLabel(name);
}

void Densitydots::remove()
{
    if (m_removed)
        return;
    if (m_bar) {
        m_bar->remove();
        m_bar.reset();
    }
    if (m_scatter)
        m_scatter->remove();
    m_removed = true;
}

void Densitydots::restore()
{
    if (m_removed) {
        m_removed = false;
        m_scatter.reset();
        draw(m_parm);
    }
}

ElementPtr Densitydots::copy(plot::Axes *target) const
{
    Data d = m_data;  // colours kept: no new estimate
    auto el = create(target, std::move(d), m_longnames, m_name);
    el->m_sizescale = m_sizescale;
    el->setPlotparm(m_parm);
    return el;
}

void Densitydots::save(const h5::Group &group) const
{
    h5::FrameData f;
    const size_t n = m_data.x.size();
    std::vector<const std::vector<double> *> cols = {&m_data.x, &m_data.y, &*m_data.color};
    std::vector<double> absSize;
    if (m_data.size) {
        absSize.resize(n);
        for (size_t i = 0; i < n; ++i)
            absSize[i] = std::abs((*m_data.size)[i]);
        cols.push_back(&absSize);
    }
    f.columns = h5::Axis::range(cols.size());
    f.index = h5::Axis::range(n);
    for (const auto *c : cols) {
        h5::ColumnData cd;
        cd.f64 = *c;
        f.data.push_back(std::move(cd));
    }
    h5::putFrame(group, "savedata", f);
    QVariantList labels = {"x", "y", "color"};
    if (m_data.size)
        labels << "size";
    Dict info;
    info.insert("objtype", artisttype());
    info.insert("name", m_name);
    info.insert("plotparm", m_parm.toVariant());
    info.insert("datalabel", labels);
    info.insert("axobname", m_ax ? m_ax->property("obname") : QVariant());
    h5::writeAttribute(group.id(), "artistinfo", h5::fromVariant(info.toVariant()));
    h5::writeAttribute(group.id(), "artisttype", h5::PyValue(artisttype()));
}

void Densitydots::load(plot::Axes *ax, const h5::Group &group)
{
    const Dict info = h5::toVariant(h5::readAttribute(group.id(), "artistinfo")).value<Dict>();
    const h5::FrameData f = h5::getFrame(group, "savedata");
    if (f.cols() < 3 || f.cols() > 4)
        throw FormatError(QStringLiteral("a density scatter stores 3 or 4 columns, not %1").arg(f.cols()));
    for (const auto &c : f.data)
        if (c.dtype != DType::Float64)
            throw FormatError(QStringLiteral("a density scatter stores float64 columns"));
    Data d;
    d.x = f.data[0].f64;
    d.y = f.data[1].f64;
    d.color = f.data[2].f64;
    if (f.cols() == 4)
        d.size = f.data[3].f64;
    const auto parm = recordArg(info.value("plotparm"), "plotparm");
    auto el = create(ax, std::move(d), {ax->xlabel(), ax->ylabel()}, readText(info, "name"));
    m_ax = ax;
    m_name = el->m_name;
    m_data = std::move(el->m_data);
    m_longnames = el->m_longnames;
    m_sizescale = f.cols() == 4 ? 1 : 3;
    m_scatter = el->m_scatter;
    m_bar = el->m_bar;
    m_parm = el->m_parm;
    el->m_scatter.reset();
    el->m_bar.reset();
    if (parm)
        setPlotparm(*parm);
}

}  // namespace tvn::chart
