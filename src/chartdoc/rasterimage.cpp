#include "chartdoc/rasterimage.h"

#include <algorithm>
#include <cmath>

#include "base/dictread.h"
#include "base/errors.h"
#include "h5/frame.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"
#include "plot/colormaps.h"
#include "plot/figure.h"

namespace tvn::chartdoc {

void Rasterimage::draw()
{
    const auto cols = columns("z");
    const int ncols = int(cols.size()), nrows = cols.empty() ? 0 : int(cols.front()->size());
    std::vector<double> values(size_t(nrows) * size_t(ncols));
    // the norm's limits leave empty cells out: with them both would be NaN, and the image
    // reopened or copied from its record would colour nothing
    double lo = INFINITY, hi = -INFINITY;
    for (int c = 0; c < ncols; ++c)
        for (int r = 0; r < nrows; ++r) {
            const double v = (*cols[size_t(c)])[size_t(r)];
            values[size_t(r) * size_t(ncols) + size_t(c)] = v;
            if (std::isfinite(v)) {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        }
    plot::ImshowOptions o;
    o.cmap = QStringLiteral("jet");
    o.origin = QStringLiteral("lower");
    o.aspect = QStringLiteral("auto");
    if (std::isfinite(lo))
        o.norm = std::make_shared<plot::Normalize>(lo, hi);
    const QVariantList ext = m_options.value("extent").toList();
    if (ext.size() == 4)
        o.extent = std::array<double, 4>{ext[0].toDouble(), ext[1].toDouble(), ext[2].toDouble(), ext[3].toDouble()};
    m_image = m_ax->imshow(std::move(values), nrows, ncols, o);
    own(m_image);
    m_barOptions = defaultGridBar();
    m_colorbar = m_ax->figure()->colorbar(m_image, m_ax, m_barOptions);
}

void Rasterimage::dressAxes()
{
    m_ax->setXlabel(QStringLiteral("xpixel"));
    m_ax->setYlabel(QStringLiteral("ypixel"));
    m_ax->setMargins(0, 0);
}

Dict Rasterimage::readRecord() const
{
    return gridColourRecord(*m_image, m_barOptions, m_colorbar.get());
}

void Rasterimage::applyRecord(const Dict &parm)
{
    // the record of older files: the colour map's name alone
    if (const QVariant *c = parm.find("cmap"); c && c->typeId() == QMetaType::QString && !parm.contains("norm")) {
        m_image->setCmap(plot::getCmap(c->toString()));
        return;
    }
    // everything that can be refused is built before the drawing changes
    const GridColourLook look = gridColourLook(parm, m_barOptions);
    setquadmeshparm(*m_image, m_image, m_ax, look, parm, m_colorbar, m_barOptions);
}

void Rasterimage::save(const h5::Group &group) const
{
    const auto z = columns("z");
    h5::PyDictItems info = elementInfo(artisttype(), m_name, m_parm, m_ax);
    // a time-frequency image is placed by its extent; without it a reload would show pixel cells
    if (const QVariant *e = m_options.find("extent"))
        info.emplace_back(h5::PyValue("extent"), h5::fromVariant(*e));
    h5::putFrame(group, QStringLiteral("zdata"), frameOf(z, z.empty() ? 0 : z.front()->size()));
    writeElementInfo(group, artisttype(), std::move(info));
}

std::function<void()> Rasterimage::stage(plot::Axes *ax, const h5::Group &group)
{
    if (!group.hasChild(QStringLiteral("zdata")))
        return [this, drawn = Dataelement::stage(ax, group)] {
            drawn();
            // a record of the older layout names only the map: take the full record of the drawing
            if (!m_parm.contains("norm"))
                m_parm = readRecord();
        };
    const Dict info = storedInfo(group);
    const QString name = readText(info, "name");
    const h5::FrameData zf = h5::getFrame(group, QStringLiteral("zdata"));
    Columns data;
    for (std::vector<double> &c : float64Columns(zf, QStringLiteral("element '%1': zdata").arg(name)))
        data.push_back({"z", std::move(c)});
    if (data.empty() || zf.rows() == 0)
        throw FormatError(QStringLiteral("element '%1': zdata holds no values").arg(name));
    Dict options;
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
    return [this, name, parm] {
        draw();
        setName(name);
        m_parm = readRecord();
        applyStoredLook(name, parm);
    };
}

}  // namespace tvn::chartdoc
