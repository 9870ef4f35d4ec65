/*
 * Computes positions for the axes and colour bars that sit on a figure's grids, making room for
 * tick labels, titles and bars. It builds a tree of Grid objects with margins per column and row;
 * measured decorations raise the margins, solveAll tiles the grids from the root down, and
 * reposition writes the resulting boxes back to the axes. This runs twice, since text is measured
 * where the axes stand at the time and the bars' pads depend on the previous solution. Lengths are
 * fractions of the figure, with y rising upwards and rows counted from the top.
 */
#include "plot/constrainedlayout.h"

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <numeric>

#include <QtGlobal>

#include "plot/colorbar.h"
#include "plot/figure.h"

namespace tvn::plot {

namespace {

// Left to RightCb are kept per column and Top to BottomCb per row; Grid::init relies on this order
// when it sizes the arrays with s < Top. The plain sides hold the room for decorations next to the
// axes, the Cb sides the pads and colour bars outside it.
enum Side { Left, LeftCb, Right, RightCb, Top, TopCb, Bottom, BottomCb, SideCount };

// An axes in row 1 over columns 0 and 1 has {1, 2, 0, 2}; the last cell of a span is therefore
// stop - 1.
struct Span {
    int r0, r1, c0, c1;  // [start, stop)
};

Span spanOf(const SubplotSpec &s)
{
    const auto [r0, r1] = s.rowspan();
    const auto [c0, c1] = s.colspan();
    return {r0, r1, c0, c1};
}

// One layout grid: column edges and margins, row edges (from the top) and margins. The solved
// values of the last solution stay while the margins are gathered again.
struct Grid {
    int parent = -1;
    Span cell{0, 1, 0, 1};  // the parent's cells this grid fills
    bool inner = false;     // inside the parent's margins, or over its whole cells
    int rows = 1, cols = 1;
    std::vector<double> wr{1.0}, hr{1.0};
    // margin is what the current pass gathers, read by now(); solved is the copy that belongs to
    // lefts, rights, tops and bottoms, read by got(). Mixing the two would shift boxes against the
    // edges they were computed with.
    std::array<std::vector<double>, SideCount> margin, solved;
    std::vector<double> lefts, rights, tops, bottoms;

