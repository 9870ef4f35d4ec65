/*
 * Lays out, places and draws an axes legend, and keeps enough state to hit-test and drag it.
 * computeLayout measures the texts and yields offsets from the legend's bottom-left corner; placed
 * turns that size and a location into a display box, and bestLoc scores the ten fixed places when
 * the location code is 0. draw adds the box corner to the offsets and passes the handles to
 * drawHandle, which picks a sample by artist type. m_handles and m_texts run in parallel, so index
 * i means the same entry in both. contains and dragBy work on m_lastBox, which draw sets, so the
 * legend must have been drawn first.
 */
#include "plot/legend.h"

#include <algorithm>
#include <cmath>

#include "base/errors.h"
#include "plot/axes.h"
#include "plot/collections.h"
#include "plot/containers.h"
#include "plot/figure.h"
#include "plot/lines.h"
#include "plot/patches.h"
#include "plot/rcparams.h"

namespace tvn::plot {

// The position in this list is the location code, so the order must match the code tests in
// placed. For example "lower left" is at index 3, which placed puts at the left and at the bottom.
// "right" (5) and "center right" (7) end up at the same place.
QStringList legendLocNames()
{
    return {"best",        "upper right",  "upper left",   "lower left",   "lower right", "right",
            "center left", "center right", "lower center", "upper center", "center"};
}

// Turns a name or a number into a code from 0 to 10. Names must match exactly, case included.
// Coordinate pairs are handled by setLoc before it calls this.
int legendLocCode(const QVariant &loc)
{
    if (loc.typeId() == QMetaType::QString) {
        const int i = int(legendLocNames().indexOf(loc.toString()));
        if (i < 0)
            throw ValueError(QStringLiteral("'%1' is not a valid value for loc; supported values are %2")
                                 .arg(loc.toString(), "'" + legendLocNames().join("', '") + "'"));
        return i;
    }
    const int c = loc.toInt();
    if (c < 0 || c > 10)
        throw ValueError(QStringLiteral("loc must be string, coordinate tuple, or an integer 0-10, not %1").arg(c));
    return c;
}

// Defaults are read from the rc settings at construction, so later rc changes don't reach the
// fields stored here. The handles must be in m_handles, and m_figure must be set, before makeTexts
// runs: it pairs labels with the handles and gives the figure to the texts.
Legend::Legend(Axes *parent, std::vector<ArtistPtr> handles, QStringList labels)
    : m_parent(parent), m_handles(std::move(handles)), m_labelcolor(rc().value("legend.labelcolor")),
      m_frameon(rc().flag("legend.frameon")), m_framealpha(rc().number("legend.framealpha")),
      m_facecolor(rc().value("legend.facecolor")), m_edgecolor(rc().value("legend.edgecolor"))
{
    m_axes = parent;
    m_figure = parent ? parent->figure() : nullptr;
    m_zorder = 5;
    m_prop.setSize(rc().value("legend.fontsize"));
    setLoc(rc().value("legend.loc"));
    makeTexts(labels);
    // The title object exists from the start, with empty text meaning no title. computeLayout,
    // draw and setTitle dereference it without a check.
    m_title = std::make_shared<Text>();
    m_title->setTransform(identityTransform());
    m_title->setAxes(parent);
    m_title->setFigure(m_figure);
}

// Builds one text per entry, pairing labels and handles up to the shorter list. The texts get the
// identity transform because draw positions them directly in display pixels.
void Legend::makeTexts(const QStringList &labels)
{
    m_texts.clear();
    for (int i = 0; i < labels.size() && i < int(m_handles.size()); ++i) {
        auto t = std::make_shared<Text>(0, 0, labels[i]);
        t->setTransform(identityTransform());
        t->setAxes(m_parent);
        t->setFigure(m_figure);
        m_texts.push_back(t);
    }
    // Drops handles that got no label, so that m_handles[i] exists for each text. With 3 handles
    // and 2 labels, the third handle goes away here.
    m_handles.resize(m_texts.size());
}

// The new handles must be stored before makeTexts, which measures the pairing against m_handles
// and may shorten it.
void Legend::setEntries(std::vector<ArtistPtr> handles, const QStringList &labels)
{
    m_handles = std::move(handles);
    makeTexts(labels);
    // texts read before the next drawing show the colour it gives them
    for (std::size_t i = 0; i < m_texts.size(); ++i) {
        const QColor c = textColor(i);
        m_texts[i]->setColor(QVariantList{c.redF(), c.greenF(), c.blueF(), c.alphaF()});
    }
    markStale();
}

void Legend::setLoc(const QVariant &loc)
{
    // The type stored in m_loc tells the two kinds of placement apart from here on: a list is a
    // pair of axes fractions, an int is a code. Both numbers are converted to double now, so
    // placed can read them directly.
    if (loc.typeId() == QMetaType::QVariantList) {
        const QVariantList l = loc.toList();
        if (l.size() != 2)
            throw ValueError(QStringLiteral("loc must be string, coordinate tuple, or an integer 0-10"));
        m_loc = QVariantList{l[0].toDouble(), l[1].toDouble()};
        markStale();
        return;
    }
    m_loc = legendLocCode(loc);
    markStale();
}

void Legend::setNcols(int n)
{
    // Only the lower bound is checked here. A number above the count of entries is kept as given
    // and limited in computeLayout, so it takes effect once more entries arrive.
    if (n < 1)
        throw ValueError(QStringLiteral("ncols must be at least 1"));
    m_ncols = n;
    markStale();
}

// Accepts a mode name or a plain colour. Mode names are stored unresolved and looked up per entry
// in textColor, so the text follows its handle when the handle's colour changes.
void Legend::setLabelcolor(const QVariant &c)
{
    // Null is stored as the string "None", which leaves textColor a single spelling for the
    // default text colour.
    if (c.isNull() ||
        (c.typeId() == QMetaType::QString &&
         QStringList{"None", "linecolor", "markerfacecolor", "markeredgecolor", "mfc", "mec"}.contains(c.toString()))) {
        m_labelcolor = c.isNull() ? QVariant(QStringLiteral("None")) : c;
        markStale();
        return;
    }
    // The result is dropped; the call is there to reject a bad colour before the old one is
    // overwritten.
    toRgba(c);
    m_labelcolor = c;
    markStale();
}

void Legend::setFacecolor(const QVariant &c)
{
    // "inherit" is not a colour, so it skips the check and is stored as it stands. draw replaces
    // it with the axes' face colour each time, which lets the frame follow later changes of the
    // axes.
    if (!(c.typeId() == QMetaType::QString && c.toString() == "inherit"))
        toRgba(c);
    m_facecolor = c;
    markStale();
}

void Legend::setEdgecolor(const QVariant &c)
{
    // As with the face colour, "inherit" is kept and resolved in draw, here to the rc value
    // "axes.edgecolor".
    if (!(c.typeId() == QMetaType::QString && c.toString() == "inherit"))
        toRgba(c);
    m_edgecolor = c;
    markStale();
}

// Works out the text colour of entry i from the label colour mode and the entry's handle. i must
// be below the number of handles, which makeTexts keeps equal to the number of texts.
QColor Legend::textColor(std::size_t i) const
{
    // A colour that isn't a string, such as a list of components, gives an empty mode, matches
    // none of the names below and reaches the plain colour at the end.
    const QString mode = m_labelcolor.typeId() == QMetaType::QString ? m_labelcolor.toString() : QString();
    if (mode == "None")
        return toRgba(rc().value("text.color")).toQColor();
    if (mode == "linecolor" || mode == "markerfacecolor" || mode == "mfc" || mode == "markeredgecolor" ||
        mode == "mec") {
        if (auto l = std::dynamic_pointer_cast<Line2D>(m_handles[i])) {
            const QVariant c = mode == "linecolor"                            ? l->color()
                               : (mode == "markerfacecolor" || mode == "mfc") ? l->markerfacecolor()
                                                                              : l->markeredgecolor();
            return toRgba(c).toQColor();
        }
        // Patches have one answer for all the modes: their face colour, even for "linecolor" or
        // "markeredgecolor". Polygon collections do the same with their first face colour.
        if (auto p = std::dynamic_pointer_cast<Patch>(m_handles[i]))
            return p->facecolor().toQColor();
        if (auto pc = std::dynamic_pointer_cast<PolyCollection>(m_handles[i]))
            if (!pc->facecolors().empty())
                return pc->facecolors().front().toQColor();
        // Handles of other types, and polygon collections without face colours, fall back to the
        // normal text colour.
        return toRgba(rc().value("text.color")).toQColor();
    }
    return toRgba(m_labelcolor).toQColor();
}

// Computes sizes and offsets without regard to where the legend goes, so bestLoc can try one
// layout at several places. It changes no state, and equal inputs give equal results; draw relies
// on that when it combines its own layout with the box from extent.
Legend::Layout Legend::computeLayout(double dpi) const
{
    Layout lay;
    // The rc paddings and handle sizes are in units of the font size, so this pixel size scales
    // them all. A 9 point font at 160 dpi gives 9 * 160 / 72 = 20 px.
    const double fs = m_prop.sizeInPoints() * dpi / 72.0;
    lay.fontPx = fs;
    lay.handleW = rc().number("legend.handlelength") * fs;
    lay.handleH = rc().number("legend.handleheight") * fs;
    const double textPad = rc().number("legend.handletextpad") * fs;
    const double labelSpacing = rc().number("legend.labelspacing") * fs;
    const double colSpacing = rc().number("legend.columnspacing") * fs;
    const double border = rc().number("legend.borderpad") * fs;
    const int n = int(m_texts.size());
    // Keeps the column count between 1 and the number of entries. Four columns asked for two
    // entries become 2, and no entries still give 1, so the division below can't be by zero.
    const int ncols = std::max(1, std::min(m_ncols, std::max(n, 1)));
    // entries fill the columns top to bottom, the first columns taking the extra entries
    const int perCol = n / ncols, extra = n % ncols;
    std::vector<double> colWidths;
    std::vector<std::vector<int>> columns;
    int k = 0;
    for (int c = 0; c < ncols; ++c) {
        const int count = perCol + (c < extra ? 1 : 0);
        std::vector<int> col;
        for (int j = 0; j < count; ++j)
            col.push_back(k++);
        columns.push_back(col);
    }
    // a row packs its handle and text on the text's baseline: the handle's bottom sits there
    std::vector<double> textW(n), rowH(n), textH(n), textD(n);
    // The text is measured from a baseline at y = 0, so the part of its box below zero is the
    // descent, textD. The row must fit the taller of handle and ascent, plus that descent. With a
    // handle 7 high and a text 6 high of which 1 is descent, the row is max(7, 5) + 1 = 8.
    for (int i = 0; i < n; ++i) {
        FontProperties fp = m_prop;
        const Bbox b = textExtent(0, 0, m_texts[i]->text(), fp, dpi, 0, "left", "baseline");
        textW[i] = b.width();
        textH[i] = b.height();
        textD[i] = std::max(0.0, -b.y0);
        rowH[i] = std::max(lay.handleH, textH[i] - textD[i]) + textD[i];
    }
    lay.handleOrigins.resize(n);
    lay.textAnchors.resize(n);
    double x = border;
    double maxH = 0;
    std::vector<double> colH;
    for (const auto &col : columns) {
        double h = 0;
        double w = 0;
        for (std::size_t j = 0; j < col.size(); ++j) {
            // The spacing goes between rows, so the first row of a column adds none. Three rows of
            // 10 with a spacing of 5 make 40.
            h += rowH[col[j]] + (j ? labelSpacing : 0);
            w = std::max(w, lay.handleW + textPad + textW[col[j]]);
        }
        colH.push_back(h);
        colWidths.push_back(w);
        maxH = std::max(maxH, h);
    }
    // An empty title takes no height at all. Otherwise one label spacing separates it from the
    // entries.
    const double titleH =
        m_title->text().isEmpty()
            ? 0
            : textExtent(0, 0, m_title->text(), m_prop, dpi, 0, "left", "baseline").height() + labelSpacing;
    lay.height = 2 * border + maxH + titleH;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        // Rows are placed downwards from just under the title, with y as the top of the space
        // still free. Columns with fewer entries therefore line up at the top and leave their gap
        // at the bottom.
        double y = lay.height - border - titleH;  // top of the column
        for (std::size_t j = 0; j < columns[c].size(); ++j) {
            const int i = columns[c][j];
            if (j)
                y -= labelSpacing;
            const double rowBottom = y - rowH[i];
            // Raising the handle by the descent puts its bottom edge on the text's baseline.
            lay.handleOrigins[i] = {x, rowBottom + textD[i]};
            // The anchor is the middle of the text's height because draw aligns the texts with
            // "center"; the text box then starts at rowBottom. Changing the alignment there means
            // changing this line too.
            lay.textAnchors[i] = {x + lay.handleW + textPad, rowBottom + textH[i] / 2};
            y = rowBottom;
        }
        x += colWidths[c] + (c + 1 < columns.size() ? colSpacing : 0);
    }
    double titleW =
        m_title->text().isEmpty() ? 0 : textExtent(0, 0, m_title->text(), m_prop, dpi, 0, "left", "baseline").width();
    // After the loop x is the right edge of the last column, so one more border closes the box. A
    // title wider than the columns widens the legend, while the columns stay at the left.
    lay.width = std::max(x + border, titleW + 2 * border);
    return lay;
}

