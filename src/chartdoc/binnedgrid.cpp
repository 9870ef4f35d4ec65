/*
 * Bins columns into a colour mesh with a density bar, and keeps the binning and the colours in one
 * record that can be applied, saved and loaded. Binnedmesh runs the common path: a record is
 * checked, its binning and colours are read, and the subclass's binAndDraw makes the mesh.
 * Binnedgrid supplies the two-dimensional histogram and its stored form. An empty m_parm makes
 * draw() use the defaults, a filled one is drawn as it says. m_binning describes the mesh on the
 * axes, and applyRecord compares a new record with it to decide whether to bin again.
 */
#include "chartdoc/binnedgrid.h"

#include <cmath>

#include <QLoggingCategory>

#include "base/dictread.h"
#include "base/errors.h"
#include "chartdoc/gridcolour.h"
#include "h5/frame.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"
#include "plot/colormaps.h"
#include "plot/figure.h"
#include "plot/hist.h"

Q_LOGGING_CATEGORY(lcBinnedgrid, "tvn.binnedgrid")

namespace tvn::chartdoc {

namespace {

// A record's bin counts must not make the mesh and the partial histograms allocate without bound.
constexpr long long kMaxBins = 100000;
// 2^24 is 16777216 cells, so 4096 x 4096 bins just pass, while 5000 x 4000 (20000000 cells) are
// refused although each count alone is within kMaxBins.
constexpr long long kMaxCells = 1LL << 24;

// Swallows a ValueError from the removal; other exceptions pass on. applyRecord calls this with
// the new mesh already drawn, where a refused removal must not stop the update halfway.
void takeOffQuietly(const plot::ArtistPtr &a)
{
    try {
        a->remove();
    } catch (const ValueError &) {
    }
}

// [x bins, y bins] of a record's "bins": one count for both axes, or a pair.
std::pair<int, int> binPair(const QVariant &v)
{
    if (v.typeId() != QMetaType::QVariantList) {
        // One count is checked alone, then against itself as the number of strips: 5000 passes the
        // first check, but 5000 x 5000 is 25000000 cells and throws in the second.
        const int n = Binnedmesh::checkedBins(v);
        return {n, Binnedmesh::checkedBins(v, n)};
    }
    const QVariantList l = v.toList();
    if (l.size() != 2)
        throw ValueError(QStringLiteral("bins must be one count or two, not %1 values").arg(l.size()));
    const int nx = Binnedmesh::checkedBins(l[0]);
    return {nx, Binnedmesh::checkedBins(l[1], nx)};
}

// [[x low, x high], [y low, y high]]; none: over the data.
std::pair<plot::Range, plot::Range> rangePair(const QVariant &v)
{
    if (isNone(v))
        return {};
    const QVariantList l = requireList(v, "range");
    if (l.size() != 2)
        throw ValueError(QStringLiteral("range must hold an x and a y range, not %1 values").arg(l.size()));
    return {Binnedmesh::checkedEnds(l[0], "range"), Binnedmesh::checkedEnds(l[1], "range")};
}

Dict binningOf(const Dict &parm)
{
    Dict b;
    for (const char *key : {"range", "bins", "density"})
        b.insert(QString::fromLatin1(key), requiredValue(parm, key));
    return b;
}

bool sameBinning(const Dict &a, const Dict &b)
{
    for (const char *key : {"range", "bins", "density"})
        if (!pyEqual(a.value(QString::fromLatin1(key)), b.value(QString::fromLatin1(key))))
            return false;
    return true;
}

// Two columns a and b of two rows come out as a0, b0, a1, b1. The x and y frames both pass through
// here, so values at the same place stay paired.
std::vector<double> flattened(const h5::FrameData &f, const QString &what)
{
    const std::vector<std::vector<double>> cols = float64Columns(f, what);
    std::vector<double> out;
    out.reserve(f.rows() * cols.size());
    // row by row, as numpy flattens a frame's values
    for (size_t r = 0; r < f.rows(); ++r)
        for (const auto &c : cols)
            out.push_back(c[r]);
    return out;
}

}  // namespace

// ---- the shared frame of the binned meshes ----

int Binnedmesh::checkedBins(const QVariant &v, long long strips)
{
    const long long n = requireInteger(v, "bins");
    if (n < 1 || n > kMaxBins)
        throw ValueError(QStringLiteral("bins must lie in [1, %1], not %2").arg(kMaxBins).arg(n));
    if (n * strips > kMaxCells)
        throw ValueError(QStringLiteral("%1 x %2 bins are more than %3 cells").arg(strips).arg(n).arg(kMaxCells));
    return int(n);
}

std::pair<double, double> Binnedmesh::checkedEnds(const QVariant &v, const char *what)
{
    const QVariantList l = requireList(v, what);
    if (l.size() != 2)
        throw ValueError(
            QStringLiteral("%1 must hold a low and a high end, not %2 values").arg(QLatin1String(what)).arg(l.size()));
    return {requireNumber(l[0], what), requireNumber(l[1], what)};
}

void Binnedmesh::draw()
{
    const bool first = m_parm.isEmpty();
    Dict binning = first ? defaultBinning() : binningOf(m_parm);
    plot::ColorbarOptions bar = defaultGridBar();
    bar.label = QStringLiteral("Density");
    plot::NormalizePtr norm = std::make_shared<plot::Normalize>();
    plot::ColormapPtr cmap = plot::getCmap(QStringLiteral("jet"), 256);
    if (!first) {
        checkBinning(m_parm);
        const GridColourLook look = gridColourLook(m_parm, bar);
        norm = look.norm;
        cmap = look.cmap;
        bar = look.bar;
        bar.label = QStringLiteral("Density");
    }
    m_mesh = binAndDraw(binning, norm, cmap);
    own(m_mesh);
    // Stored only after binAndDraw, which fills in the range a first drawing found. Taken earlier,
    // m_binning would hold no range, and a record read back from it would fail Binnedgrid's
    // checkBinning.
    m_binning = binning;
    m_barOptions = bar;
    m_colorbar = m_ax->figure()->colorbar(m_mesh, m_ax, m_barOptions);
}

Dict Binnedmesh::readRecord() const
{
    const Dict colour = gridColourRecord(*m_mesh, m_barOptions, m_colorbar.get());
    Dict out;
    // The keys of recordOrder() go in first, binning keys from m_binning and the others from the
    // colours. The second loop adds colour keys only, so a binning key left out of recordOrder()
    // would be lost from the record.
    for (const QString &key : recordOrder())
        out.insert(key, m_binning.contains(key) ? m_binning.value(key) : colour.value(key));
    for (auto it = colour.begin(); it != colour.end(); ++it)
        if (!out.contains(it.key()))
            out.insert(it.key(), it.value());
    return out;
}

void Binnedmesh::applyRecord(const Dict &parm)
{
    if (!m_mesh)
        throw ValueError(QStringLiteral("the element '%1' is not drawn").arg(m_name));
    // everything that can be refused is read before the drawing changes
    checkBinning(parm);
    Dict binning = binningOf(parm);
    const GridColourLook look = gridColourLook(parm, m_barOptions);
    if (!sameBinning(binning, m_binning)) {
        // the new mesh is drawn before the old one goes, so a failed binning leaves the drawing
        auto mesh = binAndDraw(binning, look.norm, look.cmap);
        // The new mesh takes the old one's slot in m_artists, which keeps the order of the list.
        // The comparison needs the old m_mesh, so the member is replaced only after the loop.
        for (plot::ArtistPtr &a : m_artists)
            if (a == m_mesh)
                a = mesh;
        takeOffQuietly(m_mesh);
        m_mesh = std::move(mesh);
    }
    m_binning = binning;
    setquadmeshparm(*m_mesh, m_mesh, m_ax, look, parm, m_colorbar, m_barOptions);
}

// Both checks run for their exceptions alone and their results are dropped. The base class method
// is reached only when neither throws; a refusal is logged and rethrown with its type unchanged.
void Binnedmesh::setPlotparm(const Dict &parm)
{
    try {
        checkBinning(parm);
        gridColourLook(parm, m_barOptions);
    } catch (const std::exception &) {
        qCCritical(lcBinnedgrid) << "newparm has error, return old parm";
        throw;
    }
    Dataelement::setPlotparm(parm);
}

// The cast is unchecked, so the copy must itself be a Binnedmesh. The record has to be in place
// before the copy is drawn, because draw() falls back to the defaults on an empty one.
void Binnedmesh::prepareCopy(Dataelement &copy) const
{
    // drawn with the source's binning, then styled as the source is
    static_cast<Binnedmesh &>(copy).m_parm = m_parm;
}

// The members are set first because draw() works from the axes, name, columns and record they
// hold. Without a stored record m_parm is empty and the defaults are drawn. Afterwards m_parm
// becomes the record read back from the drawing, and the stored look is applied last.
void Binnedmesh::loadDrawn(plot::Axes *ax, const QString &name, Columns data, QStringList longnames,
                           const std::optional<Dict> &parm)
{
    m_ax = ax;
    m_name = name;
    m_data = std::move(data);
    m_longnames = std::move(longnames);
    // drawn with the stored binning; one it cannot draw passes on, so the reader keeps the group
    // as stored (a mesh of the default binning would be saved over it)
    m_parm = parm.value_or(Dict());
    draw();
    setName(name);
    m_parm = readRecord();
    applyStoredLook(name, parm);
}

// ---- the two-dimensional histogram ----

const plot::SharedValues &Binnedgrid::xdata() const
{
    const plot::SharedValues *x = column("x");
    if (!x)
        throw KeyError(QStringLiteral("'x'"));
    return *x;
}

const plot::SharedValues &Binnedgrid::ydata() const
{
    const plot::SharedValues *y = column("y");
    if (!y)
        throw KeyError(QStringLiteral("'y'"));
    return *y;
}

Dict Binnedgrid::defaultBinning() const
{
    Dict b;
    b.insert("range", QVariant());
    b.insert("bins", QVariantList{100, 100});
    b.insert("density", true);
    return b;
}

// Called for its exceptions only. A missing range is refused here although defaultBinning() has
// none: binAndDraw replaces it with the drawn ends, so a record read back from a drawing passes.
void Binnedgrid::checkBinning(const Dict &parm) const
{
    binPair(requiredValue(parm, "bins"));
    requireBool(requiredValue(parm, "density"), "density");
    const auto [xr, yr] = rangePair(requiredValue(parm, "range"));
    if (!xr)
        throw TypeError(QStringLiteral("range must be [[x low, x high], [y low, y high]], not None"));
    // the ends are checked as the histogram checks them: finite, low not above high
    plot::histogramBinEdges({}, plot::Bins::ofCount(1), xr);
    plot::histogramBinEdges({}, plot::Bins::ofCount(1), yr);
}

std::shared_ptr<plot::QuadMesh> Binnedgrid::binAndDraw(Dict &binning, const plot::NormalizePtr &norm,
                                                       const plot::ColormapPtr &cmap)
{
    const auto [nx, ny] = binPair(binning.value("bins"));
    const auto [xr, yr] = rangePair(binning.value("range"));
    plot::Hist2dOptions o;
    o.nx = nx;
    o.ny = ny;
    o.xrange = xr;
    o.yrange = yr;
    o.density = requireBool(binning.value("density"), "density");
    o.mesh.norm = norm;
    o.mesh.cmapObject = cmap;
    o.mesh.label = m_name;
    m_hist = m_ax->hist2d(xdata().span(), ydata().span(), o);
    // rangePair gives both ranges or neither, so testing xr is enough. For x from 2 to 10 and y
    // from 0 to 5 the range becomes [[2, 10], [0, 5]], which later records are compared with.
    if (!xr)
        binning.insert("range", QVariantList{QVariantList{m_hist.xedges.front(), m_hist.xedges.back()},
                                             QVariantList{m_hist.yedges.front(), m_hist.yedges.back()}});
    return m_hist.mesh;
}

QStringList Binnedgrid::recordOrder() const
{
    return {"bins", "density", "cmap", "alpha", "location", "pad", "fraction", "aspect", "norm", "range"};
}

void Binnedgrid::dressAxes()
{
    m_ax->setXlabel(xname());
    m_ax->setYlabel(yname());
    m_ax->setMargins(0, 0);
}

// Writes m_parm, not a record read from the mesh. xname() and yname() have fallbacks, so two long
// names are stored even when none were given, as stage() demands.
void Binnedgrid::save(const h5::Group &group) const
{
    const plot::SharedValues &x = xdata(), &y = ydata();
    h5::PyDictItems info;
    info.emplace_back(h5::PyValue("objtype"), h5::PyValue(artisttype()));
    info.emplace_back(h5::PyValue("name"), h5::PyValue(m_name));
    info.emplace_back(h5::PyValue("longnames"), tupleOf({xname(), yname()}));
    info.emplace_back(h5::PyValue("plotparm"), h5::fromVariant(m_parm.toVariant()));
    info.emplace_back(h5::PyValue("axobname"), h5::fromVariant(m_ax ? m_ax->property("obname") : QVariant()));
    h5::putFrame(group, QStringLiteral("xdata"), frameOf({&x}, x.size()));
    h5::putFrame(group, QStringLiteral("ydata"), frameOf({&y}, y.size()));
    writeElementInfo(group, artisttype(), std::move(info));
}

std::function<void()> Binnedgrid::stage(plot::Axes *ax, const h5::Group &group)
{
    const Dict info = storedInfo(group);
    const QString name = readText(info, "name");
    std::vector<double> x = flattened(h5::getFrame(group, QStringLiteral("xdata")), "element '" + name + "': xdata");
    std::vector<double> y = flattened(h5::getFrame(group, QStringLiteral("ydata")), "element '" + name + "': ydata");
    if (x.size() != y.size())
        throw FormatError(
            QStringLiteral("element '%1' stores %2 x values and %3 y values").arg(name).arg(x.size()).arg(y.size()));
    const QStringList longnames =
        textsOf(requiredValue(info, "longnames"), QStringLiteral("element '%1': longnames").arg(name));
    if (longnames.size() != 2)
        throw FormatError(QStringLiteral("element '%1' stores %2 long names, not 2").arg(name).arg(longnames.size()));
    const auto parm = recordArg(requiredValue(info, "plotparm"), "plotparm");
    // The columns are already read and checked and the group is not captured, so this step works
    // without it. It holds a bare pointer to the element, which must outlive it, and it moves the
    // columns out, so it can run only once: a second call would find them gone.
    return [this, ax, name, longnames, parm, x = std::move(x), y = std::move(y)]() mutable {
        loadDrawn(ax, name, {{"x", std::move(x)}, {"y", std::move(y)}}, longnames, parm);
    };
}

}  // namespace tvn::chartdoc
