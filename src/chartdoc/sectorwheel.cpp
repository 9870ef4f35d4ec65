/*
 * Draws a pie from a list of labels and one column of numbers, and turns its look into a record
 * and back. The data, labels and start settings are put in place first, by create(), copy() or
 * stage(); draw() builds the artists from them, and the record methods then read or change those
 * artists. Start settings are checked by a trial run of the option parser before the element's own
 * state changes. Saving writes labels and numbers as two series matched by position, which stage()
 * reads back.
 */
#include "chartdoc/sectorwheel.h"

#include <cmath>

#include <QDebug>

#include "base/dictread.h"
#include "base/errors.h"
#include "base/pyrepr.h"
#include "chartdoc/recordkeys.h"
#include "h5/frame.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"
#include "plot/colors.h"

namespace tvn::chartdoc {

namespace {

double finiteOf(const QVariant &v, const char *key)
{
    // NaN and the infinities pass as numbers in a QVariant, so they are refused separately, with
    // the key named in the message.
    const double d = requireNumber(v, key);
    if (!std::isfinite(d))
        throw ValueError(QStringLiteral("%1 must be a finite number, not %2").arg(QLatin1String(key)).arg(d));
    return d;
}

// A text style of the record, checked on a scratch text.
Dict textStyle(const Dict &parm, const char *key)
{
    const Dict g = requiredRecord(parm, key);
    Dict props;
    for (const char *k : recordkeys::pieText)
        props.insert(QString::fromLatin1(k), requiredValue(g, k));
    const QVariant size = props.value("fontsize");
    // Only numeric sizes meet the range: 0 and 1001 are refused, 1000 passes. A size given as text
    // skips this test and is left to the scratch text below.
    if (isNumberVariant(size)) {
        const double s = size.toDouble();
        if (!std::isfinite(s) || s <= 0 || s > 1000)
            throw ValueError(QStringLiteral("fontsize must lie in (0, 1000], not %1").arg(s));
    }
    plot::toRgba(props.value("color"));
    plot::Text scratch;
    // Setting the whole style on a throwaway text lets a refused value raise while the drawn texts
    // are still untouched.
    scratch.set(props);
    return props;
}

Dict textRecord(const plot::Text &t)
{
    Dict d;
    // each record key names the text property it holds
    d.insert(recordkeys::color, hexAlpha(t.get(recordkeys::color)));
    for (const char *key : {recordkeys::fontname, recordkeys::fontstyle, recordkeys::fontweight, recordkeys::fontsize})
        d.insert(key, t.get(key));
    return d;
}

}  // namespace

// Keys that initparm leaves out keep the defaults of PieOptions, and an unknown key raises.
// create() and stage() call this for its errors alone and drop the result; draw() builds the
// options again from the stored settings.
plot::PieOptions pieOptions(const Dict &initparm, const QStringList &labels)
{
    plot::PieOptions o;
    o.labels = labels;
    for (auto it = initparm.begin(); it != initparm.end(); ++it) {
        const QString &k = it.key();
        const QVariant &v = it.value();
        if (k == QLatin1String("labels"))
            throw TypeError(QStringLiteral("pie() got multiple values for keyword argument 'labels'"));
        if (k == QLatin1String("explode")) {
            if (!isNone(v))
                for (const QVariant &e : requireList(v, "explode"))
                    o.explode.push_back(finiteOf(e, "explode"));
        } else if (k == QLatin1String("autopct")) {
            if (!isNone(v))
                o.autopct = requireText(v, "autopct");
        } else if (k == QLatin1String("pctdistance")) {
            o.pctdistance = finiteOf(v, "pctdistance");
        } else if (k == QLatin1String("shadow")) {
            o.shadow = requireBool(v, "shadow");
        } else if (k == QLatin1String("normalize")) {
            o.normalize = requireBool(v, "normalize");
        } else if (k == QLatin1String("labeldistance")) {
            // the labels carry the record's text style: a pie without them has none to edit
            if (isNone(v))
                throw ValueError(QStringLiteral("the pie needs its labels: labeldistance must be a number, not None"));
            o.labeldistance = finiteOf(v, "labeldistance");
        } else if (k == QLatin1String("startangle")) {
            o.startangle = finiteOf(v, "startangle");
        } else if (k == QLatin1String("radius")) {
            o.radius = finiteOf(v, "radius");
        } else {
            throw TypeError(QStringLiteral("pie() got an unexpected keyword argument '%1'").arg(k));
        }
    }
    // an empty format (or none) writes no percentages; their style stays in the record
    return o;
}

void Sectorwheel::create(plot::Axes *ax, const QStringList &labels, std::vector<double> values, const Dict &initparm)
{
    if (values.empty())
        throw ValueError(QStringLiteral("a pie needs at least one value"));
    if (size_t(labels.size()) != values.size())
        throw ValueError(QStringLiteral("'label' must be of length 'x'"));
    pieOptions(initparm, labels);
    // draw() takes its labels from m_labels, so the new ones must be in place before the base
    // class creates the element. The old list is kept aside and put back if that throws, and the
    // exception goes on to the caller.
    const QStringList old = std::exchange(m_labels, labels);
    try {
        Dataelement::create(ax, {{"y", std::move(values)}}, {}, {}, initparm);
    } catch (...) {
        m_labels = old;
        throw;
    }
}

void Sectorwheel::draw()
{
    const plot::PieOptions o = pieOptions(m_options, m_labels);
    // The child count before the call marks where the new artists begin: with 4 children already
    // on the axes, the search for shadows starts at index 4. Shadows of other pies on the same
    // axes are thus not taken for this one's.
    const size_t before = m_ax->children().size();
    m_pie = m_ax->pie(column("y")->toVector(), o);
    // the shadows are not in the result: they are the artists the call added besides
    m_shadows.clear();
    const auto &children = m_ax->children();
    for (size_t i = before; i < children.size(); ++i)
        if (children[i]->className() == QLatin1String("Shadow"))
            m_shadows.push_back(children[i]);
    for (const auto &t : m_pie.autotexts)
        t->set("color", QStringLiteral("#ffffffff"));
    // a pie larger than the unit circle keeps its margin: the limits grow with the radius, otherwise
    // the pie is cut at the ±1.25 limits
    if (o.radius > 1) {
        // A radius of 2 gives limits of -2.5 to 2.5 on both axes; a radius of 1 or less leaves the
        // limits alone here.
        m_ax->setXlim(-1.25 * o.radius, 1.25 * o.radius);
        m_ax->setYlim(-1.25 * o.radius, 1.25 * o.radius);
    }
    for (const auto &w : m_pie.wedges)
        own(w);
    for (const auto &s : m_shadows)
        own(s);
    for (const auto *list : {&m_pie.texts, &m_pie.autotexts})
        for (const auto &t : *list)
            own(t);
}

Dict Sectorwheel::readRecord() const
{
    // The first label speaks for all of them in the record, as applyRecord() gives every label the
    // same style. Without any label text there is no style to read.
    if (m_pie.texts.empty())
        throw ValueError(QStringLiteral("a pie without labels has no record"));
    QVariantList colors;
    for (const auto &w : m_pie.wedges)
        colors << hexAlpha(w->get("facecolor"));
    Dict wedges;
    wedges.insert(recordkeys::color, colors);
    Dict out;
    out.insert(recordkeys::wedges, wedges.toVariant());
    out.insert(recordkeys::texts, textRecord(*m_pie.texts.front()).toVariant());
    if (!m_pie.autotexts.empty()) {
        out.insert(recordkeys::autotexts, textRecord(*m_pie.autotexts.front()).toVariant());
    } else {
        // no percentages drawn: the style they would take, white in the labels' font
        Dict style = textRecord(*m_pie.texts.front());
        // Replaces the colour taken over from the label. The key is filled even when no
        // percentages are drawn because applyRecord() requires an autotexts style in every record.
        style.insert(recordkeys::color, QStringLiteral("#ffffffff"));
        out.insert(recordkeys::autotexts, style.toVariant());
    }
    return out;
}

// Colours go to the wedges by position: two colours for three wedges leave the third as it was.
// Surplus colours are still parsed, so a bad one raises even though no wedge would take it.
void Sectorwheel::applyRecord(const Dict &parm)
{
    // every value is checked before the first wedge changes
    const QVariantList colors =
        requireList(requiredValue(requiredRecord(parm, recordkeys::wedges), recordkeys::color), recordkeys::color);
    for (const QVariant &c : colors)
        plot::toRgba(c);
    const Dict texts = textStyle(parm, recordkeys::texts), autotexts = textStyle(parm, recordkeys::autotexts);
    // a short list recolours the first wedges, a long one has its surplus ignored
    for (size_t i = 0; i < m_pie.wedges.size() && i < size_t(colors.size()); ++i)
        m_pie.wedges[i]->set("facecolor", colors[qsizetype(i)]);
    for (const auto &[style, list] : {std::pair{&texts, &m_pie.texts}, std::pair{&autotexts, &m_pie.autotexts}})
        for (const auto &t : *list)
            for (const char *k : recordkeys::pieText)
                t->set(QString::fromLatin1(k), style->value(QString::fromLatin1(k)));
}

ElementPtr Sectorwheel::copy(plot::Axes *target) const
{
    if (!target)
        throw ValueError(QStringLiteral("a copy needs the axes to draw on"));
    auto el = std::make_shared<Sectorwheel>();
    el->m_name = m_name;
    el->m_ax = target;
    el->m_data = m_data;
    el->m_labels = m_labels;
    el->m_options = m_options;
    // Needs the axes, data, labels and options set above. readRecord() in turn needs the drawn
    // artists, so the copy first records its look as drawn and only then takes over this element's
    // record, with any edited colours and text styles.
    el->draw();
    el->setName(m_name);
    el->m_parm = el->readRecord();
    el->setPlotparm(m_parm);
    return el;
}

void Sectorwheel::save(const h5::Group &group) const
{
    const plot::SharedValues &y = *column("y");
    h5::SeriesData x;
    // The index simply counts the labels, 0 to n - 1; a label belongs to the number at the same
    // position in ydata.
    x.index = h5::Axis::range(size_t(m_labels.size()));
    x.values.dtype = DType::Object;
    for (const QString &s : m_labels)
        x.values.obj.push_back(h5::PyValue(s));
    h5::PyDictItems info;
    info.emplace_back(h5::PyValue("objtype"), h5::PyValue(artisttype()));
    info.emplace_back(h5::PyValue("name"), h5::PyValue(m_name));
    info.emplace_back(h5::PyValue("plotparm"), h5::fromVariant(m_parm.toVariant()));
    info.emplace_back(h5::PyValue("initparm"), h5::fromVariant(m_options.toVariant()));
    // An element without axes stores an empty variant here, so saving does not depend on having
    // been drawn.
    info.emplace_back(h5::PyValue("axobname"), h5::fromVariant(m_ax ? m_ax->property("obname") : QVariant()));
    h5::putSeries(group, QStringLiteral("xdata"), x);
    putNumberSeries(group, QStringLiteral("ydata"), y.toVector());
    writeElementInfo(group, artisttype(), std::move(info));
}

std::function<void()> Sectorwheel::stage(plot::Axes *ax, const h5::Group &group)
{
    const Dict info = storedInfo(group);
    const QString name = readText(info, "name");
    const auto start = recordArg(requiredValue(info, "initparm"), "initparm");
    // Start settings are indispensable because draw() parses them; a missing look is not refused
    // here but handed on to applyStoredLook().
    if (!start)
        throw FormatError(QStringLiteral("element '%1' stores no start settings").arg(name));
    const auto parm = recordArg(requiredValue(info, "plotparm"), "plotparm");
    // series (or the one-column frames of earlier files)
    const h5::ColumnData xs = oneDimensional(group, QStringLiteral("xdata"), name + "/xdata");
    std::vector<double> values =
        numericValues(oneDimensional(group, QStringLiteral("ydata"), name + "/ydata"), name + "/ydata");
    if (xs.size() != values.size())
        throw FormatError(
            QStringLiteral("element '%1': xdata and ydata are not one label and one number per wedge").arg(name));
    QStringList labels;
    // Labels go through their Python text form, so one stored as the integer 3 comes back as "3".
    for (size_t i = 0; i < xs.size(); ++i)
        labels << pyStr(h5::toVariant(xs.cell(i)));
    // Last check before the members are overwritten: up to here an exception leaves the element as
    // it was.
    pieOptions(*start, labels);
    m_ax = ax;
    m_name = name;
    m_labels = labels;
    m_data = {{"y", std::move(values)}};
    m_options = *start;
    // Drawing is put off until the caller runs this function. It captures the element by plain
    // pointer, so the element must still exist then, while name and record are held by value. The
    // fresh record is read after draw() and before the stored look is applied.
    return [this, name, parm] {
        draw();
        setName(name);
        m_parm = readRecord();
        applyStoredLook(name, parm);
    };
}

}  // namespace tvn::chartdoc
