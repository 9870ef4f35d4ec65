#include "chartdoc/arrowcallout.h"

#include "base/dictread.h"
#include "base/errors.h"
#include "chartdoc/recordkeys.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"
#include "plot/colors.h"

namespace tvn::chart {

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

// What a record draws, read and checked whole before anything is drawn.
struct Look {
    QString text;
    QPointF textAt, arrowAt;
    QVariant color;
    plot::FontProperties font;
    double rotation = 0;
    QString ha, va;
    plot::ArrowProps arrow;
    std::optional<plot::TextBox> box;
};

Look readLook(const Dict &parm)
{
    const std::optional<Dict> value = recordArg(requiredValue(parm, "value"), "value");
    if (!value)
        throw ValueError(QStringLiteral("value must be a dictionary"));
    const Dict &v = *value;
    Look look;
    look.text = requiredValue(v, "text").toString();
    look.textAt = pointOf(v, "xy");
    look.arrowAt = pointOf(v, "xytext");
    look.color = requiredValue(v, k::color);
    requireColor(look.color, k::color);
    const std::optional<Dict> font = recordArg(requiredValue(v, "fontdict"), "fontdict");
    if (!font)
        throw ValueError(QStringLiteral("fontdict must be a dictionary"));
    if (const QVariant *f = font->find("family"))
        look.font.setFamily(*f);
    if (const QVariant *s = font->find("style"))
        look.font.setStyle(requireText(*s, "style"));
    if (const QVariant *w = font->find("weight"))
        look.font.setWeight(*w);
    if (const QVariant *s = font->find("size"))
        look.font.setSize(*s);
    look.rotation = requireNumber(requiredValue(v, "rotation"), "rotation");
    look.ha = requireText(requiredValue(v, "ha"), "ha");
    look.va = requireText(requiredValue(v, "va"), "va");
    if (!QStringList{"left", "center", "right"}.contains(look.ha))
        throw ValueError(QStringLiteral("ha must be 'left', 'center' or 'right'"));
    if (!QStringList{"top", "bottom", "center", "baseline", "center_baseline"}.contains(look.va))
        throw ValueError(QStringLiteral("va must be 'top', 'bottom', 'center', 'baseline' or 'center_baseline'"));
    const std::optional<Dict> arrow = recordArg(requiredValue(v, "arrowprops"), "arrowprops");
    if (!arrow)
        throw ValueError(QStringLiteral("arrowprops must be a dictionary"));
    look.arrow.facecolor = arrow->value(k::facecolor, look.arrow.facecolor);
    look.arrow.edgecolor = arrow->value(k::edgecolor, look.arrow.edgecolor);
    requireColor(look.arrow.facecolor, k::facecolor);
    requireColor(look.arrow.edgecolor, k::edgecolor);
    look.arrow.arrowstyle = readText(*arrow, "arrowstyle", look.arrow.arrowstyle);
    look.arrow.connectionstyle = readText(*arrow, "connectionstyle", look.arrow.connectionstyle);
    if (!plot::arrowStyleNames().contains(look.arrow.arrowstyle))
        throw ValueError(QStringLiteral("Unknown style: '%1'").arg(look.arrow.arrowstyle));
    if (!plot::connectionStyleNames().contains(look.arrow.connectionstyle.section(QLatin1Char(','), 0, 0)))
        throw ValueError(QStringLiteral("Unknown connection style: '%1'").arg(look.arrow.connectionstyle));
    look.arrow.shrinkA = readNumber(*arrow, "shrinkA", look.arrow.shrinkA);
    look.arrow.shrinkB = readNumber(*arrow, "shrinkB", look.arrow.shrinkB);
    if (const QVariant *b = v.find("bbox"); b && !isNone(*b)) {
        const std::optional<Dict> box = recordArg(*b, "bbox");
        plot::TextBox tb;
        tb.boxstyle = readText(*box, "boxstyle", tb.boxstyle);
        if (!plot::boxStyleNames().contains(tb.boxstyle))
            throw ValueError(QStringLiteral("Unknown box style: '%1'").arg(tb.boxstyle));
        tb.facecolor = box->value("fc", tb.facecolor);
        tb.edgecolor = box->value("ec", tb.edgecolor);
        requireColor(tb.facecolor, "fc");
        requireColor(tb.edgecolor, "ec");
        tb.linewidth = readNumber(*box, "lw", tb.linewidth);
        tb.pad = readNumber(*box, "pad", tb.pad);
        look.box = tb;
    }
    return look;
}

}  // namespace

Dict Arrowcallout::defaultRecord(double fx, double fy, const QString &text)
{
    Dict font{{"family", "DejaVu Sans"}, {"style", "normal"}, {"weight", "normal"}, {"size", 10.0}};
    const Dict arrow = k::defaults(k::noteArrow);
    Dict value;
    value.insert("text", text);
    value.insert("xy", QVariantList{fx, fy});
    value.insert("xytext", QVariantList{fx, fy});
    value.insert(k::color, "black");
    value.insert("fontdict", font.toVariant());
    value.insert("rotation", 0.0);
    value.insert("ha", "left");
    value.insert("va", "baseline");
    value.insert("arrowprops", arrow.toVariant());
    value.insert("xycoords", "data");
    value.insert("textcoords", "axes fraction");
    Dict rec;
    rec.insert("model", "annotation");
    rec.insert("eventsite", QVariantList{fx, fy});
    rec.insert("value", value.toVariant());
    return rec;
}

std::shared_ptr<Arrowcallout> Arrowcallout::create(plot::Axes *ax, const Dict &plotparm, const QString &name)
{
    auto n = std::make_shared<Arrowcallout>();
    n->m_ax = ax;
    n->m_name = name;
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
    auto note = m_ax->annotate(look.text, look.arrowAt, QStringLiteral("figure fraction"), look.textAt,
                               QStringLiteral("figure fraction"), look.arrow);
    note->setColor(look.color);
    note->setFont(look.font);
    note->setRotation(look.rotation);
    note->setHa(look.ha);
    note->setVa(look.va);
    note->setBbox(look.box);
    note->setPicker(15.0);
    note->setLabel(m_name);
    if (m_note && !m_removed)
        m_note->remove();
    m_note = note;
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
    if (m_note && !m_removed) {
        m_note->remove();
        m_removed = true;
    }
}

void Arrowcallout::restore()
{
    if (m_note && m_removed) {
        m_ax->addArtist(m_note, false);
        m_removed = false;
    }
}

ElementPtr Arrowcallout::copy(plot::Axes *target) const
{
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

void Arrowcallout::load(plot::Axes *ax, const h5::Group &group)
{
    const Dict info = h5::toVariant(h5::readAttribute(group.id(), "artistinfo")).value<Dict>();
    const std::optional<Dict> parm = recordArg(requiredValue(info, "plotparm"), "plotparm");
    if (!parm)
        throw ValueError(QStringLiteral("plotparm must be a dictionary"));
    m_ax = ax;
    m_name = readText(info, "name");
    setPlotparm(*parm);
}

void Arrowcallout::updatepos(double fx, double fy)
{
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
    return m_parm.dict("value").value("text").toString();
}

}  // namespace tvn::chart