// Gives the display box for a layout at a location. For a stored pair the code is ignored, and the
// pair fixes the bottom-left corner without padding: 0.5 in axes that start at 100 and are 400
// wide gives x = 300.
Bbox Legend::placed(const Layout &lay, int code, double dpi) const
{
    const Bbox ax = m_parent->windowBox();
    if (m_loc.typeId() == QMetaType::QVariantList) {
        const QVariantList l = m_loc.toList();
        const double x = ax.x0 + l[0].toDouble() * ax.width(), y = ax.y0 + l[1].toDouble() * ax.height();
        return {x, y, x + lay.width, y + lay.height};
    }
    const double pad = rc().number("legend.borderaxespad") * m_prop.sizeInPoints() * dpi / 72.0;
    // The fixed places align with the axes box shrunk by the padding on all four sides. Centred
    // places come out the same as without it, since both sides move in equally.
    const Bbox c = {ax.x0 + pad, ax.y0 + pad, ax.x1 - pad, ax.y1 - pad};
    double x, y;
    // horizontal: left (2, 3, 6), right (1, 4, 5, 7), centre (8, 9, 10)
    if (code == 2 || code == 3 || code == 6)
        x = c.x0;
    else if (code == 8 || code == 9 || code == 10)
        x = (c.x0 + c.x1 - lay.width) / 2;
    else
        x = c.x1 - lay.width;
    // vertical: upper (1, 2, 9), lower (3, 4, 8), centre (5, 6, 7, 10)
    if (code == 1 || code == 2 || code == 9)
        y = c.y1 - lay.height;
    else if (code == 3 || code == 4 || code == 8)
        y = c.y0;
    else
        y = (c.y0 + c.y1 - lay.height) / 2;
    return {x, y, x + lay.width, y + lay.height};
}

