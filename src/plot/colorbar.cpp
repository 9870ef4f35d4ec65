#include "plot/colorbar.h"

#include <cmath>

#include "base/errors.h"
#include "plot/figure.h"
#include "plot/rcparams.h"

namespace tvn::plot {

namespace {

// The colours along the bar: each device pixel along the long axis takes the colour of the data
// value there, so any norm and scale draw as the map shows them.
class ColorbarSolids : public Artist {
public:
    ColorbarSolids(std::shared_ptr<ScalarMappable> m, bool vertical) : m_mappable(std::move(m)), m_vertical(vertical)
    {
        m_zorder = 0;
    }
    QString className() const override { return QStringLiteral("QuadMesh"); }
    void draw(Renderer &r) override
    {
        m_extent = Bbox::null();
        if (!m_visible || !m_axes)
            return;
        const NormalizePtr norm = m_mappable->norm();
        if (!norm->scaled())
            return;
        const Bbox wb = m_axes->windowBox();
        const double H = r.height();
        const double mag = r.isVector() ? std::max(1.0, rc().number("figure.dpi") / r.dpi()) : 1.0;
        const int X0 = int(std::floor(wb.xmin() * mag)), X1 = int(std::ceil(wb.xmax() * mag));
        const int Y0 = int(std::floor((H - wb.ymax()) * mag)), Y1 = int(std::ceil((H - wb.ymin()) * mag));
        const int len = m_vertical ? Y1 - Y0 : X1 - X0;
        if (len <= 0 || X1 <= X0 || Y1 <= Y0)
            return;
        const TransformPtr inv = m_axes->transData()->inverted();
        const double lo = std::min(*norm->vmin(), *norm->vmax()), hi = std::max(*norm->vmin(), *norm->vmax());
        std::vector<QRgb> colors(static_cast<std::size_t>(len));
        for (int k = 0; k < len; ++k) {
            const double c = (m_vertical ? Y0 : X0) + k + 0.5;
            const QPointF d = m_vertical ? inv->map({(wb.xmin() + wb.xmax()) / 2, H - c / mag})
                                         : inv->map({c / mag, (wb.ymin() + wb.ymax()) / 2});
            const double v = std::clamp(m_vertical ? d.y() : d.x(), lo, hi);
            const Rgba col = m_mappable->toRgba(v, m_alpha);
            colors[std::size_t(k)] =
                qPremultiply(qRgba(int(col.r * 255), int(col.g * 255), int(col.b * 255), int(col.a * 255)));
        }
        const QImage img = m_vertical ? QImage(1, len, QImage::Format_ARGB32_Premultiplied)
                                      : QImage(len, 1, QImage::Format_ARGB32_Premultiplied);
        QImage out = img;
        for (int k = 0; k < len; ++k) {
            if (m_vertical)
                out.setPixel(0, k, colors[std::size_t(k)]);
            else
                out.setPixel(k, 0, colors[std::size_t(k)]);
        }
        GraphicsContext gc;
        gc.clip = wb;
        const Bbox device{X0 / mag, H - Y1 / mag, X1 / mag, H - Y0 / mag};
        r.drawImage(device, out, gc);
        m_extent = wb;
    }

private:
    std::shared_ptr<ScalarMappable> m_mappable;
    bool m_vertical;
};

}  // namespace

Colorbar::Colorbar(Figure *fig, std::shared_ptr<Axes> cax, std::shared_ptr<ScalarMappable> mappable,
                   std::vector<std::pair<Axes *, Bbox>> parents, const QString &location)
    : m_fig(fig), m_cax(std::move(cax)), m_mappable(std::move(mappable)), m_parents(std::move(parents)),
      m_location(location)
{
    const bool vertical = orientation() == QLatin1String("vertical");
    Axes &a = *m_cax;
    a.setProperty(QStringLiteral("label"), QStringLiteral("<colorbar>"));
    a.setLabel(QStringLiteral("<colorbar>"));
    a.setBoxAspect(vertical ? 20.0 : 1.0 / 20.0);
    auto solids = std::make_shared<ColorbarSolids>(m_mappable, vertical);
    solids->setTransform(a.transData());
    a.addArtist(solids, false);
    // the short axis carries nothing; the long one ticks on the bar's side
    if (vertical) {
        a.setXlim(0, 1);
        a.setXticks({});
        a.xaxis().setTicks({}, {}, true);
        a.yaxis().setTicksPosition(location);
        a.yaxis().setLabelPosition(location);
    } else {
        a.setYlim(0, 1);
        a.setYticks({});
        a.yaxis().setTicks({}, {}, true);
        a.xaxis().setTicksPosition(location);
        a.xaxis().setLabelPosition(location);
    }
    updateNormal();
}

Colorbar::~Colorbar()
{
    if (m_listener >= 0 && m_mappable)
        m_mappable->removeChangedListener(m_listener);
}

void Colorbar::connect()
{
    std::weak_ptr<Colorbar> self = weak_from_this();
    m_listener = m_mappable->addChangedListener([self] {
        if (auto cb = self.lock(); cb && !cb->m_removed)
            cb->updateNormal();
    });
}

Axis &Colorbar::longAxis()
{
    return orientation() == QLatin1String("vertical") ? m_cax->yaxis() : m_cax->xaxis();
}

void Colorbar::setLabel(const QString &label)
{
    if (orientation() == QLatin1String("vertical"))
        m_cax->setYlabel(label);
    else
        m_cax->setXlabel(label);
}

QString Colorbar::label() const
{
    return orientation() == QLatin1String("vertical") ? m_cax->ylabel() : m_cax->xlabel();
}

void Colorbar::updateNormal()
{
    const NormalizePtr norm = m_mappable->norm();
    if (!norm->scaled() && m_mappable->hasArray())
        m_mappable->norm()->autoscaleNone(m_mappable->array().data(), m_mappable->array().size());
    QString scale = QStringLiteral("linear");
    Dict params;
    if (auto sl = std::dynamic_pointer_cast<SymLogNorm>(norm)) {
        scale = QStringLiteral("symlog");
        params.insert(QStringLiteral("linthresh"), sl->linthresh());
        params.insert(QStringLiteral("linscale"), sl->linscale());
        params.insert(QStringLiteral("base"), sl->base());
    } else if (std::dynamic_pointer_cast<LogNorm>(norm)) {
        scale = QStringLiteral("log");
    }
    const bool vertical = orientation() == QLatin1String("vertical");
    if (scale != m_scaleName || scale == QLatin1String("symlog")) {
        // a new scale brings its own locator and formatter
        if (vertical)
            m_cax->setYscale(scale, params);
        else
            m_cax->setXscale(scale, params);
        m_scaleName = scale;
    }
    if (norm->scaled()) {
        double lo = *norm->vmin(), hi = *norm->vmax();
        if (lo == hi) {  // a flat array: the library widens the range around the value
            lo -= 0.1;
            hi += 0.1;
        }
        if (vertical)
            m_cax->setYlim(lo, hi);
        else
            m_cax->setXlim(lo, hi);
    }
    m_cax->markStale();
}

std::pair<Bbox, Bbox> colorbarSplit(const Bbox &pb, const QString &loc, double fraction, double pad, double shrink,
                                    QPointF anchor)
{
    const double w = pb.width(), h = pb.height();
    Bbox keep, bar;
    if (loc == QLatin1String("left")) {
        bar = {pb.x0, pb.y0, pb.x0 + fraction * w, pb.y1};
        keep = {pb.x0 + (fraction + pad) * w, pb.y0, pb.x1, pb.y1};
    } else if (loc == QLatin1String("right")) {
        keep = {pb.x0, pb.y0, pb.x0 + (1 - fraction - pad) * w, pb.y1};
        bar = {pb.x0 + (1 - fraction) * w, pb.y0, pb.x1, pb.y1};
    } else if (loc == QLatin1String("bottom")) {
        bar = {pb.x0, pb.y0, pb.x1, pb.y0 + fraction * h};
        keep = {pb.x0, pb.y0 + (fraction + pad) * h, pb.x1, pb.y1};
    } else {
        keep = {pb.x0, pb.y0, pb.x1, pb.y0 + (1 - fraction - pad) * h};
        bar = {pb.x0, pb.y0 + (1 - fraction) * h, pb.x1, pb.y1};
    }
    if (loc == QLatin1String("left") || loc == QLatin1String("right")) {
        const double bh = bar.height() * shrink;
        const double y0 = bar.y0 + (bar.height() - bh) * anchor.y();
        bar = {bar.x0, y0, bar.x1, y0 + bh};
    } else {
        const double bw = bar.width() * shrink;
        const double x0 = bar.x0 + (bar.width() - bw) * anchor.x();
        bar = {x0, bar.y0, x0 + bw, bar.y1};
    }
    return {keep, bar};
}

void Colorbar::setGeometry(double fraction, double pad, double shrink, QPointF anchor)
{
    m_fraction = fraction;
    m_pad = pad;
    m_shrink = shrink;
    m_anchor = anchor;
}

void Colorbar::relayout()
{
    if (m_removed || m_parents.empty())
        return;
    auto &[ax, box] = m_parents.front();
    if (!ax->subplotSpec())
        return;
    // the parent was just placed in its cell: that is the box to split
    const Bbox pb = ax->position(true);
    const auto [keep, bar] = colorbarSplit(pb, m_location, m_fraction, m_pad, m_shrink, m_anchor);
    box = pb;
    ax->setPosition(keep);
    m_cax->setPosition(bar);
}

void Colorbar::figureGone()
{
    if (m_listener >= 0)
        m_mappable->removeChangedListener(m_listener);
    m_listener = -1;
    m_removed = true;
    m_fig = nullptr;
}

void Colorbar::remove()
{
    if (m_removed)
        return;
    m_removed = true;
    if (m_listener >= 0)
        m_mappable->removeChangedListener(m_listener);
    m_listener = -1;
    const std::vector<Axes *> live = m_fig->axes();
    if (std::find(live.begin(), live.end(), m_cax.get()) != live.end())
        m_fig->delaxes(m_cax.get());
    for (const auto &[ax, box] : m_parents)
        if (std::find(live.begin(), live.end(), ax) != live.end()) {
            ax->setPosition(box);
            ax->setAnchor({0.5, 0.5});
        }
    m_fig->forgetColorbar(this);
}

}  // namespace tvn::plot
