#include "chartdoc/densitydots.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "base/dictread.h"
#include "base/errors.h"
#include "base/executor.h"
#include "chartdoc/chartutils.h"
#include "chartdoc/dataelement.h"
#include "chartdoc/gridcolour.h"
#include "h5/frame.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"
#include "plot/colorbar.h"
#include "plot/colormaps.h"
#include "plot/figure.h"
#include "plot/lines.h"
#include "plot/norms.h"

namespace tvn::chartdoc {

namespace {

// The kernel of Scott's rule for the points: the covariance times n^(-1/3), as its entries a, b
// (off the diagonal) and d.
struct Kernel {
    double mx, my, a, b, d, det;
};

Kernel scottKernel(const std::vector<double> &x, const std::vector<double> &y)
{
    const size_t n = x.size();
    if (n < 2 || y.size() != n)
        throw ValueError(QStringLiteral("the density needs at least two points of x and y alike"));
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
    return {mx, my, a, b, d, det};
}

std::vector<double> exactDensity(const std::vector<double> &x, const std::vector<double> &y, const Kernel &k)
{
    const size_t n = x.size();
    // the inverse covariance; the normal's constant cancels in the colour scaling but is kept
    const double ia = k.d / k.det, id = k.a / k.det, ib = -k.b / k.det;
    const double norm = 1.0 / (2 * M_PI * std::sqrt(k.det) * double(n));
    std::vector<double> out(n);
    parallelFor(n, 256, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            double sum = 0;
            for (size_t j = 0; j < n; ++j) {
                const double dx = x[i] - x[j], dy = y[i] - y[j];
                const double e = -0.5 * (ia * dx * dx + 2 * ib * dx * dy + id * dy * dy);
                // exp is 0 below about -745, but the library reaches that by a slow underflow
                // path: far points would cost a hundred times a near one
                if (e > -746)
                    sum += std::exp(e);
            }
            out[i] = sum * norm;
        }
    });
    return out;
}

// One axis of the grid: its origin, cell width and count of nodes.
struct GridAxis {
    double origin, step;
    size_t nodes;
};

GridAxis gridAxis(double lo, double hi)
{
    constexpr double kFinest = 1.0 / 16;  // kernel widths
    constexpr size_t kMostNodes = 2048;
    const double span = hi - lo;
    double step = kFinest;
    if (span / step + 1 > double(kMostNodes))
        step = span / double(kMostNodes - 1);
    const size_t nodes = std::max<size_t>(2, size_t(std::ceil(span / step)) + 1);
    return {lo, step, nodes};
}

// The unit normal's profile exp(-t^2/2) at whole cells out to six kernel widths.
std::vector<double> profile(double step)
{
    const size_t reach = size_t(std::ceil(6.0 / step));
    std::vector<double> w(2 * reach + 1);
    for (size_t k = 0; k < w.size(); ++k) {
        const double t = (double(k) - double(reach)) * step;
        w[k] = std::exp(-0.5 * t * t);
    }
    return w;
}

}  // namespace

