#include "chartdoc/bandedcurve.h"

#include "base/dictread.h"
#include "plot/colors.h"

namespace tvn::chartdoc {

void Xycurvefill::draw()
{
    const plot::SharedValues &x = *column("x"), &y = *column("y");
    m_line = m_ax->plot(x, y);
    // the legend names the element
    m_line->setLabel(m_name);
    if (m_options.contains("color"))
        m_line->setColor(m_options.value("color"));
    m_line->setPicker(5.0);
    own(m_line);
    m_band.reset();
    if (const plot::SharedValues *e = column("yerr")) {
        std::vector<double> lo(y.size()), hi(y.size());
        for (size_t i = 0; i < y.size(); ++i) {
            lo[i] = y[i] - (*e)[i];
            hi[i] = y[i] + (*e)[i];
        }
        m_band = m_ax->fillBetween(x.toVector(), lo, hi, 0.2);
        // the band in its line's colour: a later series' band never shows another series' hue
        m_fc = plot::toHex(plot::toRgba(m_line->color(), 0.2), true);
        m_falpha = 0.2;
        Dict props;
        props.insert("facecolor", m_fc);
        m_band->set(props);
        own(m_band);
    } else {
        m_fc = hexAlpha(m_line->color());
        m_falpha = 0.2;
    }
}

Dict Xycurvefill::readRecord() const
{
    Dict pg;
    pg.insert("fc", m_fc);
    pg.insert("alpha", m_falpha);
    Dict fill;
    fill.insert("exist", bool(m_band));
    fill.insert("pgparm", pg.toVariant());
    Dict out;
    out.insert("lineparm", lineRecord(*m_line).toVariant());
    out.insert("fillparm", fill.toVariant());
    return out;
}

void Xycurvefill::applyRecord(const Dict &parm)
{
    const auto line = recordArg(requiredValue(parm, "lineparm"), "lineparm");
    const auto fill = recordArg(parm.value("fillparm"), "fillparm");
    QString fc = m_fc;
    double alpha = m_falpha;
    if (fill && m_band) {
        const auto pg = recordArg(requiredValue(*fill, "pgparm"), "pgparm");
        if (pg) {
            fc = readText(*pg, "fc");
            alpha = readNumber(*pg, "alpha");
            plot::toRgba(fc);  // refuses what is no colour before anything changes
        }
    }
    if (line)
        applyLineRecord(*m_line, *line);
    if (m_band) {
        Dict props;
        props.insert("facecolor", fc);
        props.insert("alpha", alpha);
        m_band->set(props);
        m_fc = fc;
        m_falpha = alpha;
    }
}

// the kind is fit-enabled: without its x and y here its Fit entry would find nothing to fit
std::vector<FitColumn> Xycurvefill::fitobjdata() const
{
    return {{m_longnames.value(0, "X"), column("x")->toVector(), m_units.value(0), QStringLiteral("float64")},
            {m_longnames.value(1, "Y"), column("y")->toVector(), m_units.value(1), QStringLiteral("float64")}};
}

}  // namespace tvn::chartdoc
