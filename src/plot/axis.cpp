/*
 * Models one x or y axis of a plot: tick styles read from the rc parameters, locators that choose
 * tick values, formatters that turn them into text, plus the axis label and the offset text.
 * layout() asks the locators for values, formats them, maps those inside the view to display
 * pixels and keeps the result in m_placed, together with the label positions. drawGrid() and
 * draw() read that stored list and do not recompute it, so layout() has to run before them.
 * Setters write a style or a ticker and then call markStale().
 */
#include "plot/axis.h"

#include <cmath>
#include <limits>

#include "base/errors.h"
#include "plot/axes.h"
#include "plot/figure.h"
#include "plot/rcparams.h"

namespace tvn::plot {

namespace {

// Gives a pointer into the dictionary, null when the key is absent, so a caller can test and read
// in one condition. The pointer is good only while p lives unchanged.
const QVariant *param(const Dict &p, const char *k)
{
    return p.find(QLatin1String(k));
}

}  // namespace

// Copies the rc values into the two styles, so a later change of those parameters does not reach
// the styles of an existing axis. A null axes leaves m_figure null as well; the methods that ask
// for limits or the window box need a real one.
Axis::Axis(Axes *axes, bool isX) : m_isX(isX)
{
    m_axes = axes;
    m_figure = axes ? axes->figure() : nullptr;
    const QString a = axisName();
    const QString t = a + "tick.";
    // Pass 0 fills the major style and pass 1 the minor one. For the x axis the size is read from
    // "xtick.major.size" and then "xtick.minor.size", while direction, colours and label size come
    // from one key shared by both passes.
    for (int k = 0; k < 2; ++k) {
        TickStyle &st = k == 0 ? m_major : m_minor;
        const QString which = k == 0 ? "major." : "minor.";
        st.direction = rc().text(t + "direction");
        st.size = rc().number(t + which + "size");
        st.width = rc().number(t + which + "width");
        st.pad = rc().number(t + which + "pad");
        st.color = rc().value(t + "color");
        st.labelcolor = rc().value(t + "labelcolor");
        st.labelsize = rc().value(t + "labelsize");
        const QString s1 = isX ? "bottom" : "left", s2 = isX ? "top" : "right";
        // A mark needs two flags: the one for the side and the one for the side within this tick
        // class. With "xtick.bottom" true and "xtick.minor.bottom" false, major marks show at the
        // bottom and minor marks do not. The labels below depend on the side flag alone.
        st.tick1On = rc().flag(t + s1) && rc().flag(t + which + s1);
        st.tick2On = rc().flag(t + s2) && rc().flag(t + which + s2);
        st.label1On = rc().flag(t + "label" + s1);
        st.label2On = rc().flag(t + "label" + s2);
        const QString gw = rc().text("axes.grid.which"), ga = rc().text("axes.grid.axis");
        // Grid lines need the main switch, a matching tick class and a matching axis. With which
        // "major" and axis "y", the x axis starts without a grid and the y axis has one on its
        // major ticks.
        st.gridOn =
            rc().flag("axes.grid") && (gw == "both" || gw == (k == 0 ? "major" : "minor")) && (ga == "both" || ga == a);
        st.gridColor = rc().value("grid.color");
        st.gridLinestyle = shortLineStyle(rc().text("grid.linestyle"));
        st.gridLinewidth = rc().number("grid.linewidth");
        st.gridAlpha = rc().number("grid.alpha");
    }
    m_label = std::make_shared<Text>();
    m_label->font().setSize(rc().value("axes.labelsize"));
    m_label->font().setWeight(rc().value("axes.labelweight"));
    m_label->setColor(rc().value("axes.labelcolor"));
    m_labelpad = rc().number("axes.labelpad");
    // read back as the library reports them; drawing aligns by the label position
    m_label->setHa("center");
    m_label->setVa(isX ? "top" : "bottom");
    if (!isX)
        m_label->setRotation(90);
    m_labelLoc = rc().text(a + "axis.labellocation");
    m_labelPosition = isX ? "bottom" : "left";
    m_offsetText = std::make_shared<Text>();
    m_offsetText->font().setSize(rc().value(t + "labelsize"));
    m_offsetText->setColor(rc().value(t + "color"));
    // the axis' texts report their changes through the axes, as the axis itself does
    for (const TextPtr &text : {m_label, m_offsetText}) {
        text->setAxes(axes);
        text->setFigure(m_figure);
    }
    // Installs the first locators and formatters, which layout() and the tick queries dereference
    // without a null test.
    setScale(std::make_shared<LinearScale>());
}

// Lists the label and offset text first, then the major tick labels, then the minor ones. The tick
// vectors can hold spare entries from an earlier, longer set of ticks, and the labels of those are
// listed too.
std::vector<ArtistPtr> Axis::getChildren() const
{
    std::vector<ArtistPtr> out = {m_label, m_offsetText};
    for (const auto *ticks : {&m_majorTicks, &m_minorTicks})
        for (const Tick &t : *ticks)
            for (const TextPtr &lab : {t.label1, t.label2})
                if (lab)
                    out.push_back(lab);
    return out;
}

const PropertyTable &Axis::propertyTable()
{
    // Built on the first call and shared by all axes afterwards. Writes go through the ordinary
    // setters, so a position set by property name gets the same check and the same stale mark as a
    // direct call.
    static const PropertyTable table(
        &Artist::propertyTable(),
        {
            prop<Axis>(
                "label_text", {}, [](const Axis &a) { return QVariant(a.label().text()); },
                [](Axis &a, const QVariant &v) { a.label().setText(readText(v)); }),
            prop<Axis>(
                "label_position", {}, [](const Axis &a) { return QVariant(a.labelPosition()); },
                [](Axis &a, const QVariant &v) { a.setLabelPosition(readText(v)); }),
            prop<Axis>(
                "labelpad", {}, [](const Axis &a) { return QVariant(a.labelpad()); },
                [](Axis &a, const QVariant &v) { a.setLabelpad(readFloat(v)); }),
            prop<Axis>(
                "ticks_position", {}, [](const Axis &a) { return QVariant(a.ticksPosition()); },
                [](Axis &a, const QVariant &v) { a.setTicksPosition(readText(v)); }),
        });
    return table;
}

// Replaces both locators and both formatters with the defaults of the new scale, so custom tickers
// have to be set after the scale, not before it.
void Axis::setScale(ScalePtr s)
{
    m_scale = std::move(s);
    setMajorLocator(m_scale->defaultMajorLocator());
    setMinorLocator(m_scale->defaultMinorLocator());
    setMajorFormatter(m_scale->defaultMajorFormatter());
    setMinorFormatter(m_scale->defaultMinorFormatter());
    // Has to follow setMajorFormatter(), which clears this flag on the assumption that its caller
    // chose the formatter.
    m_defaultMajorFormatter = true;
    if (auto *ml = dynamic_cast<AutoMinorLocator *>(m_minorLocator.get()))
        ml->setMajor([this] { return majorTickLocs(); });
    markStale();
}

void Axis::setMajorLocator(LocatorPtr l)
{
    if (!l)
        throw TypeError(QStringLiteral("locator must be a subclass of matplotlib.ticker.Locator"));
    m_majorLocator = std::move(l);
    // The locator is told which axis it serves. When a locator object is handed to a second axis
    // in this way, the last one to set it becomes its axis.
    m_majorLocator->setAxis(this);
    markStale();
}

void Axis::setMinorLocator(LocatorPtr l)
{
    if (!l)
        throw TypeError(QStringLiteral("locator must be a subclass of matplotlib.ticker.Locator"));
    m_minorLocator = std::move(l);
    m_minorLocator->setAxis(this);
    // An automatic minor locator subdivides the major ticks, so it gets a callback for them. The
    // callback looks up m_majorLocator when it is called, so a major locator installed later is
    // picked up. It holds a plain pointer to this axis and is valid only as long as the axis
    // exists at that address.
    if (auto *ml = dynamic_cast<AutoMinorLocator *>(m_minorLocator.get()))
        ml->setMajor([this] { return majorTickLocs(); });
    markStale();
}

void Axis::setMajorFormatter(FormatterPtr f)
{
    if (!f)
        throw TypeError(QStringLiteral("formatter must be a subclass of matplotlib.ticker.Formatter"));
    m_majorFormatter = std::move(f);
    m_majorFormatter->setAxis(this);
    // A formatter set here counts as chosen by the caller; setScale() turns the flag back on for
    // its own default.
    m_defaultMajorFormatter = false;
    markStale();
}

void Axis::setMinorFormatter(FormatterPtr f)
{
    if (!f)
        throw TypeError(QStringLiteral("formatter must be a subclass of matplotlib.ticker.Formatter"));
    m_minorFormatter = std::move(f);
    m_minorFormatter->setAxis(this);
    markStale();
}

// Shares the same major locator and formatter objects with the leader and leaves the minor ones
// alone. setAxis() is not called, so the shared objects go on serving the axis they were bound to.
// Setting a new locator on the leader later swaps only the leader's pointer; sharing must then be
// repeated.
void Axis::shareMajorTickers(const Axis &leader)
{
    m_majorLocator = leader.m_majorLocator;
    m_majorFormatter = leader.m_majorFormatter;
    m_defaultMajorFormatter = leader.m_defaultMajorFormatter;
    markStale();
}

// Shared tickers keep a pointer to the axis they serve. When that axis goes away, a surviving
// sharer takes them over here. Tickers bound to some other axis are left as they are, and only the
// address of gone is compared.
void Axis::tickersOutlive(const Axis &gone)
{
    if (m_majorLocator && m_majorLocator->axis() == &gone)
        m_majorLocator->setAxis(this);
    if (m_majorFormatter && m_majorFormatter->axis() == &gone)
        m_majorFormatter->setAxis(this);
}

// Accepts the words that fit the direction of the axis, so "left" is valid on x and throws on y.
// The check precedes the assignment, and a refused value leaves the old location in place.
void Axis::setLabelLoc(const QString &loc)
{
    const QStringList ok = m_isX ? QStringList{"left", "center", "right"} : QStringList{"bottom", "center", "top"};
    if (!ok.contains(loc))
        throw ValueError(QStringLiteral("'%1' is not a valid value for loc; supported values are %2")
                             .arg(loc, "'" + ok.join("', '") + "'"));
    m_labelLoc = loc;
    markStale();
}

// Merges the given entries into the major style, the minor style or both; entries that are absent
// keep their value. Names are checked before anything is written, so an unknown key changes
// nothing. Keys that belong to the other direction, such as "left" on an x axis, pass the check
// and have no effect.
void Axis::setTickParams(const QString &which, const Dict &p)
{
    if (which != "major" && which != "minor" && which != "both")
        throw ValueError(QStringLiteral("'%1' is not a valid value for which; supported values are 'major', "
                                        "'minor', 'both'")
                             .arg(which));
    static const QStringList known = {"direction",
                                      "length",
                                      "width",
                                      "color",
                                      "pad",
                                      "labelsize",
                                      "labelcolor",
                                      "colors",
                                      "zorder",
                                      "bottom",
                                      "top",
                                      "left",
                                      "right",
                                      "labelbottom",
                                      "labeltop",
                                      "labelleft",
                                      "labelright",
                                      "labelrotation",
                                      "grid_color",
                                      "grid_alpha",
                                      "grid_linewidth",
                                      "grid_linestyle",
                                      "labelfontfamily",
                                      "size",
                                      "tick1On",
                                      "tick2On",
                                      "label1On",
                                      "label2On",
                                      "gridOn"};
    for (const auto &[k, v] : p)
        if (!known.contains(k))
            throw ValueError(
                QStringLiteral("keyword %1 is not recognized; valid keywords are %2").arg(k, known.join(", ")));
    for (int k = 0; k < 2; ++k) {
        if ((k == 0 && which == "minor") || (k == 1 && which == "major"))
            continue;
        TickStyle &st = k == 0 ? m_major : m_minor;
        if (auto v = param(p, "direction")) {
            const QString d = v->toString();
            if (d != "in" && d != "out" && d != "inout")
                throw ValueError(QStringLiteral("'%1' is not a valid value for direction; supported values are "
                                                "'in', 'out', 'inout'")
                                     .arg(d));
            st.direction = d;
        }
        // "length" and "size" set the same field. If both are given, "size" is applied second and
        // wins.
        if (auto v = param(p, "length"))
            st.size = v->toDouble();
        if (auto v = param(p, "size"))
            st.size = v->toDouble();
        if (auto v = param(p, "width"))
            st.width = v->toDouble();
        if (auto v = param(p, "pad"))
            st.pad = v->toDouble();
        // "colors" is applied before "color" and "labelcolor", so the narrower keys override it.
        // With colors red and color blue, the marks end up blue and the labels red.
        if (auto v = param(p, "colors")) {
            // The parsed colour is dropped and the original value stored. The call stands before
            // the assignments so that an error thrown by it leaves the stored colours as they
            // were.
            toRgba(*v);
            st.color = *v;
            st.labelcolor = *v;
        }
        if (auto v = param(p, "color")) {
            toRgba(*v);
            st.color = *v;
        }
        if (auto v = param(p, "labelcolor")) {
            toRgba(*v);
            st.labelcolor = *v;
        }
        if (auto v = param(p, "labelsize")) {
            // Called ahead of the assignment for the same reason as the colour parsing. The value
            // is stored as given and converted to points when needed, as tickSpace() does.
            rc().fontSizePoints(*v);
            st.labelsize = *v;
        }
        if (auto v = param(p, "labelrotation"))
            st.labelrotation = v->toDouble();
        const char *s1 = m_isX ? "bottom" : "left";
        const char *s2 = m_isX ? "top" : "right";
        if (auto v = param(p, s1))
            st.tick1On = v->toBool();
        if (auto v = param(p, s2))
            st.tick2On = v->toBool();
        if (auto v = param(p, m_isX ? "labelbottom" : "labelleft"))
            st.label1On = v->toBool();
        if (auto v = param(p, m_isX ? "labeltop" : "labelright"))
            st.label2On = v->toBool();
        // The side-neutral names come after the named sides and override them: on an x axis,
        // "bottom" true with "tick1On" false leaves the first side without marks.
        if (auto v = param(p, "tick1On"))
            st.tick1On = v->toBool();
        if (auto v = param(p, "tick2On"))
            st.tick2On = v->toBool();
        if (auto v = param(p, "label1On"))
            st.label1On = v->toBool();
        if (auto v = param(p, "label2On"))
            st.label2On = v->toBool();
        if (auto v = param(p, "gridOn"))
            st.gridOn = v->toBool();
        if (auto v = param(p, "grid_color")) {
            toRgba(*v);
            st.gridColor = *v;
        }
        if (auto v = param(p, "grid_alpha"))
            st.gridAlpha = v->toDouble();
        if (auto v = param(p, "grid_linewidth"))
            st.gridLinewidth = v->toDouble();
        if (auto v = param(p, "grid_linestyle"))
            st.gridLinestyle = shortLineStyle(v->toString());
    }
    markStale();
}

// Moves marks and major labels to a side. Minor labels are not touched. "both" and "none" change
// the marks only, while "default" puts marks on both sides and major labels on the first. An
// unknown word throws on the major pass, before either style is written.
void Axis::setTicksPosition(const QString &pos)
{
    const QString one = m_isX ? "bottom" : "left", two = m_isX ? "top" : "right";
    auto apply = [&](TickStyle &st, bool major) {
        if (pos == two) {
            st.tick1On = false;
            st.tick2On = true;
            if (major) {
                st.label1On = false;
                st.label2On = true;
            }
        } else if (pos == one) {
            st.tick1On = true;
            st.tick2On = false;
            if (major) {
                st.label1On = true;
                st.label2On = false;
            }
        } else if (pos == "both") {
            st.tick1On = st.tick2On = true;
        } else if (pos == "none") {
            st.tick1On = st.tick2On = false;
        } else if (pos == "default") {
            st.tick1On = st.tick2On = true;
            if (major) {
                st.label1On = true;
                st.label2On = false;
            }
        } else {
            throw ValueError(QStringLiteral("'%1' is not a valid value for position; supported values are '%2', "
                                            "'%3', 'both', 'default', 'none'")
                                 .arg(pos, one, two));
        }
    };
    apply(m_major, true);
    apply(m_minor, false);
    markStale();
}

// Works the position out from the four major flags instead of remembering the word that was set.
// After "both" with labels on the first side the answer is therefore "default", and after "none"
// it is "unknown".
QString Axis::ticksPosition() const
{
    const QString one = m_isX ? "bottom" : "left", two = m_isX ? "top" : "right";
    const TickStyle &s = m_major;
    if (s.tick1On && !s.tick2On && s.label1On && !s.label2On)
        return one;
    if (!s.tick1On && s.tick2On && !s.label1On && s.label2On)
        return two;
    if (s.tick1On && s.tick2On && s.label1On && !s.label2On)
        return "default";
    return "unknown";
}

void Axis::setLabelPosition(const QString &pos)
{
    const QString one = m_isX ? "bottom" : "left", two = m_isX ? "top" : "right";
    if (pos != one && pos != two)
        throw ValueError(QStringLiteral("'%1' is not a valid value for position; supported values are '%2', '%3'")
                             .arg(pos, one, two));
    m_labelPosition = pos;
    markStale();
}

// Translates grid properties into the "grid_" keys of setTickParams(), which does the checking of
// which and of the values. The short forms lw, ls and c are accepted; "zorder" and "visible" are
// skipped without an error, and visibility comes from the on argument.
void Axis::grid(bool on, const QString &which, const Dict &props)
{
    Dict p;
    for (const auto &[k, v] : props) {
        static const QStringList map = {"color", "alpha", "linewidth", "linestyle"};
        QString key = k;
        if (key == "lw")
            key = "linewidth";
        if (key == "ls")
            key = "linestyle";
        if (key == "c")
            key = "color";
        if (map.contains(key))
            p.insert("grid_" + key, v);
        else if (key != "zorder" && key != "visible")
            throw ValueError(QStringLiteral("keyword grid_%1 is not recognized").arg(k));
    }
    p.insert("gridOn", on);
    setTickParams(which, p);
}

std::vector<double> Axis::majorTickLocs() const
{
    return (*m_majorLocator)();
}

std::vector<double> Axis::minorTickLocs() const
{
    std::vector<double> minor = (*m_minorLocator)();
    const std::vector<double> major = majorTickLocs();
    // minor ticks that fall on major ticks are dropped, as the library does
    // minor ticks on a major tick are dropped, compared in the scale's space
    std::vector<double> out;
    const auto [a, b] = viewInterval();
    // The tolerance is a fraction of the view measured in scaled space, so it suits logarithmic
    // axes too. On a linear view from 0 to 10 it is 0.0001: a minor tick at 2.00005 is dropped
    // beside a major tick at 2, and one at 2.001 stays. The absolute value keeps it positive for
    // an inverted view.
    const double tol = std::fabs(m_scale->forward(b) - m_scale->forward(a)) * 1e-5;
    for (double m : minor) {
        bool dup = false;
        // A difference that is not a number compares false, so such a minor tick is kept here;
        // visibleTicks() leaves out locations whose scaled value is not finite.
        for (double M : major)
            if (std::fabs(m_scale->forward(m) - m_scale->forward(M)) <= tol)
                dup = true;
        if (!dup)
            out.push_back(m);
    }
    return out;
}

// Fixes the tick values, and the texts too when labels are given. An empty list leaves the current
// formatter in charge, so it cannot be used to blank the labels.
void Axis::setTicks(const std::vector<double> &ticks, const QStringList &labels, bool minor)
{
    auto loc = std::make_shared<FixedLocator>(ticks);
    if (minor)
        setMinorLocator(loc);
    else
        setMajorLocator(loc);
    if (!labels.isEmpty())
        setTickLabels(labels, minor);
    markStale();
}

void Axis::setTickLabels(const QStringList &labels, bool minor)
{
    auto f = std::make_shared<FixedFormatter>(labels);
    if (minor)
        setMinorFormatter(f);
    else
        setMajorFormatter(f);
    markStale();
}

// Maps strings to their index in m_categories, appending new ones in order of arrival. On a fresh
// axis "b", "a", "b" gives 0, 1, 0, and a later call with "c", "a" gives 2, 1. Known strings keep
// their number, so data plotted earlier stays in place.
std::vector<double> Axis::convertCategories(const QStringList &values)
{
    std::vector<double> out;
    out.reserve(values.size());
    // Read before the loop, which fills the list. The category tickers are installed only if it
    // was empty at that point, so later calls keep a locator or formatter set in the meantime.
    const bool first = m_categories.isEmpty();
    for (const QString &v : values) {
        int i = int(m_categories.indexOf(v));
        if (i < 0) {
            m_categories << v;
            i = int(m_categories.size()) - 1;
        }
        out.push_back(i);
    }
    if (first) {
        setMajorLocator(std::make_shared<StrCategoryLocator>());
        setMajorFormatter(std::make_shared<StrCategoryFormatter>());
    }
    return out;
}

// The pair may run from high to low on an inverted axis. Callers here take the minimum and maximum
// or an absolute difference and do not rely on its order.
std::pair<double, double> Axis::viewInterval() const
{
    return m_isX ? m_axes->xlim() : m_axes->ylim();
}

std::pair<double, double> Axis::dataInterval() const
{
    const Bbox d = m_axes->dataLim();
    return m_isX ? std::pair{d.x0, d.x1} : std::pair{d.y0, d.y1};
}

// Estimates how many tick labels fit along the axis, taking three font sizes per label on x and
// two on y. An axis 720 pixels long at 144 dpi is 360 points; with 10 point labels that gives 12
// on x and 18 on y. A font size of zero means no limit.
int Axis::tickSpace() const
{
    const Bbox b = m_axes->windowBox();
    const double dpi = m_axes->figure() ? m_axes->figure()->dpi() : 100;
    const double length = (m_isX ? b.width() : b.height()) * 72.0 / dpi;
    const double size = rc().fontSizePoints(m_major.labelsize) * (m_isX ? 3 : 2);
    if (size > 0)
        return int(std::floor(length / size));
    return std::numeric_limits<int>::max();
}

double Axis::minPositive() const
{
    return m_isX ? m_axes->minPositive().first : m_axes->minPositive().second;
}

// Zero stands for a scale that is not symmetrical logarithmic.
double Axis::symlogLinthresh() const
{
    if (auto *s = dynamic_cast<const SymmetricalLogScale *>(m_scale.get()))
        return s->linthresh();
    return 0;
}

double Axis::spineCoord(bool second, double dpi) const
{
    const QString name = m_isX ? (second ? "top" : "bottom") : (second ? "right" : "left");
    return m_axes->spineCoordinate(name, dpi);
}

// Brings the tick list in line with locs. It grows when needed and does not shrink, so text
// objects already handed out stay attached to their index, and entries past locs.size() are
// leftovers that callers must ignore.
void Axis::updateTickTexts(std::vector<Tick> &ticks, const std::vector<double> &locs, const QStringList &labels,
                           const TickStyle &st)
{
    while (ticks.size() < locs.size()) {
        Tick t;
        for (TextPtr *lab : {&t.label1, &t.label2}) {
            // A new tick copies the texts of the first one, so properties set on that label, such
            // as its font weight, carry over to ticks that appear later.
            if (!ticks.empty()) {
                const Text &proto = lab == &t.label1 ? *ticks.front().label1 : *ticks.front().label2;
                *lab = std::make_shared<Text>(proto);
            } else {
                *lab = std::make_shared<Text>();
                (*lab)->setAxes(m_axes);
                (*lab)->setFigure(m_figure);
                (*lab)->font().setSize(st.labelsize);
                const QVariant lc = st.labelcolor.toString() == "inherit" ? st.color : st.labelcolor;
                (*lab)->setColor(lc);
            }
        }
        ticks.push_back(t);
    }
    for (std::size_t i = 0; i < locs.size(); ++i) {
        ticks[i].loc = locs[i];
        for (const TextPtr &lab : {ticks[i].label1, ticks[i].label2}) {
            // With fewer labels than locations the remaining ticks get empty text. Size, colour
            // and rotation are rewritten from the style on each pass, so values for these set
            // directly on a label do not last.
            lab->setText(i < std::size_t(labels.size()) ? labels[int(i)] : QString());
            lab->font().setSize(st.labelsize);
            const QVariant lc = st.labelcolor.toString() == "inherit" ? st.color : st.labelcolor;
            lab->setColor(lc);
            lab->setRotation(st.labelrotation);
        }
    }
}

// Refreshes the tick texts for all locations and returns the placements of those inside the view.
// Major ticks come first, then minor ones.
std::vector<Axis::Placed> Axis::visibleTicks(double)
{
    std::vector<Placed> out;
    const auto [v0, v1] = viewInterval();
    const double t0 = m_scale->forward(v0), t1 = m_scale->forward(v1);
    const double lo = std::min(t0, t1), hi = std::max(t0, t1);
    // A small margin in scaled space keeps ticks at the very ends of the view from being lost to
    // rounding.
    const double tol = 1e-10 * (hi - lo);
    const TransformPtr td = m_axes->transData();
    auto place = [&](const std::vector<double> &locs, bool major, std::vector<Tick> &ticks, const TickStyle &st,
                     FormatterPtr fmt) {
        QStringList labels;
        try {
            labels = fmt->formatTicks(locs);
        } catch (const Error &) {
            // A formatter that fails costs the labels only; the marks and grid lines are still
            // placed.
            labels = QStringList();
        }
        updateTickTexts(ticks, locs, labels, st);
        for (std::size_t i = 0; i < locs.size(); ++i) {
            const double lt = m_scale->forward(locs[i]);
            if (!std::isfinite(lt) || lt < lo - tol || lt > hi + tol)
                continue;
            const QPointF p = m_isX ? td->map({locs[i], v0}) : td->map({v0, locs[i]});
            // The first member is the index into the tick vector, not the data value. layout() and
            // draw() use it to find the tick again, so the vectors must not be reordered between
            // these calls.
            out.push_back({double(i), m_isX ? p.x() : p.y(), major});
        }
    };
    std::vector<double> major, minor;
    try {
        // Major values are fetched first, so an error from the minor locator still leaves the
        // major ticks. If the major locator fails, both lists stay empty.
        major = majorTickLocs();
        minor = minorTickLocs();
    } catch (const Error &) {
    }
    place(major, true, m_majorTicks, m_major, m_majorFormatter);
    place(minor, false, m_minorTicks, m_minor, m_minorFormatter);
    return out;
}

std::vector<TextPtr> Axis::tickLabels(bool minor)
{
    // every tick of the locator, inside the view or not, as the library lists them
    layout(m_axes->figure() ? m_axes->figure()->dpi() : 100);
    std::vector<double> locs;
    try {
        locs = minor ? minorTickLocs() : majorTickLocs();
    } catch (const Error &) {
    }
    const std::vector<Tick> &ticks = minor ? m_minorTicks : m_majorTicks;
    std::vector<TextPtr> out;
    // the labels on the first side, then those on the second (a right or top axis' own)
    const auto &style = minor ? m_minor : m_major;
    // The bound is the current number of locations, since the tick vector may be longer. Both
    // sides are listed when both are switched on, so the result can hold two texts per tick.
    if (style.label1On)
        for (std::size_t i = 0; i < locs.size() && i < ticks.size(); ++i)
            out.push_back(ticks[i].label1);
    if (style.label2On)
        for (std::size_t i = 0; i < locs.size() && i < ticks.size(); ++i)
            out.push_back(ticks[i].label2);
    return out;
}

// Computes pixel positions for tick labels, axis label and offset text, stores them for drawing,
// and returns the box they cover. The box takes in tick marks only where they stick out of the
// axes. A hidden axis still gets its tick labels positioned but returns a null box.
Bbox Axis::layout(double dpi)
{
    m_layoutDpi = dpi;
    m_placed = visibleTicks(dpi);
    const double pt = dpi / 72.0;
    const Bbox box = m_axes->windowBox();
    Bbox all = Bbox::null();
    Bbox labels1 = Bbox::null(), labels2 = Bbox::null();
    const double s1 = spineCoord(false, dpi), s2 = spineCoord(true, dpi);
    for (const Placed &p : m_placed) {
        const TickStyle &st = p.major ? m_major : m_minor;
        Tick &t = (p.major ? m_majorTicks : m_minorTicks)[std::size_t(p.loc)];
        // Labels are pushed away by the part of the mark that lies outside the spine. At 144 dpi
        // with size 4 and pad 3, the distance is (3 + 4) * 2 = 14 pixels for "out", 10 for "inout"
        // and 6 for "in".
        const double out = st.direction == "out" ? st.size : st.direction == "inout" ? st.size / 2 : 0;
        const double pad = (st.pad + out) * pt;
        t.label1->setTransform(identityTransform());
        t.label2->setTransform(identityTransform());
        if (m_isX) {
            t.label1->setPosition(p.disp, s1 - pad);
            // Rotated x labels are anchored at an end instead of the middle, so that the end of
            // the text stays at its tick.
            t.label1->setHa(st.labelrotation == 0 ? "center" : "right");
            t.label1->setVa("top");
            t.label2->setPosition(p.disp, s2 + pad);
            t.label2->setHa(st.labelrotation == 0 ? "center" : "left");
            t.label2->setVa("bottom");
        } else {
            t.label1->setPosition(s1 - pad, p.disp);
            t.label1->setHa("right");
            t.label1->setVa("center_baseline");
            t.label2->setPosition(s2 + pad, p.disp);
            t.label2->setHa("left");
            t.label2->setVa("center_baseline");
        }
        if (!m_visible)
            continue;
        if (st.label1On && t.label1->visible()) {
            const Bbox b = t.label1->windowExtent(dpi);
            labels1 = labels1.unite(b);
        }
        if (st.label2On && t.label2->visible()) {
            const Bbox b = t.label2->windowExtent(dpi);
            labels2 = labels2.unite(b);
        }
        // tick marks outside the axes count for the layout too
        if (st.tick1On && out > 0) {
            const double e = s1 - out * pt;
            all = all.unite(m_isX ? Bbox{p.disp, e, p.disp, s1} : Bbox{e, p.disp, s1, p.disp});
        }
        if (st.tick2On && out > 0) {
            const double e = s2 + out * pt;
            all = all.unite(m_isX ? Bbox{p.disp, s2, p.disp, e} : Bbox{s2, p.disp, e, p.disp});
        }
    }
    // Holds the tick labels of both sides without the marks.
    m_tickLabelBox = labels1.unite(labels2);
    all = all.unite(labels1).unite(labels2);
    if (!m_visible)
        return Bbox::null();
    // axis label
    Text &lab = *m_label;
    lab.setTransform(identityTransform());
    const double padPx = m_labelpad * pt;
    const bool second = m_labelPosition == (m_isX ? "top" : "right");
    if (m_isX) {
        const double x = m_labelLoc == "left" ? box.x0 : m_labelLoc == "right" ? box.x1 : (box.x0 + box.x1) / 2;
        double y;
        if (!second) {
            // The axis label goes below the lowest of the spine, the axes box, the tick labels and
            // the tips of the marks. The marks are looked at separately because the labels may be
            // switched off.
            double edge = std::min(s1, box.y0);
            if (!labels1.isNull())
                edge = std::min(edge, labels1.y0);
            for (const Placed &p : m_placed) {
                const TickStyle &st = p.major ? m_major : m_minor;
                if (st.tick1On && st.direction != "in")
                    edge = std::min(edge, s1 - (st.direction == "out" ? st.size : st.size / 2) * pt);
            }
            // An aligned coordinate replaces the edge found here, and the padding is still added.
            // With 8 pixels of padding, an edge at 50 gives 42, while an aligned coordinate of 40
            // gives 32.
            y = (m_alignedCoord ? *m_alignedCoord : edge) - padPx;
        } else {
            double edge = std::max(s2, box.y1);
            if (!labels2.isNull())
                edge = std::max(edge, labels2.y1);
            y = (m_alignedCoord ? *m_alignedCoord : edge) + padPx;
        }
        lab.setPosition(x, y);
    } else {
        const double y = m_labelLoc == "bottom" ? box.y0 : m_labelLoc == "top" ? box.y1 : (box.y0 + box.y1) / 2;
        double x;
        if (!second) {
            // The same search turned sideways: the leftmost of spine, box, labels and mark tips,
            // with the label to the left of it.
            double edge = std::min(s1, box.x0);
            if (!labels1.isNull())
                edge = std::min(edge, labels1.x0);
            for (const Placed &p : m_placed) {
                const TickStyle &st = p.major ? m_major : m_minor;
                if (st.tick1On && st.direction != "in")
                    edge = std::min(edge, s1 - (st.direction == "out" ? st.size : st.size / 2) * pt);
            }
            x = (m_alignedCoord ? *m_alignedCoord : edge) - padPx;
        } else {
            double edge = std::max(s2, box.x1);
            if (!labels2.isNull())
                edge = std::max(edge, labels2.x1);
            x = (m_alignedCoord ? *m_alignedCoord : edge) + padPx;
        }
        lab.setPosition(x, y);
    }
    // offset text (ScalarFormatter offset / scientific multiplier)
    m_offsetText->setTransform(identityTransform());
    // Read after visibleTicks() has run the formatter over the current locations, so the text
    // belongs to this set of ticks.
    m_offsetText->setText(m_majorFormatter->offsetText());
    if (m_isX) {
        // On x the offset text hangs three points below the tick labels at the right end, or below
        // the spine or box when there are no labels. On y it sits three points above the top left
        // corner of the box.
        const double y = (labels1.isNull() ? std::min(s1, box.y0) : labels1.y0) - 3 * pt;
        m_offsetText->setPosition(box.x1, y);
        m_offsetText->setHa("right");
        m_offsetText->setVa("top");
    } else {
        const double y = box.y1 + 3 * pt;
        m_offsetText->setPosition(box.x0, y);
        m_offsetText->setHa("left");
        m_offsetText->setVa("bottom");
    }
    if (!lab.text().isEmpty() && lab.visible()) {
        // draw-time alignment: x labels hang below/above, y labels sit beside the axis
        Text probe = lab;
        if (m_isX) {
            probe.setHa(m_labelLoc == "left" ? "left" : m_labelLoc == "right" ? "right" : "center");
            probe.setVa(second ? "bottom" : "top");
        } else {
            probe.setRotation(90 + 0 * lab.rotation());
            probe.setHa(second ? "left" : "right");
            probe.setVa(m_labelLoc == "bottom" ? "bottom" : m_labelLoc == "top" ? "top" : "center");
        }
        all = all.unite(probe.windowExtent(dpi));
    }
    if (!m_offsetText->text().isEmpty())
        all = all.unite(m_offsetText->windowExtent(dpi));
    return all;
}

// Draws one line across the axes box for each placed tick whose style has the grid on, using the
// positions from the last layout().
void Axis::drawGrid(Renderer &r)
{
    if (!m_visible)
        return;
    const Bbox box = m_axes->windowBox();
    for (const Placed &p : m_placed) {
        const TickStyle &st = p.major ? m_major : m_minor;
        if (!st.gridOn)
            continue;
        GraphicsContext gc;
        QColor c = toRgba(st.gridColor).toQColor();
        // The grid alpha multiplies the alpha of the colour: 0.5 on a colour that is itself at 0.5
        // gives 0.25.
        c.setAlphaF(float(st.gridAlpha * c.alphaF()));
        gc.color = c;
        gc.linewidth = st.gridLinewidth;
        gc.dashes = dashPattern(st.gridLinestyle, st.gridLinewidth);
        gc.cap = Qt::SquareCap;
        gc.clip = box;
        double x[2], y[2];
        if (m_isX) {
            x[0] = x[1] = p.disp;
            y[0] = box.y0;
            y[1] = box.y1;
        } else {
            y[0] = y[1] = p.disp;
            x[0] = box.x0;
            x[1] = box.x1;
        }
        r.drawPolyline(x, y, 2, gc);
    }
}

// Draws marks, tick labels, axis label and offset text from the state left by layout(). Label
// positions include padding scaled by the dpi given there, so the renderer should have the same
// dpi.
void Axis::draw(Renderer &r)
{
    if (!m_visible)
        return;
    const double dpi = r.dpi();
    const double pt = dpi / 72.0;
    const double s1 = spineCoord(false, dpi), s2 = spineCoord(true, dpi);
    for (const Placed &p : m_placed) {
        const TickStyle &st = p.major ? m_major : m_minor;
        Tick &t = (p.major ? m_majorTicks : m_minorTicks)[std::size_t(p.loc)];
        GraphicsContext gc;
        gc.color = toRgba(st.color).toQColor();
        gc.linewidth = st.width;
        gc.cap = Qt::FlatCap;
        const double L = st.size * pt;
        // Splits the mark at the spine into an outward and an inward part. With L = 8, "out" gives
        // 8 and 0, "inout" 4 and 4, "in" 0 and 8.
        const double outLen = st.direction == "out" ? L : st.direction == "inout" ? L / 2 : 0;
        const double inLen = st.direction == "in" ? L : st.direction == "inout" ? L / 2 : 0;
        // a mark at the spine, outward and inward of it
        auto tick = [&](double spine, double sign) {
            if (m_isX)
                r.drawMark(p.disp, spine, 0, -sign * outLen, 0, sign * inLen, gc);
            else
                r.drawMark(spine, p.disp, -sign * outLen, 0, sign * inLen, 0, gc);
        };
        if (st.tick1On && L > 0)
            tick(s1, 1);
        // The sign turns the directions round, because outward is up or right on the second side
        // and down or left on the first.
        if (st.tick2On && L > 0)
            tick(s2, -1);
        if (st.label1On)
            t.label1->draw(r);
        if (st.label2On)
            t.label2->draw(r);
    }
    Text &lab = *m_label;
    if (!lab.text().isEmpty() && lab.visible()) {
        const bool second = m_labelPosition == (m_isX ? "top" : "right");
        Text probe = lab;
        if (m_isX) {
            probe.setHa(m_labelLoc == "left" ? "left" : m_labelLoc == "right" ? "right" : "center");
            probe.setVa(second ? "bottom" : "top");
        } else {
            probe.setRotation(90);
            probe.setHa(second ? "left" : "right");
            probe.setVa(m_labelLoc == "bottom" ? "bottom" : m_labelLoc == "top" ? "top" : "center");
        }
        probe.draw(r);
        // Remembers where the label was drawn; a label that is empty or hidden resets this to a
        // null box, so no old extent lingers.
        m_labelExtent = probe.windowExtent();
    } else {
        m_labelExtent = Bbox::null();
    }
    m_offsetText->draw(r);
}

}  // namespace tvn::plot