std::vector<double> binnedKdeDensity(const std::vector<double> &x, const std::vector<double> &y)
{
    const Kernel k = scottKernel(x, y);
    const size_t n = x.size();
    // whitening by the kernel's Cholesky factor L: u = L^-1 (p - mean) turns the kernel into the
    // unit normal, whose convolution splits into one pass along each axis
    const double l11 = std::sqrt(k.a), l21 = k.b / l11, l22 = std::sqrt(k.d - l21 * l21);
    std::vector<double> u(n), v(n);
    double ulo = INFINITY, uhi = -INFINITY, vlo = INFINITY, vhi = -INFINITY;
    for (size_t i = 0; i < n; ++i) {
        u[i] = (x[i] - k.mx) / l11;
        v[i] = ((y[i] - k.my) - l21 * u[i]) / l22;
        ulo = std::min(ulo, u[i]);
        uhi = std::max(uhi, u[i]);
        vlo = std::min(vlo, v[i]);
        vhi = std::max(vhi, v[i]);
    }
    if (!std::isfinite(uhi - ulo) || !std::isfinite(vhi - vlo))
        throw ValueError(QStringLiteral("the density needs finite x and y"));
    const GridAxis gu = gridAxis(ulo, uhi), gv = gridAxis(vlo, vhi);
    const size_t nu = gu.nodes, nv = gv.nodes;
    // where a point falls: the cell's lower node and the fraction towards the next
    auto place = [](const GridAxis &g, double t, size_t &at, double &frac) {
        const double f = (t - g.origin) / g.step;
        at = std::min(size_t(std::max(0.0, std::floor(f))), g.nodes - 2);
        frac = f - double(at);
    };
    // each pass reads every point: a drawing cancelled meanwhile stops between them
    if (tvn::cancelRequested())
        throw JobCancelled();
    std::vector<double> grid(nu * nv, 0.0);
    for (size_t i = 0; i < n; ++i) {
        size_t iu, iv;
        double fu, fv;
        place(gu, u[i], iu, fu);
        place(gv, v[i], iv, fv);
        double *row = grid.data() + iv * nu + iu;
        row[0] += (1 - fu) * (1 - fv);
        row[1] += fu * (1 - fv);
        row[nu] += (1 - fu) * fv;
        row[nu + 1] += fu * fv;
    }
    // along u within each row, then along v across rows; nothing lies beyond the grid's edges
    const std::vector<double> wu = profile(gu.step), wv = profile(gv.step);
    const ptrdiff_t ru = ptrdiff_t(wu.size() / 2), rv = ptrdiff_t(wv.size() / 2);
    std::vector<double> along(nu * nv, 0.0);
    parallelFor(nv, 8, [&](size_t begin, size_t end) {
        for (size_t r = begin; r < end; ++r) {
            const double *in = grid.data() + r * nu;
            double *out = along.data() + r * nu;
            for (ptrdiff_t t = -ru; t <= ru; ++t) {
                const double w = wu[size_t(t + ru)];
                const ptrdiff_t c0 = std::max<ptrdiff_t>(0, -t),
                                c1 = std::min<ptrdiff_t>(ptrdiff_t(nu), ptrdiff_t(nu) - t);
                for (ptrdiff_t c = c0; c < c1; ++c)
                    out[c] += w * in[c + t];
            }
        }
    });
    std::fill(grid.begin(), grid.end(), 0.0);
    parallelFor(nv, 8, [&](size_t begin, size_t end) {
        for (size_t r = begin; r < end; ++r) {
            double *out = grid.data() + r * nu;
            const ptrdiff_t t0 = std::max<ptrdiff_t>(-rv, -ptrdiff_t(r)),
                            t1 = std::min<ptrdiff_t>(rv, ptrdiff_t(nv) - 1 - ptrdiff_t(r));
            for (ptrdiff_t t = t0; t <= t1; ++t) {
                const double w = wv[size_t(t + rv)];
                const double *in = along.data() + (ptrdiff_t(r) + t) * ptrdiff_t(nu);
                for (size_t c = 0; c < nu; ++c)
                    out[c] += w * in[c];
            }
        }
    });
    if (tvn::cancelRequested())
        throw JobCancelled();
    const double norm = 1.0 / (2 * M_PI * std::sqrt(k.det) * double(n));
    const double selfU = wu[wu.size() / 2 + 1], selfV = wv[wv.size() / 2 + 1];  // the kernel one cell away
    std::vector<double> out(n);
    parallelFor(n, 4096, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            size_t iu, iv;
            double fu, fv;
            place(gu, u[i], iu, fu);
            place(gv, v[i], iv, fv);
            const double *row = grid.data() + iv * nu + iu;
            const double s =
                (1 - fv) * ((1 - fu) * row[0] + fu * row[1]) + fv * ((1 - fu) * row[nu] + fu * row[nu + 1]);
            // the point's own kernel, binned and read back, in place of its exact 1: an isolated
            // point's density is nearly all its own, and on a coarse grid that share is off most
            const double self = (1 - 2 * fu * (1 - fu) * (1 - selfU)) * (1 - 2 * fv * (1 - fv) * (1 - selfV));
            out[i] = (s - self + 1) * norm;
        }
    });
    return out;
}

std::vector<double> kdeDensity(const std::vector<double> &x, const std::vector<double> &y)
{
    if (x.size() > kMaxDensityPoints && y.size() == x.size())
        return binnedKdeDensity(x, y);
    return exactDensity(x, y, scottKernel(x, y));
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
    // a map or norm that is no record would draw as the default one, which the next save keeps
    if (const QVariant *c = p.find("cmap")) {
        if (!Dict::isDict(*c))
            throw TypeError(QStringLiteral("cmap must be a dictionary, not %1").arg(pyTypeName(*c)));
        const Dict cmap = c->value<Dict>();
        if (const QVariant *n = cmap.find("name"))
            requireText(*n, "name");
        if (const QVariant *l = cmap.find("lut"))
            requireInteger(*l, "lut");
    }
    if (const QVariant *n = p.find("norm"); n && !Dict::isDict(*n))
        throw TypeError(QStringLiteral("norm must be a dictionary, not %1").arg(pyTypeName(*n)));
    normOf(p);
}

}  // namespace