// Tries codes 1 to 10 and returns the one with the lowest score. Each vertex inside the box adds
// 1, each path that crosses it adds 1, and each text or bar box that overlaps it adds 1. extent
// calls this when m_loc is a code, which placed needs in order to respect the code passed to it.
int Legend::bestLoc(const Layout &lay, double dpi) const
{
    // Data vertices and segments of the axes' lines and patches, in display pixels.
    std::vector<std::vector<QPointF>> paths;
    std::vector<Bbox> boxes;
    for (const ArtistPtr &a : m_parent->children()) {
        if (!a->visible())
            continue;
        if (auto l = std::dynamic_pointer_cast<Line2D>(a)) {
            std::vector<double> x, y;
            l->steppedPath(x, y);
            // Thins long lines to bound the work. 50000 points give a step of 2 and so 25000
            // tested points; below 40000 points the step stays 1.
            const std::size_t step = std::max<std::size_t>(1, x.size() / 20000);
            std::vector<QPointF> pts;
            const TransformPtr t = l->transform();
            for (std::size_t i = 0; i < x.size(); i += step)
                pts.push_back(t->map({x[i], y[i]}));
            paths.push_back(std::move(pts));
        } else if (auto t = std::dynamic_pointer_cast<Text>(a)) {
            const Bbox b = t->windowExtent(dpi);
            if (!b.isNull())
                boxes.push_back(b);
        } else if (auto p = std::dynamic_pointer_cast<Polygon>(a)) {
            std::vector<QPointF> pts;
            for (const QPointF &q : p->xy())
                pts.push_back(p->transform()->map(q));
            paths.push_back(std::move(pts));
        } else if (auto r = std::dynamic_pointer_cast<Rectangle>(a)) {
            // bars count by their boxes
            const QPointF p0 = r->transform()->map(r->xy());
            const QPointF p1 = r->transform()->map({r->x() + r->width(), r->y() + r->height()});
            // The corners are sorted because a negative width or height, or an inverted axis, can
            // swap them after the transform.
            boxes.push_back({std::min(p0.x(), p1.x()), std::min(p0.y(), p1.y()), std::max(p0.x(), p1.x()),
                             std::max(p0.y(), p1.y())});
        } else if (auto pa = std::dynamic_pointer_cast<Patch>(a)) {
            const QPainterPath path = pa->path();
            std::vector<QPointF> pts;
            // Polygon and Rectangle are tested before this general branch, which takes the path's
            // raw elements. Control points of curves count as vertices, so a curved patch is
            // judged by its control polygon.
            for (int i = 0; i < path.elementCount(); ++i) {
                const auto e = path.elementAt(i);
                pts.push_back(pa->transform()->map({e.x, e.y}));
            }
            paths.push_back(std::move(pts));
        }
    }
    // Tells whether any part of the segment p-q lies in the box, which catches long segments whose
    // ends are both outside. [t0, t1] is the stretch still inside the sides tested so far. For a
    // box from 0 to 10 and a segment from (-5, 5) to (5, 5), the left side raises t0 to 0.5 and t1
    // stays 1, so it hits.
    auto segHits = [](const Bbox &b, QPointF p, QPointF q) {
        // Liang-Barsky clipping test
        double t0 = 0, t1 = 1;
        const double dx = q.x() - p.x(), dy = q.y() - p.y();
        const double pp[4] = {-dx, dx, -dy, dy};
        const double qq[4] = {p.x() - b.x0, b.x1 - p.x(), p.y() - b.y0, b.y1 - p.y()};
        for (int i = 0; i < 4; ++i) {
            // A zero here means the segment runs parallel to this side. It then misses if it lies
            // outside the side, and otherwise the side sets no limit; dividing would be by zero.
            if (pp[i] == 0) {
                if (qq[i] < 0)
                    return false;
            } else {
                const double r = qq[i] / pp[i];
                if (pp[i] < 0)
                    t0 = std::max(t0, r);
                else
                    t1 = std::min(t1, r);
                if (t0 > t1)
                    return false;
            }
        }
        return true;
    };
    int best = 1;
    double bestBad = 1e300;
    for (int code = 1; code <= 10; ++code) {
        const Bbox b = placed(lay, code, dpi);
        double bad = 0;
        for (const auto &pts : paths) {
            bool crosses = false;
            for (std::size_t i = 0; i < pts.size(); ++i) {
                if (b.contains(pts[i].x(), pts[i].y()))
                    bad += 1;
                // A path counts as crossing at most once, so the test stops after its first hit.
                // The vertex count above still goes on.
                if (!crosses && i + 1 < pts.size() && segHits(b, pts[i], pts[i + 1]))
                    crosses = true;
            }
            bad += crosses;
        }
        for (const Bbox &o : boxes)
            bad += b.overlaps(o);
        // Nothing can beat a score of 0, so the first free place wins. The strict comparison below
        // also favours the lower code in a tie.
        if (bad == 0)
            return code;
        if (bad < bestBad) {
            bestBad = bad;
            best = code;
        }
    }
    return best;
}

