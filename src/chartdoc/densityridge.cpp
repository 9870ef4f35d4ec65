/*
 * Turns columns of samples into filled density curves and keeps the element's record, copy and
 * stored form in step with them. estimate builds a table from the samples, drawPolygons makes
 * polygons from that table, and readRecord takes the look back from the polygons and the
 * estimation settings from m_parm. Drawing does not estimate, so m_kde has to be filled before
 * draw runs. New input is checked, and new curves are computed, before the state in use is
 * replaced, so a bad column or record leaves the former drawing standing.
 */
#include "chartdoc/densityridge.h"

#include <algorithm>
#include <cmath>

#include <QDebug>

#include "base/dictread.h"
#include "base/errormessage.h"
#include "base/errors.h"
#include "base/executor.h"
#include "chartdoc/recordkeys.h"
#include "h5/frame.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"
#include "plot/colors.h"
#include "plot/stats.h"

namespace tvn::chartdoc {

namespace {

// Takes a list with one entry per polygon out of the record. Too short a list throws here, because
// applyRecord indexes the lists by polygon number; a longer one passes and its surplus is not
// used.
QVariantList listOf(const Dict &parm, const char *key, size_t polygons)
{
    const QVariantList l = requireList(requiredValue(parm, key), key);
    if (size_t(l.size()) < polygons)
        throw ValueError(
            QStringLiteral("%1 holds %2 entries for %3 polygons").arg(QLatin1String(key)).arg(l.size()).arg(polygons));
    return l;
}

// The number of points, checked: the table is allocated from it.
long long pointsOf(const QVariant &v)
{
    const long long num = requireInteger(v, "num");
    // At least two points, since estimate divides the range by num - 1; the upper bound caps the
    // memory one number can ask for, two vectors of num doubles per column.
    if (num < 2 || num > Densityridges::kMaxPoints)
        throw ValueError(QStringLiteral("num must lie in [2, %1], not %2").arg(Densityridges::kMaxPoints).arg(num));
    return num;
}

// "scott", "silverman" or a positive bandwidth factor.
void checkBandwidth(const QVariant &v)
{
    if (pyKind(v) == PyKind::Str) {
        const QString s = v.toString();
        if (s != QLatin1String("scott") && s != QLatin1String("silverman"))
            throw ValueError(QStringLiteral("`bw_method` should be 'scott', 'silverman', a scalar or a callable."));
        return;
    }
    if (pyKind(v) != PyKind::Int && pyKind(v) != PyKind::Float)
        throw ValueError(QStringLiteral("`bw_method` should be 'scott', 'silverman', a scalar or a callable."));
    const double f = v.toDouble();
    if (!std::isfinite(f) || f <= 0)
        throw ValueError(QStringLiteral("a bandwidth factor must be a positive number, not %1").arg(f));
}

Dict defaultRecord()
{
    return recordkeys::defaults(recordkeys::ridgeStart);
}

double alphaOf(const QVariant &v)
{
    const double a = requireNumber(v, "alpha");
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // refused as well.
    if (!(a >= 0 && a <= 1))
        throw ValueError(QStringLiteral("alpha (%1) is outside 0-1 range").arg(a));
    return a;
}

// The estimation settings of a record; a value it cannot use throws, so a stored one is never
// drawn with (and saved back as) the defaults.
struct Settings {
    QVariant bw;
    long long num;
    double alpha;
};
// Checks all three settings together, so even draw, which wants only alpha, stops on a record with
// a bad num or bandwidth.
Settings settingsOf(const Dict &parm)
{
    namespace k = recordkeys;
    const QVariant &bw = requiredValue(parm, k::bwMethod);
    checkBandwidth(bw);
    return {bw, pointsOf(requiredValue(parm, k::num)), alphaOf(requiredValue(parm, k::alpha))};
}

}  // namespace

Densityridges::Densityridges()
{
    m_name = QStringLiteral("kde1");
    m_parm = defaultRecord();
}

// Works on the columns in parallel: column i writes just table[2i], table[2i + 1] and errors[i],
// so the tasks share nothing they write and need no lock. With three columns the table has six
// entries, and column 2 fills entries 4 and 5. The element itself is left as it is; the caller
// decides when the result replaces m_kde.
std::vector<std::vector<double>> Densityridges::estimate(const QVariant &bwMethod, long long num) const
{
    checkBandwidth(bwMethod);
    pointsOf(num);
    const auto cols = columns("z");
    const size_t c = cols.size();
    std::vector<std::vector<double>> table(2 * c);
    std::vector<QString> errors(c);
    const bool named = pyKind(bwMethod) == PyKind::Str;
    const QString rule = named ? bwMethod.toString() : QStringLiteral("scott");
    const std::optional<double> factor = named ? std::nullopt : std::optional<double>(bwMethod.toDouble());
    tvn::parallelFor(c, 1, [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            // missing values of a ragged sheet are no samples: the padding is no data, and with it
            // the estimate fails and the chart closes
            std::vector<double> z;
            z.reserve(cols[i]->size());
            for (double v : *cols[i])
                if (!std::isnan(v))
                    z.push_back(v);
            try {
                const plot::GaussianKde kde(z, rule, factor);
                const auto [lo, hi] = std::minmax_element(z.begin(), z.end());
                std::vector<double> grid(static_cast<size_t>(num));
                // For samples from 0 to 2 and num 5 the step is 0.5 and the grid 0, 0.5, 1, 1.5,
                // 2. The last point is then set to the maximum itself, as lo + (num - 1) * step
                // can miss it by rounding.
                const double step = (*hi - *lo) / double(num - 1);
                for (long long k = 0; k < num; ++k)
                    grid[size_t(k)] = *lo + double(k) * step;
                grid.back() = *hi;
                // The density comes first because it reads the grid, which the next line moves
                // into the table.
                table[2 * i + 1] = kde.evaluate(grid);
                table[2 * i] = std::move(grid);
            } catch (const std::exception &e) {
                // A failure is kept as text and thrown after the loop; going through the columns
                // in order there names the first bad one, whichever task failed first.
                errors[i] = errorMessage(e);
            }
        }
    });
    for (size_t i = 0; i < c; ++i)
        if (!errors[i].isEmpty())
            throw ValueError(QStringLiteral("the density of '%1' cannot be estimated: %2")
                                 .arg(m_longnames.value(qsizetype(i)), errors[i]));
    return table;
}

