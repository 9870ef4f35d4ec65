/*
 * Stacks the y columns as filled layers over one x and carries their look between the drawn
 * layers, a record and a file group. Drawing fills the shared layer list, and the lists of a
 * record are matched to it by index, so a record can be read or applied only once the area is
 * drawn. Saving writes the x and y data beside the element info. Loading reads and checks that
 * data first, then hands back a function that draws and puts the stored look on.
 */
#include "chartdoc/layeredarea.h"

#include <QDebug>

#include "base/dictread.h"
#include "base/errors.h"
#include "chartdoc/dataelement.h"
#include "chartdoc/recordkeys.h"
#include "h5/frame.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"
#include "plot/colors.h"

namespace tvn::chartdoc {

namespace {

// The first colour of a collection's colour list.
QVariant firstColour(QVariant c)
{
    // Unwraps a list of colours but leaves a single one whole: [[1, 0, 0, 1], [0, 1, 0, 1]] gives
    // [1, 0, 0, 1], while a flat [1, 0, 0, 1] or a colour text passes unchanged.
    if (c.typeId() == QMetaType::QVariantList && !c.toList().isEmpty() &&
        c.toList().first().typeId() == QMetaType::QVariantList)
        c = c.toList().first();
    return c;
}

// Guards the indexing by layer in applyRecord. Too few entries throw, but surplus ones pass: for 3
// layers a list of 5 is accepted and its last two are never applied.
QVariantList listOf(const Dict &parm, const char *key, size_t layers)
{
    const QVariantList l = requireList(requiredValue(parm, key), key);
    if (size_t(l.size()) < layers)
        throw ValueError(
            QStringLiteral("%1 holds %2 entries for %3 layers").arg(QLatin1String(key)).arg(l.size()).arg(layers));
    return l;
}

// Taken from the default record that readRecord also starts from, so a newly drawn area and its
// record begin with the same alpha.
double areaAlpha()
{
    return recordkeys::defaults(recordkeys::stackedArea).value(recordkeys::alpha).toDouble();
}

}  // namespace

void Layeredarea::draw()
{
    std::vector<std::vector<double>> ys;
    for (const auto *c : columns("y"))
        ys.push_back(c->toVector());
    plot::StackplotOptions o;
    o.labels = m_longnames;
    o.props.insert("alpha", areaAlpha());
    m_layers = m_ax->stackplot(column("x")->toVector(), ys, o);
    for (const auto &l : m_layers) {
        l->setPicker(5.0);
        own(l);
    }
}

Dict Layeredarea::readRecord() const
{
    // The width below is read from the last layer, and back() on an empty vector is undefined.
    if (m_layers.empty())
        throw ValueError(QStringLiteral("a stacked area without layers has no record"));
    QVariantList fc, ec, labels;
    for (const auto &l : m_layers) {
        labels << l->label();
        const QString face = hexAlpha(firstColour(l->get("facecolor")));
        fc << face;
        // an edge drawn in the face colour ("face") has no colour of its own
        const QVariant edge = firstColour(l->get("edgecolor"));
        ec << (plot::isColorLike(edge) ? QVariant(hexAlpha(edge)) : QVariant(face));
    }
    namespace k = recordkeys;
    Dict out = k::defaults(k::stackedArea);
    out.insert(k::shortFace, fc);
    out.insert(k::shortEdge, ec);
    out.insert(k::label, labels);
    // One width stands for the whole stack because applyRecord gives the layers a common one; the
    // last layer is asked. A collection may report its widths as a list, of which the first entry
    // counts.
    QVariant w = m_layers.back()->get("linewidth");
    if (w.typeId() == QMetaType::QVariantList)
        w = w.toList().value(0);
    out.insert(k::edgewidth, w);
    return out;
}

// Accepts two record forms, told apart by the presence of the colors key. In both, the lists,
// numbers and colours are checked before the first layer is touched, so a record refused by these
// checks leaves the chart as it was.
void Layeredarea::applyRecord(const Dict &parm)
{
    namespace k = recordkeys;
    const size_t n = m_layers.size();
    // the record of stored charts before the per-layer lists: colours and one alpha
    if (parm.contains(QLatin1String(k::colors))) {
        const QVariantList colors = listOf(parm, k::colors, n);
        const double alpha = readNumber(parm, k::alpha);
        // The converted colour is dropped; the call is made for the error an unreadable colour
        // raises. Surplus entries are checked here too.
        for (const QVariant &c : colors)
            plot::toRgba(c);
        for (size_t i = 0; i < n; ++i)
            m_layers[i]->set(Dict{{"facecolor", colors[qsizetype(i)]}, {"alpha", alpha}});
        return;
    }
    const QVariantList fc = listOf(parm, k::shortFace, n), ec = listOf(parm, k::shortEdge, n),
                       labels = listOf(parm, k::label, n);
    const double width = readNumber(parm, k::edgewidth), alpha = readNumber(parm, k::alpha);
    // The comparisons are negated so that NaN is refused as well: NaN >= 0 is false, whereas a
    // plain width < 0 would let it through.
    if (!(width >= 0) || !(alpha >= 0 && alpha <= 1))
        throw ValueError(
            QStringLiteral("edgewidth must be >= 0 and alpha in [0, 1], not %1 and %2").arg(width).arg(alpha));
    for (size_t i = 0; i < n; ++i) {
        plot::toRgba(fc[qsizetype(i)]);
        plot::toRgba(ec[qsizetype(i)]);
    }
    // From here on the record has passed its checks, and layer i takes entry i of the three lists
    // plus the shared width and alpha.
    for (size_t i = 0; i < n; ++i) {
        Dict props;
        props.insert("label", labels[qsizetype(i)].toString());
        props.insert("facecolor", fc[qsizetype(i)]);
        props.insert("alpha", alpha);
        props.insert("linewidth", width);
        props.insert("edgecolor", ec[qsizetype(i)]);
        m_layers[i]->set(props);
    }
}

// Writes the layout that stage recognises by its xdata child. The y columns go into one frame with
// as many rows as x, which stage demands again on loading.
void Layeredarea::save(const h5::Group &group) const
{
    const plot::SharedValues &x = *column("x");
    h5::PyList labels;
    for (const QString &s : m_longnames)
        labels.push_back(h5::PyValue(s));
    h5::PyDictItems info = elementInfo(artisttype(), m_name, m_parm, m_ax);
    info.emplace_back(h5::PyValue("longnames"), h5::PyValue::tuple(std::move(labels)));
    putNumberSeries(group, QStringLiteral("xdata"), x.toVector());
    h5::putFrame(group, QStringLiteral("ydata"), frameOf(columns("y"), x.size()));
    writeElementInfo(group, artisttype(), std::move(info));
}

// Reads the group at once and defers the drawing: bad data throws here, before anything is put on
// the axes. A group without xdata is left to the base class.
std::function<void()> Layeredarea::stage(plot::Axes *ax, const h5::Group &group)
{
    if (!group.hasChild(QStringLiteral("xdata"))) {
        // The base call has already filled the columns and names when it returns. With 3 y
        // columns, 4 names mean that the first belongs to x; dropping it keeps the labels aligned
        // with the layers.
        std::function<void()> draw = Dataelement::stage(ax, group);
        // the single-frame layout stored the X column's name before the layer labels
        if (size_t(m_longnames.size()) == columns("y").size() + 1)
            m_longnames.removeFirst();
        return draw;
    }
    const Dict info = storedInfo(group);
    const QString name = readText(info, "name");
    // x as a series (or the one-column frame of earlier files)
    std::vector<double> x =
        numericValues(oneDimensional(group, QStringLiteral("xdata"), name + "/xdata"), name + "/xdata");
    const h5::FrameData yf = h5::getFrame(group, QStringLiteral("ydata"));
    if (yf.cols() < 1 || yf.rows() != x.size())
        throw FormatError(QStringLiteral("element '%1': xdata and ydata do not fit together").arg(name));
    Columns data{{"x", std::move(x)}};
    // The y columns share one key, and their order in the frame becomes the stacking order.
    for (std::vector<double> &y : float64Columns(yf, QStringLiteral("element '%1': ydata").arg(name)))
        data.push_back({"y", std::move(y)});
    const QStringList longnames =
        textsOf(requiredValue(info, "longnames"), QStringLiteral("element '%1': longnames").arg(name));
    const auto parm = recordArg(info.value("plotparm"), "plotparm");
    m_name = name;
    // The function moves the data out of its own capture, hence mutable, and so can be run once.
    // It holds this and the axes as plain pointers, so both must still exist when it runs. The
    // look goes on last because it needs the layers that create makes.
    return [this, ax, name, parm, longnames, data = std::move(data)]() mutable {
        create(ax, std::move(data), longnames, {}, {});
        setName(name);
        applyStoredLook(name, parm);
    };
}

}  // namespace tvn::chartdoc
