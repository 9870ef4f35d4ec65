/*
 * Draws reference lines and reference bands on an axes and reads and writes them in figure files.
 * Each element keeps two checked records, position and look, beside the artist that shows them. A
 * change goes to setPlotparm, which lays the given keys over those records, checks the result,
 * draws a new artist and only then drops the old one; creating, copying and loading take the same
 * path. Dragging edits the artist and its record in place, except for a sloped line, which is
 * redrawn. Loading has two steps: stage reads the group and hands back a function that draws, and
 * that function also sets aside stored keys nothing here draws, so that save can write them back.
 */
#include "chartdoc/guides.h"

#include "base/dictread.h"
#include "base/errors.h"
#include "chartdoc/dataelement.h"
#include "chartdoc/recordkeys.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"
#include "plot/colors.h"
#include "plot/rcparams.h"

namespace tvn::chartdoc {

namespace k = recordkeys;

namespace {

// Callers unpack the result straight into two values, so a list of any other length is refused
// here by the key's name.
std::pair<double, double> pairOf(const Dict &d, const char *key)
{
    const QVariantList l = readList(d, key);
    if (l.size() != 2)
        throw ValueError(QStringLiteral("%1 must hold two numbers").arg(QString::fromLatin1(key)));
    return {requireNumber(l[0], key), requireNumber(l[1], key)};
}

}  // namespace

// ---- reference lines ----

namespace {

// Taken from the record of a plain line, so the set follows whatever lineRecord writes. A key
// outside this set counts as position in linePosition, so the two groups cannot overlap.
const QStringList &lineLookKeys()
{
    static const QStringList keys = lineRecord(plot::Line2D()).keys();
    return keys;
}

// The keys of `parm` that belong to the line's place, in the order of its kind: a record that
// names a kind stands alone, one that does not changes `base`.
Dict linePosition(const Dict &base, const Dict &parm)
{
    // With a linetype in `parm` nothing from `base` fills a gap, so the record must bring every
    // key of its kind. Without one, {pos: 5} over a VLine at 2 spanning 0 to 1 gives a VLine at 5
    // with the same span.
    Dict all = parm.contains(k::linetype) ? Dict() : base;
    for (auto it = parm.begin(); it != parm.end(); ++it)
        if (!lineLookKeys().contains(it.key()))
            all.insert(it.key(), it.value());
    const QString type = readText(all, k::linetype);
    // Only the keys of the chosen kind are copied into `out`; leftovers of another kind and
    // unknown keys stay behind in `all`.
    Dict out;
    out.insert(k::linetype, type);
    auto number = [&](const char *key) { out.insert(key, requireNumber(requiredValue(all, key), key)); };
    auto point = [&](const char *key) {
        const auto [x, y] = pairOf(all, key);
        out.insert(key, QVariantList{x, y});
    };
    if (type == "VLine" || type == "HLine") {
        number(k::pos);
        number(k::lineMin);
        number(k::lineMax);
        return out;
    }
    if (type != "slopeline")
        throw ValueError(QStringLiteral("linetype must be 'VLine', 'HLine' or 'slopeline', not '%1'").arg(type));
    const QString frame = readText(all, k::tansform), by = readText(all, k::by);
    if (frame != "axes" && frame != "data")
        throw ValueError(QStringLiteral("tansform must be 'axes' or 'data', not '%1'").arg(frame));
    if (by != "slope" && by != "coord")
        throw ValueError(QStringLiteral("by must be 'slope' or 'coord', not '%1'").arg(by));
    out.insert(k::tansform, frame);
    out.insert(k::by, by);
    point(k::xy1);
    // The result holds either the slope or the second point, not both. Changing `by` alone is
    // therefore not enough: the record must bring the key the new choice needs, because the base
    // has only the other one.
    if (by == "slope")
        number(k::slope);
    else
        point(k::xy2);
    return out;
}

// The counterpart of the filter in linePosition: the same record can be given to both, and each
// takes its own keys.
Dict lookOf(const Dict &parm)
{
    Dict out;
    for (auto it = parm.begin(); it != parm.end(); ++it)
        if (lineLookKeys().contains(it.key()))
            out.insert(it.key(), it.value());
    return out;
}

// Where both hold a key, the value of `b` wins.
Dict joined(const Dict &a, const Dict &b)
{
    Dict out = a;
    for (auto it = b.begin(); it != b.end(); ++it)
        out.insert(it.key(), it.value());
    return out;
}

// The entries of a stored record that the drawn records do not hold: keys this build does not
// draw (written by a later version, say), which a save would otherwise drop.
Dict undrawnKeys(const Dict &stored, const Dict &pos, const Dict &look)
{
    Dict out;
    // Both drawn records are tested, not just the matching one: setPlotparm accepts look keys
    // inside a position record too, and such a key is already saved with the look.
    for (auto it = stored.begin(); it != stored.end(); ++it)
        if (!pos.contains(it.key()) && !look.contains(it.key()))
            out.insert(it.key(), it.value());
    return out;
}

// A drawn record with the stored keys it does not draw after its own.
Dict withUndrawn(const Dict &drawn, const Dict &kept)
{
    Dict out = drawn;
    // The drawn value wins over the kept one. A VLine stored with a stray slope of 2 keeps that
    // key; if it is later made a sloped line of slope 3, 3 is written.
    for (auto it = kept.begin(); it != kept.end(); ++it)
        if (!out.contains(it.key()))
            out.insert(it.key(), it.value());
    return out;
}

}  // namespace

// Puts the line at the middle of the present x range: limits 2 and 10 give 6.
Dict Guiderule::defaultRecord(plot::Axes *ax)
{
    const auto [x0, x1] = ax->xlim();
    Dict d = k::defaults(k::guideLine);
    d.insert(k::pos, (x0 + x1) / 2);
    return d;
}

// The axes and name are set before setPlotparm because drawing uses both. The new element has no
// position to fall back on, so `drawparm` must name its linetype and hold all keys of that kind.
std::shared_ptr<Guiderule> Guiderule::create(plot::Axes *ax, const Dict &drawparm, const QString &name)
{
    auto g = std::make_shared<Guiderule>();
    g->m_ax = ax;
    g->m_name = name;
    g->setPlotparm(drawparm);
    return g;
}

Dict Guiderule::plotparm() const
{
    return joined(m_pos, m_look);
}

// Gives the look without the position. A label that merely repeats this element's name is left
// out, so the element that takes the record keeps its own label; a label set by hand goes along.
Dict Guiderule::pastedRecord() const
{
    Dict look = m_look;
    if (look.value(k::linelabel).toString() == m_name)
        look.remove(k::linelabel);
    return look;
}

Dict Guiderule::convertFlatRecord(const Dict &old)
{
    // the earlier flat records (linetype, xy1, slope, color, linewidth, linestyle, + by, tansform,
    // xy2 for sloped lines; every vertical or horizontal line across the whole axes) still open, so
    // the figures users stored with them are not lost
    const QString type = old.value(k::linetype, QStringLiteral("VLine")).toString();
    Dict out;
    out.insert(k::linetype, type);
    if (type == "VLine" || type == "HLine") {
        const auto [x, y] = pairOf(old, "xy1");
        // The flat record stored a point even for straight lines, and only one coordinate counts:
        // xy1 [3, 7] gives pos 3 for a VLine and 7 for an HLine.
        out.insert(k::pos, type == "VLine" ? x : y);
        out.insert(k::lineMin, 0.0);
        out.insert(k::lineMax, 1.0);
    } else {
        const QString by = old.value(k::by, QStringLiteral("slope")).toString();
        out.insert(k::tansform, old.value(k::tansform, QStringLiteral("data")));
        out.insert(k::by, by);
        out.insert(k::xy1, old.value(k::xy1));
        out.insert(by == "coord" ? k::xy2 : k::slope, old.value(by == "coord" ? k::xy2 : k::slope));
    }
    // The three flat look keys go through a scratch line so that lineRecord yields a complete
    // look. With the label removed, setPlotparm takes it from defaultLook when the element has no
    // look yet.
    plot::Line2D look;
    look.setColor(old.value(k::color, QStringLiteral("black")));
    look.setLinewidth(requireNumber(old.value(k::linewidth, 1.5), k::linewidth));
    look.setLinestyle(old.value(k::linestyle, QStringLiteral("--")).toString());
    Dict rec = lineRecord(look);
    rec.remove(k::linelabel);  // the label follows the element's name
    return joined(out, rec);
}

std::shared_ptr<plot::Line2D> Guiderule::drawLine(const Dict &pos) const
{
    const QString type = pos.value(k::linetype).toString();
    std::shared_ptr<plot::Line2D> line;
    if (type == "VLine" || type == "HLine") {
        const double at = pos.value(k::pos).toDouble(), lo = pos.value(k::lineMin).toDouble(),
                     hi = pos.value(k::lineMax).toDouble();
        line = type == "VLine" ? m_ax->axvline(at, lo, hi) : m_ax->axhline(at, lo, hi);
    } else {
        const auto [x, y] = pairOf(pos, k::xy1);
        if (pos.value(k::by).toString() == "coord") {
            // two points are data points whatever the coordinates of a slope would be
            const auto [x2, y2] = pairOf(pos, k::xy2);
            line = m_ax->axline(QPointF(x, y), QPointF(x2, y2));
        } else {
            // Only a sloped line given by point and slope heeds `tansform`; a null transform
            // stands for data coordinates.
            line = m_ax->axline(QPointF(x, y), std::nullopt, readNumber(pos, k::slope),
                                pos.value(k::tansform).toString() == "axes" ? m_ax->transAxes() : nullptr);
        }
    }
    line->setClipOn(false);
    line->setPicker(5.0);
    line->setProperty("tvnlabel", m_name);
    return line;
}

// Merges `parm` into the present records and redraws. The members are assigned last, so a record
// refused by the checks leaves the old line and both records as they were. A removed element is on
// the axes again afterwards.
void Guiderule::setPlotparm(const Dict &parm)
{
    // everything is checked before the drawing changes
    const Dict pos = linePosition(m_pos, parm);
    const Dict changes = lookOf(parm);
    std::optional<Dict> look;
    // `look` stays unset only for a first drawing that gives no look keys; the look is then read
    // back from the finished line below.
    if (!m_look.isEmpty() || !changes.isEmpty()) {
        look = joined(m_look.isEmpty() ? defaultLook() : m_look, changes);
        // The look is tried on a line outside the axes first, so a value it refuses throws before
        // anything is added to the drawing.
        plot::Line2D scratch;
        applyLineRecord(scratch, *look);
    }
    std::shared_ptr<plot::Line2D> line = drawLine(pos);
    if (look) {
        applyLineRecord(*line, *look);
    } else {
        line->setColor(QStringLiteral("red"));
        line->setLabel(m_name);
        look = lineRecord(*line);
    }
    // A line taken off by remove() is no longer on the axes and must not be removed a second time.
    if (m_line && !m_removed)
        m_line->remove();
    m_line = line;
    m_removed = false;
    m_pos = pos;
    m_look = *look;
}

// The same red line labelled with the name that setPlotparm draws when no look is given, so a
// first record with just a few look keys changes only those.
Dict Guiderule::defaultLook() const
{
    plot::Line2D line;
    line.setColor(QStringLiteral("red"));
    line.setLabel(m_name);
    return lineRecord(line);
}

void Guiderule::setName(const QString &name)
{
    // a label that followed the old name follows the new one
    if (m_look.value(k::linelabel).toString() == m_name) {
        m_look.insert(k::linelabel, name);
        if (m_line)
            m_line->setLabel(name);
    }
    // Assigned after the label test above, which needs the old name.
    m_name = name;
    if (m_line)
        m_line->setProperty("tvnlabel", name);
}

// The line object is kept so that restore() can put the same one back; m_removed makes repeated
// calls of either harmless.
void Guiderule::remove()
{
    if (m_line && !m_removed) {
        m_line->remove();
        m_removed = true;
    }
}

void Guiderule::restore()
{
    if (m_line && m_removed) {
        m_ax->addArtist(m_line, false);
        m_removed = false;
    }
}

// plotparm() names its linetype, so the record stands alone in the new element, whose own position
// is still empty.
ElementPtr Guiderule::copy(plot::Axes *target) const
{
    return create(target, plotparm(), m_name);
}

// The presence of "lineparm" is what tells stage that this is not a flat record, so it is written
// even when the look is the default one.
void Guiderule::save(const h5::Group &group) const
{
    Dict info;
    info.insert("objtype", artisttype());
    info.insert("name", m_name);
    info.insert("plotparm", withUndrawn(m_pos, m_keptPos).toVariant());
    info.insert("lineparm", withUndrawn(m_look, m_keptLook).toVariant());
    info.insert("axobname", m_ax ? m_ax->property("obname") : QVariant());
    h5::writeAttribute(group.id(), "artistinfo", h5::fromVariant(info.toVariant()));
    h5::writeAttribute(group.id(), "artisttype", h5::PyValue(artisttype()));
}

// Reads everything that can be refused before it sets the axes and name. Nothing is drawn until
// the returned function runs; that function holds `this`, so the element must still exist then.
std::function<void()> Guiderule::stage(plot::Axes *ax, const h5::Group &group)
{
    const Dict info = storedInfo(group);
    // records, not None: an empty one would leave the drawn position or look to be saved over it
    const Dict pos = requiredRecord(info, "plotparm");
    const QString name = readText(info, "name");
    const bool flat = !info.contains("lineparm");
    const Dict look = flat ? Dict() : requiredRecord(info, "lineparm");
    m_ax = ax;
    m_name = name;
    if (flat)
        return [this, pos] { setPlotparm(convertFlatRecord(pos)); };
    // a look the line refuses passes on: the reader keeps the group as stored, where the drawn
    // look would be saved over it
    return [this, pos, look] {
        // The position goes first: the look record names no linetype and can only be applied once
        // a position is there. The undrawn keys are worked out after both calls, when the members
        // show which keys were taken.
        setPlotparm(pos);
        setPlotparm(look);
        m_keptPos = undrawnKeys(pos, m_pos, m_look);
        m_keptLook = undrawnKeys(look, m_pos, m_look);
    };
}

// For such a line updatepos stores the values it is given as xy1 unchanged, so they must be axes
// fractions, not data values. Lines through two points are excluded because drawLine ignores
// `tansform` for them.
bool Guiderule::inAxesFractions() const
{
    return linetype() == "slopeline" && m_pos.value(k::by).toString() != "coord" &&
           m_pos.value(k::tansform).toString() == "axes";
}

void Guiderule::updatepos(double xdata, double ydata)
{
    const QString type = linetype();
    if (type == "VLine") {
        m_line->setXdata({xdata, xdata});
        m_pos.insert(k::pos, xdata);
    } else if (type == "HLine") {
        m_line->setYdata({ydata, ydata});
        m_pos.insert(k::pos, ydata);
    } else {
        // The full record goes through setPlotparm, which replaces m_line, so a pointer to the
        // earlier line is out of date after a drag. Only xy1 moves: a line with a slope shifts in
        // parallel, one through two points turns about xy2.
        Dict next = m_pos;
        next.insert(k::xy1, QVariantList{xdata, ydata});
        setPlotparm(next);
    }
}

// ---- reference spans ----

namespace {

// Unlike linePosition, the base stays in force even when the kind changes, since both kinds hold
// the same four edges. With the kind the edges change meaning: a vspan has x in data and y as axes
// fractions, an hspan the reverse.
Dict spanPosition(const Dict &base, const Dict &parm)
{
    Dict all = base;
    for (auto it = parm.begin(); it != parm.end(); ++it)
        all.insert(it.key(), it.value());
    const QString type = readText(all, k::spantype);
    if (type != "vspan" && type != "hspan")
        throw ValueError(QStringLiteral("spantype must be 'vspan' or 'hspan', not '%1'").arg(type));
    Dict out;
    out.insert(k::spantype, type);
    for (const char *key : {k::xmin, k::xmax, k::ymin, k::ymax})
        out.insert(key, requireNumber(requiredValue(all, key), key));
    return out;
}

// The look of a span drawn without one: the style's patch face colour, half opaque.
Dict newSpanLook()
{
    // The opacity is stored twice, inside the hex colour and as its own key, which setPlotparm
    // requires to be a number.
    Dict d;
    d.insert(k::fc, plot::toHex(plot::toRgba(plot::rc().value("patch.facecolor"), k::guideSpanAlpha), true));
    d.insert(k::alpha, k::guideSpanAlpha);
    return d;
}

// The corners go round the rectangle in order; swapping two neighbours would make its sides cross.
std::vector<QPointF> spanCorners(const Dict &pos)
{
    const double x0 = pos.value(k::xmin).toDouble(), x1 = pos.value(k::xmax).toDouble(),
                 y0 = pos.value(k::ymin).toDouble(), y1 = pos.value(k::ymax).toDouble();
    return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
}

}  // namespace

// The band covers the middle fifth of the x range: limits 0 and 10 give 4 to 6.
Dict Guideband::defaultRecord(plot::Axes *ax)
{
    const auto [x0, x1] = ax->xlim();
    Dict d = k::defaults(k::guideSpan);
    d.insert(k::xmin, x0 + (x1 - x0) * 0.4);
    d.insert(k::xmax, x0 + (x1 - x0) * 0.6);
    return d;
}

// As for the line, the axes and name come first, and `drawparm` must hold the spantype and all
// four edges.
std::shared_ptr<Guideband> Guideband::create(plot::Axes *ax, const Dict &drawparm, const QString &name)
{
    auto g = std::make_shared<Guideband>();
    g->m_ax = ax;
    g->m_name = name;
    g->setPlotparm(drawparm);
    return g;
}

Dict Guideband::plotparm() const
{
    return joined(m_pos, m_look);
}

Dict Guideband::convertFlatRecord(const Dict &old)
{
    // the earlier flat records (spantype "VSpan" | "HSpan", range [a, b], color, alpha; every band
    // across the whole axes) still open, so the figures users stored with them are not lost
    const bool vertical = old.value(k::spantype, QStringLiteral("VSpan")).toString() == "VSpan";
    const auto [a, b] = pairOf(old, "range");
    Dict out;
    out.insert(k::spantype, vertical ? QStringLiteral("vspan") : QStringLiteral("hspan"));
    // The range goes to the axis the band cuts and the other axis gets its whole length: [2, 5]
    // gives x 2 to 5 and y 0 to 1 for a VSpan, and the two swapped otherwise.
    out.insert(k::xmin, vertical ? a : 0.0);
    out.insert(k::xmax, vertical ? b : 1.0);
    out.insert(k::ymin, vertical ? 0.0 : a);
    out.insert(k::ymax, vertical ? 1.0 : b);
    const double alpha = requireNumber(old.value(k::alpha, 0.3), k::alpha);
    const QVariant color = old.value(k::color, QStringLiteral("tab:orange"));
    if (!plot::isColorLike(color))
        throw ValueError(QStringLiteral("color: invalid colour %1").arg(color.toString()));
    out.insert(k::fc, plot::toHex(plot::toRgba(color, alpha), true));
    out.insert(k::alpha, alpha);
    return out;
}

void Guideband::setPlotparm(const Dict &parm)
{
    Dict posPart, lookPart;
    // Only `fc` and `alpha` are look keys; anything else goes to the position side, where
    // spanPosition drops what it does not know.
    for (auto it = parm.begin(); it != parm.end(); ++it)
        (it.key() == k::fc || it.key() == k::alpha ? lookPart : posPart).insert(it.key(), it.value());
    const Dict pos = spanPosition(m_pos, posPart);
    Dict look = joined(m_look.isEmpty() ? newSpanLook() : m_look, lookPart);
    if (!plot::isColorLike(look.value(k::fc)))
        throw ValueError(QStringLiteral("fc: invalid colour %1").arg(look.value(k::fc).toString()));
    const double alpha = requireNumber(look.value(k::alpha), k::alpha);
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // refused too.
    if (!(alpha >= 0 && alpha <= 1))
        throw ValueError(QStringLiteral("alpha must lie in [0, 1], not %1").arg(alpha));
    const bool vertical = pos.value(k::spantype).toString() == "vspan";
    const double x0 = pos.value(k::xmin).toDouble(), x1 = pos.value(k::xmax).toDouble(),
                 y0 = pos.value(k::ymin).toDouble(), y1 = pos.value(k::ymax).toDouble();
    // Both calls take the two edges of the band first and its extent along the other axis second,
    // hence the swapped order for an hspan.
    std::shared_ptr<plot::Polygon> band = vertical ? m_ax->axvspan(x0, x1, y0, y1) : m_ax->axhspan(y0, y1, x0, x1);
    band->setFacecolor(look.value(k::fc));
    band->setAlpha(alpha);
    band->setClipOn(false);
    band->setPicker(5.0);
    band->setProperty("tvnlabel", m_name);
    band->setLabel("_" + m_name);
    // The old band goes only after the new one is drawn and styled, and only if remove() has not
    // already taken it off.
    if (m_band && !m_removed)
        m_band->remove();
    m_band = band;
    m_removed = false;
    m_pos = pos;
    m_look = look;
}

// The look record of a band holds no label, so unlike for a line there is nothing in it to update.
void Guideband::setName(const QString &name)
{
    m_name = name;
    if (m_band) {
        m_band->setProperty("tvnlabel", name);
        m_band->setLabel("_" + name);
    }
}

void Guideband::remove()
{
    if (m_band && !m_removed) {
        m_band->remove();
        m_removed = true;
    }
}

void Guideband::restore()
{
    if (m_band && m_removed) {
        m_ax->addArtist(m_band, false);
        m_removed = false;
    }
}

ElementPtr Guideband::copy(plot::Axes *target) const
{
    return create(target, plotparm(), m_name);
}

// Here "spanparm" is the key by which stage tells these records from the flat ones.
void Guideband::save(const h5::Group &group) const
{
    Dict info;
    info.insert("objtype", artisttype());
    info.insert("name", m_name);
    info.insert("plotparm", withUndrawn(m_pos, m_keptPos).toVariant());
    info.insert("spanparm", withUndrawn(m_look, m_keptLook).toVariant());
    info.insert("axobname", m_ax ? m_ax->property("obname") : QVariant());
    h5::writeAttribute(group.id(), "artistinfo", h5::fromVariant(info.toVariant()));
    h5::writeAttribute(group.id(), "artisttype", h5::PyValue(artisttype()));
}

std::function<void()> Guideband::stage(plot::Axes *ax, const h5::Group &group)
{
    const Dict info = storedInfo(group);
    // as for the line: records, not None
    const Dict pos = requiredRecord(info, "plotparm");
    const QString name = readText(info, "name");
    const bool flat = !info.contains("spanparm");
    const Dict look = flat ? Dict() : requiredRecord(info, "spanparm");
    m_ax = ax;
    m_name = name;
    if (flat)
        return [this, pos] { setPlotparm(convertFlatRecord(pos)); };
    // as for the line: a refused look keeps the group as stored
    return [this, pos, look] {
        // The position must come first because an element without one needs all five position
        // keys, which the look record lacks.
        setPlotparm(pos);
        setPlotparm(look);
        m_keptPos = undrawnKeys(pos, m_pos, m_look);
        m_keptLook = undrawnKeys(look, m_pos, m_look);
    };
}

void Guideband::updatepos(double xdata, double ydata)
{
    // the band keeps its width (or height) and centres on the pointer; its corners move in place
    const bool vertical = m_pos.value(k::spantype).toString() == "vspan";
    const char *lo = vertical ? k::xmin : k::ymin, *hi = vertical ? k::xmax : k::ymax;
    // An x band from 2 to 6 has half width 2, so a pointer at 10 moves it to 8 to 12. Reversed
    // edges give a negative half and stay reversed.
    const double half = (m_pos.value(hi).toDouble() - m_pos.value(lo).toDouble()) / 2;
    const double centre = vertical ? xdata : ydata;
    m_pos.insert(lo, centre - half);
    m_pos.insert(hi, centre + half);
    m_band->setXy(spanCorners(m_pos));
}

}  // namespace tvn::chartdoc
