/*
 * Turns the record of a figure text into a drawn text and keeps the two in step. A record is first
 * brought to the nested form and read whole into a TextLook, which throws on a bad value before
 * the caption changes; then a plot text is made from it. Moves and new strings go into the record
 * as well as the drawn text, while taking the text down leaves the record, so it can be drawn
 * again. Saving and loading carry name and record through one group attribute.
 */
#include "chartdoc/figtext.h"

#include <cmath>

#include "base/dictread.h"
#include "base/errors.h"
#include "base/pyrepr.h"
#include "chartdoc/recordkeys.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"
#include "plot/colors.h"

namespace tvn::chartdoc {

namespace k = recordkeys;

namespace {

QPointF pointOf(const Dict &d, const char *key)
{
    const QVariantList l = readList(d, key);
    // longer positions are drawn from their first two numbers
    if (l.size() < 2)
        throw ValueError(QStringLiteral("%1 must hold two numbers").arg(QString::fromLatin1(key)));
    return {requireNumber(l[0], key), requireNumber(l[1], key)};
}

void requireColor(const QVariant &c, const char *key)
{
    if (!plot::isColorLike(c))
        throw ValueError(QStringLiteral("%1: invalid colour %2").arg(QString::fromLatin1(key), c.toString()));
}

// The isfinite test stops NaN and both infinities, so a rotation that reaches the plot text is a
// real angle.
double finiteNumber(const QVariant &v, const char *key)
{
    const double d = requireNumber(v, key);
    if (!std::isfinite(d))
        throw ValueError(QStringLiteral("%1 must be a finite number").arg(QString::fromLatin1(key)));
    return d;
}

}  // namespace

// Stops at the first key that is missing or unusable and touches no plot object, so it also serves
// as a plain check. The keys inside fontdict may be absent; the FontProperties default then
// stands.
TextLook readTextLook(const Dict &v)
{
    TextLook look;
    // a number is drawn as Python writes it: 3.0 stays "3.0"
    look.text = pyStr(requiredValue(v, k::text));
    look.at = pointOf(v, k::xy);
    look.color = requiredValue(v, k::color);
    requireColor(look.color, k::color);
    const std::optional<Dict> font = recordArg(requiredValue(v, k::fontdict), k::fontdict);
    if (!font)
        throw ValueError(QStringLiteral("fontdict must be a dictionary"));
    if (const QVariant *f = font->find("family"))
        look.font.setFamily(*f);
    if (const QVariant *s = font->find("style"))
        look.font.setStyle(requireText(*s, "style"));
    if (const QVariant *w = font->find("weight"))
        look.font.setWeight(*w);
    // Only a numeric size is held to the range, and the test is negated so that NaN fails it too.
    // A size given as text goes on to setSize.
    if (const QVariant *s = font->find("size")) {
        // sizes from files are bounded: a huge one would only stall the drawing
        if (isNumberVariant(*s) && !(s->toDouble() > 0 && s->toDouble() <= 1000))
            throw ValueError(QStringLiteral("size must be between 0 and 1000 points"));
        look.font.setSize(*s);
    }
    look.rotation = finiteNumber(requiredValue(v, k::rotation), k::rotation);
    look.ha = requireText(requiredValue(v, k::ha), k::ha);
    look.va = requireText(requiredValue(v, k::va), k::va);
    if (!QStringList{"left", "center", "right"}.contains(look.ha))
        throw ValueError(QStringLiteral("ha must be 'left', 'center' or 'right'"));
    if (!QStringList{"top", "bottom", "center", "baseline", "center_baseline"}.contains(look.va))
        throw ValueError(QStringLiteral("va must be 'top', 'bottom', 'center', 'baseline' or 'center_baseline'"));
    // A missing or None bbox leaves look.box empty, and applyTextLook passes that on to setBbox.
    // Inside the record each key may be missing, and the TextBox default takes its place.
    if (const QVariant *b = v.find(k::bbox); b && !isNone(*b)) {
        const std::optional<Dict> box = recordArg(*b, k::bbox);
        plot::TextBox tb;
        tb.boxstyle = readText(*box, "boxstyle", tb.boxstyle);
        if (!plot::boxStyleNames().contains(tb.boxstyle))
            throw ValueError(QStringLiteral("Unknown box style: '%1'").arg(tb.boxstyle));
        tb.facecolor = box->value("fc", tb.facecolor);
        tb.edgecolor = box->value("ec", tb.edgecolor);
        requireColor(tb.facecolor, "fc");
        requireColor(tb.edgecolor, "ec");
        tb.linewidth = readNumber(*box, "lw", tb.linewidth);
        if (!(tb.linewidth >= 0 && tb.linewidth <= 1000))
            throw ValueError(QStringLiteral("lw must be between 0 and 1000"));
        // a named box style takes its pad written with two decimals
        const double pad = readNumber(*box, "pad", tb.pad);
        if (!(pad >= 0 && pad <= 1000))
            throw ValueError(QStringLiteral("pad must be between 0 and 1000"));
        // Rounded by way of text: 0.456 becomes 0.46, and 0.004 becomes 0.
        tb.pad = QString::number(pad, 'f', 2).toDouble();
        look.box = tb;
    }
    return look;
}

void applyTextLook(plot::Text &t, const TextLook &look)
{
    t.setColor(look.color);
    t.setFont(look.font);
    t.setRotation(look.rotation);
    t.setHa(look.ha);
    t.setVa(look.va);
    t.setBbox(look.box);
}

// The presence of "value" alone decides which form a record has. A flat record is laid over the
// defaults, so a key it lacks gets one, and the result is regrouped. Rotation comes out as 0
// whatever the flat record holds.
Dict Canvascaption::nestedRecord(const Dict &record)
{
    if (record.contains(k::value))
        return record;
    Dict flat = k::defaults(k::figureTextFlat);
    for (auto it = record.begin(); it != record.end(); ++it)
        flat.insert(it.key(), it.value());
    Dict font = k::defaults(k::textFont);
    font.insert("family", flat.value(k::fontname));
    font.insert("size", flat.value(k::fontsize));
    Dict value;
    value.insert(k::text, flat.value(k::text));
    // the flat record kept the text's place as "eventsite"
    value.insert(k::xy, flat.value(k::eventsite));
    value.insert(k::fontdict, font.toVariant());
    value.insert(k::color, flat.value(k::color));
    value.insert(k::rotation, 0);
    value.insert(k::ha, flat.value(k::ha));
    value.insert(k::va, flat.value(k::va));
    Dict out;
    out.insert(k::model, flat.value(k::model));
    // The place is kept here as well as in the value's xy. updatepos() later changes only xy, so
    // the two may part.
    out.insert(k::eventsite, flat.value(k::eventsite));
    out.insert(k::value, value.toVariant());
    return out;
}

namespace {

// The record of a figure text as drawable: nested, with a "value" that reads whole.
Dict checkedRecord(const Dict &record)
{
    const Dict next = Canvascaption::nestedRecord(record);
    const std::optional<Dict> value = recordArg(requiredValue(next, k::value), k::value);
    if (!value)
        throw ValueError(QStringLiteral("value must be a dictionary"));
    // Read for its checks only and dropped; draw() reads the look again from the record.
    readTextLook(*value);
    return next;
}

}  // namespace

// Figure and name are set before the record, because setPlotparm() draws at once and draw() needs
// both.
CaptionPtr Canvascaption::create(plot::Figure *fig, const Dict &record, const QString &name)
{
    auto c = std::make_shared<Canvascaption>();
    c->m_fig = fig;
    c->m_name = name;
    c->setPlotparm(record);
    return c;
}

void Canvascaption::setPlotparm(const Dict &record)
{
    m_parm = checkedRecord(record);  // throws before anything changes
    draw();
}

void Canvascaption::save(const h5::Group &group) const
{
    Dict info;
    info.insert("objtype", artisttype());
    info.insert("name", m_name);
    info.insert("plotparm", m_parm.toVariant());
    h5::writeAttribute(group.id(), "artistinfo", h5::fromVariant(info.toVariant()));
    h5::writeAttribute(group.id(), "artisttype", h5::PyValue(artisttype()));
}

void Canvascaption::load(plot::Figure *fig, const h5::Group &group)
{
    if (!fig)
        throw ValueError(QStringLiteral("a figure text needs the figure to draw on"));
    const std::optional<h5::PyValue> stored = h5::findAttribute(group.id(), "artistinfo");
    if (!stored)
        throw KeyError(QStringLiteral("'artistinfo'"));
    const std::optional<Dict> info = recordArg(h5::toVariant(*stored), "artistinfo");
    if (!info)
        throw TypeError(QStringLiteral("artistinfo must be a dictionary, not None"));
    const QString name = requireText(requiredValue(*info, "name"), "name");
    const std::optional<Dict> parm = recordArg(requiredValue(*info, "plotparm"), "plotparm");
    if (!parm)
        throw TypeError(QStringLiteral("plotparm must be a dictionary, not None"));
    // The last check of the group, which also nests a flat record. Past this line the old text is
    // taken down.
    Dict next = checkedRecord(*parm);
    // the text stands on the new figure only
    remove();
    m_fig = fig;
    m_name = name;
    m_parm = std::move(next);
    draw();
}

// Null is the answer to every call, so a caller must test for it.
CaptionPtr Canvascaption::copy(const QString &, plot::Axes *) const
{
    return nullptr;
}

// The new text is made before the old one is removed, so a record that cannot be read leaves the
// old text standing.
void Canvascaption::draw()
{
    const TextLook look = readTextLook(m_parm.dict(k::value));
    plot::TextPtr t = m_fig->text(look.at.x(), look.at.y(), look.text);
    applyTextLook(*t, look);
    t->setPicker(15.0);
    t->setLabel(m_name);
    if (m_text)
        m_text->remove();
    m_text = t;
}

// The record stays, which lets restore() draw the text again. A second call finds no text and does
// nothing.
void Canvascaption::remove()
{
    if (m_text) {
        m_text->remove();
        m_text.reset();
    }
}

// Does nothing while the text stands, so it cannot be drawn twice.
void Canvascaption::restore()
{
    if (!m_text)
        draw();
}

// The nested value is copied out, changed and put back. While the text is removed only the record
// changes, and the next restore() draws at the new place.
void Canvascaption::updatepos(double fx, double fy)
{
    Dict value = m_parm.dict(k::value);
    value.insert(k::xy, QVariantList{fx, fy});
    m_parm.insert(k::value, value.toVariant());
    if (m_text)
        m_text->setPosition(fx, fy);
}

void Canvascaption::updatetext(const QString &text)
{
    Dict value = m_parm.dict(k::value);
    value.insert(k::text, text);
    m_parm.insert(k::value, value.toVariant());
    if (m_text)
        m_text->setText(text);
}

// Goes through pyStr as the drawing does, so a recorded number reads as it is shown.
QString Canvascaption::text() const
{
    return pyStr(m_parm.dict(k::value).value(k::text));
}

}  // namespace tvn::chartdoc
