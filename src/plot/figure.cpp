/*
 * Holds a figure together: its axes, texts and titles, the layout of its grid, drawing, export to
 * image and vector files, and the numbered table of live figures. Drawing runs the chosen layout
 * first, then paints the background, the axes by z order and the texts. An export sets dpi,
 * transparency and crop for its duration, draws through the same path and puts the old values
 * back. Meanwhile a draw scope ties the figure to one thread. Changes mark the figure stale, which
 * calls a callback except during drawing.
 */
#include "plot/figure.h"

#include "plot/colorbar.h"
#include "plot/constrainedlayout.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>

#include <QBuffer>
#include <QDebug>
#include <QFileInfo>
#include <QImageWriter>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSvgGenerator>

#include "base/errors.h"
#include "base/fileops.h"
#include "plot/axes3d.h"
#include "plot/legend.h"
#include "plot/pdfmarkers.h"
#include "plot/pdftidy.h"
#include "plot/pngwrite.h"
#include "plot/polar.h"
#include "plot/rcparams.h"
#include "plot/svgmarkers.h"
#include "plot/svgtidy.h"

namespace tvn::plot {

namespace {

// Six decimals without trailing zeros, the way SVG sizes are written by the plotting library.
QString shortFloat(double v)
{
    QString t = QString::number(v, 'f', 6);
    // 561.6 starts as "561.600000" and ends as "561.6". For 576 the loop stops at "576.", so the
    // point goes afterwards; because the point stops it, the zeros of a whole number such as 100
    // stay.
    while (t.endsWith('0'))
        t.chop(1);
    if (t.endsWith('.'))
        t.chop(1);
    return t;
}

}  // namespace

namespace {

// Held for each access to registry() below, since figures may be made and closed from several
// threads.
std::mutex &registryMutex()
{
    static std::mutex m;
    return m;
}

// Weak pointers number the figures without keeping them alive, so an entry can outlast its figure
// and readers must check for expiry. Ordered by number, the map has the highest one at its end,
// where figure() looks.
std::map<int, std::weak_ptr<Figure>> &registry()
{
    static std::map<int, std::weak_ptr<Figure>> r;
    return r;
}

bool g_transparentDraw = false;
// Per thread, so figures exported at once in different threads each see their own setting.
// renderImage and savefig set it around the drawing and drawContents reads it.
thread_local bool t_transparentDraw = false;

}  // namespace

// Arguments win over the rc defaults. An rc size list with fewer than two entries yields 0 for the
// absent one and so fails the size check. The number stays 0 until figure() registers the figure.
Figure::Figure(std::optional<QSizeF> sizeInches, std::optional<double> dpi) : m_number(0)
{
    const QVariantList fs = rc().value("figure.figsize").toList();
    m_size = sizeInches.value_or(QSizeF(fs.value(0).toDouble(), fs.value(1).toDouble()));
    // Comparisons are negated so that NaN, for which any comparison is false, is refused too;
    // infinity passes them and needs isfinite.
    if (!(m_size.width() > 0 && m_size.height() > 0) || !std::isfinite(m_size.width()) ||
        !std::isfinite(m_size.height()))
        throw ValueError(QStringLiteral("figure size must be positive finite not (%1, %2)")
                             .arg(m_size.width())
                             .arg(m_size.height()));
    m_dpi = dpi.value_or(rc().number("figure.dpi"));
    if (!(m_dpi > 0))
        throw ValueError(QStringLiteral("dpi must be positive"));
    m_facecolor = rc().value("figure.facecolor");
    m_edgecolor = rc().value("figure.edgecolor");
    m_subplotpars = SubplotParams::fromRc();
    m_tightOnDraw = rc().flag("figure.autolayout");
    // The two layouts exclude each other; autolayout wins when rc asks for both.
    m_constrained = !m_tightOnDraw && rc().flag("figure.constrained_layout.use");
    // The boxes are given as functions, so the transforms can follow later changes of size and
    // dpi, the temporary dpi of an export included. They capture `this`, so the figure has to stay
    // at its address.
    m_transFigure = bboxTransformTo([this] { return Bbox{0, 0, widthPx(), heightPx()}; });
    m_dpiScale = bboxTransformTo([this] { return Bbox{0, 0, m_dpi, m_dpi}; });
    (void)g_transparentDraw;
}

Figure::~Figure()
{
    // The bars are told while the axes still exist; a bar held elsewhere by a shared pointer lives
    // on without its figure.
    for (const auto &cb : m_colorbars)
        cb->figureGone();
    // axes and artists held elsewhere outlive the figure: their changes must not reach it
    for (const ArtistPtr &a : getChildren())
        detachTree(*a, nullptr, this);
}

void Figure::setSizeInches(double w, double h)
{
    if (!(w > 0 && h > 0) || !std::isfinite(w) || !std::isfinite(h))
        throw ValueError(QStringLiteral("figure size must be positive finite not (%1, %2)").arg(w).arg(h));
    m_size = QSizeF(w, h);
    markStale();
}

void Figure::setDpi(double dpi)
{
    if (!(dpi > 0))
        throw ValueError(QStringLiteral("dpi must be positive"));
    m_dpi = dpi;
    markStale();
}

void Figure::setFacecolor(const QVariant &c)
{
    // Converted only as a check, the result being dropped: a value that makes toRgba throw leaves
    // the old colour in place.
    toRgba(c);
    m_facecolor = c;
    markStale();
}

void Figure::setEdgecolor(const QVariant &c)
{
    toRgba(c);
    m_edgecolor = c;
    markStale();
}

// setStale runs the callback under the same lock, so a swap waits for a call in progress in
// another thread, and after it the old callback is no longer in use.
void Figure::setStaleCallback(std::function<void()> f)
{
    std::lock_guard lock(m_callbackMutex);
    m_staleCallback = std::move(f);
}

// Each call with true outside a draw reaches the callback, even when the figure was stale already.
// During a draw it is held back: the layout step marks the figure stale itself, and reporting that
// would ask for a new draw from inside the current one.
void Figure::setStale(bool stale)
{
    m_stale = stale;
    if (!stale || m_drawDepth > 0)
        return;
    std::lock_guard lock(m_callbackMutex);
    if (m_staleCallback)
        m_staleCallback();
}

// The list holds shared pointers of its own, so callers can change the figure's members while they
// walk it. Titles that are not set are left out.
std::vector<ArtistPtr> Figure::getChildren() const
{
    std::vector<ArtistPtr> out(m_axes.begin(), m_axes.end());
    out.insert(out.end(), m_texts.begin(), m_texts.end());
    for (const TextPtr &t : {m_suptitle, m_supxlabel, m_supylabel})
        if (t)
            out.push_back(t);
    return out;
}

void Figure::subplotsAdjust(std::optional<double> left, std::optional<double> bottom, std::optional<double> right,
                            std::optional<double> top, std::optional<double> wspace, std::optional<double> hspace)
{
    m_subplotpars.update(left, bottom, right, top, wspace, hspace);
    // The axes keep their own boxes, so new margins show only once each is placed again from its
    // cell.
    updateAxesPositions();
    markStale();
}

// Moves only axes that have a subplot spec; those made by addAxes stay where they were put. The
// colour bars must come second, as they take their room from parents already in place.
void Figure::updateAxesPositions()
{
    for (const auto &ax : m_axes)
        if (ax->subplotSpec())
            ax->updateFromSubplotSpec();
    // parents back in their cells make room for their colour bars again
    for (const auto &cb : m_colorbars)
        cb->relayout();
    markStale();
}

std::shared_ptr<GridSpec> Figure::addGridspec(int nrows, int ncols, GridLayoutParams params,
                                              std::vector<double> widthRatios, std::vector<double> heightRatios)
{
    auto gs = std::make_shared<GridSpec>(nrows, ncols, this, params, std::move(widthRatios), std::move(heightRatios));
    // Remembered for addSubplot(nrows, ncols, index), which reuses the last grid when its shape
    // matches.
    m_lastGridspec = gs;
    return gs;
}

namespace {

// An empty name means plain axes. The names handled here and those listed by projections() have to
// be kept in step.
std::shared_ptr<Axes> makeAxes(Figure *fig, const Bbox &box, const QString &projection)
{
    if (projection.isEmpty() || projection == "rectilinear")
        return std::make_shared<Axes>(fig, box);
    if (projection == "3d")
        return std::make_shared<Axes3D>(fig, box);
    if (projection == "polar")
        return std::make_shared<PolarAxes>(fig, box);
    throw ValueError(QStringLiteral("Unknown projection '%1'").arg(projection));
}

}  // namespace

QStringList Figure::projections()
{
    return {QStringLiteral("rectilinear"), QStringLiteral("3d"), QStringLiteral("polar")};
}

Axes *Figure::addSubplot(int nrows, int ncols, int index, const QString &projection)
{
    if (index < 1 || index > nrows * ncols)
        throw ValueError(
            QStringLiteral("num must be an integer with 1 <= num <= %1, not %2").arg(nrows * ncols).arg(index));
    // addSubplot(2, 2, 1) followed by addSubplot(2, 2, 4) uses cells 0 and 3 of one grid. That
    // matters to tightLayout, which arranges a single grid; another shape starts a new one.
    std::shared_ptr<GridSpec> gs;
    if (m_lastGridspec && m_lastGridspec->nrows() == nrows && m_lastGridspec->ncols() == ncols)
        gs = m_lastGridspec;
    else
        gs = addGridspec(nrows, ncols);
    return addSubplot(gs->cell(index - 1), projection);
}

// The figure owns the axes and the caller gets a plain pointer, which axesPtr can turn into a
// shared one. The spec is kept on the axes so that updateAxesPositions can place them again.
Axes *Figure::addSubplot(std::shared_ptr<SubplotSpec> spec, const QString &projection)
{
    if (!spec)
        throw ValueError(QStringLiteral("a subplot spec is required"));
    auto ax = makeAxes(this, spec->position(*this), projection);
    ax->setSubplotSpec(spec);
    m_axes.push_back(ax);
    markStale();
    return ax.get();
}

// Makes a new grid even if the last one has the same shape, and fills it row by row, so the axes
// at (r, c) is out[r * ncols + c].
std::vector<Axes *> Figure::subplots(int nrows, int ncols, const QString &sharex, const QString &sharey,
                                     std::vector<double> widthRatios, std::vector<double> heightRatios)
{
    static const QStringList modes = {"none", "all", "row", "col"};
    if (!modes.contains(sharex) || !modes.contains(sharey))
        throw ValueError(QStringLiteral("sharex and sharey must be one of 'none', 'all', 'row', 'col'"));
    auto gs = addGridspec(nrows, ncols, {}, std::move(widthRatios), std::move(heightRatios));
    std::vector<Axes *> out;
    for (int r = 0; r < nrows; ++r)
        for (int c = 0; c < ncols; ++c) {
            Axes *ax = addSubplot(gs->cell(r, c));
            // Chooses the earlier axes to share with; the first of each group gets none. With 3
            // columns, the axes at row 1, column 2 shares with out[3] by "row", out[2] by "col"
            // and out[0] by "all".
            auto pick = [&](const QString &mode) -> Axes * {
                if (mode == "all")
                    return out.empty() ? nullptr : out[0];
                if (mode == "row")
                    return c == 0 ? nullptr : out[std::size_t(r * ncols)];
                if (mode == "col")
                    return r == 0 ? nullptr : out[std::size_t(c)];
                return nullptr;
            };
            if (Axes *s = pick(sharex))
                ax->sharex(s);
            if (Axes *s = pick(sharey))
                ax->sharey(s);
            out.push_back(ax);
        }
    // shared axes show their tick labels only on the outer edge
    for (int r = 0; r < nrows; ++r)
        for (int c = 0; c < ncols; ++c) {
            Axes *ax = out[std::size_t(r * ncols + c)];
            // Sharing x by "row" or y by "col" hides nothing, as the axes then do not share the
            // scale of the ones below or to the left.
            if ((sharex == "all" || sharex == "col") && r < nrows - 1)
                ax->xaxis().setTickParams("both", {{"labelbottom", false}});
            if ((sharey == "all" || sharey == "row") && c > 0)
                ax->yaxis().setTickParams("both", {{"labelleft", false}});
        }
    return out;
}

Axes *Figure::addAxes(const Bbox &rect, const QString &projection)
{
    if (!(rect.x1 > rect.x0) || !(rect.y1 > rect.y0))
        throw ValueError(QStringLiteral("the axes rectangle needs a positive width and height"));
    // Without a subplot spec these axes are passed over by tightLayout, updateAxesPositions and
    // the label alignment.
    auto ax = makeAxes(this, rect, projection);
    m_axes.push_back(ax);
    markStale();
    return ax.get();
}

std::vector<Axes *> Figure::axes() const
{
    std::vector<Axes *> out;
    for (const auto &a : m_axes)
        out.push_back(a.get());
    return out;
}

// Compares addresses only, so a pointer to axes of another figure simply gives an empty result.
// colorbar() uses this as its membership test.
std::shared_ptr<Axes> Figure::axesPtr(const Axes *ax) const
{
    for (const auto &a : m_axes)
        if (a.get() == ax)
            return a;
    return {};
}

void Figure::delaxes(Axes *ax)
{
    auto it = std::find_if(m_axes.begin(), m_axes.end(), [ax](const auto &a) { return a.get() == ax; });
    if (it == m_axes.end())
        throw ValueError(QStringLiteral("The axes is not in this figure"));
    // twins of the removed axes lose their parent
    for (const auto &a : m_axes)
        if (a->m_twinOf == ax)
            a->m_twinOf = nullptr;
    // Keeps the axes alive through the erase, which may drop the last other reference, so that
    // detachTree still has an object to work on.
    const std::shared_ptr<Axes> removed = *it;
    m_axes.erase(it);
    detachTree(*removed, nullptr, this);
    markStale();
}

void Figure::clear()
{
    for (const auto &cb : m_colorbars)
        cb->figureGone();
    m_colorbars.clear();
    // Done while the members still hold the children, since getChildren() reads those members.
    // Size, dpi, colours and layout engine survive a clear.
    for (const ArtistPtr &a : getChildren())
        detachTree(*a, nullptr, this);
    m_axes.clear();
    m_texts.clear();
    m_suptitle.reset();
    m_supxlabel.reset();
    m_supylabel.reset();
    m_lastGridspec.reset();
    markStale();
}

TextPtr Figure::text(double x, double y, const QString &s, TransformPtr transform)
{
    auto t = std::make_shared<Text>(x, y, s);
    // Without a transform of its own the text takes x and y as fractions of the figure.
    t->setTransform(transform ? transform : m_transFigure);
    t->setFigure(this);
    m_texts.push_back(t);
    // The text stores its remover, so a shared pointer captured there would keep the text alive
    // for good. Once locked, `sp` holds the text through the erase until it is detached.
    std::weak_ptr<Text> weak = t;
    t->setRemover([this, weak] {
        auto sp = weak.lock();
        m_texts.erase(std::remove(m_texts.begin(), m_texts.end(), sp), m_texts.end());
        if (sp)
            detachTree(*sp, nullptr, this);
        markStale();
    });
    markStale();
    return t;
}

// Creates the text on the first call; later calls change only its words and place, so alignment,
// font and rotation set since then stay. `slot` must be a member of this figure, because the
// remover keeps its address.
TextPtr Figure::makeSupText(TextPtr &slot, const QString &t, double x, double y, const QString &ha, const QString &va,
                            const QString &sizeKey, const QString &weightKey, double rotation)
{
    if (!slot) {
        slot = std::make_shared<Text>(x, y, t);
        slot->setTransform(m_transFigure);
        slot->setFigure(this);
        slot->setHa(ha);
        slot->setVa(va);
        slot->font().setSize(rc().value(sizeKey));
        slot->font().setWeight(rc().value(weightKey));
        slot->setRotation(rotation);
        std::weak_ptr<Text> weak = slot;
        TextPtr *where = &slot;
        slot->setRemover([this, where] {
            if (*where)
                detachTree(**where, nullptr, this);
            where->reset();
            markStale();
        });
    } else {
        slot->setText(t);
        slot->setPosition(x, y);
    }
    markStale();
    return slot;
}

TextPtr Figure::suptitle(const QString &t, std::optional<double> x, std::optional<double> y)
{
    // A call without y makes the height automatic again, even after one that set it.
    m_suptitleAuto = !y;
    return makeSupText(m_suptitle, t, x.value_or(0.5), y.value_or(0.98), "center", "top", "figure.titlesize",
                       "figure.titleweight", 0);
}

TextPtr Figure::supxlabel(const QString &t, std::optional<double> x, std::optional<double> y)
{
    m_supxlabelAuto = !y;
    return makeSupText(m_supxlabel, t, x.value_or(0.5), y.value_or(0.01), "center", "bottom", "figure.labelsize",
                       "figure.labelweight", 0);
}

TextPtr Figure::supylabel(const QString &t, std::optional<double> x, std::optional<double> y)
{
    // Here x is the automatic coordinate, being the distance from the edge that this label runs
    // along.
    m_supylabelAuto = !x;
    return makeSupText(m_supylabel, t, x.value_or(0.02), y.value_or(0.5), "left", "center", "figure.labelsize",
                       "figure.labelweight", 90);
}

void Figure::removeSuptitle()
{
    // The local copy keeps the text, and with it the remover being run, alive while that remover
    // empties the slot. The other two titles need the same.
    if (TextPtr t = m_suptitle)
        t->remove();
}

void Figure::removeSupxlabel()
{
    if (TextPtr t = m_supxlabel)
        t->remove();
}

void Figure::removeSupylabel()
{
    if (TextPtr t = m_supylabel)
        t->remove();
}

void Figure::alignXlabels()
{
    // Axes on the same bottom row get one label line: the lowest of their natural places.
    std::map<int, double> edge;
    std::map<Axes *, int> row;
    for (const auto &ax : m_axes) {
        if (!ax->subplotSpec())
            continue;
        // An alignment from an earlier call goes first, or the label would be measured where it
        // was last put and not where it falls by itself.
        ax->xaxis().setAlignedLabelCoord(std::nullopt);
        // Called for its effect of placing the label, whose position is read below; the box itself
        // is not needed.
        ax->tightBbox(m_dpi);
        // The span's end groups axes by where they stop: one over rows 0 and 1 and one in row 1
        // alone both give 2.
        const int r = ax->subplotSpec()->rowspan().second;
        // Adding the pad, turned from points into pixels, gives the edge the label hangs from and
        // not the label's own place; 4 points at 100 dpi are 5.56 pixels.
        const double e = ax->xaxis().label().position().y() + ax->xaxis().labelpad() * m_dpi / 72.0;
        edge[r] = edge.count(r) ? std::min(edge[r], e) : e;
        row[ax.get()] = r;
    }
    // A second pass, because the lowest edge of a row is known only once all its axes have been
    // measured.
    for (auto &[ax, r] : row)
        ax->xaxis().setAlignedLabelCoord(edge[r]);
    markStale();
}

void Figure::alignYlabels()
{
    std::map<int, double> edge;
    std::map<Axes *, int> col;
    for (const auto &ax : m_axes) {
        // Only labels on the left take part, since the smallest x is the outer edge for those
        // alone.
        if (!ax->subplotSpec() || ax->yaxis().labelPosition() != "left")
            continue;
        ax->yaxis().setAlignedLabelCoord(std::nullopt);
        ax->tightBbox(m_dpi);
        // The first column counts, so axes that start together align however many columns they
        // span.
        const int c = ax->subplotSpec()->colspan().first;
        const double e = ax->yaxis().label().position().x() + ax->yaxis().labelpad() * m_dpi / 72.0;
        edge[c] = edge.count(c) ? std::min(edge[c], e) : e;
        col[ax.get()] = c;
    }
    for (auto &[ax, c] : col)
        ax->yaxis().setAlignedLabelCoord(edge[c]);
    markStale();
}

void Figure::unalignXlabels()
{
    for (const auto &ax : m_axes)
        ax->xaxis().setAlignedLabelCoord(std::nullopt);
    markStale();
}

void Figure::unalignYlabels()
{
    for (const auto &ax : m_axes)
        ax->yaxis().setAlignedLabelCoord(std::nullopt);
    markStale();
}

// Measures how far ticks, labels and titles stick out into each gap of the grid and turns the
// largest amounts into margins and spacings. The pads are multiples of the font size and `rect` is
// in figure fractions. It returns without a change when there are no cells or no room.
void Figure::tightLayout(double pad, std::optional<double> hPad, std::optional<double> wPad, std::optional<Bbox> rect)
{
    // Group the axes by the grid cell they occupy (twins share a cell).
    struct Cell {
        std::shared_ptr<SubplotSpec> spec;
        std::vector<Axes *> axes;
    };
    std::vector<Cell> cells;
    std::shared_ptr<GridSpec> gs;
    for (const auto &ax : m_axes) {
        auto spec = ax->subplotSpec();
        if (!spec || !ax->visible())
            continue;
        // The first visible axes with a cell decides which grid is arranged.
        if (!gs)
            gs = spec->gridspec();
        if (spec->gridspec() != gs)
            continue;  // one grid per figure is laid out
        auto it = std::find_if(cells.begin(), cells.end(), [&](const Cell &c) {
            return c.spec->num1() == spec->num1() && c.spec->num2() == spec->num2();
        });
        if (it == cells.end())
            cells.push_back({spec, {ax.get()}});
        else
            it->axes.push_back(ax.get());
    }
    if (cells.empty())
        return;
    // a colour bar shares its parent's cell, so its ticks and label take room there
    for (const auto &cb : m_colorbars) {
        if (cb->removed() || cb->parents().empty() || !cb->ax()->visible())
            continue;
        // A bar with several parents is counted in the cell of the first one only.
        Axes *parent = cb->parents().front().first;
        for (Cell &c : cells)
            if (std::find(c.axes.begin(), c.axes.end(), parent) != c.axes.end())
                c.axes.push_back(cb->ax());
    }
    const int rows = gs->nrows(), cols = gs->ncols();
    const double fontInch = rc().number("font.size") / 72.0;
    // A pad of 1.08 with a 10 point font is 0.15 inch. Divided by the figure's size in inches it
    // becomes a fraction, about 0.019 across 7.8 inches.
    const double padInch = pad * fontInch;
    const double vpadInch = hPad ? *hPad * fontInch : padInch;
    const double hpadInch = wPad ? *wPad * fontInch : padInch;
    const double W = widthPx(), H = heightPx();
    // These describe gaps, not cells: n columns have n + 1 gaps, the first and last being the
    // outer margins. hspaces[r][c] is the room needed left of column c in row r, vspaces[r][c] the
    // room above row r in column c.
    std::vector<std::vector<double>> vspaces(rows + 1, std::vector<double>(cols, 0.0));
    std::vector<std::vector<double>> hspaces(rows, std::vector<double>(cols + 1, 0.0));
    for (const Cell &c : cells) {
        Bbox axBox = Bbox::null(), tight = Bbox::null();
        for (Axes *ax : c.axes) {
            // Twins and colour bars are part of the cell's own box, so only what lies beyond all
            // of them counts as sticking out.
            axBox = axBox.unite(ax->position(true));
            tight = tight.unite(ax->tightBbox(m_dpi));
        }
        // tightBbox measures in pixels while the positions are figure fractions; dividing brings
        // both to one scale.
        const Bbox tb{tight.x0 / W, tight.y0 / H, tight.x1 / W, tight.y1 / H};
        const auto [r0, r1] = c.spec->rowspan();
        const auto [c0, c1] = c.spec->colspan();
        for (int r = r0; r < r1; ++r) {
            // Summed because an inner gap has to hold what sticks out from both sides, the right
            // of one column and the left of the next. Spans end one past their last cell, so c1 is
            // the gap right of the axes.
            hspaces[r][c0] += axBox.xmin() - tb.xmin();
            hspaces[r][c1] += tb.xmax() - axBox.xmax();
        }
        for (int k = c0; k < c1; ++k) {
            vspaces[r0][k] += tb.ymax() - axBox.ymax();
            vspaces[r1][k] += axBox.ymin() - tb.ymin();
        }
    }
    const double figW = m_size.width(), figH = m_size.height();
    std::optional<double> mLeft, mBottom, mRight, mTop;
    auto colMax = [&](int c) {
        double m = -1e300;
        for (int r = 0; r < rows; ++r)
            m = std::max(m, hspaces[r][c]);
        return m;
    };
    auto rowMax = [&](int r) {
        double m = -1e300;
        for (int c = 0; c < cols; ++c)
            m = std::max(m, vspaces[r][c]);
        return m;
    };
    auto relExtent = [&](const TextPtr &t, bool width) {
        const Bbox b = t->windowExtent(m_dpi);
        return width ? b.width() / W : b.height() / H;
    };
    // The clamp at 0 keeps at least the pad as margin, even where nothing sticks out of the axes.
    mLeft = std::max(colMax(0), 0.0) + padInch / figW;
    // A figure label lies outside the decorations, so it adds its own extent and one more pad.
    if (m_supylabel && m_supylabel->inLayout() && m_supylabel->visible())
        *mLeft += relExtent(m_supylabel, true) + padInch / figW;
    mRight = std::max(colMax(cols), 0.0) + padInch / figW;
    mTop = std::max(rowMax(0), 0.0) + padInch / figH;
    if (m_suptitle && m_suptitle->inLayout() && m_suptitle->visible())
        *mTop += relExtent(m_suptitle, false) + padInch / figH;
    mBottom = std::max(rowMax(rows), 0.0) + padInch / figH;
    if (m_supxlabel && m_supxlabel->inLayout() && m_supxlabel->visible())
        *mBottom += relExtent(m_supxlabel, false) + padInch / figH;
    if (rect) {
        // The decorations fit inside the rectangle: its margins come on top of theirs.
        *mLeft += rect->x0;
        *mBottom += rect->y0;
        *mRight += 1 - rect->x1;
        *mTop += 1 - rect->y1;
    }
    if (*mLeft + *mRight >= 1 || *mBottom + *mTop >= 1)
        return;  // the decorations do not fit: keep the layout, as the library does (with a warning)
    std::optional<double> wspace, hspace;
    if (cols > 1) {
        double m = -1e300;
        for (int r = 0; r < rows; ++r)
            for (int c = 1; c < cols; ++c)
                m = std::max(m, hspaces[r][c]);
        const double hs = m + hpadInch / figW;
        // The width left by margins and gaps is shared evenly. With margins of 0.1 each, gaps of
        // 0.05 and 3 columns, each axes gets (1 - 0.2 - 0.1) / 3 = 0.233. The spacing is expressed
        // relative to that width: 0.05 / 0.233 = 0.214.
        const double hAxes = (1 - *mRight - *mLeft - hs * (cols - 1)) / cols;
        if (hAxes < 0)
            return;
        wspace = hs / hAxes;
    }
    if (rows > 1) {
        double m = -1e300;
        for (int r = 1; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                m = std::max(m, vspaces[r][c]);
        const double vs = m + vpadInch / figH;
        const double vAxes = (1 - *mTop - *mBottom - vs * (rows - 1)) / rows;
        if (vAxes < 0)
            return;
        hspace = vs / vAxes;
    }
    // Right and top are positions measured from the left and bottom, hence 1 minus the margin.
    // With one column or row there is no inner gap, and that spacing is passed unset.
    subplotsAdjust(*mLeft, *mBottom, 1 - *mRight, 1 - *mTop, wspace, hspace);
}

// Takes the figure for this thread while it is drawn (nested scopes of one thread are fine);
// another thread's drawing is refused before it touches anything.
class Figure::DrawScope {
public:
    // Claims the figure by swapping an empty thread id for this thread's. If the swap fails,
    // `none` receives the holder's id: the same thread is a nested scope and goes on, another one
    // is refused. The throw leaves the constructor unfinished, so no destructor runs and the
    // holder's count is untouched.
    explicit DrawScope(Figure &f) : m_f(f)
    {
        std::thread::id none{};
        if (!f.m_drawingThread.compare_exchange_strong(none, std::this_thread::get_id()) &&
            none != std::this_thread::get_id())
            throw ThreadError(QStringLiteral("figure %1 is being drawn in another thread").arg(f.m_number));
        // `none` is still empty only if the swap succeeded, which makes this the outermost scope,
        // the one that gives the figure back.
        m_outer = none == std::thread::id{};
        ++f.m_drawDepth;
    }
    ~DrawScope()
    {
        // Lowered before the thread is released, so the next thread to claim the figure starts
        // from zero.
        --m_f.m_drawDepth;
        if (m_outer)
            m_f.m_drawingThread.store(std::thread::id{});
    }
    DrawScope(const DrawScope &) = delete;
    DrawScope &operator=(const DrawScope &) = delete;

private:
    Figure &m_f;
    bool m_outer = false;
};

void Figure::draw(Renderer &r)
{
    const DrawScope scope(*this);
    // Stale marks are cleared only after a drawing that ran to its end; an exception leaves them
    // set.
    drawContents(r);
    // what was drawn is current again
    for (const ArtistPtr &a : getChildren())
        clearStale(*a);
    // This also wipes the mark that the layout step set while it moved the axes.
    m_stale = false;
}

void Figure::drawContents(Renderer &r)
{
    // Layout comes first, as it decides where the axes are drawn. It measures with the current
    // m_dpi, which is why exports set that before they draw.
    if (m_tightOnDraw)
        tightLayout();
    else if (m_constrained)
        doConstrainedLayout();
    const bool transparent = t_transparentDraw;
    if (!transparent)
        r.fillRect({0, 0, r.width(), r.height()}, toRgba(m_facecolor).toQColor());
    // Sorting a copy leaves m_axes in order of creation. The stable sort keeps that order among
    // equal z orders, so later axes are painted on top.
    std::vector<std::shared_ptr<Axes>> order = m_axes;
    std::stable_sort(order.begin(), order.end(),
                     [](const auto &a, const auto &b) { return a->zorder() < b->zorder(); });
    for (const auto &ax : order) {
        // Checked before each axes, so a cancelled drawing need not go through the rest.
        stopWhenCancelled();
        QVariant savedFace;
        if (transparent) {
            savedFace = ax->m_facecolor;
            ax->m_facecolor = QStringLiteral("none");
        }
        ax->draw(r);
        if (transparent)
            ax->m_facecolor = savedFace;
    }
    for (const TextPtr &t : m_texts)
        t->draw(r);
    for (const TextPtr &t : {m_suptitle, m_supxlabel, m_supylabel})
        if (t)
            t->draw(r);
}

std::size_t Figure::drawnValues() const
{
    // Sums over the direct children of the axes; the figure's own texts and titles are not
    // counted.
    std::size_t n = 0;
    for (const auto &ax : m_axes)
        for (const ArtistPtr &a : ax->children())
            n += a->drawnValues();
    return n;
}

// m_dpi is changed for the duration because layout, transforms and text measurement read it. Each
// way out, the throws included, has to put it back.
QImage Figure::renderImage(std::optional<double> dpi, bool transparent)
{
    const DrawScope scope(*this);
    const double d = dpi.value_or(m_dpi);
    const double saved = m_dpi;
    m_dpi = d;
    // During a tight save the bitmap has the size of the kept part, not of the whole figure.
    const QSizeF out = m_crop ? QSizeF(m_crop->width(), m_crop->height()) : m_size;
    // Truncated, with a small allowance: 4.35 x 100 comes out as 434.99999999999994 and still
    // gives 435 pixels. A size below one pixel gives one.
    const int w = std::max(1, int(out.width() * d + 1e-9)), h = std::max(1, int(out.height() * d + 1e-9));
    // a bitmap beyond this (e.g. 4000 dpi) would take gigabytes
    if (double(w) * double(h) > 2.5e8) {
        // At four bytes a pixel the limit is about 1 GB. A 7.8 x 2.8 inch figure at 4000 dpi has
        // 31200 x 11200, or 3.5e8, pixels and is refused; at 3000 dpi it has 2.0e8 and is drawn.
        m_dpi = saved;
        throw ValueError(
            QStringLiteral("a figure of %1 x %2 pixels is too large to render; lower the dpi").arg(w).arg(h));
    }
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    // QImage reports a failed allocation by being null and does not throw.
    if (img.isNull()) {
        m_dpi = saved;
        throw ValueError(QStringLiteral("not enough memory for a figure of %1 x %2 pixels").arg(w).arg(h));
    }
    // The image stores its resolution as whole dots per metre: 100 dpi becomes 3937.
    const int dpm = int(std::lround(d / 0.0254));
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    // A new QImage starts with undefined pixels, and a transparent drawing paints no background
    // over them.
    img.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is handed back.
        QPainter p(&img);
        // The renderer keeps the whole figure's size, so positions come out as in a full drawing
        // and only the painter is shifted. The crop counts up from the bottom, the painter down
        // from the top: with a figure 280 pixels high kept up to 270, everything moves up by 10.
        const double fw = m_size.width() * d, fh = m_size.height() * d;
        if (m_crop)
            p.translate(-m_crop->x0 * d, -(fh - m_crop->y1 * d));
        Renderer r(&p, m_crop ? fw : w, m_crop ? fh : h, d);
        const bool savedT = t_transparentDraw;
        t_transparentDraw = transparent;
        try {
            draw(r);
        } catch (...) {
            t_transparentDraw = savedT;
            m_dpi = saved;
            throw;
        }
        t_transparentDraw = savedT;
    }
    m_dpi = saved;
    return img;
}

// savefig accepts just these extensions, and its error message spells out the same list, so the
// two change together.
std::vector<std::pair<QString, QString>> Figure::fileTypes()
{
    return {{"jpeg", "Joint Photographic Experts Group"}, {"jpg", "Joint Photographic Experts Group"},
            {"pdf", "Portable Document Format"},          {"png", "Portable Network Graphics"},
            {"svg", "Scalable Vector Graphics"},          {"tif", "Tagged Image File Format"},
            {"tiff", "Tagged Image File Format"}};
}

void Figure::savefig(QIODevice *device, const QString &formatIn, std::optional<double> dpi, bool transparent)
{
    const QString format = formatIn.toLower();
    bool known = false;
    for (const auto &[ext, desc] : fileTypes())
        known = known || ext == format;
    if (!known)
        throw ValueError(QStringLiteral("Format '%1' is not supported (supported formats: jpeg, jpg, pdf, png, svg, "
                                        "tif, tiff)")
                             .arg(formatIn));
    // Taken here and not left to draw(), because dpi and transparency change before it is called;
    // another thread is refused before either is touched.
    const DrawScope scope(*this);
    QVariant dpiRc = rc().value("savefig.dpi");
    // An explicit dpi wins over rc, where the word "figure" stands for the figure's own. For svg
    // and pdf the result is checked but otherwise unused.
    const double d = dpi.value_or(dpiRc.toString() == "figure" ? m_dpi : dpiRc.toDouble());
    if (!(d > 0))
        throw ValueError(QStringLiteral("dpi must be positive"));
    if (format == "svg" || format == "pdf") {
        // vector output measures in points (72 per inch), text unhinted; text stays text
        const TextMeasureScope unhinted(format == "svg" ? TextMeasure::Svg : TextMeasure::Pdf);
        const double saved = m_dpi;
        // At this dpi one pixel is one point, so renderer coordinates are page units.
        m_dpi = 72.0;
        const double fullH = m_size.height() * 72.0;
        const QSizeF outSize = m_crop ? QSizeF(m_crop->width(), m_crop->height()) : m_size;
        const double w = outSize.width() * 72.0, h = outSize.height() * 72.0;
        // a tight save draws the whole figure shifted so that the kept part starts at the corner
        auto place = [&](QPainter &p) {
            if (m_crop)
                p.translate(-m_crop->x0 * 72.0, -(fullH - m_crop->y1 * 72.0));
        };
        const double rw = m_crop ? m_size.width() * 72.0 : w, rh = m_crop ? fullH : h;
        const QString failed = QStringLiteral("cannot write %1 output").arg(format.toUpper());
        auto paint = [&](QPaintDevice &out) {
            QPainter p;
            if (!p.begin(&out))
                throw IOError(failed);
            place(p);
            Renderer r(&p, rw, rh, 72.0, true);
            draw(r);
            p.end();
        };
        const bool savedT = t_transparentDraw;
        t_transparentDraw = transparent;
        // Needed on the normal way out and in the catch block, or a failed write would leave the
        // figure at 72 dpi.
        auto restore = [&] {
            m_dpi = saved;
            t_transparentDraw = savedT;
        };
        try {
            if (format == "svg") {
                // The generator gives the size in millimetres rounded to its own precision;
                // the drawing is written to memory and its size set in points, exactly.
                QBuffer svg;
                svg.open(QIODevice::WriteOnly);
                QSvgGenerator gen;
                gen.setOutputDevice(&svg);
                // The generator takes whole numbers, so the size is rounded up while the view box
                // stays exact. A 7.8 x 2.8 inch figure gives 562 x 202 here and 561.6 x 201.6 in
                // the header written below.
                gen.setSize(QSize(int(std::ceil(w)), int(std::ceil(h))));
                gen.setViewBox(QRectF(0, 0, w, h));
                gen.setResolution(72);
                gen.setTitle(QStringLiteral("Figure %1").arg(m_number));
                const SvgMarkerScope markers;
                paint(gen);
                QByteArray text = markers.substitute(tidySvg(svg.data()));
                static const QRegularExpression size(QStringLiteral("<svg([^>]*?) width=\"[^\"]*\" height=\"[^\"]*\""));
                // In Latin-1 one byte is one character, so the offsets of the match hold for the
                // byte array as well. The header stands at the start, so a short piece is enough;
                // without a match the generator's size stays.
                const QRegularExpressionMatch m = size.match(QString::fromLatin1(text.left(4096)));
                if (m.hasMatch()) {
                    const QByteArray head = QStringLiteral("<svg%1 width=\"%2pt\" height=\"%3pt\"")
                                                .arg(m.captured(1), shortFloat(w), shortFloat(h))
                                                .toLatin1();
                    text.replace(m.capturedStart(), m.capturedLength(), head);
                }
                // A device may take fewer bytes than offered, and a short write counts as a
                // failure.
                if (device->write(text) != text.size())
                    throw IOError(failed);
            } else {
                // written to memory first: the writer's file is tidied before it goes out
                auto written = [&] {
                    QBuffer buf;
                    buf.open(QIODevice::WriteOnly);
                    {
                        // The inner block destroys the writer before the buffer is read, so
                        // whatever it writes on closing is included.
                        QPdfWriter pdf(&buf);
                        pdf.setPageSize(QPageSize(outSize, QPageSize::Inch));
                        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
                        pdf.setResolution(72);
                        pdf.setCreator(QStringLiteral("Tarvena"));
                        paint(pdf);
                    }
                    return buf.data();
                };
                QByteArray text;
                {
                    // This scope has ended by the time of the second attempt below, which draws
                    // the whole figure again with no marker scope in place.
                    const PdfMarkerScope markers;
                    text = tidyPdf(written(), QSizeF(w, h), &markers);
                }
                if (text.isEmpty())  // the markers could not be placed as forms: drawn inline
                    text = tidyPdf(written(), QSizeF(w, h));
                if (device->write(text) != text.size())
                    throw IOError(failed);
            }
        } catch (...) {
            restore();
            throw;
        }
        restore();
        return;
    }
    QImage img = renderImage(d, transparent);
    if (format == "png") {
        writePng(device, img);
        return;
    }
    QByteArray qtFormat = "PNG";
    if (format == "jpg" || format == "jpeg") {
        // JPEG has no alpha channel, and clear premultiplied pixels are black without theirs, so
        // the image is laid over white. The new image does not inherit the resolution, which is
        // copied by hand.
        QImage flat(img.size(), QImage::Format_RGB32);
        flat.setDotsPerMeterX(img.dotsPerMeterX());
        flat.setDotsPerMeterY(img.dotsPerMeterY());
        flat.fill(Qt::white);
        QPainter p(&flat);
        p.drawImage(0, 0, img);
        p.end();
        img = flat;
        qtFormat = "JPEG";
    } else if (format == "tif" || format == "tiff") {
        qtFormat = "TIFF";
    }
    QImageWriter writer(device, qtFormat);
    if (qtFormat == "JPEG")
        writer.setQuality(95);
    if (!writer.write(img))
        throw IOError(QStringLiteral("cannot write %1 image: %2").arg(format, writer.errorString()));
}

void Figure::savefig(const QString &path, const QString &format, std::optional<double> dpi, bool transparent)
{
    QString fmt = format;
    if (fmt.isEmpty()) {
        // A path ending in ".PNG" gives "png"; one without a suffix falls back to the rc format.
        fmt = QFileInfo(path).suffix().toLower();
        if (fmt.isEmpty())
            fmt = rc().text("savefig.format");
    }
    // Encoded in memory and handed to the disk in one checked write: the TIFF writer hears of a
    // refused write only as it closes and reports success, which left cut-off figures on a full disk.
    writeWholeFile(path, [&](QIODevice *out) { savefig(out, fmt, dpi, transparent); });
}

FigurePtr figure(std::optional<QSizeF> sizeInches, std::optional<double> dpi)
{
    // Built before the lock is taken, since the constructor may throw and needs nothing from the
    // table.
    auto fig = std::make_shared<Figure>(sizeInches, dpi);
    std::lock_guard lock(registryMutex());
    auto &reg = registry();
    // the next number follows the highest one alive: figures gone from the top go now, those
    // below only when the table has doubled, so making n figures costs n log n, not n^2
    while (!reg.empty() && reg.rbegin()->second.expired())
        reg.erase(std::prev(reg.end()));
    // The size after the last full sweep, at least 64. The first sweep comes at 128 entries; if
    // 100 of them are alive, the next comes at 200.
    static std::size_t swept = 64;
    if (reg.size() >= 2 * swept) {
        for (auto it = reg.begin(); it != reg.end();)
            it = it->second.expired() ? reg.erase(it) : std::next(it);
        swept = std::max<std::size_t>(reg.size(), 64);
    }
    // With figures 1, 2 and 5 alive the next is 6; once 5 is gone it is 3. Numbers start at 1, so
    // 0 marks a figure that was never registered.
    const int n = reg.empty() ? 1 : reg.rbegin()->first + 1;
    fig->m_number = n;
    reg[n] = fig;
    return fig;
}

namespace {

std::mutex &showMutex()
{
    static std::mutex m;
    return m;
}

ShowHandler &showHandler()
{
    static ShowHandler h;
    return h;
}

}  // namespace

void setShowHandler(ShowHandler handler)
{
    std::lock_guard lock(showMutex());
    showHandler() = std::move(handler);
}

void show(const FigurePtr &figure)
{
    // Copied under the lock and called after its release, so a handler may itself call show() or
    // setShowHandler(), and a slow one does not block other threads.
    ShowHandler handler;
    {
        std::lock_guard lock(showMutex());
        handler = showHandler();
    }
    if (handler && figure)
        handler(figure);
}

// Frees the number only; the figure lives on with whoever holds it. An unknown number changes
// nothing.
void closeFigure(int number)
{
    std::lock_guard lock(registryMutex());
    registry().erase(number);
}

std::vector<int> figureNumbers()
{
    // Expired entries are skipped but not erased, which is left to figure().
    std::lock_guard lock(registryMutex());
    std::vector<int> out;
    for (const auto &[n, w] : registry())
        if (!w.expired())
            out.push_back(n);
    return out;
}

std::shared_ptr<Colorbar> Figure::colorbar(std::shared_ptr<ScalarMappable> mappable, Axes *ax)
{
    return colorbar(std::move(mappable), ax, ColorbarOptions{});
}

std::shared_ptr<Colorbar> Figure::colorbar(std::shared_ptr<ScalarMappable> mappable, Axes *ax, const ColorbarOptions &o)
{
    if (!mappable)
        throw ValueError(QStringLiteral("colorbar needs a mappable"));
    // A mappable that is also an artist supplies the axes it belongs to when the caller names
    // none.
    if (!ax)
        if (auto *artist = dynamic_cast<Artist *>(mappable.get()))
            ax = artist->axes();
    if (!ax)
        throw ValueError(QStringLiteral("Unable to determine Axes to steal space for Colorbar. Either provide the "
                                        "*cax* argument to use as the Axes for the Colorbar, provide the *ax* "
                                        "argument to steal space from it, or add *mappable* to an Axes."));
    return colorbar(std::move(mappable), std::vector<Axes *>{ax}, o);
}

// Shrinks the given axes and puts new axes for the bar into the room gained. The argument checks
// come before the first move, so a call they refuse leaves the parents where they were.
std::shared_ptr<Colorbar> Figure::colorbar(std::shared_ptr<ScalarMappable> mappable, const std::vector<Axes *> &axs,
                                           const ColorbarOptions &o)
{
    if (!mappable)
        throw ValueError(QStringLiteral("colorbar needs a mappable"));
    if (axs.empty())
        throw ValueError(QStringLiteral("colorbar needs at least one axes to take its room from"));
    for (std::size_t i = 0; i < axs.size(); ++i) {
        if (!axs[i] || !axesPtr(axs[i]))
            throw ValueError(QStringLiteral("The axes is not in this figure"));
        // Searches only the axes before this one; a repeated parent would be recorded and moved
        // twice.
        if (std::find(axs.begin(), axs.begin() + std::ptrdiff_t(i), axs[i]) != axs.begin() + std::ptrdiff_t(i))
            throw ValueError(QStringLiteral("the axes of a colorbar must be distinct"));
    }
    const QString loc = o.location.isEmpty() ? QStringLiteral("right") : o.location;
    // `anchor` is for the bar and `panchor` for the parents, on facing sides: with the bar on the
    // right, parents hold to their right edge (1.0) and the bar to its left (0.0), so they stay
    // next to each other when either shrinks within its box.
    struct Settings {
        const char *name;
        QPointF anchor, panchor;
        double pad;
    };
    static const Settings table[] = {{"right", {0.0, 0.5}, {1.0, 0.5}, 0.05},
                                     {"left", {1.0, 0.5}, {0.0, 0.5}, 0.10},
                                     {"top", {0.5, 0.0}, {0.5, 1.0}, 0.05},
                                     {"bottom", {0.5, 1.0}, {0.5, 0.0}, 0.15}};
    const Settings *st = nullptr;
    for (const Settings &t : table)
        if (loc == QLatin1String(t.name))
            st = &t;
    if (!st)
        throw ValueError(QStringLiteral("'%1' is not a valid value for location; supported values are 'left', "
                                        "'right', 'top', 'bottom'")
                             .arg(loc));
    // constrained layout puts the bar beyond the parent's decorations: one pad for every side
    const double fraction = o.fraction, pad = o.pad.value_or(m_constrained ? 0.05 : st->pad), shrink = o.shrink;
    if (!(fraction > 0) || !(pad >= 0) || !(fraction + pad < 1) || !(shrink > 0 && shrink <= 1) || !(o.aspect > 0))
        throw ValueError(QStringLiteral("colorbar needs 0 < fraction, 0 <= pad, fraction + pad < 1, 0 < shrink <= 1 "
                                        "and a positive aspect"));
    Colorbar::checkOptions(o);

    // the box around all parents is split; each parent keeps its place in what is left
    Bbox pb = Bbox::null();
    std::vector<std::pair<Axes *, Bbox>> parents;
    for (Axes *a : axs) {
        // The old boxes are all recorded before any parent moves, as each new box is worked out
        // from the old one and their union.
        pb = pb.unite(a->position(true));
        parents.emplace_back(a, a->position(true));
    }
    const auto [keep, bar] = colorbarSplit(pb, loc, fraction, pad, shrink, st->anchor);
    for (const auto &[a, box] : parents) {
        a->setPosition(shrinkInto(box, pb, keep));
        a->setAnchor(st->panchor);
    }
    // The bar's axes have no grid cell, so updateAxesPositions does not place them itself and
    // calls relayout() on the bar instead.
    Axes *cax = addAxes(bar);
    cax->setAnchor(st->anchor);
    // Passes on the resolved side, so an empty location reaches the bar as "right".
    ColorbarOptions placed = o;
    placed.location = loc;
    auto cb = std::make_shared<Colorbar>(this, axesPtr(cax), mappable, parents, placed);
    cb->setGeometry(fraction, pad, shrink, st->anchor);
    cb->connect();
    if (!o.label.isEmpty())
        cb->setLabel(o.label);
    m_colorbars.push_back(cb);
    markStale();
    return cb;
}

// Drops the figure's reference and nothing else; the bar's axes are not removed here.
void Figure::forgetColorbar(const Colorbar *cb)
{
    std::erase_if(m_colorbars, [cb](const auto &c) { return c.get() == cb; });
}

// No value means the rc setting. Turning this on switches the tight layout off, but turning it off
// does not bring that back.
void Figure::setConstrainedLayout(std::optional<bool> b)
{
    m_constrained = b.value_or(rc().flag("figure.constrained_layout.use"));
    m_compressed = false;
    if (m_constrained)
        m_tightOnDraw = false;
    markStale();
}

void Figure::setLayoutEngine(const QString &layout)
{
    static const QStringList names = {"constrained", "compressed", "tight", "none"};
    if (!names.contains(layout))
        throw ValueError(
            QStringLiteral("Invalid value for 'layout': '%1'; supported values are 'constrained', 'compressed', "
                           "'tight' and 'none'")
                .arg(layout));
    // All three flags follow from the one name, so choosing an engine also switches off the one
    // before it.
    m_constrained = layout == QLatin1String("constrained") || layout == QLatin1String("compressed");
    m_compressed = layout == QLatin1String("compressed");
    m_tightOnDraw = layout == QLatin1String("tight");
    markStale();
}

QString Figure::layoutEngine() const
{
    if (m_constrained)
        return m_compressed ? QStringLiteral("compressed") : QStringLiteral("constrained");
    return m_tightOnDraw ? QStringLiteral("tight") : QStringLiteral("none");
}

void Figure::setConstrainedLayoutPads(std::optional<double> wPad, std::optional<double> hPad,
                                      std::optional<double> wspace, std::optional<double> hspace)
{
    const std::optional<double> given[4] = {wPad, hPad, wspace, hspace};
    static const char *const names[4] = {"w_pad", "h_pad", "wspace", "hspace"};
    // All values are checked before one is stored, so a bad one leaves the four pads as they were.
    // Those not given keep their setting.
    for (int i = 0; i < 4; ++i)
        if (given[i] && !(std::isfinite(*given[i]) && *given[i] >= 0))
            throw ValueError(QStringLiteral("%1 must be a finite number >= 0, not %2").arg(names[i]).arg(*given[i]));
    for (int i = 0; i < 4; ++i)
        if (given[i])
            m_pads[i] = given[i];
    markStale();
}

// The order is that of m_pads: w_pad, h_pad, wspace, hspace. Rc is read on each call, so pads that
// were not set follow later changes of the defaults.
std::array<double, 4> Figure::constrainedLayoutPads() const
{
    static const char *const keys[4] = {"figure.constrained_layout.w_pad", "figure.constrained_layout.h_pad",
                                        "figure.constrained_layout.wspace", "figure.constrained_layout.hspace"};
    std::array<double, 4> out{};
    for (int i = 0; i < 4; ++i)
        out[std::size_t(i)] = m_pads[i].value_or(rc().number(keys[i]));
    return out;
}

void Figure::doConstrainedLayout()
{
    const auto p = constrainedLayoutPads();
    tvn::plot::constrainedLayout(*this, LayoutPads{p[0], p[1], p[2], p[3]}, m_compressed);
}

// Gives the box around the visible content in inches. The layout runs first, as it would when
// drawing, because it moves the axes; m_dpi is `d` meanwhile so that it measures at the same
// scale.
Bbox Figure::tightBboxInches(std::optional<double> dpi)
{
    const double d = dpi.value_or(m_dpi);
    const double saved = m_dpi;
    m_dpi = d;
    Bbox b = Bbox::null();
    try {
        if (m_tightOnDraw)
            tightLayout();
        else if (m_constrained)
            doConstrainedLayout();
        for (const auto &ax : m_axes)
            if (ax->visible() && ax->inLayout())
                b = b.unite(ax->tightBbox(d, false));
        std::vector<TextPtr> texts = m_texts;
        for (const TextPtr &t : {m_suptitle, m_supxlabel, m_supylabel})
            if (t)
                texts.push_back(t);
        for (const TextPtr &t : texts)
            if (t->visible() && !t->text().isEmpty())
                b = b.unite(t->windowExtent(d));
    } catch (...) {
        m_dpi = saved;
        throw;
    }
    m_dpi = saved;
    // With nothing visible to measure, the whole figure is the answer.
    if (b.isNull())
        return {0, 0, m_size.width(), m_size.height()};
    return {b.xmin() / d, b.ymin() / d, b.xmax() / d, b.ymax() / d};
}

void Figure::savefig(QIODevice *device, const SaveOptions &o)
{
    if (!o.bboxInches.isEmpty() && o.bboxInches != QLatin1String("tight"))
        throw ValueError(QStringLiteral("bbox_inches must be 'tight' or unset, not '%1'").arg(o.bboxInches));
    QString fmt = o.format.isEmpty() ? rc().text("savefig.format") : o.format;
    if (o.bboxInches.isEmpty()) {
        savefig(device, fmt, o.dpi, o.transparent);
        return;
    }
    QVariant dpiRc = rc().value("savefig.dpi");
    const double d = o.dpi.value_or(dpiRc.toString() == "figure" ? m_dpi : dpiRc.toDouble());
    // vector output is measured as it draws: at 72 dpi, text unhinted
    const QString lower = fmt.toLower();
    const bool vector = lower == "svg" || lower == "pdf";
    const double pad = o.padInches.value_or(rc().number("savefig.pad_inches"));
    // Optional so that reset() can close the scope after measuring; the savefig called below opens
    // its own for the drawing.
    std::optional<TextMeasureScope> unhinted;
    if (vector)
        unhinted.emplace(lower == "svg" ? TextMeasure::Svg : TextMeasure::Pdf);
    const Bbox t = tightBboxInches(vector ? 72.0 : d).padded(pad);
    unhinted.reset();
    if (!(t.width() > 0 && t.height() > 0))
        throw ValueError(QStringLiteral("the tight box of the figure is empty"));
    // Read by renderImage and the vector path while they draw. Cleared on both ways out, so the
    // next save is whole again.
    m_crop = t;
    try {
        savefig(device, fmt, o.dpi, o.transparent);
    } catch (...) {
        m_crop.reset();
        throw;
    }
    m_crop.reset();
}

void Figure::savefig(const QString &path, const SaveOptions &o)
{
    // A copy carries the resolved format on; the inner savefig sees no path and would take the rc
    // format in place of the suffix.
    SaveOptions opts = o;
    if (opts.format.isEmpty()) {
        opts.format = QFileInfo(path).suffix().toLower();
        if (opts.format.isEmpty())
            opts.format = rc().text("savefig.format");
    }
    writeWholeFile(path, [&](QIODevice *out) { savefig(out, opts); });
}

QByteArray Figure::saveToBuffer(const SaveOptions &o)
{
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    savefig(&buf, o);
    return buf.data();
}

QString Figure::svgText(const SaveOptions &o)
{
    // The format is set to svg whatever the options ask for; the rest of them still apply.
    SaveOptions opts = o;
    opts.format = QStringLiteral("svg");
    return QString::fromUtf8(saveToBuffer(opts));
}

}  // namespace tvn::plot