// Computes the box afresh from the current state and records the chosen code in m_resolved. A
// hidden legend or one without entries has a null box.
Bbox Legend::extent(double dpi)
{
    if (!m_visible || m_texts.empty())
        return Bbox::null();
    const Layout lay = computeLayout(dpi);
    // A stored pair gets code 0 as a filler, and the next test makes sure it isn't taken for
    // "best".
    int code = m_loc.typeId() == QMetaType::QVariantList ? 0 : m_loc.toInt();
    if (code == 0 && m_loc.typeId() != QMetaType::QVariantList)
        code = bestLoc(lay, dpi);
    m_resolved = code;
    return placed(lay, code, dpi);
}

namespace {

// A line drawn in legend pixels with the look of `style` (colour, width, style, marker).
void drawLegendLine(Renderer &r, const Line2D &style, std::vector<double> x, std::vector<double> y, bool marker)
{
    // Works on a copy so the plotted line keeps its own state. The coordinates are already display
    // pixels, hence the identity transform, and the sample must not be cut off at the axes, hence
    // no axes and no clipping. Resetting the draw style and markevery avoids extra step corners
    // and skipped markers on a line of one or two points.
    Line2D copy(style);
    copy.setTransform(identityTransform());
    copy.setAxes(nullptr);
    copy.setClipOn(false);
    copy.setDrawstyle("default");
    copy.setMarkevery(QVariant());
    if (!marker)
        copy.setMarker("None");
    copy.setData(std::move(x), std::move(y));
    copy.draw(r);
}

// A plain line with the colour and width of a line collection's first segment.
Line2D collectionLook(const Artist *a)
{
    Line2D l;
    l.setMarker("None");
    // The cast gives null for a null pointer or another artist type, and the result is then a line
    // with the rc defaults and no marker.
    if (auto *lc = dynamic_cast<const LineCollection *>(a)) {
        const auto ec = lc->edgecolors();
        if (!ec.empty())
            l.setColor(ec.front().toTuple());
        if (!lc->linewidths().empty())
            l.setLinewidth(lc->linewidths().front());
        if (!lc->linestyles().isEmpty())
            l.setLinestyle(lc->linestyles().front());
        l.setAlpha(lc->alpha());
    }
    return l;
}

}  // namespace