void Densityridges::create(plot::Axes *ax, const std::vector<std::vector<double>> &z, QStringList longnames,
                           QStringList units)
{
    if (longnames.isEmpty())
        longnames = QStringList{"X", "Y"};
    if (units.isEmpty())
        units = QStringList{QString(), QString()};
    // The default names X and Y are enough for one or two columns; three columns without names end
    // here, because 2 < 3. Surplus names are accepted.
    if (size_t(longnames.size()) < z.size())
        throw ValueError(QStringLiteral("%1 names for %2 density columns").arg(longnames.size()).arg(z.size()));
    if (z.empty())
        throw ValueError(QStringLiteral("a density polygon needs at least one column"));
    // estimated on a scratch element first, so a column that fails leaves this one as it was
    Densityridges scratch;
    for (const auto &c : z)
        scratch.m_data.push_back({"z", c});
    scratch.m_longnames = longnames;
    const Settings s = settingsOf(m_parm);
    std::vector<std::vector<double>> table = scratch.estimate(s.bw, s.num);
    // The table goes in before the base class takes over, since draw() reads m_kde; the old one is
    // held back and restored if that call throws.
    std::vector<std::vector<double>> old = std::exchange(m_kde, std::move(table));
    try {
        Dataelement::create(ax, std::move(scratch.m_data), std::move(longnames), std::move(units), {});
    } catch (...) {
        m_kde = std::move(old);
        throw;
    }
}

// Makes one polygon for each grid and density pair in the table. Clearing m_polygons only lets go
// of the pointers: former polygons have to be taken off the axes beforehand, as applyRecord does.
// The loop test uses 2 * i + 1 so that an empty table simply draws nothing.
void Densityridges::drawPolygons(double alpha)
{
    m_polygons.clear();
    for (size_t i = 0; 2 * i + 1 < m_kde.size(); ++i) {
        auto p = m_ax->fillBetween(m_kde[2 * i], m_kde[2 * i + 1], {}, alpha);
        p->setLabel(m_longnames.value(qsizetype(i)));
        m_polygons.push_back(p);
        own(p);
    }
}

