/*
 * Draws the points as one line artist and lays a covariance ellipse over them as a separate patch.
 * draw() makes the line first, because placeEllipse() takes the edge colour from it;
 * placeEllipse() then drops any earlier patch and builds a new one from geometry(). A new nstd
 * goes through placeEllipse() again, while the other ellipse values are set on the patch in place.
 * m_ellipse is null whenever geometry() finds no ellipse, so code that uses the patch checks it
 * first.
 */
#include "chartdoc/tvnellipse.h"

#include <cmath>
#include <numbers>

#include <QLoggingCategory>

#include "base/dictread.h"
#include "chartdoc/recordkeys.h"

Q_LOGGING_CATEGORY(lcEllipse, "tvn.tvnellipse")

namespace tvn::chartdoc {

namespace k = recordkeys;

std::optional<std::array<double, 5>> TvnEllipse::geometry(const std::vector<double> &x, const std::vector<double> &y,
                                                          double nstd)
{
    double n = 0, mx = 0, my = 0;
    // The loops index y by x's size, so y must be at least as long. The means are updated point by
    // point, which avoids a large running sum: x = 1, 2, 6 takes mx through 1, 1.5, 3.
    for (size_t i = 0; i < x.size(); ++i)
        if (std::isfinite(x[i]) && std::isfinite(y[i])) {
            ++n;
            mx += (x[i] - mx) / n;
            my += (y[i] - my) / n;
        }
    if (n < 3)
        return std::nullopt;
    double a = 0, b = 0, c = 0;
    for (size_t i = 0; i < x.size(); ++i)
        if (std::isfinite(x[i]) && std::isfinite(y[i])) {
            const double dx = x[i] - mx, dy = y[i] - my;
            a += dx * dx;
            b += dx * dy;
            c += dy * dy;
        }
    a /= n - 1;
    b /= n - 1;
    c /= n - 1;
    // l1 and l2 are the eigenvalues of the matrix [a b; b c], the larger first. With a = c = 5 and
    // b = 3, mid is 5 and r is 3, giving 8 and 2; nstd = 2 then yields a width of about 11.31, a
    // height of about 5.66 and an angle of 45 degrees.
    const double mid = (a + c) / 2, r = std::hypot((a - c) / 2, b);
    const double l1 = mid + r, l2 = mid - r;
    // a covariance without spread in one direction has no ellipse
    if (!(l2 > 1e-12 * std::max(1.0, l1)))
        return std::nullopt;
    const double angle = 0.5 * std::atan2(2 * b, a - c) * 180 / std::numbers::pi;
    return std::array<double, 5>{mx, my, 2 * nstd * std::sqrt(l1), 2 * nstd * std::sqrt(l2), angle};
}

void TvnEllipse::placeEllipse(double nstd)
{
    if (m_ellipse) {
        try {
            m_ellipse->remove();
        } catch (const ValueError &) {
        }
        std::erase(m_artists, plot::ArtistPtr(m_ellipse));
        m_ellipse.reset();
    }
    // Stored before the geometry is known, so the record reports the requested nstd even when no
    // ellipse is drawn.
    m_nstd = nstd;
    const auto g = geometry(column("x")->toVector(), column("y")->toVector(), nstd);
    if (!g) {
        qCWarning(lcEllipse).noquote() << m_name << ": fewer than three points or no spread, no ellipse drawn";
        return;
    }
    m_ellipse = std::make_shared<plot::Ellipse>(QPointF((*g)[0], (*g)[1]), (*g)[2], (*g)[3], (*g)[4]);
    Dict props;
    props.insert(k::facecolor, QStringLiteral("none"));
    props.insert(k::edgecolor, m_line->color());
    props.insert(k::linewidth, 1.5);
    m_ellipse->set(props);
    m_ax->addPatch(m_ellipse);
    own(m_ellipse);
}

void TvnEllipse::draw()
{
    m_line = m_ax->plot(*column("x"), *column("y"));
    m_line->setLinestyle(QStringLiteral("None"));
    m_line->setMarker(QStringLiteral("o"));
    m_line->setLabel(m_name);
    m_line->setPicker(5.0);
    own(m_line);
    m_ellipse.reset();
    placeEllipse(m_nstd);
}

Dict TvnEllipse::readRecord() const
{
    Dict out = markerRecord(*m_line);
    out.insert(k::linewidth, m_ellipse ? m_ellipse->get(k::linewidth) : QVariant(1.5));
    // as the style code the editors list ("-"), not the name the patch reports ("solid")
    out.insert(k::linestyle,
               m_ellipse ? plot::shortLineStyle(m_ellipse->get(k::linestyle).toString()) : QStringLiteral("-"));
    out.insert(k::ellipseedge, m_ellipse ? hexAlpha(m_ellipse->get(k::edgecolor)) : hexAlpha(m_line->color()));
    out.insert(k::ellipseface,
               m_ellipse ? QVariant(hexAlpha(m_ellipse->get(k::facecolor))) : QVariant(QStringLiteral("none")));
    out.insert(k::nstd, m_nstd);
    return out;
}

void TvnEllipse::applyRecord(const Dict &parm)
{
    const double nstd = readNumber(parm, k::nstd);
    if (!std::isfinite(nstd) || nstd <= 0)
        throw ValueError(QStringLiteral("nstd must be a positive number, not %1").arg(nstd));
    Dict props;
    props.insert(k::linewidth, requireNumber(requiredValue(parm, k::linewidth), k::linewidth));
    props.insert(k::linestyle, requireText(requiredValue(parm, k::linestyle), k::linestyle));
    props.insert(k::edgecolor, requiredValue(parm, k::ellipseedge));
    props.insert(k::facecolor, requiredValue(parm, k::ellipseface));
    // A scratch ellipse takes the values first, so one it refuses throws before the line or the
    // drawn patch changes.
    plot::Ellipse scratch(QPointF(0, 0), 1, 1);
    scratch.set(props);
    applyMarkerRecord(*m_line, parm);
    // A rebuilt patch starts with the look placeEllipse() gives it, so props must be set
    // afterwards.
    if (nstd != m_nstd || !m_ellipse)
        placeEllipse(nstd);
    if (m_ellipse)
        m_ellipse->set(props);
}

}  // namespace tvn::chartdoc
