/*
 * Turns a dictionary record into an annotation on an axes, and keeps that record as the base for
 * redraws, copies and saving. Parsing and checking happen in one function that runs before a new
 * record is stored and again when the stored one is drawn. Moving or retyping the text changes the
 * record and the live artist side by side, without a redraw. Removing keeps the artist in memory,
 * with a flag telling whether it is on the axes.
 */
#include "chartdoc/arrowcallout.h"

#include "base/dictread.h"
#include "base/errors.h"
#include "base/pyrepr.h"
#include "chartdoc/dataelement.h"
#include "chartdoc/figtext.h"
#include "chartdoc/recordkeys.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"
#include "plot/colors.h"

namespace tvn::chartdoc {

namespace k = recordkeys;

namespace {

void requireColor(const QVariant &c, const char *key)
{
    if (!plot::isColorLike(c))
        throw ValueError(QStringLiteral("%1: invalid colour %2").arg(QString::fromLatin1(key), c.toString()));
}

// What a record draws, read and checked whole before anything is drawn.
struct Look {
    TextLook text;
    QPointF arrowAt;
    plot::ArrowProps arrow;
};

Look readLook(const Dict &parm)
{
    const std::optional<Dict> value = recordArg(requiredValue(parm, k::value), k::value);
    if (!value)
        throw ValueError(QStringLiteral("value must be a dictionary"));
    const Dict &v = *value;
    Look look;
    look.text = readTextLook(v);
    // Entries after the first two are ignored.
    const QVariantList tip = readList(v, k::xytext);
    if (tip.size() < 2)
        throw ValueError(QStringLiteral("xytext must hold two numbers"));
    look.arrowAt = {requireNumber(tip[0], k::xytext), requireNumber(tip[1], k::xytext)};
    const std::optional<Dict> arrow = recordArg(requiredValue(v, k::arrowprops), k::arrowprops);
    if (!arrow)
        throw ValueError(QStringLiteral("arrowprops must be a dictionary"));
    // A colour missing from the record keeps the ArrowProps default, which then goes through the
    // same check.
    look.arrow.facecolor = arrow->value(k::facecolor, look.arrow.facecolor);
    look.arrow.edgecolor = arrow->value(k::edgecolor, look.arrow.edgecolor);
    requireColor(look.arrow.facecolor, k::facecolor);
    requireColor(look.arrow.edgecolor, k::edgecolor);
    look.arrow.arrowstyle = readText(*arrow, "arrowstyle", look.arrow.arrowstyle);
    look.arrow.connectionstyle = readText(*arrow, "connectionstyle", look.arrow.connectionstyle);
    if (!plot::arrowStyleNames().contains(look.arrow.arrowstyle))
        throw ValueError(QStringLiteral("Unknown style: '%1'").arg(look.arrow.arrowstyle));
    // Only the part before the first comma is looked up, so "arc3,rad=0.2" is checked as "arc3".
    // The arrow style above must match a known name whole.
    if (!plot::connectionStyleNames().contains(look.arrow.connectionstyle.section(QLatin1Char(','), 0, 0)))
        throw ValueError(QStringLiteral("Unknown connection style: '%1'").arg(look.arrow.connectionstyle));
    look.arrow.shrinkA = readNumber(*arrow, "shrinkA", look.arrow.shrinkA);
    look.arrow.shrinkB = readNumber(*arrow, "shrinkB", look.arrow.shrinkB);
    return look;
}

}  // namespace

Dict Arrowcallout::defaultRecord(double fx, double fy, const QString &text)
{
    Dict value = k::defaults(k::textValue);
    value.insert(k::text, text);
    value.insert(k::xy, QVariantList{fx, fy});
    value.insert(k::fontdict, k::defaults(k::textFont).toVariant());
    // Tip and text start at the same point, so the arrow has no length until xytext changes.
    value.insert(k::xytext, QVariantList{fx, fy});
    value.insert(k::xycoords, "data");
    value.insert(k::textcoords, "axes fraction");
    value.insert(k::arrowprops, k::defaults(k::noteArrow).toVariant());
    Dict rec;
    rec.insert(k::model, "annotation");
    rec.insert(k::eventsite, QVariantList{fx, fy});
    rec.insert(k::value, value.toVariant());
    return rec;
}

std::shared_ptr<Arrowcallout> Arrowcallout::create(plot::Axes *ax, const Dict &plotparm, const QString &name)
{
    auto n = std::make_shared<Arrowcallout>();
    n->m_ax = ax;
    n->m_name = name;
    // Axes and name must be set by now: setPlotparm refuses a null axes, and draw labels the
    // artist with the name.
    n->setPlotparm(plotparm);
    return n;
}

void Arrowcallout::setPlotparm(const Dict &parm)
{
    if (!m_ax)
        throw ValueError(QStringLiteral("a note needs its axes"));
    readLook(parm);  // throws before anything changes
    m_parm = parm;
    draw();
}

void Arrowcallout::draw()
{
    const Look look = readLook(m_parm);
    // the record's xy is where the text stands, xytext where the arrow points
    auto note = m_ax->annotate(look.text.text, look.arrowAt, QStringLiteral("figure fraction"), look.text.at,
                               QStringLiteral("figure fraction"), look.arrow);
    applyTextLook(*note, look.text);
    note->setPicker(15.0);
    note->setLabel(m_name);
    // The old artist goes only once the new one is complete, and one already off the axes is not
    // removed twice.
    if (m_note && !m_removed)
        m_note->remove();
    m_note = note;
    // Drawing puts a removed note back on the canvas, so setPlotparm also undoes remove().
    m_removed = false;
}

void Arrowcallout::setName(const QString &name)
{
    m_name = name;
    if (m_note)
        m_note->setLabel(name);
}

void Arrowcallout::remove()
{
    // m_note is kept for restore(); a second call does nothing.
    if (m_note && !m_removed) {
        m_note->remove();
        m_removed = true;
    }
}

void Arrowcallout::restore()
{
    if (m_note && m_removed) {
        // The same artist returns, so moves and text edits made while it was off the axes show
        // now.
        m_ax->addArtist(m_note, false);
        m_removed = false;
    }
}

ElementPtr Arrowcallout::copy(plot::Axes *target) const
{
    // Built from the record, so the copy includes earlier updatepos and updatetext edits but
    // shares no artist.
    return create(target, m_parm, m_name);
}

void Arrowcallout::save(const h5::Group &group) const
{
    Dict info;
    info.insert("objtype", artisttype());
    info.insert("name", m_name);
    info.insert("plotparm", m_parm.toVariant());
    info.insert("axobname", m_ax ? m_ax->property("obname").toString() : QString());
    h5::writeAttribute(group.id(), "artistinfo", h5::fromVariant(info.toVariant()));
    h5::writeAttribute(group.id(), "artisttype", h5::PyValue(artisttype()));
}

std::function<void()> Arrowcallout::stage(plot::Axes *ax, const h5::Group &group)
{
    const Dict info = storedInfo(group);
    const std::optional<Dict> parm = recordArg(requiredValue(info, "plotparm"), "plotparm");
    if (!parm)
        throw ValueError(QStringLiteral("plotparm must be a dictionary"));
    // The group is read before this point, and the element changes only when the function runs. It
    // holds a bare this, so the element must outlive it. The look itself is checked inside
    // setPlotparm, at that later time.
    return [this, ax, name = readText(info, "name"), parm = *parm] {
        m_ax = ax;
        m_name = name;
        setPlotparm(parm);
    };
}

void Arrowcallout::updatepos(double fx, double fy)
{
    // The nested record is copied out, changed and put back; editing the copy alone would leave
    // m_parm as it was.
    Dict value = m_parm.dict("value");
    value.insert("xy", QVariantList{fx, fy});
    m_parm.insert("value", value.toVariant());
    if (m_note)
        m_note->setXyann(QPointF(fx, fy));
}

void Arrowcallout::updatetext(const QString &text)
{
    Dict value = m_parm.dict("value");
    value.insert("text", text);
    m_parm.insert("value", value.toVariant());
    if (m_note)
        m_note->setText(text);
}

QString Arrowcallout::text() const
{
    return pyStr(m_parm.dict(k::value).value(k::text));
}

}  // namespace tvn::chartdoc
