/*
 * Draws columns of z values as an image with a colour bar, and carries its look to and from
 * records and HDF5 groups. draw() builds the image and bar from the element's data and options,
 * readRecord() describes what is drawn, and applyRecord() puts a described look on it. The bar is
 * replaced rather than altered, so m_barOptions keeps its placement between bars, even while none
 * is shown. load() checks a stored group, draws it in the default look and then applies the stored
 * one.
 */
#include "chart/rasterimage.h"

#include <algorithm>
#include <cmath>

#include <QLoggingCategory>

#include "base/dictread.h"
#include "base/errors.h"
#include "chart/chartutils.h"
#include "h5/frame.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"
#include "plot/colorbar.h"
#include "plot/colormaps.h"
#include "plot/figure.h"

Q_LOGGING_CATEGORY(lcRasterimage, "tvn.rasterimage")

namespace tvn::chart {

namespace {

// A colour table from a record is allocated whole: a file must not ask for more than this.
constexpr long long kMaxLut = 65536;

// A missing key and a stored None both mean that the limit is left open; anything else must be a
// number.
std::optional<double> limit(const Dict &value, const char *key)
{
    const QVariant *v = value.find(QString::fromLatin1(key));
    if (!v || isNone(*v))
        return std::nullopt;
    return requireNumber(*v, key);
}

// For parameters a norm cannot do without: unlike limit(), a missing key is an error.
double entry(const Dict &value, const char *key)
{
    return requireNumber(requiredValue(value, key), key);
}

// The range is checked on the 64-bit value before it is narrowed to int: 65536 passes, 0 and 65537
// are refused.
plot::ColormapPtr cmapOf(const Dict &parm)
{
    const Dict cmap = parm.dict("cmap");
    const long long lut = requireInteger(requiredValue(cmap, "lut"), "lut");
    if (lut < 1 || lut > kMaxLut)
        throw ValueError(QStringLiteral("lut must lie in [1, %1], not %2").arg(kMaxLut).arg(lut));
    return plot::getCmap(readText(cmap, "name"), int(lut));
}

// Reads the placement of the bar and checks it without touching the drawing, so applyRecord() can
// call it while a refusal still costs nothing.
plot::ColorbarOptions barOptionsOf(const Dict &parm)
{
    plot::ColorbarOptions o;
    o.label = QStringLiteral("Value");
    o.location = readText(parm, "location");
    if (!QStringList{"left", "right", "top", "bottom"}.contains(o.location))
        throw ValueError(QStringLiteral("'%1' is not a valid value for location").arg(o.location));
    o.pad = readNumber(parm, "pad");
    o.fraction = readNumber(parm, "fraction");
    o.aspect = readNumber(parm, "aspect");
    // The ranges are written as negated conditions because every comparison with NaN is false, so
    // NaN is refused too. A fraction of 1 passes and 0 does not; pad may be zero or negative as
    // long as it is finite.
    if (!std::isfinite(*o.pad) || !(o.fraction > 0 && o.fraction <= 1) || !(o.aspect > 0 && std::isfinite(o.aspect)))
        throw ValueError(QStringLiteral("pad must be finite, fraction in (0, 1] and aspect positive"));
    return o;
}

}  // namespace

// Chooses the norm by its class name. The limits may be left open, but the parameters special to a
// norm are required, and an unknown name is a KeyError. CenteredNorm takes a half range in place
// of vmin and vmax.
plot::NormalizePtr basenormalize(const QString &normtype, const Dict &value)
{
    if (normtype == QLatin1String("Normalize"))
        return std::make_shared<plot::Normalize>(limit(value, "vmin"), limit(value, "vmax"));
    if (normtype == QLatin1String("LogNorm"))
        return std::make_shared<plot::LogNorm>(limit(value, "vmin"), limit(value, "vmax"));
    if (normtype == QLatin1String("SymLogNorm"))
        return std::make_shared<plot::SymLogNorm>(entry(value, "linthresh"), 1.0, limit(value, "vmin"),
                                                  limit(value, "vmax"));
    if (normtype == QLatin1String("PowerNorm"))
        return std::make_shared<plot::PowerNorm>(entry(value, "gamma"), limit(value, "vmin"), limit(value, "vmax"));
    if (normtype == QLatin1String("CenteredNorm"))
        return std::make_shared<plot::CenteredNorm>(entry(value, "vcenter"), limit(value, "halfrange"));
    if (normtype == QLatin1String("TwoSlopeNorm"))
        return std::make_shared<plot::TwoSlopeNorm>(entry(value, "vcenter"), limit(value, "vmin"),
                                                    limit(value, "vmax"));
    if (normtype == QLatin1String("BoundaryNorm")) {
        std::vector<double> bounds;
        for (const QVariant &b : requireList(requiredValue(value, "boundaries"), "boundaries"))
            bounds.push_back(requireNumber(b, "boundaries"));
        // Held to the same upper bound as a colour table's size, again before the narrowing to
        // int.
        const long long ncolors = requireInteger(requiredValue(value, "ncolors"), "ncolors");
        if (ncolors < 1 || ncolors > kMaxLut)
            throw ValueError(QStringLiteral("ncolors must lie in [1, %1], not %2").arg(kMaxLut).arg(ncolors));
        return std::make_shared<plot::BoundaryNorm>(std::move(bounds), int(ncolors));
    }
    throw KeyError(QStringLiteral("'%1'").arg(normtype));
}

// Needs m_ax, the z columns and m_options to be set. It always starts from the default look; a
// stored look is applied afterwards.
void Rasterimage::draw()
{
    const auto cols = columns("z");
    // The first column gives the row count for all, so every column must be at least that long.
    const int ncols = int(cols.size()), nrows = cols.empty() ? 0 : int(cols.front()->size());
    std::vector<double> values(size_t(nrows) * size_t(ncols));
    double lo = INFINITY, hi = -INFINITY;
    for (int c = 0; c < ncols; ++c)
        for (int r = 0; r < nrows; ++r) {
            const double v = (*cols[size_t(c)])[size_t(r)];
            // The input is stored by column and the image wants it by row: with 3 columns, the
            // value at row 2, column 1 goes to index 2 * 3 + 1 = 7.
            values[size_t(r) * size_t(ncols) + size_t(c)] = v;
            // NaN and infinities stay out of the colour limits: 1, NaN and 5 give the limits 1 and
            // 5. If no value is finite, `lo` stays infinite and no norm is set below.
            if (std::isfinite(v)) {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        }
    plot::ImshowOptions o;
    o.cmap = QStringLiteral("jet");
    // Puts row 0 at the bottom of the picture.
    o.origin = QStringLiteral("lower");
    o.aspect = QStringLiteral("auto");
    if (std::isfinite(lo))
        o.norm = std::make_shared<plot::Normalize>(lo, hi);
    // Without exactly four numbers the extent is ignored and imshow places the image itself.
    const QVariantList ext = m_options.value("extent").toList();
    if (ext.size() == 4)
        o.extent = std::array<double, 4>{ext[0].toDouble(), ext[1].toDouble(), ext[2].toDouble(), ext[3].toDouble()};
    m_image = m_ax->imshow(std::move(values), nrows, ncols, o);
    own(m_image);
    // Starts from fresh options, so a redraw forgets the placement of an earlier bar.
    m_barOptions = plot::ColorbarOptions();
    m_barOptions.label = QStringLiteral("Value");
    m_barOptions.pad = 0.05;
    m_barOptions.fraction = 0.1;
    m_barOptions.aspect = 20;
    m_colorbar = m_ax->figure()->colorbar(m_image, m_ax, m_barOptions);
}

// Separate from draw(), which load() calls on its own: a stored image must not overwrite the
// labels and margins of its axes.
void Rasterimage::dressAxes()
{
    m_ax->setXlabel(QStringLiteral("xpixel"));
    m_ax->setYlabel(QStringLiteral("ypixel"));
    m_ax->setMargins(0, 0);
}

// Colour map, norm and alpha are read from the live image, but the bar's placement comes from
// m_barOptions, which is there even when the bar is not.
Dict Rasterimage::readRecord() const
{
    Dict cmap, norm, value;
    cmap.insert("name", m_image->cmap()->name());
    cmap.insert("lut", m_image->cmap()->N());
    const auto [vmin, vmax] = m_image->clim();
    // An open limit is written as an empty QVariant, keeping the key in the record.
    value.insert("vmax", vmax ? QVariant(*vmax) : QVariant());
    value.insert("vmin", vmin ? QVariant(*vmin) : QVariant());
    norm.insert("normtype", m_image->norm()->className());
    norm.insert("value", value.toVariant());
    Dict out;
    out.insert("cmap", cmap.toVariant());
    out.insert("norm", norm.toVariant());
    out.insert("alpha", m_image->alpha().value_or(1.0));
    out.insert("location", m_barOptions.location);
    out.insert("pad", m_barOptions.pad.value_or(0.05));
    out.insert("fraction", m_barOptions.fraction);
    out.insert("aspect", m_barOptions.aspect);
    // The bar pointer is null after a record with barvis false has been applied.
    const Dict drawn = utils::getcolumnbinchartparm(*m_image, m_colorbar.get());
    for (auto it = drawn.begin(); it != drawn.end(); ++it)
        out.insert(it.key(), it.value());
    return out;
}

void Rasterimage::applyRecord(const Dict &parm)
{
    // the record of older files: the colour map's name alone
    if (const QVariant *c = parm.find("cmap"); c && c->typeId() == QMetaType::QString && !parm.contains("norm")) {
        // Such a record changes the map alone; the norm, alpha and colour bar stay as drawn.
        m_image->setCmap(plot::getCmap(c->toString()));
        return;
    }
    // everything that can be refused is built before the drawing changes
    const Dict norm = parm.dict("norm");
    plot::NormalizePtr n = basenormalize(readText(norm, "normtype"), norm.dict("value"));
    plot::ColormapPtr cmap = cmapOf(parm);
    const double alpha = readNumber(parm, "alpha");
    // Written as a negation so that NaN is refused as well.
    if (!(alpha >= 0 && alpha <= 1))
        throw ValueError(QStringLiteral("alpha (%1) is outside 0-1 range").arg(alpha));
    // the norm carries the colour limits; "clim" is the editors' copy of them
    const bool barvis = requireBool(requiredValue(parm, "barvis"), "barvis");
    // A record that hides the bar need not hold valid placement keys: they are not read, and the
    // last placement is kept for readRecord().
    const plot::ColorbarOptions bar = barvis ? barOptionsOf(parm) : m_barOptions;
    // The bar may already have been taken off the figure, hence the removed() test. If the old one
    // stayed, the new one would stand beside it.
    if (m_colorbar && !m_colorbar->removed())
        m_colorbar->remove();
    m_colorbar.reset();
    m_image->setNorm(n);
    m_image->setCmap(cmap);
    m_image->setAlpha(alpha);
    if (const QVariant *legend = parm.find("legend"))
        m_image->setLabel(legend->toString());
    m_barOptions = bar;
    if (!barvis)
        return;
    // Made after the norm and map are set, so that the bar is built from the new look. The
    // remaining bar settings need an existing bar and are therefore applied last.
    m_colorbar = m_ax->figure()->colorbar(m_image, m_ax, m_barOptions);
    utils::setcolorbarparm(*m_colorbar, parm);
}

// The values go into the frame "zdata" and the rest into the attribute "artistinfo". The look
// written is m_parm as the element holds it, not a fresh readRecord(), so a change to the drawing
// must have reached m_parm to be stored.
void Rasterimage::save(const h5::Group &group) const
{
    const auto z = columns("z");
    h5::PyDictItems info;
    info.emplace_back(h5::PyValue("objtype"), h5::PyValue(artisttype()));
    info.emplace_back(h5::PyValue("name"), h5::PyValue(m_name));
    info.emplace_back(h5::PyValue("plotparm"), h5::fromVariant(m_parm.toVariant()));
    info.emplace_back(h5::PyValue("axobname"), h5::fromVariant(m_ax ? m_ax->property("obname") : QVariant()));
    // a time-frequency image is placed by its extent; without it a reload would show pixel cells
    if (const QVariant *e = m_options.find("extent"))
        info.emplace_back(h5::PyValue("extent"), h5::fromVariant(*e));
    h5::putFrame(group, QStringLiteral("zdata"), frameOf(z, z.empty() ? 0 : z.front()->size()));
    h5::writeAttribute(group.id(), "artistinfo", h5::PyValue::dict(std::move(info)));
    h5::writeAttribute(group.id(), "artisttype", h5::PyValue(artisttype()));
}

// The presence of "zdata" tells the two storage layouts apart. In the newer one the name, values,
// extent and look are all read and checked before the first member changes, so a group refused
// there leaves the element as it was.
void Rasterimage::load(plot::Axes *ax, const h5::Group &group)
{
    if (!group.hasChild(QStringLiteral("zdata"))) {
        Dataelement::load(ax, group);
        // a record of the older layout names only the map: take the full record of the drawing
        if (!m_parm.contains("norm"))
            m_parm = readRecord();
        return;
    }
    const Dict info = h5::toVariant(h5::readAttribute(group.id(), "artistinfo")).value<Dict>();
    const QString name = readText(info, "name");
    const h5::FrameData zf = h5::getFrame(group, QStringLiteral("zdata"));
    Columns data;
    for (size_t i = 0; i < zf.cols(); ++i) {
        // Only the f64 array is copied below, so a column of another type has to be refused here.
        if (zf.data[i].dtype != DType::Float64)
            throw FormatError(QStringLiteral("element '%1': zdata column %2 is not float64").arg(name).arg(i));
        // All columns share the name "z"; their order in the list is their order across the image.
        data.push_back({"z", zf.data[i].f64});
    }
    if (data.empty() || zf.rows() == 0)
        throw FormatError(QStringLiteral("element '%1': zdata holds no values").arg(name));
    Dict options;
    // A missing extent and a stored None are treated alike: no option is set, and the image is
    // placed by its pixel cells.
    if (const QVariant *e = info.find("extent"); e && !isNone(*e)) {
        const QVariantList l = requireList(*e, "extent");
        if (l.size() != 4)
            throw FormatError(QStringLiteral("element '%1': extent holds %2 numbers, not 4").arg(name).arg(l.size()));
        QVariantList ext;
        for (const QVariant &v : l) {
            const double x = requireNumber(v, "extent");
            if (!std::isfinite(x))
                throw FormatError(QStringLiteral("element '%1': extent is not finite").arg(name));
            ext << x;
        }
        options.insert("extent", ext);
    }
    const auto parm = recordArg(info.value("plotparm"), "plotparm");
    m_name = name;
    // drawn as a stored image: the axes keep their own stored labels and margins
    m_ax = ax;
    m_data = std::move(data);
    m_options = options;
    draw();
    setName(name);
    // Has to follow draw(), because it reads the new image and bar. The stored look waits in
    // `parm` meanwhile, so m_parm can first take the full record of the default drawing.
    m_parm = readRecord();
    applyStoredLook(name, parm);
}

}  // namespace tvn::chart
