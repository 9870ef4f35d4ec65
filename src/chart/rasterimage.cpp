#include "chart/rasterimage.h"

#include <algorithm>
#include <cmath>

#include "base/dictread.h"
#include "plot/colorbar.h"
#include "plot/figure.h"
#include "plot/norms.h"

namespace tvn::chart {

void Rasterimage::draw()
{
    const auto cols = columns("z");
    const int ncols = int(cols.size()), nrows = cols.empty() ? 0 : int(cols.front()->size());
    std::vector<double> values(size_t(nrows) * size_t(ncols));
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
    o.cmap = m_parm.value("cmap", QStringLiteral("jet")).toString();
    o.origin = QStringLiteral("lower");
    o.aspect = QStringLiteral("auto");
    if (std::isfinite(lo))
        o.norm = std::make_shared<plot::Normalize>(lo, hi);
    const QVariantList ext = m_options.value("extent").toList();
    if (ext.size() == 4)
        o.extent = std::array<double, 4>{ext[0].toDouble(), ext[1].toDouble(), ext[2].toDouble(), ext[3].toDouble()};
    m_image = m_ax->imshow(std::move(values), nrows, ncols, o);
    own(m_image);
    plot::ColorbarOptions bo;
    bo.label = QStringLiteral("Value");
    bo.pad = 0.05;
    bo.fraction = 0.1;
    bo.aspect = 20;
    m_colorbar = m_ax->figure()->colorbar(m_image, m_ax, bo);
    m_ax->setMargins(0, 0);
}

Dict Rasterimage::readRecord() const
{
    Dict out;
    out.insert("cmap", m_image->cmap()->name());
    return out;
}

void Rasterimage::applyRecord(const Dict &parm)
{
    const QString name = readText(parm, "cmap");
    m_image->setCmap(plot::getCmap(name));
}

}  // namespace tvn::chart