// Draws the sample for one handle in the box whose bottom-left corner is (x, y). The branches are
// tried in order and each of the specific ones returns; patches and polygon collections reach the
// rectangle at the end. Containers come first and draw their parts through this method or
// drawLegendLine.
void Legend::drawHandle(Renderer &r, const ArtistPtr &h, double x, double y, double w, double hgt, double fontPx)
{
    if (auto bc = std::dynamic_pointer_cast<BarContainer>(h)) {
        // a bar chart shows as its first bar
        if (!bc->patches().empty())
            drawHandle(r, bc->patches().front(), x, y, w, hgt, fontPx);
        return;
    }
    if (auto ec = std::dynamic_pointer_cast<ErrorbarContainer>(h)) {
        const double xm = x + w / 2, ym = y + hgt / 2;
        if (auto line = ec->dataLine())
            drawHandle(r, line, x, y, w, hgt, fontPx);
        // error bars of half a font size each way, with the caps the container has
        const double size = 0.5 * fontPx;
        // The bar collections hold x before y, but only for the directions that exist. The counter
        // therefore moves on only when one is used: with y errors alone, y takes index 0.
        std::size_t col = 0;
        for (const bool isX : {true, false}) {
            if (!(isX ? ec->hasXerr() : ec->hasYerr()) || col >= ec->barlinecols().size())
                continue;
            const Line2D look = collectionLook(ec->barlinecols()[col++].get());
            if (isX)
                drawLegendLine(r, look, {xm - size, xm + size}, {ym, ym}, false);
            else
                drawLegendLine(r, look, {xm, xm}, {ym - size, ym + size}, false);
            // The cap's marker tells its direction: "|" ends a horizontal bar and "_" a vertical
            // one. The two points passed are the bar's ends, so a cap appears at each.
            for (const auto &cap : ec->caplines()) {
                const QString m = cap->marker().toString();
                if (isX && m == "|")
                    drawLegendLine(r, *cap, {xm - size, xm + size}, {ym, ym}, true);
                else if (!isX && m == "_")
                    drawLegendLine(r, *cap, {xm, xm}, {ym - size, ym + size}, true);
            }
        }
        return;
    }
    if (auto sc = std::dynamic_pointer_cast<StemContainer>(h)) {
        // one stem in the middle, as high as the library's scatter offset, on the base line
        const double xm = x + w / 2, top = y + hgt * (0.5 * 0.375 + 0.5);
        drawLegendLine(r, collectionLook(sc->stemlines().get()), {xm, xm}, {y, top}, false);
        if (sc->baseline())
            drawLegendLine(r, *sc->baseline(), {x, x + w}, {y, y}, false);
        if (sc->markerline()) {
            Line2D marker(*sc->markerline());
            marker.setLinestyle("None");
            drawLegendLine(r, marker, {xm}, {top}, true);
        }
        return;
    }
    // A filled or hatched step patch doesn't match and goes on to the branches below.
    if (auto sp = std::dynamic_pointer_cast<StepPatch>(h); sp && !sp->fill() && sp->hatch().isEmpty()) {
        // unfilled steps show as a line in their edge colour
        Line2D look;
        look.setMarker("None");
        look.setColor(sp->edgecolor().toTuple());
        look.setLinewidth(sp->linewidth());
        look.setLinestyle(sp->linestyle());
        drawLegendLine(r, look, {x, x + w}, {y + hgt / 2, y + hgt / 2}, false);
        return;
    }
    if (auto l = std::dynamic_pointer_cast<Line2D>(h)) {
        // The copy is drawn twice. The first pass has the line without its marker, since the two
        // end points would otherwise each get one; the second has the marker without the line.
        Line2D copy(*l);
        copy.setTransform(identityTransform());
        copy.setAxes(nullptr);
        copy.setClipOn(false);
        copy.setDrawstyle("default");
        copy.setMarkevery(QVariant());
        copy.setData({x, x + w}, {y + hgt / 2, y + hgt / 2});
        // the marker sits once in the middle
        const QVariant marker = copy.marker();
        copy.setMarker("None");
        copy.draw(r);
        if (!isNoMarker(marker)) {
            copy.setMarker(marker);
            copy.setLinestyle("None");
            copy.setData({x + w / 2}, {y + hgt / 2});
            copy.draw(r);
        }
        return;
    }
    if (auto sc = std::dynamic_pointer_cast<PathCollection>(h)) {
        // the library's scatter handler: rc "legend.scatterpoints" markers of the first path,
        // sizes between the collection's, at the scatter heights, looking as the collection does
        const int n = std::max(1, rc().value("legend.scatterpoints").toInt());
        // Sizes of a scatter are areas, so a scale meant for the marker's width is squared: a
        // scale of 2 multiplies the sizes by 4.
        const double scale2 = std::pow(rc().number("legend.markerscale"), 2);
        const std::vector<double> &hs = sc->sizes();
        const double smax = (hs.empty() ? 1.0 : *std::max_element(hs.begin(), hs.end())) * scale2;
        const double smin = (hs.empty() ? 1.0 : *std::min_element(hs.begin(), hs.end())) * scale2;
        std::vector<double> sizes;
        // Up to three markers show the middle, largest and smallest size in that order, so a
        // single marker has the middle size. Sizes from 20 to 100 give 60, 100, 20. Four or more
        // are spread evenly: five give 20, 40, 60, 80, 100.
        if (n < 4) {
            const double three[3] = {0.5 * (smax + smin), smax, smin};
            sizes.assign(three, three + std::min(n, 3));
        } else {
            for (int i = 0; i < n; ++i)
                sizes.push_back(smin + (smax - smin) * i / (n - 1));
        }
        static const double yoffsets[3] = {3.0 / 8, 4.0 / 8, 2.5 / 8};
        std::vector<QPointF> offsets;
        const double pad = 0.3 * fontPx;
        for (int i = 0; i < n; ++i) {
            // Several markers are spread between the paddings; one alone sits in the middle, which
            // also avoids dividing by n - 1 = 0. With w = 20, a 10 px font and three markers, they
            // sit 3, 10 and 17 px from the left.
            const double xm = n > 1 ? x + pad + (w - 2 * pad) * i / (n - 1) : x + 0.5 * w;
            offsets.emplace_back(xm, y + hgt * yoffsets[i % 3]);
        }
        const auto look = sc->lookalike(std::move(sizes), std::move(offsets));
        // The offsets are already display pixels, so neither the paths nor the offsets may go
        // through the transforms of the axes.
        look->setTransform(identityTransform());
        look->setOffsetTransform(identityTransform());
        look->setClipOn(false);
        look->draw(r);
        return;
    }
    GraphicsContext gc;
    QColor fill;
    if (auto p = std::dynamic_pointer_cast<Patch>(h)) {
        fill = p->facecolor().toQColor();
        gc.color = p->edgecolor().toQColor();
        // A fully transparent edge counts as no edge, so its width becomes 0.
        gc.linewidth = gc.color.alpha() ? p->linewidth() : 0;
        gc.hatch = p->hatch();
    } else if (auto pc = std::dynamic_pointer_cast<PolyCollection>(h)) {
        if (!pc->facecolors().empty())
            fill = pc->facecolors().front().toQColor();
        const auto ec = pc->edgecolors();
        gc.color = ec.empty() ? QColor(Qt::transparent) : ec.front().toQColor();
        gc.linewidth = ec.empty() || pc->linewidths().empty() ? 0 : pc->linewidths().front();
    }
    QPainterPath p;
    p.addRect(QRectF(x, y, w, hgt));
    r.drawPath(snapToPixels(p, r, gc.linewidth), gc, fill);
}