std::shared_ptr<Densitydots> Densitydots::create(plot::Axes *ax, Data data, const QStringList &longnames,
                                                 const QStringList &units, const QString &name)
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
    const double sizescale = data.size ? 1 : 3;
    auto el = drawnFrom(ax, std::move(data), longnames, units, name, sizescale);
    ax->setXlabel(Dataelement::axisLabel(longnames.value(0, "X"), units.value(0)));
    ax->setYlabel(Dataelement::axisLabel(longnames.value(1, "Y"), units.value(1)));
    ax->setMargins(0.0, 0.0);
    return el;
}

std::shared_ptr<Densitydots> Densitydots::drawnFrom(plot::Axes *ax, Data data, const QStringList &longnames,
                                                    const QStringList &units, const QString &name, double sizescale)
{
    auto el = std::make_shared<Densitydots>();
    el->m_ax = ax;
    el->m_name = name;
    el->m_data = std::move(data);
    el->m_longnames = longnames;
    el->m_units = units;
    el->m_sizescale = sizescale;
    const std::vector<double> &c = *el->m_data.color;
    const auto [lo, hi] = std::minmax_element(c.begin(), c.end());
    el->draw(firstRecord(sizescale, c.empty() ? 0.0 : *lo, c.empty() ? 1.0 : *hi));
    return el;
}

void Densitydots::draw(const Dict &parm)
{
    const std::vector<double> &c = *m_data.color;
    plot::ScatterOptions o;
    o.cValues = c;
    // marker areas: the scale times each point's size squared, or the scale squared; the same on
    // the first drawing and on every Apply, so an unchanged record changes no point's size
    const double s = parm.value("s", m_sizescale).toDouble();
    if (m_data.size) {
        o.s.resize(m_data.size->size());
        for (size_t i = 0; i < o.s.size(); ++i)
            o.s[i] = s * (*m_data.size)[i] * (*m_data.size)[i];
    } else {
        o.s = {s * s};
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
    // the limits read from the drawing are applied back, so the editor's colour limits take effect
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
        // the bar refused part of the record: the element goes back to what it was, and the caller
        // learns of the refusal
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
    // colours kept (no new estimate); the target axes keeps its own labels and margins
    auto el = drawnFrom(target, m_data, m_longnames, m_units, m_name, m_sizescale);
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
        cd.f64.assign(c->begin(), c->end());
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

std::function<void()> Densitydots::stage(plot::Axes *ax, const h5::Group &group)
{
    const Dict info = storedInfo(group);
    const h5::FrameData f = h5::getFrame(group, "savedata");
    if (f.cols() < 3 || f.cols() > 4)
        throw FormatError(QStringLiteral("a density scatter stores 3 or 4 columns, not %1").arg(f.cols()));
    // float64 columns, or int64 where every value is whole
    std::vector<std::vector<double>> cols = float64Columns(f, QStringLiteral("a density scatter"));
    Data d;
    d.x = std::move(cols[0]);
    d.y = std::move(cols[1]);
    d.color = std::move(cols[2]);
    if (f.cols() == 4)
        d.size = std::move(cols[3]);
    const auto parm = recordArg(info.value("plotparm"), "plotparm");
    const double sizescale = f.cols() == 4 ? 1 : 3;
    return [this, ax, parm, sizescale, name = readText(info, "name"), d = std::move(d)]() mutable {
        // the rebuilt axes has its stored labels and margins already
        auto el = drawnFrom(ax, std::move(d), {ax->xlabel(), ax->ylabel()}, {QString(), QString()}, name, sizescale);
        m_ax = ax;
        m_name = el->m_name;
        m_data = std::move(el->m_data);
        m_longnames = el->m_longnames;
        m_units = el->m_units;
        m_sizescale = sizescale;
        m_scatter = el->m_scatter;
        m_bar = el->m_bar;
        m_parm = el->m_parm;
        el->m_scatter.reset();
        el->m_bar.reset();
        if (parm)
            setPlotparm(*parm);
    };
}

}  // namespace tvn::chartdoc