void Densityridges::draw()
{
    drawPolygons(settingsOf(m_parm).alpha);
}

void Densityridges::dressAxes()
{
    m_ax->setXlabel("values");
    m_ax->setYlabel("Density");
}

Dict Densityridges::readRecord() const
{
    if (m_polygons.empty())
        throw ValueError(QStringLiteral("a density plot without polygons has no record"));
    QVariantList fc, ec, labels;
    for (const auto &p : m_polygons) {
        labels << p->label();
        const QVariantList faces = p->get("facecolor").toList();
        // A polygon without a face colour is recorded as "none", which keeps fc at one entry per
        // polygon, the length listOf asks for when the record is applied.
        const QVariant face = faces.isEmpty() ? QVariant(QStringLiteral("none")) : QVariant(hexAlpha(faces.front()));
        fc << face;
        // a polygon drawn without an outline stores its face colour as its edge, as the stored
        // figures of this kind have always had it
        const QVariantList edges = p->get("edgecolor").toList();
        ec << (edges.size() == 1 ? QVariant(hexAlpha(edges.front())) : face);
    }
    namespace k = recordkeys;
    const Settings s = settingsOf(m_parm);
    Dict out;
    out.insert(k::shortFace, fc);
    out.insert(k::shortEdge, ec);
    out.insert(k::label, labels);
    // One width stands for the whole element: applyRecord gives the same to every polygon, so
    // reading the last is enough.
    out.insert(k::edgewidth, m_polygons.back()->get("linewidth").toList().value(0));
    // Nothing in a polygon tells how its curve was estimated, so bandwidth and num come from
    // m_parm, and alpha with them.
    out.insert(k::bwMethod, s.bw);
    out.insert(k::num, s.num);
    out.insert(k::alpha, s.alpha);
    return out;
}

void Densityridges::applyRecord(const Dict &parm)
{
    // the whole record is checked, and a new table estimated, before any polygon changes
    namespace k = recordkeys;
    const size_t n = m_polygons.size();
    const QVariantList fc = listOf(parm, k::shortFace, n), ec = listOf(parm, k::shortEdge, n),
                       labels = listOf(parm, k::label, n);
    const double width = requireNumber(requiredValue(parm, k::edgewidth), k::edgewidth);
    if (!std::isfinite(width) || width < 0 || width > 1000)
        throw ValueError(QStringLiteral("edgewidth must lie in [0, 1000], not %1").arg(width));
    const double alpha = alphaOf(requiredValue(parm, k::alpha));
    const QVariant bw = requiredValue(parm, k::bwMethod);
    checkBandwidth(bw);
    const long long num = pointsOf(requiredValue(parm, k::num));
    // The results are dropped: the calls are there to make an unreadable colour throw now and not
    // halfway through the polygons.
    for (size_t i = 0; i < n; ++i) {
        plot::toRgba(fc[qsizetype(i)]);
        plot::toRgba(ec[qsizetype(i)]);
    }
    // either estimation setting changed: the curves are estimated afresh, so a new bandwidth
    // takes effect at once
    if (!pyEqual(parm.value(k::num), m_parm.value(k::num)) || !pyEqual(bw, m_parm.value(k::bwMethod))) {
        std::vector<std::vector<double>> table = estimate(bw, num);
        for (const auto &p : m_polygons) {
            try {
                p->remove();
            } catch (const ValueError &) {
            }
            // The old polygons leave m_artists too; otherwise artists no longer drawn would stay
            // listed beside the new ones.
            std::erase(m_artists, std::static_pointer_cast<plot::Artist>(p));
        }
        m_kde = std::move(table);
        drawPolygons(alpha);
        setName(m_name);
    }
    // estimate gives one curve per column as before, so the lists checked against the old count
    // still fit. The look is set whether or not the curves are new, and the record's labels
    // replace the long names drawPolygons gave.
    for (size_t i = 0; i < m_polygons.size(); ++i) {
        Dict props;
        props.insert("label", labels[qsizetype(i)].toString());
        props.insert("facecolor", fc[qsizetype(i)]);
        props.insert("alpha", alpha);
        props.insert("linewidth", width);
        props.insert("edgecolor", ec[qsizetype(i)]);
        m_polygons[i]->set(props);
    }
}