// Draws the frame first, then the title, then the entries, so that the frame lies behind them.
void Legend::draw(Renderer &r)
{
    // Cleared before the early return, so a legend that is hidden or has lost its entries can't be
    // hit or dragged at its old place.
    m_lastBox = Bbox::null();
    if (!m_visible || m_texts.empty())
        return;
    const double dpi = r.dpi();
    const Layout lay = computeLayout(dpi);
    // extent repeats the layout with the same dpi, so its box fits the offsets in lay.
    const Bbox box = extent(dpi);
    m_lastBox = box;
    if (m_frameon) {
        QPainterPath frame;
        const QRectF rect(box.x0, box.y0, box.width(), box.height());
        if (rc().flag("legend.fancybox"))
            frame.addRoundedRect(rect, 0.2 * lay.fontPx, 0.2 * lay.fontPx);
        else
            frame.addRect(rect);
        const QVariant fcv = m_facecolor.toString() == "inherit" && m_parent ? m_parent->facecolor() : m_facecolor;
        const QVariant ecv = m_edgecolor.toString() == "inherit" ? rc().value("axes.edgecolor") : m_edgecolor;
        QColor fc = toRgba(fcv).toQColor(), ec = toRgba(ecv).toQColor();
        // The frame alpha multiplies the colour's own alpha: 0.8 with a half transparent colour
        // gives 0.4. The edge is treated alike.
        fc.setAlphaF(float(m_framealpha * fc.alphaF()));
        ec.setAlphaF(float(m_framealpha * ec.alphaF()));
        GraphicsContext gc;
        gc.color = ec;
        gc.linewidth = rc().number("patch.linewidth");
        r.drawPath(frame, gc, fc);
    }
    if (!m_title->text().isEmpty()) {
        m_title->font() = m_prop;
        // The title hangs from its top edge one border below the top of the box, in the height
        // that computeLayout set aside for it.
        m_title->setPosition((box.x0 + box.x1) / 2, box.y1 - rc().number("legend.borderpad") * lay.fontPx);
        m_title->setHa("center");
        m_title->setVa("top");
        m_title->draw(r);
    }
    for (std::size_t i = 0; i < m_texts.size(); ++i) {
        const QPointF ho = lay.handleOrigins[i], ta = lay.textAnchors[i];
        drawHandle(r, m_handles[i], box.x0 + ho.x(), box.y0 + ho.y(), lay.handleW, lay.handleH, lay.fontPx);
        Text &t = *m_texts[i];
        t.font() = m_prop;
        t.setPosition(box.x0 + ta.x(), box.y0 + ta.y());
        t.setHa("left");
        t.setVa("center");
        // Looked up again at each drawing, so the text follows colour changes of the handle or of
        // the rc text colour.
        const QColor c = textColor(i);
        t.setColor(QVariantList{c.redF(), c.greenF(), c.blueF(), c.alphaF()});
        t.draw(r);
    }
    m_extent = box;
}

