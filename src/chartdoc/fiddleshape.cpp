/*
 * Draws one violin per "z" column with a small box inside, and turns its look into a record and
 * back. create() and stage() fill the columns, and draw() builds the artists into m_parts, whose
 * four lists run in step: index i is the same violin in each. readRecord() and applyRecord() work
 * on those lists, so draw() has to come before them. stage() checks a stored group first and
 * returns a function that does the drawing and restores the look.
 */
#include "chartdoc/fiddleshape.h"

#include <cmath>

#include <QDebug>

#include "base/dictread.h"
#include "base/errors.h"
#include "chartdoc/recordkeys.h"
#include "h5/frame.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"
#include "plot/colors.h"
#include "plot/distributions.h"
#include "plot/rcparams.h"
#include "plot/statplot.h"
#include "plot/stats.h"

namespace tvn::chartdoc {

namespace {

// Collections may give a property as a list and lines as a single value; a list {1.5} becomes 1.5,
// while a single value or an empty list comes back unchanged.
QVariant firstOf(QVariant v)
{
    if (v.typeId() == QMetaType::QVariantList && !v.toList().isEmpty())
        v = v.toList().first();
    return v;
}

// Both ends of the range are allowed. The finite test is needed for NaN, which passes both
// comparisons.
double widthOf(const Dict &parm, const char *key)
{
    const double w = requireNumber(requiredValue(parm, key), key);
    if (!std::isfinite(w) || w < 0 || w > 1000)
        throw ValueError(QStringLiteral("%1 must lie in [0, 1000], not %2").arg(QLatin1String(key)).arg(w));
    return w;
}

// No names at all is valid and leaves the ticks unnamed; otherwise there must be one per violin,
// so two names for three columns throw.
void checkNames(const QStringList &names, size_t cols)
{
    if (!names.isEmpty() && size_t(names.size()) != cols)
        throw ValueError(QStringLiteral("The number of FixedLocator locations (%1), usually from a call to "
                                        "set_ticks, does not match the number of labels (%2).")
                             .arg(cols)
                             .arg(names.size()));
}

}  // namespace

// The names are checked before anything is stored or drawn. All columns share the label "z", so
// their order alone ties each to its name and its violin.
void Fiddleshape::create(plot::Axes *ax, const std::vector<std::vector<double>> &z, QStringList longnames)
{
    checkNames(longnames, z.size());
    Columns data;
    for (const auto &c : z)
        data.push_back({"z", c});
    Dataelement::create(ax, std::move(data), std::move(longnames), {}, {});
}

// Violin i stands at x = i. Its body and its inner box are computed from the same values, so the
// two describe the same data.
void Fiddleshape::draw()
{
    const auto cols = columns("z");
    const size_t n = cols.size();
    std::vector<std::vector<double>> values(n);
    for (size_t i = 0; i < n; ++i)
        values[i] = finiteValues(*cols[i]).toVector();
    // the violins of the categorical violin plot with its box inside, at its defaults: Scott's
    // bandwidth, bodies reaching two bandwidths past the data, scaled by area across the
    // violins, 0.8 wide at the widest, the colour cycle desaturated to 0.75, a gray from the
    // lightest colour for the outlines and the box
    const plot::stat::ViolinplotOptions vo;
    const std::vector<plot::stat::ViolinBody> bodies = plot::stat::violinBodies(values, vo);
    const plot::stat::ViolinColors palette = plot::stat::violinColors(int(n), vo);
    const double lw = plot::rc().number(QStringLiteral("lines.linewidth")), half = vo.width / 2;
    std::vector<double> positions;
    // Emptied first, so that after a redraw the lists hold the new artists only and their indices
    // still match the columns.
    m_parts = {};
    for (size_t i = 0; i < n; ++i) {
        const double x = double(i);
        positions.push_back(x);
        const plot::stat::ViolinBody &b = bodies[i];
        std::vector<double> left(b.support.size()), right(b.support.size());
        // The density is mirrored about x: with a half width of 0.4, a density of 0.5 at violin 1
        // gives the edges 0.8 and 1.2.
        for (size_t k = 0; k < b.support.size(); ++k) {
            left[k] = x - b.density[k] * half;
            right[k] = x + b.density[k] * half;
        }
        plot::FillBetweenOptions fo;
        fo.props.insert("facecolor", QVariant(palette.faces[i].toTuple()));
        fo.props.insert("edgecolor", palette.gray);
        fo.props.insert("linewidth", lw);
        // The support runs along y, and left and right are x values, hence the fill between x
        // edges.
        m_parts.bodies.push_back(m_ax->fillBetweenx(b.support, left, right, fo));
        // the box inside: quartiles and whisker ends as a box plot computes them
        const plot::BoxStats box = plot::boxplotStats(values[i]);
        auto whisker =
            std::make_shared<plot::Line2D>(std::vector<double>{x, x}, std::vector<double>{box.whislo, box.whishi});
        whisker->set(Dict{{"color", palette.gray}, {"linewidth", lw}});
        // The widths derive from the one line width: at 1.5 the whisker is 1.5 wide, the quartile
        // bar 4.5 and the median marker 3.
        auto bar = std::make_shared<plot::Line2D>(std::vector<double>{x, x}, std::vector<double>{box.q1, box.q3});
        bar->set(Dict{{"color", palette.gray}, {"linewidth", lw * 3}});
        // A line of a single point without a line style, so only its round marker shows.
        auto median = std::make_shared<plot::Line2D>(std::vector<double>{x}, std::vector<double>{box.med});
        median->set(Dict{{"color", QStringLiteral("#ffffffff")},
                         {"linestyle", "None"},
                         {"marker", "o"},
                         {"markersize", lw * 2},
                         {"markeredgecolor", palette.gray},
                         {"zorder", 3}});
        // The bodies come from a call on the axes, but these lines are built by hand and have to
        // be added to them.
        for (const auto &l : {whisker, bar, median})
            m_ax->addArtist(l);
        m_parts.whiskers.push_back(whisker);
        m_parts.bars.push_back(bar);
        m_parts.medians.push_back(median);
    }
    // Artists are handed over kind by kind, not violin by violin: all bodies, then whiskers, bars
    // and medians.
    for (const auto &b : m_parts.bodies)
        own(b);
    for (const auto *list : {&m_parts.whiskers, &m_parts.bars, &m_parts.medians})
        for (const auto &l : *list)
            own(l);
    // The number of names already fits the positions, as create() and stage() both run checkNames.
    if (m_longnames.isEmpty())
        m_ax->setXticks(positions);
    else
        m_ax->setXticks(positions, m_longnames);
    // Leaves half a unit beside the outer violins: three of them give -0.5 to 2.5.
    m_ax->setXlimKeepAutoscale(-0.5, double(n) - 0.5);
}

// Both labels are fixed texts; the long names name the ticks instead.
void Fiddleshape::dressAxes()
{
    m_ax->setXlabel("Items");
    m_ax->setYlabel("Values");
}

// Only the face colours are kept per violin. The other entries are read from the first one, which
// can speak for the rest because draw() and applyRecord() give all violins the same values there.
Dict Fiddleshape::readRecord() const
{
    if (m_parts.bodies.empty())
        throw ValueError(QStringLiteral("a violin plot without violins has no record"));
    QVariantList faces;
    for (const auto &b : m_parts.bodies)
        faces << hexAlpha(firstOf(b->get("facecolor")));
    // one outline colour for the bodies, or none at all (an outline set to "none")
    const QVariantList edges = m_parts.bodies.front()->get("edgecolor").toList();
    if (edges.size() > 1)
        throw ValueError(QStringLiteral("a violin body carries %1 outline colours, not one").arg(edges.size()));
    namespace k = recordkeys;
    Dict out;
    out.insert(k::pygonfc, faces);
    out.insert(k::edgewidth, firstOf(m_parts.bodies.front()->get("linewidth")));
    out.insert(k::edgecolor, edges.isEmpty() ? QVariant(QStringLiteral("none")) : QVariant(hexAlpha(edges.front())));
    out.insert(k::qlinewidth, m_parts.whiskers.front()->get("linewidth"));
    out.insert(k::qlinecolor, hexAlpha(m_parts.whiskers.front()->get("color")));
    out.insert(k::clinewidth, m_parts.bars.front()->get("linewidth"));
    out.insert(k::clinecolor, hexAlpha(m_parts.bars.front()->get("color")));
    out.insert(k::centercolor, hexAlpha(m_parts.medians.front()->get("color")));
    out.insert(k::centersize, m_parts.medians.front()->get("markersize"));
    return out;
}

void Fiddleshape::applyRecord(const Dict &parm)
{
    namespace k = recordkeys;
    // every key and value is checked before the first violin changes
    for (const char *key : k::violin)
        requiredValue(parm, key);
    const size_t n = m_parts.bodies.size();
    const QVariantList faces = requireList(parm.value(k::pygonfc), k::pygonfc);
    // Surplus colours are accepted and ignored: five for three violins use the first three.
    if (size_t(faces.size()) < n)
        throw ValueError(QStringLiteral("pygonfc holds %1 colours for %2 violins").arg(faces.size()).arg(n));
    std::vector<double> alphas;
    // The opacity of each face colour is taken out because the body is also given it as its own
    // "alpha" below.
    for (size_t i = 0; i < n; ++i)
        alphas.push_back(plot::toRgba(faces[qsizetype(i)]).a);
    // The results are dropped; the colours are parsed here so that a bad one is met before any
    // artist is changed.
    for (const char *key : {k::edgecolor, k::qlinecolor, k::clinecolor, k::centercolor})
        plot::toRgba(parm.value(key));
    const double edgewidth = widthOf(parm, k::edgewidth), qwidth = widthOf(parm, k::qlinewidth),
                 cwidth = widthOf(parm, k::clinewidth), size = widthOf(parm, k::centersize);
    // One index serves all four lists, which relies on draw() adding one artist to each list per
    // violin.
    for (size_t i = 0; i < n; ++i) {
        m_parts.bodies[i]->set(Dict{{"facecolor", faces[qsizetype(i)]},
                                    {"alpha", alphas[i]},
                                    {"linewidth", edgewidth},
                                    {"edgecolor", parm.value(k::edgecolor)}});
        m_parts.whiskers[i]->set(Dict{{"linewidth", qwidth}, {"color", parm.value(k::qlinecolor)}});
        m_parts.bars[i]->set(Dict{{"linewidth", cwidth}, {"color", parm.value(k::clinecolor)}});
        m_parts.medians[i]->set(Dict{{"color", parm.value(k::centercolor)}, {"markersize", size}});
    }
}

void Fiddleshape::save(const h5::Group &group) const
{
    const auto cols = columns("z");
    h5::PyDictItems info = elementInfo(artisttype(), m_name, m_parm, m_ax);
    info.emplace_back(h5::PyValue("longname"), m_longnames.isEmpty() ? h5::PyValue() : tupleOf(m_longnames));
    // The columns are stored as the element holds them, not as the finite values draw() works on.
    // The row count is that of the first column, or 0 without columns.
    h5::putFrame(group, QStringLiteral("zdata"), frameOf(cols, cols.empty() ? 0 : cols.front()->size()));
    writeElementInfo(group, artisttype(), std::move(info));
}

// Everything is read and checked into locals, and the members are set only at the end, so a group
// that fails leaves the element as it was.
std::function<void()> Fiddleshape::stage(plot::Axes *ax, const h5::Group &group)
{
    const Dict info = storedInfo(group);
    const QString name = readText(info, "name");
    const QVariant names = requiredValue(info, "longname");
    const QStringList longnames =
        isNone(names) ? QStringList() : textsOf(names, QStringLiteral("element '%1': longname").arg(name));
    const auto parm = recordArg(requiredValue(info, "plotparm"), "plotparm");
    auto z = float64Columns(h5::getFrame(group, QStringLiteral("zdata")), name + "/zdata");
    // Refused here because the code below takes the first column and readRecord() needs at least
    // one violin.
    if (z.empty())
        throw FormatError(QStringLiteral("element '%1' stores no violin").arg(name));
    checkNames(longnames, z.size());
    Columns data;
    // Taken before the loop, since the loop moves the columns out and the first would no longer
    // have its size.
    const std::size_t rows = z.front().size();
    for (auto &c : z) {
        if (c.size() != rows)
            throw FormatError(QStringLiteral("element '%1': columns of unequal length").arg(name));
        data.push_back({"z", std::move(c)});
    }
    m_ax = ax;
    m_name = name;
    m_data = std::move(data);
    m_longnames = longnames;
    // The name and record are captured by value, but the element itself by pointer, so it must
    // still exist when this runs. draw() goes first because readRecord() reads the artists it
    // makes; m_parm thus holds the freshly drawn look before the stored one is applied.
    return [this, name, parm] {
        draw();
        setName(name);
        m_parm = readRecord();
        applyStoredLook(name, parm);
    };
}

}  // namespace tvn::chartdoc