    // Ratios whose count does not match the grid are replaced by equal ones, so the root can pass
    // empty vectors. All edges start at 0, so a box taken before the first solve has no size.
    void init(int r, int c, std::vector<double> w, std::vector<double> h)
    {
        rows = r;
        cols = c;
        wr = w.size() == std::size_t(c) ? std::move(w) : std::vector<double>(std::size_t(c), 1.0);
        hr = h.size() == std::size_t(r) ? std::move(h) : std::vector<double>(std::size_t(r), 1.0);
        for (int s = 0; s < SideCount; ++s)
            margin[std::size_t(s)].assign(std::size_t(s < Top ? c : r), 0.0);
        solved = margin;
        lefts.assign(std::size_t(c), 0.0);
        rights = lefts;
        tops.assign(std::size_t(r), 0.0);
        bottoms = tops;
    }
    double &at(Side s, int i) { return margin[std::size_t(s)][std::size_t(i)]; }
    double got(Side s, int i) const { return solved[std::size_t(s)][std::size_t(i)]; }
    double now(Side s, int i) const { return margin[std::size_t(s)][std::size_t(i)]; }
    // Takes the maximum, so axes sharing a column or row agree on one margin; as margins start
    // from 0, a negative value has no effect.
    void raise(Side s, int i, double v) { at(s, i) = std::max(at(s, i), v); }
    void reset()
    {
        for (auto &v : margin)
            std::fill(v.begin(), v.end(), 0.0);
    }
    Bbox outer(const Span &sp) const
    {
        return {lefts[std::size_t(sp.c0)], bottoms[std::size_t(sp.r1 - 1)], rights[std::size_t(sp.c1 - 1)],
                tops[std::size_t(sp.r0)]};
    }
    // inside both margins: where the axes go
    Bbox innerBox(const Span &sp) const
    {
        // Only the margins of the span's edge cells are taken off; those between its cells lie
        // inside the box and become part of the axes.
        const Bbox o = outer(sp);
        return {o.x0 + got(Left, sp.c0) + got(LeftCb, sp.c0), o.y0 + got(Bottom, sp.r1 - 1) + got(BottomCb, sp.r1 - 1),
                o.x1 - got(Right, sp.c1 - 1) - got(RightCb, sp.c1 - 1), o.y1 - got(Top, sp.r0) - got(TopCb, sp.r0)};
    }
    // inside the pad margins only: the decorations' box, beyond which the bars go
    Bbox barBox(const Span &sp) const
    {
        const Bbox o = outer(sp);
        return {o.x0 + got(LeftCb, sp.c0), o.y0 + got(BottomCb, sp.r1 - 1), o.x1 - got(RightCb, sp.c1 - 1),
                o.y1 - got(TopCb, sp.r0)};
    }
    // Tiles `box` with the cells: false when the margins leave a cell no room.
    bool solve(const Bbox &box)
    {
        double fixedW = 0, fixedH = 0;
        for (int c = 0; c < cols; ++c)
            fixedW += now(Left, c) + now(LeftCb, c) + now(Right, c) + now(RightCb, c);
        for (int r = 0; r < rows; ++r)
            fixedH += now(Top, r) + now(TopCb, r) + now(Bottom, r) + now(BottomCb, r);
        // What the margins leave is shared out by ratio: with width 1, margins of 0.2 in total and
        // ratios 1 and 3, kw is 0.8 / 4 = 0.2 and the columns get 0.2 and 0.6 besides their
        // margins.
        const double kw = (box.width() - fixedW) / std::accumulate(wr.begin(), wr.end(), 0.0);
        const double kh = (box.height() - fixedH) / std::accumulate(hr.begin(), hr.end(), 0.0);
        // Written as a negation so that NaN fails as well. It returns before anything is stored,
        // so this grid keeps its last solution.
        if (!(kw > 0) || !(kh > 0))
            return false;
        solved = margin;
        double x = box.x0;
        for (int c = 0; c < cols; ++c) {
            lefts[std::size_t(c)] = x;
            x += now(Left, c) + now(LeftCb, c) + wr[std::size_t(c)] * kw + now(Right, c) + now(RightCb, c);
            rights[std::size_t(c)] = x;
        }
        double y = box.y1;
        for (int r = 0; r < rows; ++r) {
            tops[std::size_t(r)] = y;
            y -= now(Top, r) + now(TopCb, r) + hr[std::size_t(r)] * kh + now(Bottom, r) + now(BottomCb, r);
            bottoms[std::size_t(r)] = y;
        }
        return true;
    }
};

const char *const kCollapsed = "constrained layout not applied because axes sizes collapsed to zero; try making the "
                               "figure larger or the axes decorations smaller";

}  // namespace

bool constrainedLayout(Figure &fig, const LayoutPads &pads, bool compress)
{
    // the tree: the figure's grid first, then every grid an axes sits on, parents before children
    std::vector<Grid> grids(1);
    grids[0].init(1, 1, {}, {});
    std::map<const GridSpec *, int> index;
    // Returns a grid's index in grids, adding it and its ancestors on first sight. The recursion
    // adds the parent before the child is pushed, so a parent's index is below its child's, and
    // solveAll can work in one forward loop with the parent's edges already fresh.
    std::function<int(const std::shared_ptr<GridSpec> &)> gridOf = [&](const std::shared_ptr<GridSpec> &gs) -> int {
        if (const auto it = index.find(gs.get()); it != index.end())
            return it->second;
        if (gs->figure() != &fig)
            return -1;  // a grid of no figure, or of another one, is not laid out
        // Built as a local and moved in at the end, because the recursion may grow grids and would
        // invalidate a reference into it.
        Grid g;
        g.init(gs->nrows(), gs->ncols(), gs->widthRatios(), gs->heightRatios());
        if (const auto parentSpec = gs->parentSpec()) {
            g.parent = gridOf(parentSpec->gridspec());
            if (g.parent < 0)
                return -1;
            // A nested grid fills whole cells, since its own margins supply the pads; a top-level
            // one goes inside the root's margins, which keep the room for the super title and
            // labels.
            g.cell = spanOf(*parentSpec);
        } else {
            g.parent = 0;
            g.inner = true;
        }
        grids.push_back(std::move(g));
        return index[gs.get()] = int(grids.size()) - 1;
    };
    struct Placed {
        Axes *ax;
        int grid;
        Span span;
        const GridSpec *gs;
    };
    std::vector<Placed> placed;
    for (const auto &ax : fig.m_axes) {
        const auto spec = ax->subplotSpec();
        if (!spec)
            continue;
        const int g = gridOf(spec->gridspec());
        if (g >= 0 && ax->inLayout())
            placed.push_back({ax.get(), g, spanOf(*spec), spec->gridspec().get()});
    }
    if (placed.empty())
        return true;  // nothing on a grid: nothing to lay out

    const double W = fig.widthPx(), H = fig.heightPx(), dpi = fig.dpi();
    auto toFigure = [&](const Bbox &b) { return Bbox{b.x0 / W, b.y0 / H, b.x1 / W, b.y1 / H}; };
    // The pads are divided by inches: 0.04 on a figure 8 inches wide is 0.005 of its width.
    const double wPad = pads.wPad / fig.sizeInches().width(), hPad = pads.hPad / fig.sizeInches().height();

    auto gridOfAxes = [&](const Axes *ax) -> const Placed * {
        for (const Placed &p : placed)
            if (p.ax == ax)
                return &p;
        return nullptr;
    };
    auto bars = [&](const Axes *ax) {
        std::vector<Colorbar *> out;
        for (const auto &cb : fig.m_colorbars)
            if (!cb->removed())
                for (const auto &[parent, box] : cb->parents())
                    if (parent == ax)
                        out.push_back(cb.get());
        return out;
    };
    struct BarPlace {
        int grid = -1;
        Span span{};
    };
    // a bar lives on its first parent's grid (none when that one is not laid out); parents on
    // other grids add nothing to its span
    auto barPlace = [&](const Colorbar *cb) {
        BarPlace b;
        const Placed *first = gridOfAxes(cb->parents().front().first);
        if (!first)
            return b;
        b.grid = first->grid;
        b.span = first->span;
        // The span grows to cover the parents on that grid: parents at {0, 1, 0, 1} and {0, 1, 1,
        // 2} give {0, 1, 0, 2}.
        for (const auto &[parent, box] : cb->parents())
            if (const Placed *p = gridOfAxes(parent); p && p->grid == first->grid)
                b.span = {std::min(b.span.r0, p->span.r0), std::max(b.span.r1, p->span.r1),
                          std::min(b.span.c0, p->span.c0), std::max(b.span.c1, p->span.c1)};
        return b;
    };
    // The pad is a fraction of the inner box of the spanned cells as last solved. While the first
    // pass gathers margins nothing is solved yet, so the box is empty and the pad 0; the second
    // pass counts it from the first one's solution.
    auto barPad = [&](const Colorbar *cb, const BarPlace &b) {
        const Bbox inner = grids[std::size_t(b.grid)].innerBox(b.span);
        return cb->pad() * (cb->orientation() == QLatin1String("vertical") ? inner.width() : inner.height());
    };
    auto solveAll = [&] {
        if (!grids[0].solve({0, 0, 1, 1}))
            return false;
        for (std::size_t i = 1; i < grids.size(); ++i) {
            const Grid &p = grids[std::size_t(grids[i].parent)];
            const Bbox box = grids[i].inner ? p.innerBox(grids[i].cell) : p.outer(grids[i].cell);
            if (!grids[i].solve(box))
                return false;
        }
        return true;
    };
    auto reposition = [&] {
        for (const Placed &p : placed) {
            const Grid &g = grids[std::size_t(p.grid)];
            p.ax->setPosition(g.innerBox(p.span));
            // bars beyond the decorations, outwards in the order they came
            double offset[4] = {0, 0, 0, 0};  // left, right, bottom, top
            // The walk starts at the last bar of the list, which lands nearest the axes; offset
            // carries the room already taken on each side.
            const std::vector<Colorbar *> own = bars(p.ax);
            for (auto it = own.rbegin(); it != own.rend(); ++it) {
                Colorbar *cb = *it;
                // A bar shared by several axes is placed once, by its first parent.
                if (cb->parents().front().first != p.ax)
                    continue;
                const BarPlace b = barPlace(cb);
                if (b.grid < 0)
                    continue;
                const Grid &bg = grids[std::size_t(b.grid)];
                const Bbox parent = bg.barBox(b.span), pb = bg.innerBox(b.span);
                const Bbox cbpos = cb->ax()->position(true);
                const Bbox cbb = toFigure(cb->ax()->tightBbox(dpi));
                const double pad = barPad(cb, b);
                const QString loc = cb->location();
                const QPointF a = cb->anchor();
                Bbox bar;
                if (loc == QLatin1String("left") || loc == QLatin1String("right")) {
                    // The fraction sets the thickness, shrink the length, and the anchor slides
                    // the bar along the inner box: with a height of 0.8 starting at 0.1, shrink
                    // 0.5 and a.y() 0.5, h is 0.4 and by is 0.1 + 0.5 * 0.4 = 0.3.
                    const double w = pb.width() * cb->fraction(), h = pb.height() * cb->shrink();
                    const double bx = pb.x0 + a.x() * (pb.width() - w), by = pb.y0 + a.y() * (pb.height() - h);
                    double dx;
                    if (loc == QLatin1String("right")) {
                        // bx cancels out when dx is added to it: the bar's tight box starts at
                        // parent.x1 + offset + pad, and cbpos.x0 - cbb.x0 makes up for labels that
                        // stick out on that side. With parent.x1 = 0.8, pad 0.02 and a tight width
                        // of 0.06, the offset becomes 0.08 and a next bar with the same pad starts
                        // at 0.9.
                        dx = parent.x1 - bx + offset[1] + pad + (cbpos.x0 - cbb.x0);
                        offset[1] += cbb.width() + pad;
                    } else {
                        dx = parent.x0 - bx - cbb.width() - pad + (cbpos.x0 - cbb.x0) - offset[0];
                        offset[0] += cbb.width() + pad;
                    }
                    bar = {bx + dx, by, bx + dx + w, by + h};
                } else {
                    const double w = pb.width() * cb->shrink(), h = pb.height() * cb->fraction();
                    const double bx = pb.x0 + a.x() * (pb.width() - w), by = pb.y0 + a.y() * (pb.height() - h);
                    double dy;
                    if (loc == QLatin1String("top")) {
                        dy = parent.y1 - by + offset[3] + pad + (cbpos.y0 - cbb.y0);
                        offset[3] += cbb.height() + pad;
                    } else {
                        dy = parent.y0 - by - cbb.height() - pad + (cbpos.y0 - cbb.y0) - offset[2];
                        offset[2] += cbb.height() + pad;
                    }
                    bar = {bx, by + dy, bx + w, by + dy + h};
                }
                cb->ax()->setPosition(bar);
                cb->ax()->setAnchor(a);
            }
        }
    };

    // The second pass measures the decorations at the sizes the first one set, and gathers its
    // margins anew from 0.
    for (int pass = 0; pass < 2; ++pass) {
        // each axes' decorations and bars, at the pads (or the grid's spaces between cells)
        for (const Placed &p : placed) {
            Grid &g = grids[std::size_t(p.grid)];
            const GridLayoutParams gp = p.gs->layoutParams();
            // Halved because both neighbours of a gap add their share: wspace 0.2 in two columns
            // gives 0.1 / 2 = 0.05 on each side of the gap, 0.1 in all.
            const double wspace = gp.wspace.value_or(pads.wspace) / 2, hspace = gp.hspace.value_or(pads.hspace) / 2;
            const Span &ss = p.span;
            double left = 0, right = 0, top = 0, bottom = 0;
            double leftcb = wPad, rightcb = wPad, topcb = hPad, bottomcb = hPad;
            // The wider space applies only between cells; sides on the grid's border keep the pad.
            if (wspace / g.cols > wPad) {
                if (ss.c0 > 0)
                    leftcb = wspace / g.cols;
                if (ss.c1 < g.cols)
                    rightcb = wspace / g.cols;
            }
            if (hspace / g.rows > hPad) {
                if (ss.r1 < g.rows)
                    bottomcb = hspace / g.rows;
                if (ss.r0 > 0)
                    topcb = hspace / g.rows;
            }
            const Bbox pos = p.ax->position(true);
            const Bbox bb = toFigure(p.ax->tightBbox(dpi));
            // How far the decorations reach beyond the axes: an axes starting at 0.125 whose tight
            // box starts at 0.07 needs 0.055 on the left.
            left += pos.x0 - bb.x0;
            right += bb.x1 - pos.x1;
            bottom += pos.y0 - bb.y0;
            top += bb.y1 - pos.y1;
            for (Colorbar *cb : bars(p.ax)) {
                const BarPlace b = barPlace(cb);
                if (b.grid != p.grid)
                    continue;
                const double pad = barPad(cb, b);
                const Bbox cbb = toFigure(cb->ax()->tightBbox(dpi));
                const QString loc = cb->location();
                // a bar over several cells takes room in the cells at its side only
                if (loc == QLatin1String("right")) {
                    // For a bar right of columns 0 and 1, b.span.c1 is 2, so the axes in column 0
                    // (c1 = 1) adds nothing and the one in column 1 makes the room.
                    if (b.span.c1 == ss.c1)
                        rightcb += cbb.width() + pad;
                } else if (loc == QLatin1String("left")) {
                    if (b.span.c0 == ss.c0)
                        leftcb += cbb.width() + pad;
                } else if (loc == QLatin1String("top")) {
                    if (b.span.r0 == ss.r0)
                        topcb += cbb.height() + pad;
                } else if (b.span.r1 == ss.r1) {
                    bottomcb += cbb.height() + pad;
                }
                // a bar longer than the decorations widens them
                if (loc == QLatin1String("top") || loc == QLatin1String("bottom")) {
                    // left already holds pos.x0 - bb.x0, so adding the difference takes it to
                    // pos.x0 - cbb.x0.
                    if (b.span.c0 == ss.c0 && cbb.x0 < bb.x0)
                        left += bb.x0 - cbb.x0;
                    if (b.span.c1 == ss.c1 && cbb.x1 > bb.x1)
                        right += cbb.x1 - bb.x1;
                } else {
                    if (b.span.r1 == ss.r1 && cbb.y0 < bb.y0)
                        bottom += bb.y0 - cbb.y0;
                    if (b.span.r0 == ss.r0 && cbb.y1 > bb.y1)
                        top += cbb.y1 - bb.y1;
                }
            }
            g.raise(Left, ss.c0, left);
            g.raise(LeftCb, ss.c0, leftcb);
            g.raise(Right, ss.c1 - 1, right);
            g.raise(RightCb, ss.c1 - 1, rightcb);
            g.raise(Top, ss.r0, top);
            g.raise(TopCb, ss.r0, topcb);
            g.raise(Bottom, ss.r1 - 1, bottom);
            g.raise(BottomCb, ss.r1 - 1, bottomcb);
        }
        // the super title and labels take the figure's margins, at the pads from its edges
        auto extent = [&](const TextPtr &t) { return toFigure(t->windowExtent(dpi)); };
        auto shown = [](const TextPtr &t) { return t && t->inLayout() && t->visible() && !t->text().isEmpty(); };
        Grid &root = grids[0];
        // The text is moved first and then measured; it gets a pad above and one below, so a
        // height of 0.05 with hPad 0.01 reserves 0.07. With m_suptitleAuto unset it is neither
        // moved nor given room.
        if (shown(fig.m_suptitle) && fig.m_suptitleAuto) {
            fig.m_suptitle->setPosition(fig.m_suptitle->position().x(), 1 - hPad);
            root.raise(Top, 0, extent(fig.m_suptitle).height() + 2 * hPad);
        }
        if (shown(fig.m_supxlabel) && fig.m_supxlabelAuto) {
            fig.m_supxlabel->setPosition(fig.m_supxlabel->position().x(), hPad);
            root.raise(Bottom, 0, extent(fig.m_supxlabel).height() + 2 * hPad);
        }
        if (shown(fig.m_supylabel) && fig.m_supylabelAuto) {
            fig.m_supylabel->setPosition(wPad, fig.m_supylabel->position().y());
            root.raise(Left, 0, extent(fig.m_supylabel).width() + 2 * wPad);
        }
        // an axes over several cells: the margins inside its span match the largest inside any
        // spanning axes, so that it lines up with the cells beside it; taken axes by axes, each
        // seeing what the ones before raised
        auto interior = [&](const Placed &p, Side a, Side b, bool columns, bool fromSecond) {
            const Grid &g = grids[std::size_t(p.grid)];
            const int from = (columns ? p.span.c0 : p.span.r0) + (fromSecond ? 1 : 0);
            const int to = (columns ? p.span.c1 : p.span.r1) - (fromSecond ? 0 : 1);
            double v = 0;
            for (int i = from; i < to; ++i)
                v = std::max(v, g.now(a, i) + g.now(b, i));
            return v;
        };
        for (const Placed &p1 : placed) {
            Grid &g1 = grids[std::size_t(p1.grid)];
            if (p1.span.c1 - p1.span.c0 > 1) {
                double subl = interior(p1, Left, LeftCb, true, true), subr = interior(p1, Right, RightCb, true, false);
                for (const Placed &p2 : placed)
                    if (p2.span.c1 - p2.span.c0 > 1) {
                        subl = std::max(subl, interior(p2, Left, LeftCb, true, true));
                        subr = std::max(subr, interior(p2, Right, RightCb, true, false));
                    }
                for (int i = p1.span.c0 + 1; i < p1.span.c1; ++i)
                    g1.raise(Left, i, subl);
                for (int i = p1.span.c0; i < p1.span.c1 - 1; ++i)
                    g1.raise(Right, i, subr);
            }
            if (p1.span.r1 - p1.span.r0 > 1) {
                double subt = interior(p1, Top, TopCb, false, true),
                       subb = interior(p1, Bottom, BottomCb, false, false);
                for (const Placed &p2 : placed)
                    if (p2.span.r1 - p2.span.r0 > 1) {
                        subt = std::max(subt, interior(p2, Top, TopCb, false, true));
                        subb = std::max(subb, interior(p2, Bottom, BottomCb, false, false));
                    }
                for (int i = p1.span.r0 + 1; i < p1.span.r1; ++i)
                    g1.raise(Top, i, subt);
                for (int i = p1.span.r0; i < p1.span.r1 - 1; ++i)
                    g1.raise(Bottom, i, subb);
            }
        }
        if (!solveAll()) {
            // the decorations leave the axes no room: the layout stays as it was
            qWarning("%s", kCollapsed);
            return false;
        }
        reposition();
        if (compress) {
            // the room that fixed aspects leave inside the cells goes to the figure's edges
            const GridSpec *gs = nullptr;
            std::vector<double> extraW, extraH;
            bool oneGrid = true;
            for (const auto &ax : fig.m_axes) {
                const auto spec = ax->subplotSpec();
                if (!spec)
                    continue;
                // Has to run before the boxes are compared: position() is then the box the aspect
                // leaves, position(true) the full one.
                ax->applyAspect();
                if (!gs) {
                    gs = spec->gridspec().get();
                    extraW.assign(std::size_t(gs->ncols()), 0.0);
                    extraH.assign(std::size_t(gs->nrows()), 0.0);
                } else if (spec->gridspec().get() != gs) {
                    oneGrid = false;
                    break;
                }
                const Bbox orig = ax->position(true), actual = ax->position();
                const Span sp = spanOf(*spec);
                if (const double dw = orig.width() - actual.width(); dw > 0)
                    for (int c = sp.c0; c < sp.c1; ++c)
                        extraW[std::size_t(c)] = std::max(extraW[std::size_t(c)], dw);
                if (const double dh = orig.height() - actual.height(); dh > 0)
                    for (int r = sp.r0; r < sp.r1; ++r)
                        extraH[std::size_t(r)] = std::max(extraH[std::size_t(r)], dh);
            }
            if (!oneGrid) {
                if (pass == 0)
                    qWarning("compressed layout needs all axes on one grid; the axes keep the constrained layout");
            } else {
                // Half of the spare room goes to each side: two columns with 0.1 to spare each
                // give w = 0.1 left and right, which draws the cells together.
                const double w = std::accumulate(extraW.begin(), extraW.end(), 0.0) / 2;
                const double h = std::accumulate(extraH.begin(), extraH.end(), 0.0) / 2;
                // raise keeps a margin that is already larger, such as a super title's, and the
                // margins of the other grids are still in place for the second solve.
                root.raise(Left, 0, w);
                root.raise(Right, 0, w);
                root.raise(Top, 0, h);
                root.raise(Bottom, 0, h);
                // When this solve fails, the positions without compression stay and the function
                // still returns true.
                if (solveAll())
                    reposition();
                else
                    qWarning("%s", kCollapsed);
            }
        }
        // Clears only margin, and only after the compressed solve has used it; the next pass takes
        // the bars' pads from solved and the edges.
        for (Grid &g : grids)
            g.reset();
    }
    return true;
}

}  // namespace tvn::plot