ElementPtr Densityridges::copy(plot::Axes *target) const
{
    if (!target)
        throw ValueError(QStringLiteral("a copy needs the axes to draw on"));
    auto el = std::make_shared<Densityridges>();
    el->m_name = m_name;
    el->m_ax = target;
    el->m_data = m_data;
    el->m_longnames = m_longnames;
    el->m_units = m_units;
    // the copy shows the source's curves: its table, not a new estimate
    el->m_kde = m_kde;
    el->m_parm = m_parm;
    el->draw();
    el->setName(m_name);
    // readRecord hands bandwidth and num through unchanged, so applyRecord finds them equal to the
    // source's and keeps the copied table, changing only the look.
    el->m_parm = el->readRecord();
    el->setPlotparm(m_parm);
    return el;
}

void Densityridges::save(const h5::Group &group) const
{
    const auto cols = columns("z");
    std::vector<const std::vector<double> *> table;
    for (const auto &c : m_kde)
        table.push_back(&c);
    h5::PyDictItems info = elementInfo(artisttype(), m_name, m_parm, m_ax);
    info.emplace_back(h5::PyValue("longnames"), tupleOf(m_longnames));
    info.emplace_back(h5::PyValue("units"), tupleOf(m_units));
    h5::putFrame(group, QStringLiteral("zdata"), frameOf(cols, cols.empty() ? 0 : cols.front()->size()));
    h5::putFrame(group, QStringLiteral("kdedata"), frameOf(table, m_kde.empty() ? 0 : m_kde.front().size()));
    writeElementInfo(group, artisttype(), std::move(info));
}

// Loads in two steps. Everything is read and checked into locals first and only then put into the
// members, so a bad group throws with the element untouched; nothing is drawn until the returned
// function runs. That function holds a bare this pointer, so the element must outlive it.
std::function<void()> Densityridges::stage(plot::Axes *ax, const h5::Group &group)
{
    const Dict info = storedInfo(group);
    const QString name = readText(info, "name");
    const QStringList longnames =
        textsOf(requiredValue(info, "longnames"), QStringLiteral("element '%1': longnames").arg(name));
    const QStringList units = textsOf(requiredValue(info, "units"), QStringLiteral("element '%1': units").arg(name));
    const auto parm = recordArg(requiredValue(info, "plotparm"), "plotparm");
    const auto z = float64Columns(h5::getFrame(group, QStringLiteral("zdata")), name + "/zdata");
    auto table = float64Columns(h5::getFrame(group, QStringLiteral("kdedata")), name + "/kdedata");
    // Two data columns need four table columns. The tests are ordered so that front() is reached
    // only with a table known to have columns; two rows is the least pointsOf permits.
    if (z.empty() || table.size() != 2 * z.size() || table.front().size() < 2)
        throw FormatError(QStringLiteral("element '%1': a density table of %2 columns and %3 rows for %4 columns")
                              .arg(name)
                              .arg(table.size())
                              .arg(table.empty() ? 0 : table.front().size())
                              .arg(z.size()));
    if (size_t(longnames.size()) < z.size())
        throw FormatError(QStringLiteral("element '%1' stores %2 names for %3 columns")
                              .arg(name)
                              .arg(longnames.size())
                              .arg(z.size()));
    Columns data;
    for (const auto &c : z)
        data.push_back({"z", c});
    m_ax = ax;
    m_name = name;
    m_data = std::move(data);
    m_longnames = longnames;
    m_units = units;
    m_kde = std::move(table);
    m_parm = parm ? *parm : defaultRecord();
    return [this, name, parm] {
        draw();
        setName(name);
        m_parm = readRecord();
        applyStoredLook(name, parm);
    };
}

}  // namespace tvn::chartdoc