bool Legend::contains(double x, double y, double radius) const
{
    // Tests the box from the last drawing, grown by radius on its sides; a null box means nothing
    // is on screen to hit.
    return !m_lastBox.isNull() && m_lastBox.padded(radius).contains(x, y);
}

// Moves the corner by the offset and stores it as axes fractions, the inverse of what placed does
// with a pair. With axes starting at 100 and 400 wide, a box at 300 moved by 40 gives (340 - 100)
// / 400 = 0.6. From then on a former code such as "best" no longer applies.
void Legend::dragBy(double dx, double dy)
{
    if (m_lastBox.isNull() || !m_parent)
        return;
    const Bbox ax = m_parent->windowBox();
    const double x = (m_lastBox.x0 + dx - ax.x0) / ax.width();
    const double y = (m_lastBox.y0 + dy - ax.y0) / ax.height();
    m_loc = QVariantList{x, y};
    // The box moves along at once, so several drag steps before the next drawing add up instead of
    // starting from the old place each time.
    m_lastBox = {m_lastBox.x0 + dx, m_lastBox.y0 + dy, m_lastBox.x1 + dx, m_lastBox.y1 + dy};
    m_parent->markStale();
}

std::vector<ArtistPtr> Legend::getChildren() const
{
    std::vector<ArtistPtr> out = {m_title};
    out.insert(out.end(), m_texts.begin(), m_texts.end());
    return out;
}

const PropertyTable &Legend::propertyTable()
{
    // Built once on first use and linked to the table of Artist. The setters convert the value and
    // go through the public methods, so their checks and stale marks apply here too. None as a
    // title becomes an empty text, which removes the title from the layout.
    static const PropertyTable table(
        &Artist::propertyTable(),
        {
            plot::prop<Legend>(
                "draggable", {}, [](const Legend &l) { return QVariant(l.draggable()); },
                [](Legend &l, const QVariant &v) { l.setDraggable(readBool(v)); }),
            plot::prop<Legend>(
                "frame_on", {}, [](const Legend &l) { return QVariant(l.frameOn()); },
                [](Legend &l, const QVariant &v) { l.setFrameOn(readBool(v)); }),
            plot::prop<Legend>(
                "ncols", {}, [](const Legend &l) { return QVariant(l.ncols()); },
                [](Legend &l, const QVariant &v) { l.setNcols(readInt(v)); }),
            plot::prop<Legend>(
                "title", {}, [](const Legend &l) { return QVariant(l.title()); },
                [](Legend &l, const QVariant &v) { l.setTitle(isNone(v) ? QString() : readText(v)); }),
        });
    return table;
}

}  // namespace tvn::plot
