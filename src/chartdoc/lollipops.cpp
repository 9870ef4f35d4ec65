/*
 * Draws stems, markers and a baseline as one container and translates their look to and from a
 * nested record. Two helpers convert stroke settings in opposite directions, for the stems and the
 * baseline alike. The stems' line style is tracked in a member beside the container: drawing
 * resets it, applying a record updates it, and reading a record reports it. The container exists
 * only after drawing, so the record and its application depend on that step.
 */
#include "chartdoc/lollipops.h"

#include <cmath>

#include "base/dictread.h"
#include "base/errors.h"
#include "chartdoc/recordkeys.h"

namespace tvn::chartdoc {

namespace {

// Serves both a line, which reports single values, and a collection, which may report lists; a
// list is reduced to its first entry. The style is passed in because for the stems it comes from
// m_stemstyle and not from the artist.
Dict strokeRecord(const plot::Artist &a, const QString &style)
{
    Dict out;
    QVariant w = a.get("linewidth");
    if (w.typeId() == QMetaType::QVariantList)
        w = w.toList().value(0);
    QVariant c = a.get("color");
    if (c.typeId() == QMetaType::QVariantList && !c.toList().isEmpty() &&
        c.toList().first().typeId() == QMetaType::QVariantList)
        c = c.toList().first();
    out.insert(recordkeys::linewidth, w);
    out.insert(recordkeys::linestyle, style);
    out.insert(recordkeys::linecolor, hexAlpha(c));
    return out;
}

// Inverse of strokeRecord, with the property names of a line. Width and style are checked for
// their type here, while the colour is passed on as it stands.
Dict strokeProps(const Dict &rec)
{
    namespace k = recordkeys;
    Dict props;
    props.insert("linewidth", requireNumber(requiredValue(rec, k::linewidth), k::linewidth));
    props.insert("linestyle", requireText(requiredValue(rec, k::linestyle), k::linestyle));
    props.insert("color", requiredValue(rec, k::linecolor));
    return props;
}

}  // namespace

void Lollipops::draw()
{
    plot::StemOptions o;
    o.linefmt = m_options.value("linefmt").toString();
    o.label = m_name;
    m_stem = m_ax->stem(column("x")->toVector(), column("y")->toVector(), o);
    m_stemstyle = QStringLiteral("-");
    m_containers.push_back(m_stem);
    own(m_stem->markerline());
    own(m_stem->stemlines());
    own(m_stem->baseline());
}

Dict Lollipops::readRecord() const
{
    const plot::Line2D &m = *m_stem->markerline();
    Dict marker;
    for (const recordkeys::KeyProperty &k : recordkeys::marker) {
        const QVariant v = m.get(QString::fromLatin1(k.property));
        // The two colour properties are stored as hex text; the other marker properties go into
        // the record as the artist reports them.
        const bool colour = k.key == recordkeys::markeredgecolor || k.key == recordkeys::markerfacecolor;
        marker.insert(k.key, colour ? hexAlpha(v) : v);
    }
    Dict out;
    out.insert("label", m_stem->label());
    out.insert("markerparm", marker.toVariant());
    out.insert("stemlineparm", strokeRecord(*m_stem->stemlines(), m_stemstyle).toVariant());
    out.insert("hlineparm", strokeRecord(*m_stem->baseline(), m_stem->baseline()->linestyle()).toVariant());
    return out;
}

// Reads and checks the parts of the record before changing the artists. A part stored as no record
// becomes an empty one, which then fails on its first required key.
void Lollipops::applyRecord(const Dict &parm)
{
    const QString label = requireText(requiredValue(parm, "label"), "label");
    const Dict marker = recordArg(requiredValue(parm, "markerparm"), "markerparm").value_or(Dict());
    const Dict stems = strokeProps(recordArg(requiredValue(parm, "stemlineparm"), "stemlineparm").value_or(Dict()));
    const Dict base = strokeProps(recordArg(requiredValue(parm, "hlineparm"), "hlineparm").value_or(Dict()));
    Dict mprops;
    for (const recordkeys::KeyProperty &k : recordkeys::marker)
        mprops.insert(QString::fromLatin1(k.property), requiredValue(marker, k.key));
    const double size = requireNumber(mprops.value("markersize"), "markersize");
    // as for a line's markers: a size from a file must not make the marker cache allocate without bound
    if (!std::isfinite(size) || size < 0 || size > 1000)
        throw ValueError(QStringLiteral("markersize must lie in [0, 1000], not %1").arg(size));
    // A throwaway line takes the marker and baseline settings first, so a value that a line
    // refuses throws here, while the drawn artists are still untouched.
    plot::Line2D scratch;
    scratch.set(mprops);
    scratch.set(base);
    m_stem->markerline()->set(mprops);
    m_stem->baseline()->set(base);
    // The stems are one collection, which takes plural names: linewidth 1.5 becomes linewidths
    // [1.5], and linestyle becomes linestyles. The colour keeps its key.
    Dict sprops = stems;
    sprops.remove("linewidth");
    sprops.insert("linewidths", QVariantList{stems.value("linewidth")});
    sprops.remove("linestyle");
    sprops.insert("linestyles", stems.value("linestyle"));
    m_stem->stemlines()->set(sprops);
    // the style last applied reads back (not always "-"), so the user's style is kept
    m_stemstyle = stems.value("linestyle").toString();
    m_stem->setLabel(label);
}

// the kind is fit-enabled: without its x and y here its Fit entry would find nothing to fit
std::vector<FitColumn> Lollipops::fitobjdata() const
{
    // A missing long name falls back to X or Y and a missing unit to an empty text, so short
    // header lists do no harm here.
    return {{m_longnames.value(0, "X"), column("x")->toVector(), m_units.value(0), QStringLiteral("float64")},
            {m_longnames.value(1, "Y"), column("y")->toVector(), m_units.value(1), QStringLiteral("float64")}};
}

}  // namespace tvn::chartdoc
