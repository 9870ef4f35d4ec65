/*
 * Draws one or more series as grouped or stacked bars, over numbers or over named categories, and
 * reads, applies, saves and loads their look. The layout step computes bar centres and widths, and
 * drawing makes one bar container per series. Bar containers, label lists and layout sites share
 * the series index, which is also the number in the record's "rect0", "rect1" keys. Records are
 * checked whole before the bars change, and loading reads the file first and returns a function
 * that does the drawing.
 */
#include "chartdoc/barsartist.h"

#include <cmath>
#include <limits>

#include <QDateTime>
#include <QDebug>
#include <QTimeZone>

#include "base/dictread.h"
#include "base/errors.h"
#include "base/pyrepr.h"
#include "chartdoc/dataelement.h"
#include "chartdoc/recordkeys.h"
#include "h5/frame.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"
#include "plot/colors.h"
#include "plot/ticker.h"

namespace tvn::chartdoc {

// Gives the text Python would show for a value. Bools and doubles are handled first because
// QVariant's toString would write "true" for a bool, where "True" is wanted.
QString categoryText(const QVariant &v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (v.typeId() == QMetaType::Double)
        return std::isnan(v.toDouble()) ? QStringLiteral("nan") : pyFloatRepr(v.toDouble());
    if (!v.isValid() || v.isNull())
        return QStringLiteral("None");
    return v.toString();
}

QString datetime64Text(std::int64_t ns)
{
    // The smallest int64 marks a missing time. It must be caught before the arithmetic below,
    // which negates ns and would overflow on it.
    if (ns == std::numeric_limits<std::int64_t>::min())
        return QStringLiteral("NaT");
    // Rounds down also for times before 1970, so the rest is never negative: ns = -1 gives second
    // -1 and rest 999999999, which reads 23:59:59.999999999 of the day before the epoch.
    const std::int64_t second = ns >= 0 ? ns / 1000000000 : -((-ns + 999999999) / 1000000000);
    const std::int64_t rest = ns - second * 1000000000;
    const QDateTime t = QDateTime::fromSecsSinceEpoch(second, QTimeZone::utc());
    // QDateTime carries only whole seconds here; the nanoseconds are appended padded to nine
    // digits, so 5 becomes "000000005".
    return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.")) + QStringLiteral("%1").arg(rest, 9, 10, QLatin1Char('0'));
}

// Computes tick positions, bar width and the bar centres of each series. With isseq, x holds real
// positions; otherwise only its length counts and the positions are 0, 1, 2 and so on.
BarLayout preparedata(const std::vector<double> &x, size_t series, bool stacked, bool isseq)
{
    BarLayout l;
    l.isseq = isseq;
    l.barnum = x.size();
    // No series counts as one, which keeps the divisions by g below from dividing by zero.
    l.bargroup = std::max<size_t>(series, 1);
    const size_t n = l.barnum, g = l.bargroup;
    double step = 1;
    if (isseq) {
        // The bar width comes from the first gap alone: x of 0, 2, 5 gives a step of 2 for the
        // whole chart.
        l.ticksites = x;
        // one position has no step to take a width from: it gets the width of a category (a
        // one-row chart would otherwise fail with an index error)
        step = n < 2 ? 0.8 : std::abs(x[1] - x[0]);
    } else {
        l.ticksites.resize(n);
        for (size_t i = 0; i < n; ++i)
            l.ticksites[i] = double(i);
    }
    if (stacked) {
        l.barwidth = isseq ? step : 0.8;
        // Stacked series share the same centres and the full width; draw() separates them by their
        // base.
        l.sites.assign(g, l.ticksites);
        return l;
    }
    // categories share 0.8 of a step (rounded as shown to the user); numbers fill the step
    l.barwidth = isseq ? step / double(g) : std::round(0.8 / double(g) * 100) / 100;
    // Spreads the g bars evenly around each tick. Two series over categories get w = 0.4 and
    // centres at i - 0.2 and i + 0.2; three get w = 0.27 and centres at i - 0.27, i and i + 0.27.
    const double w = l.barwidth;
    l.sites.assign(g, std::vector<double>(n));
    for (size_t j = 0; j < g; ++j)
        for (size_t i = 0; i < n; ++i)
            l.sites[j][i] = l.ticksites[i] - w / 2 - (double(g) / 2 - 1) * w + w * double(j);
    return l;
}

Dict Barsartist::initparm()
{
    namespace k = recordkeys;
    // The starting entry for one bar set: an empty look, which readRecord() replaces, and the
    // default label settings. The error part is left out because only sets with error bars carry
    // it.
    Dict label = k::defaults(k::barLabel);
    label.insert(k::fontdict, k::defaults(k::barLabelFont).toVariant());
    Dict entry;
    entry.insert(k::barparm, Dict().toVariant());
    entry.insert(k::barlabelparm, label.toVariant());
    return entry;
}

void Barsartist::draw()
{
    const plot::SharedValues &x = *column("x");
    const auto ys = columns("y");
    const auto errs = columns("yerr");
    const QString orientation = m_options.value("orientation", QStringLiteral("vertical")).toString();
    const bool stacked = m_options.value("stacked").toBool();
    const QStringList xnames = m_options.value("xnames").toStringList();
    const QStringList ynames = m_options.value("ynames").toStringList();
    const QStringList categories = m_options.value("categories").toStringList();
    // The presence of the "categories" option alone decides the mode, so a numeric chart must not
    // carry it, not even as an empty list.
    const bool isseq = !m_options.contains("categories");
    if (!isseq && size_t(categories.size()) != x.size())
        throw ValueError(QStringLiteral("%1 categories for %2 bar positions").arg(categories.size()).arg(x.size()));
    m_layout = preparedata(x.toVector(), ys.size(), stacked, isseq);
    m_bars.clear();
    m_labels.clear();
    // An orientation other than these two draws no bars, though the layout is still computed.
    const bool vertical = orientation == QLatin1String("vertical");
    if (vertical || orientation == QLatin1String("horizontal")) {
        // Running sum per position, where the next stacked series starts: values 1 and 2 at one
        // position give bars from 0 to 1 and from 1 to 3.
        std::vector<double> base(x.size(), 0.0);
        for (size_t j = 0; j < ys.size(); ++j) {
            plot::BarOptions o;
            o.width = {m_layout.barwidth};
            o.linewidth = {0};
            if (stacked)
                o.bottom = base;
            // Errors pair with series by order; series beyond the last error column get none. They
            // run along the value axis, so horizontal bars take them as xerr.
            if (j < errs.size())
                (vertical ? o.yerr : o.xerr) = plot::ErrorValues{errs[j]->toVector(), {}};
            // A series without a name falls back to the element's name plus its index.
            o.label = ynames.value(qsizetype(j), QStringLiteral("%1%2").arg(m_name).arg(j));
            o.errorKw.insert("elinewidth", 1);
            o.errorKw.insert("capsize", 1);
            o.errorKw.insert("capthick", 1);
            const std::vector<double> &sites = m_layout.sites[j];
            auto bars = vertical ? m_ax->bar(sites, ys[j]->toVector(), o) : m_ax->barh(sites, ys[j]->toVector(), o);
            if (stacked)
                for (size_t i = 0; i < base.size(); ++i)
                    base[i] += (*ys[j])[i];
            m_bars.push_back(bars);
            // An empty label list per set keeps m_labels in step with m_bars; applyRecord()
            // indexes both with the same number.
            m_labels.emplace_back();
            m_containers.push_back(bars);
            for (const auto &p : bars->patches())
                own(p);
        }
        plot::Axis &cat = vertical ? m_ax->xaxis() : m_ax->yaxis();
        (vertical ? m_ax->setXlabel(xnames.value(0)) : m_ax->setYlabel(xnames.value(0)));
        if (isseq)
            cat.setMajorLocator(std::make_shared<plot::AutoLocator>());
        else
            cat.setTicks(m_layout.ticksites, categories);
        (vertical ? m_ax->setYlabel(QStringLiteral("Value")) : m_ax->setXlabel(QStringLiteral("Value")));
        // Positions count upwards, so turning the y axis over puts the first category at the top.
        if (!vertical)
            m_ax->invertYaxis();
    }
    m_ax->setMargins(0.05, 0.05);
}

Dict Barsartist::readRecord() const
{
    namespace k = recordkeys;
    Dict out;
    for (size_t j = 0; j < m_bars.size(); ++j) {
        const plot::BarContainer &c = *m_bars[j];
        if (c.patches().empty())
            throw ValueError(QStringLiteral("bar set %1 holds no bars").arg(j));
        // The first bar speaks for its whole set, since applyRecord() gives the bars of a set the
        // same look.
        const plot::Rectangle &r = *c.patches().front();
        Dict bar;
        bar.insert(k::label, c.label());
        for (const k::KeyProperty &p : k::barLook) {
            const QVariant v = r.get(QLatin1String(p.property));
            const bool colour = QLatin1String(p.property).endsWith(QLatin1String("color"));
            bar.insert(QString::fromLatin1(p.key), colour ? QVariant(hexAlpha(v)) : v);
        }
        // "width" in the record is the thickness across the category axis, which for horizontal
        // bars is the rectangle's height.
        bar.insert(k::width, c.orientation() == QLatin1String("vertical") ? r.width() : r.height());
        Dict entry = initparm();
        entry.insert(k::barparm, bar.toVariant());
        if (const plot::ErrorbarContainerPtr &e = c.errorbar()) {
            if (e->caplines().empty() || e->barlinecols().empty())
                throw ValueError(QStringLiteral("the error bars of bar set %1 have no caps or lines").arg(j));
            const plot::Artist &lines = *e->barlinecols().front();
            QVariant color = lines.get("color");
            // The lines may report one colour per line as a list of lists; the first is taken. A
            // flat list of numbers is already a single colour and stays as it is.
            if (color.typeId() == QMetaType::QVariantList && !color.toList().isEmpty() &&
                color.toList().first().typeId() == QMetaType::QVariantList)
                color = color.toList().first();
            Dict errline;
            errline.insert(k::linewidth, lines.get("linewidth"));
            // Written as a solid line whatever the artist holds.
            errline.insert(k::linestyle, "-");
            errline.insert(k::linecolor, hexAlpha(color));
            const plot::Line2D &cap = *e->caplines().front();
            Dict marker;
            for (const k::KeyProperty &p : k::marker)
                marker.insert(QString::fromLatin1(p.key), cap.get(QLatin1String(p.property)));
            Dict err;
            err.insert(k::errorline, errline.toVariant());
            err.insert(k::errormarker, marker.toVariant());
            entry.insert(k::errorparm, err.toVariant());
        }
        out.insert(QStringLiteral("rect%1").arg(j), entry.toVariant());
    }
    return out;
}

void Barsartist::dropLabels(size_t i)
{
    // A label whose removal throws ValueError is skipped so that the others still come off, and
    // the list is emptied either way.
    for (const auto &t : m_labels[i])
        try {
            t->remove();
        } catch (const ValueError &) {
        }
    m_labels[i].clear();
}

void Barsartist::applyRecord(const Dict &parm)
{
    // the record of stored charts before the per-set entries: face colours only
    if (parm.contains(QStringLiteral("facecolors"))) {
        const QVariantList colors = requireList(parm.value("facecolors"), "facecolors");
        if (size_t(colors.size()) != m_bars.size())
            throw ValueError(
                QStringLiteral("facecolors holds %1 colours for %2 bar sets").arg(colors.size()).arg(m_bars.size()));
        // Parses the colours first, so a bad one throws while the bars are still unchanged.
        for (const QVariant &c : colors)
            plot::toRgba(c);
        for (size_t j = 0; j < m_bars.size(); ++j)
            for (const auto &p : m_bars[j]->patches())
                p->set(Dict{{"facecolor", colors[qsizetype(j)]}});
        // A record with "facecolors" ends here; its other keys are not read.
        return;
    }
    // everything is read and checked before the first bar changes
    struct Step {
        // One checked change, ready to apply. The width stays apart from props because orientation
        // decides which side it sets, and the two optionals stay empty for sets without error
        // bars.
        size_t set;
        Dict props;
        double width;
        bool labels;
        plot::BarLabelOptions label;
        std::optional<Dict> lineprops, capprops;
    };
    namespace k = recordkeys;
    std::vector<Step> steps;
    for (auto it = parm.begin(); it != parm.end(); ++it) {
        bool ok = false;
        // "rect2" gives set 2. A key without the prefix or without a number leaves ok false and is
        // refused, as is a number with no bar set.
        const size_t j = it.key().startsWith(QLatin1String("rect")) ? it.key().mid(4).toULong(&ok) : 0;
        if (!ok || j >= m_bars.size())
            throw KeyError(QStringLiteral("'%1'").arg(it.key()));
        const QByteArray key = it.key().toUtf8();
        const auto entry = recordArg(it.value(), key.constData());
        if (!entry)
            throw TypeError(QStringLiteral("'%1' must be a record, not None").arg(it.key()));
        Step s{j, {}, 0, false, {}, {}, {}};
        const Dict bar = requiredRecord(*entry, k::barparm);
        for (const k::KeyProperty &p : k::barLook)
            s.props.insert(QString::fromLatin1(p.property), requiredValue(bar, p.key));
        s.props.insert(k::linewidth, requireNumber(s.props.value(k::linewidth), k::linewidth));
        s.width = requireNumber(requiredValue(bar, k::width), k::width);
        // refused whole before anything changes: such a value draws nothing sensible
        if (!std::isfinite(s.width) || s.width < 0)
            throw ValueError(QStringLiteral("bar width must be a finite number >= 0, not %1").arg(s.width));
        // A throwaway rectangle takes the properties first, so one that it refuses throws here and
        // not halfway through the real bars.
        plot::Rectangle scratch(QPointF(0, 0), 1, 1);
        scratch.set(s.props);
        const Dict lab = requiredRecord(*entry, k::barlabelparm);
        s.labels = requiredValue(lab, k::exist).toBool();
        if (s.labels) {
            const Dict font = requiredRecord(lab, k::fontdict);
            // These settings have their own entries in the label record. A second value in the
            // font would clash with them; its colour, for one, would be silently overwritten
            // below.
            for (const char *dup : {k::labelType, k::padding, k::color, k::fmt})
                if (font.contains(QLatin1String(dup)))
                    throw TypeError(QStringLiteral("bar_label() got multiple values for keyword argument '%1'")
                                        .arg(QLatin1String(dup)));
            s.label.props = font;
            s.label.props.insert(k::color, requiredValue(lab, k::color));
            s.label.labelType = readText(lab, k::labelType);
            s.label.padding = readNumber(lab, k::padding);
            s.label.fmt = readText(lab, k::fmt);
            if (s.label.labelType != QLatin1String("center") && s.label.labelType != QLatin1String("edge"))
                throw ValueError(
                    QStringLiteral("label_type must be 'edge' or 'center', not '%1'").arg(s.label.labelType));
            plot::toRgba(s.label.props.value(k::color));
        }
        // The error part is required only where the set has error bars; elsewhere it is not looked
        // at.
        if (m_bars[j]->errorbar()) {
            const Dict err = requiredRecord(*entry, k::errorparm);
            const Dict line = requiredRecord(err, k::errorline);
            const Dict marker = requiredRecord(err, k::errormarker);
            Dict lp;
            for (const k::KeyProperty &p : k::stroke)
                lp.insert(QString::fromLatin1(p.property), requiredValue(line, p.key));
            Dict cp;
            for (const k::KeyProperty &p : k::marker)
                cp.insert(QString::fromLatin1(p.property), requiredValue(marker, p.key));
            const double size = requireNumber(cp.value("markersize"), "markersize");
            // refused whole before anything changes: a cap this size would allocate without bound
            if (!std::isfinite(size) || size < 0 || size > 1000)
                throw ValueError(QStringLiteral("markersize must lie in [0, 1000], not %1").arg(size));
            // Same trial run as for the rectangle, here for the cap properties.
            plot::Line2D capScratch;
            capScratch.set(cp);
            plot::toRgba(lp.value("color"));
            s.lineprops = lp;
            s.capprops = cp;
        }
        steps.push_back(std::move(s));
    }
    // From here on the chart changes. Sets the record does not name keep their look.
    for (const Step &s : steps) {
        const plot::BarContainer &c = *m_bars[s.set];
        const bool vertical = c.orientation() == QLatin1String("vertical");
        for (const auto &r : c.patches()) {
            r->set(s.props);
            // each bar keeps its centre
            if (vertical) {
                // Uses the old width, so it must run before setWidth. A bar at x = 1 with width
                // 0.4 narrowed to 0.2 moves to x = 1.1, and its centre stays at 1.2.
                r->setX(r->width() / 2 - s.width / 2 + r->x());
                r->setWidth(s.width);
            } else {
                r->setY(r->height() / 2 - s.width / 2 + r->y());
                r->setHeight(s.width);
            }
        }
        // Old labels go first, so applying a record twice does not pile them up, and a record with
        // labels off clears them.
        dropLabels(s.set);
        if (s.labels)
            m_labels[s.set] = m_ax->barLabel(c, s.label);
        if (s.lineprops) {
            const plot::ErrorbarContainer &e = *c.errorbar();
            // The error lines of a set are styled through their first collection, the one
            // readRecord() reads; the caps are separate artists and are set one by one.
            e.barlinecols().front()->set(*s.lineprops);
            for (const auto &cap : e.caplines())
                cap->set(*s.capprops);
        }
    }
}

void Barsartist::remove()
{
    // Bar labels are made in applyRecord() and never passed to own(), so they are taken off here.
    for (size_t i = 0; i < m_labels.size(); ++i)
        dropLabels(i);
    Dataelement::remove();
}

void Barsartist::save(const h5::Group &group) const
{
    const plot::SharedValues &x = *column("x");
    const auto ys = columns("y");
    const auto errs = columns("yerr");
    QStringList labels = {"x", "y"};
    // stage() reads the "yerrdata" table only when this list names "yerr", so the entry and the
    // table must be written under the same condition.
    if (!errs.empty())
        labels << "yerr";
    h5::PyDictItems info = elementInfo(artisttype(), m_name, m_parm, m_ax);
    info.emplace_back(h5::PyValue("xnames"), tupleOf(m_options.value("xnames").toStringList()));
    info.emplace_back(h5::PyValue("ynames"), tupleOf(m_options.value("ynames").toStringList()));
    info.emplace_back(h5::PyValue("orientation"),
                      h5::PyValue(m_options.value("orientation", QStringLiteral("vertical")).toString()));
    info.emplace_back(h5::PyValue("stacked"), h5::PyValue(m_options.value("stacked").toBool()));
    info.emplace_back(h5::PyValue("datalabel"), tupleOf(labels));
    writeElementInfo(group, artisttype(), std::move(info));
    // x as a series: the positions' numbers, or the categories' texts
    if (m_options.contains("categories")) {
        // Stored as objects, not numbers: when loading, the column's type is what tells categories
        // from positions.
        h5::SeriesData xs;
        xs.index = h5::Axis::range(x.size());
        xs.values.dtype = DType::Object;
        for (const QString &t : m_options.value("categories").toStringList())
            xs.values.obj.emplace_back(t);
        h5::putSeries(group, QStringLiteral("xdata"), xs);
    } else {
        putNumberSeries(group, QStringLiteral("xdata"), x.toVector());
    }
    h5::putFrame(group, QStringLiteral("ydata"), frameOf(ys, x.size()));
    if (!errs.empty())
        h5::putFrame(group, QStringLiteral("yerrdata"), frameOf(errs, x.size()));
}

std::function<void()> Barsartist::stage(plot::Axes *ax, const h5::Group &group)
{
    // groups of the older layout (no "xdata") still open: the user's stored figures hold them
    if (!group.hasChild(QStringLiteral("xdata")))
        return Dataelement::stage(ax, group);
    const Dict info = storedInfo(group);
    const QString name = readText(info, "name");
    const QStringList labels =
        textsOf(requiredValue(info, "datalabel"), QStringLiteral("element '%1': datalabel").arg(name));
    // x as a series (or the one-column frame of earlier files): numbers, or texts of categories
    const h5::ColumnData xs = oneDimensional(group, QStringLiteral("xdata"), name + "/xdata");
    QStringList categories;
    std::vector<double> x;
    // Float and integer columns are positions; other types become category texts.
    const bool isseq = xs.dtype == DType::Float64 || xs.dtype == DType::Int64;
    if (isseq) {
        x = numericValues(xs, name + "/xdata");
    } else {
        for (size_t i = 0; i < xs.size(); ++i) {
            categories << (xs.dtype == DType::DateTime64 ? datetime64Text(xs.i64[i])
                           : xs.dtype == DType::Bool     ? categoryText(bool(xs.b[i]))
                                                         : categoryText(h5::toVariant(xs.cell(i))));
            // Categories stand at 0, 1, 2, the same positions preparedata() gives them.
            x.push_back(double(i));
        }
    }
    Columns data{{"x", std::move(x)}};
    for (auto &y : float64Columns(h5::getFrame(group, QStringLiteral("ydata")), name + "/ydata"))
        data.push_back({"y", std::move(y)});
    if (labels.contains(QStringLiteral("yerr")))
        for (auto &e : float64Columns(h5::getFrame(group, QStringLiteral("yerrdata")), name + "/yerrdata"))
            data.push_back({"yerr", std::move(e)});
    // Drawing walks the series with x's length, so a shorter column would be read past its end.
    for (const Column &c : data)
        if (c.values.size() != data.front().values.size())
            throw FormatError(QStringLiteral("element '%1': column '%2' differs in length from x").arg(name, c.key));
    const QString orientation = readText(info, "orientation");
    if (orientation != QLatin1String("vertical") && orientation != QLatin1String("horizontal"))
        throw FormatError(QStringLiteral("element '%1': orientation '%2'").arg(name, orientation));
    Dict options;
    options.insert("orientation", orientation);
    options.insert("stacked", requireBool(requiredValue(info, "stacked"), "stacked"));
    // the names are a tuple or nothing, as the element takes them
    for (const char *key : {"xnames", "ynames"}) {
        const QVariant &names = requiredValue(info, key);
        options.insert(key, isNone(names) ? QStringList()
                                          : textsOf(names, QStringLiteral("element '%1': %2").arg(name, key)));
    }
    if (!isseq)
        options.insert("categories", categories);
    const auto parm = recordArg(info.value("plotparm"), "plotparm");
    // The x name comes first, empty when there is none, so the first series' name sits at index 1,
    // where fitobjdata() looks for it.
    const QStringList longnames =
        QStringList{options.value("xnames").toStringList().value(0)} + options.value("ynames").toStringList();
    // Nothing in the element has changed until this runs. It moves the columns out, so it can be
    // called only once, and it holds a bare this, so the element must still exist then.
    return [this, ax, name, parm, longnames, options, data = std::move(data)]() mutable {
        m_name = name;
        create(ax, std::move(data), longnames, {}, options);
        setName(name);
        // The look comes last because it applies to bars, which exist only after create().
        applyStoredLook(name, parm);
    };
}

double Barsartist::zorder() const
{
    // The first bar found answers for the whole element; without bars the result is 1.
    for (const plot::BarContainerPtr &c : m_bars)
        if (!c->patches().empty())
            return c->patches().front()->zorder();
    return 1;
}

void Barsartist::setZorder(double num)
{
    if (!std::isfinite(num))
        throw ValueError(QStringLiteral("zorder must be a finite number, not %1").arg(num));
    // Bars, error bars and labels get the same number, so they move together in front of or behind
    // other elements.
    for (size_t j = 0; j < m_bars.size(); ++j) {
        for (const auto &p : m_bars[j]->patches())
            p->setZorder(num);
        if (const plot::ErrorbarContainerPtr &e = m_bars[j]->errorbar()) {
            for (const auto &l : e->caplines())
                l->setZorder(num);
            for (const auto &l : e->barlinecols())
                l->setZorder(num);
        }
        if (j < m_labels.size())
            for (const auto &t : m_labels[j])
                t->setZorder(num);
    }
}

// the kind is fit-enabled: without the positions and first series of bars over numbers here its
// Fit entry would find nothing to fit
std::vector<FitColumn> Barsartist::fitobjdata() const
{
    const auto ys = columns("y");
    // Categories have no numeric x to fit, so they give no columns.
    if (!m_layout.isseq || ys.empty() || m_layout.sites.empty())
        return {};
    // The x values are the bar centres of the first series, not the ticks: with two grouped series
    // over x = 0, 1 the width is 0.5 and the centres are -0.25 and 0.75.
    return {{m_longnames.value(0, "X"), m_layout.sites.front(), QString(), QStringLiteral("float64")},
            {m_longnames.value(1, "Y"), ys.front()->toVector(), QString(), QStringLiteral("float64")}};
}

}  // namespace tvn::chartdoc
