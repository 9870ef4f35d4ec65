/*
 * Turns columns of numbers into a box plot and carries its look to and from records and figure
 * files. A new chart and a stored one meet in draw: create settles start parameters and labels
 * first, while stage checks a stored group, fills the members and returns a function that draws
 * later. The drawn parts then steer the records, since readRecord writes a group only for a kind
 * of part that exists and applyRecord demands the same groups back.
 */
#include "chartdoc/quartilebox.h"

#include <algorithm>
#include <cmath>

#include <QDebug>

#include "base/dictread.h"
#include "base/errors.h"
#include "chartdoc/plotdata.h"
#include "chartdoc/recordkeys.h"
#include "h5/frame.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"
#include "plot/colors.h"

namespace tvn::chartdoc {

namespace {

// A width from a record: a finite number >= 0.
double widthOf(const Dict &group, const char *key)
{
    const double w = requireNumber(requiredValue(group, key), key);
    // The finite test also catches NaN, which the comparison with 0 alone would let through; 0
    // itself is allowed.
    if (!std::isfinite(w) || w < 0)
        throw ValueError(QStringLiteral("%1 must be a finite number >= 0, not %2").arg(QLatin1String(key)).arg(w));
    return w;
}

// Line properties checked on a scratch line, so a bad value fails before any part changes.
Dict lineProps(Dict props)
{
    if (props.contains(QStringLiteral("markersize"))) {
        const double size = requireNumber(props.value("markersize"), "markersize");
        // a size from a file must not make the marker cache allocate without bound
        if (!std::isfinite(size) || size < 0 || size > 1000)
            throw ValueError(QStringLiteral("markersize must lie in [0, 1000], not %1").arg(size));
    }
    plot::Line2D scratch;
    scratch.set(props);
    return props;
}

}  // namespace

Dict QuartileboxPatch::cancelledStart()
{
    return recordkeys::defaults(recordkeys::boxStart);
}

// Keys left out are not filled in, and an empty record comes back empty, which draw reads as no
// start given. So {"vert": false} stays that one entry, and draw then uses no notch and no means,
// although cancelledStart has both on.
Dict checkedBoxStart(const Dict &initparm)
{
    Dict out;
    for (auto it = initparm.begin(); it != initparm.end(); ++it) {
        if (std::none_of(recordkeys::boxStart.begin(), recordkeys::boxStart.end(),
                         [&](const recordkeys::KeyDefault &k) { return it.key() == QLatin1String(k.key); }))
            throw TypeError(QStringLiteral("boxplot() got an unexpected keyword argument '%1'").arg(it.key()));
        if (pyKind(it.value()) != PyKind::Bool)
            throw TypeError(
                QStringLiteral("start parameter '%1' must be a bool, not %2").arg(it.key(), pyTypeName(it.value())));
        out.insert(it.key(), it.value());
    }
    return out;
}

void QuartileboxPatch::create(plot::Axes *ax, const std::vector<std::vector<double>> &z, QStringList longnames,
                              const Dict &initparm, ChartPrompter *prompter, QWidget *dialogParent)
{
    Dict start = checkedBoxStart(initparm);
    if (start.isEmpty() && prompter) {
        // the start parameters are asked once, before the first drawing, and kept from then on
        const std::optional<Dict> answer = prompter->boxStart(dialogParent);
        // An empty optional is a cancel. An answer passes the same check as initparm, and one
        // without entries is left for draw to replace.
        start = answer ? checkedBoxStart(*answer) : cancelledStart();
    }
    // The default pair fits exactly two columns: with three columns and no names the count check
    // below throws.
    if (longnames.isEmpty())
        longnames = QStringList{"X", "Y"};
    if (size_t(longnames.size()) != z.size())
        throw ValueError(QStringLiteral("Dimensions of labels and X must be compatible"));
    Columns data;
    for (const auto &c : z)
        data.push_back({"z", c});
    Dataelement::create(ax, std::move(data), std::move(longnames), {}, start);
}

void QuartileboxPatch::draw()
{
    // boxes made with no start and no one to ask take what a cancel gives
    if (m_options.isEmpty())
        m_options = cancelledStart();
    std::vector<plot::Values> values;
    // a column shorter than the sheet is padded with missing values, which have no place in its box:
    // the padding of a ragged sheet is no data, and with it the quartiles come out NaN
    std::vector<plot::SharedValues> finite;  // the values viewed below live as long as the drawing
    for (const auto *c : columns("z"))
        finite.push_back(finiteValues(*c));
    for (const plot::SharedValues &f : finite)
        values.emplace_back(f);
    plot::BoxplotOptions o;
    o.patchArtist = true;
    o.labels = m_longnames;
    // a start answer may leave keys out: no notch, no means, upright
    o.notch = m_options.value(recordkeys::notch, false).toBool();
    o.showmeans = m_options.value(recordkeys::showmeans, false).toBool();
    o.vert = m_options.value(recordkeys::vert, true).toBool();
    m_box = m_ax->boxplot(values, o);
    for (const auto &b : m_box.boxes)
        own(b);
    // Fliers are owned like the other lines but have no group in the record, so readRecord and
    // applyRecord leave their look out.
    for (const auto *list : {&m_box.medians, &m_box.whiskers, &m_box.caps, &m_box.fliers, &m_box.means})
        for (const auto &l : *list)
            own(l);
}

void QuartileboxPatch::dressAxes()
{
    // The default has to match the one in draw, or a start without vert would name the wrong axes.
    // Upright boxes stand side by side along x, so x gets "Items"; lying ones swap the two.
    const bool vert = m_options.value(recordkeys::vert, true).toBool();
    (vert ? m_ax->setXlabel("Items") : m_ax->setYlabel("Items"));
    (vert ? m_ax->setYlabel("Values") : m_ax->setXlabel("Values"));
}

Dict QuartileboxPatch::readRecord() const
{
    namespace k = recordkeys;
    if (m_box.boxes.empty())
        throw ValueError(QStringLiteral("a box plot without boxes has no record"));
    Dict box;
    // Width and edge colour of the first box stand for all, while faces are listed box by box:
    // three boxes give three fc entries.
    box.insert(k::linewidth, m_box.boxes.front()->get("linewidth"));
    QVariantList fc;
    for (const auto &b : m_box.boxes)
        fc << hexAlpha(b->get("facecolor"));
    box.insert(k::shortFace, fc);
    box.insert(k::shortEdge, hexAlpha(m_box.boxes.front()->get("edgecolor")));
    Dict out;
    out.insert(k::boxGroup, box.toVariant());
    if (!m_box.caps.empty()) {
        Dict caps;
        caps.insert(k::linewidth, m_box.caps.front()->get("linewidth"));
        caps.insert(k::shortLineColor, hexAlpha(m_box.caps.front()->get("color")));
        out.insert(k::capsGroup, caps.toVariant());
    }
    if (!m_box.means.empty()) {
        const plot::Line2D &m = *m_box.means.front();
        Dict means;
        means.insert(k::markerOf, m.get("marker"));
        means.insert(k::markersize, m.get("markersize"));
        means.insert(k::shortEdge, hexAlpha(m.get("markeredgecolor")));
        means.insert(k::shortFace, hexAlpha(m.get("markerfacecolor")));
        means.insert(k::shortEdgeWidth, m.get("markeredgewidth"));
        out.insert(k::meansGroup, means.toVariant());
    }
    // Medians and whiskers keep their width under lw, box and caps under linewidth. applyRecord
    // reads the same spellings, so a key must change in both methods together.
    for (const auto &[key, list] :
         {std::pair{k::mediansGroup, &m_box.medians}, std::pair{k::whiskersGroup, &m_box.whiskers}}) {
        if (list->empty())
            continue;
        Dict g;
        g.insert(k::shortLineWidth, list->front()->get("linewidth"));
        g.insert(k::shortLineColor, hexAlpha(list->front()->get("color")));
        out.insert(key, g.toVariant());
    }
    return out;
}

void QuartileboxPatch::applyRecord(const Dict &parm)
{
    namespace k = recordkeys;
    // Which groups apply is decided by the drawn parts; every value is checked before any part
    // changes, so a record is taken whole or not at all.
    const Dict box = requiredRecord(parm, k::boxGroup);
    const double boxWidth = widthOf(box, k::linewidth);
    const QVariant boxEdge = requiredValue(box, k::shortEdge);
    // The list need not match the boxes in number: with two colours for three boxes the third box
    // is untouched, and with four colours the last is checked but unused.
    const QVariantList faces = requireList(requiredValue(box, k::shortFace), k::shortFace);
    // The result is dropped; the conversion runs only so that an unusable colour is refused ahead
    // of the first set call.
    plot::toRgba(boxEdge);
    for (const QVariant &c : faces)
        plot::toRgba(c);
    // An optional left empty means that kind of part is not drawn; its group in the record is then
    // ignored and the loop at the end skips it.
    std::optional<Dict> caps, means, medians, whiskers;
    if (!m_box.caps.empty()) {
        const Dict g = requiredRecord(parm, k::capsGroup);
        caps = lineProps(Dict{{"linewidth", widthOf(g, k::linewidth)}, {"color", requiredValue(g, k::shortLineColor)}});
    }
    if (!m_box.means.empty()) {
        const Dict g = requiredRecord(parm, k::meansGroup);
        means = lineProps(Dict{{"marker", requiredValue(g, k::markerOf)},
                               {"markersize", requiredValue(g, k::markersize)},
                               {"markeredgecolor", requiredValue(g, k::shortEdge)},
                               {"markerfacecolor", requiredValue(g, k::shortFace)},
                               {"markeredgewidth", widthOf(g, k::shortEdgeWidth)}});
    }
    if (!m_box.medians.empty()) {
        const Dict g = requiredRecord(parm, k::mediansGroup);
        medians = lineProps(
            Dict{{"linewidth", widthOf(g, k::shortLineWidth)}, {"color", requiredValue(g, k::shortLineColor)}});
    }
    if (!m_box.whiskers.empty()) {
        const Dict g = requiredRecord(parm, k::whiskersGroup);
        whiskers = lineProps(
            Dict{{"linewidth", widthOf(g, k::shortLineWidth)}, {"color", requiredValue(g, k::shortLineColor)}});
    }
    // boxes beyond the end of the colour list keep their whole look
    for (size_t i = 0; i < m_box.boxes.size() && i < size_t(faces.size()); ++i)
        m_box.boxes[i]->set(Dict{{"linewidth", boxWidth}, {"facecolor", faces[qsizetype(i)]}, {"edgecolor", boxEdge}});
    // One set of properties goes to every line of a kind, so caps or whiskers that differed from
    // each other look alike afterwards.
    for (const auto &[props, list] : {std::pair{&caps, &m_box.caps}, std::pair{&means, &m_box.means},
                                      std::pair{&medians, &m_box.medians}, std::pair{&whiskers, &m_box.whiskers}})
        if (*props)
            for (const auto &l : *list)
                l->set(**props);
}

void QuartileboxPatch::save(const h5::Group &group) const
{
    const auto cols = columns("z");
    h5::PyList names;
    for (const QString &s : m_longnames)
        names.push_back(h5::PyValue(s));
    h5::PyDictItems info;
    info.emplace_back(h5::PyValue("objtype"), h5::PyValue(artisttype()));
    info.emplace_back(h5::PyValue("name"), h5::PyValue(m_name));
    info.emplace_back(h5::PyValue("longnames"), h5::PyValue::list(std::move(names)));
    // The look is written from m_parm, not read back from the boxes, so m_parm has to be current
    // when save runs.
    info.emplace_back(h5::PyValue("plotparm"), h5::fromVariant(m_parm.toVariant()));
    info.emplace_back(h5::PyValue("axobname"), h5::fromVariant(m_ax ? m_ax->property("obname") : QVariant()));
    info.emplace_back(h5::PyValue("initparm"), h5::fromVariant(m_options.toVariant()));
    // The row count is the first column's length, or 0 without columns; stage refuses columns of
    // unequal length.
    h5::putFrame(group, QStringLiteral("zdata"), frameOf(cols, cols.empty() ? 0 : cols.front()->size()));
    writeElementInfo(group, artisttype(), std::move(info));
}

// Everything read from the group is checked before the first member is assigned, so a throw leaves
// the element as it was. The returned function captures this, so the element must outlive it.
std::function<void()> QuartileboxPatch::stage(plot::Axes *ax, const h5::Group &group)
{
    const Dict info = storedInfo(group);
    const QString name = readText(info, "name");
    const QStringList longnames =
        textsOf(requiredValue(info, "longnames"), QStringLiteral("element '%1': longnames").arg(name));
    const auto start = recordArg(requiredValue(info, "initparm"), "initparm");
    const auto parm = recordArg(requiredValue(info, "plotparm"), "plotparm");
    const auto z = float64Columns(h5::getFrame(group, QStringLiteral("zdata")), name + "/zdata");
    if (size_t(longnames.size()) != z.size())
        throw FormatError(QStringLiteral("element '%1' stores %2 box labels for %3 columns")
                              .arg(name)
                              .arg(longnames.size())
                              .arg(z.size()));
    Columns data;
    for (const auto &c : z) {
        if (c.size() != z.front().size())
            throw FormatError(QStringLiteral("element '%1': columns of unequal length").arg(name));
        data.push_back({"z", c});
    }
    // a stored element never asks: no start parameters means the cancelled ones
    const Dict options = start ? checkedBoxStart(*start) : cancelledStart();
    m_ax = ax;
    m_name = name;
    m_data = std::move(data);
    m_longnames = longnames;
    // A stored start can be present yet empty; filling it here lets initparm() report the values
    // in use before draw has run.
    m_options = options.isEmpty() ? cancelledStart() : options;
    return [this, name, parm] {
        // The order matters: readRecord needs the boxes that draw makes, and m_parm takes the
        // freshly drawn look before the stored one is applied. dressAxes is not called here,
        // unlike the "Items" and "Values" labelling meant for new charts.
        draw();
        setName(name);
        m_parm = readRecord();
        applyStoredLook(name, parm);
    };
}

}  // namespace tvn::chartdoc
