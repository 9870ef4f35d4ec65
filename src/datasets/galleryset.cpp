/*
 * Builds example frames, some from closed formulas and some from the process-wide random stream.
 * Random generators lock that stream themselves with a non-recursive mutex, so none may be called
 * while the lock is held. Some seed the stream and others carry on where the last one stopped,
 * which makes call order part of the data: tvngalleryset() fixes that order, and tracestoresets()
 * builds the gallery before its own sheets. Helpers that take a LegacyRandom leave the locking to
 * their caller.
 */
#include "datasets/galleryset.h"

#include <cmath>
#include <numbers>
#include <numeric>

#include <QDir>
#include <QLoggingCategory>

#include "base/errormessage.h"
#include "base/errors.h"
#include "config/settingsbase.h"
#include "core/sheetgrid.h"
#include "datasets/legacyrandom.h"
#include "io/texttable.h"

namespace tvn::datasets {

namespace {

Q_LOGGING_CATEGORY(lcDatasets, "tvn.datasets")

constexpr double kPi = std::numbers::pi;

// With endpoint the range is split into n - 1 steps, without it into n, so b itself is left out: 0
// to 2 pi in 4 gives 0, pi/2, pi, 3 pi/2. One point yields just a, and n of zero or less an empty
// vector.
std::vector<double> linspace(double a, double b, qsizetype n, bool endpoint = true)
{
    std::vector<double> v(std::size_t(std::max<qsizetype>(n, 0)));
    const qsizetype div = endpoint ? n - 1 : n;
    const double step = div > 0 ? (b - a) / double(div) : 0.0;
    for (qsizetype i = 0; i < n; ++i)
        v[std::size_t(i)] = double(i) * step + a;
    if (endpoint && n > 1)
        v.back() = b;
    return v;
}

// Half-open [a, b): 0 to 2 by 0.01 gives 200 values ending at 1.99. Multiplying by i instead of
// adding s repeatedly keeps rounding errors from piling up.
std::vector<double> arange(double a, double b, double s)
{
    const auto n = qsizetype(std::ceil((b - a) / s));
    std::vector<double> v(std::size_t(std::max<qsizetype>(n, 0)));
    for (qsizetype i = 0; i < n; ++i)
        v[std::size_t(i)] = a + double(i) * s;
    return v;
}

// Pairs names with values by position, so both lists must have the same length and order.
Frame columns(const QStringList &names, const std::vector<std::vector<double>> &values)
{
    std::vector<Column> cols;
    for (const auto &v : values)
        cols.push_back(Column::fromDoubles(std::span<const double>(v)));
    QVariantList labels;
    for (const QString &n : names)
        labels << n;
    return Frame(std::move(cols), labels);
}

Frame intColumns(const QStringList &names, const std::vector<std::vector<std::int64_t>> &values)
{
    std::vector<Column> cols;
    for (const auto &v : values)
        cols.push_back(Column::fromInt64(std::span<const std::int64_t>(v)));
    QVariantList labels;
    for (const QString &n : names)
        labels << n;
    return Frame(std::move(cols), labels);
}

// A row-major array as a frame whose columns are keyed A, B, ..., AA, ...
Frame gridFrame(qsizetype rows, qsizetype cols, const std::vector<double> &rowMajor)
{
    Frame f = Frame::fromMatrix(rows, cols, rowMajor);
    QVariantList keys;
    for (const QString &k : iter_all_strings(cols).toList())
        keys << k;
    f.setColumns(Index::fromValues(keys));
    return f;
}

// 1000 random walks of 100 steps, the last tenth replaced by noisy sines whose amplitude grows as
// the square root of the step: the draws of hist2d2 and columnbinchart.
std::vector<double> walks(LegacyRandom &rng, const std::vector<double> &t)
{
    // t must hold at least 100 values. Steps, phases and noise come from the stream in that order,
    // 100000 + 100 + 10000 normals; all 1000 walks are drawn although the last 100 are
    // overwritten, and drawing fewer would change the values that follow.
    constexpr std::size_t series = 1000, points = 100, sines = 100;
    std::vector<double> w(series * points);
    for (double &v : w)
        v = rng.gauss();
    // Sums each row in place, so a walk starts at its own first step rather than continuing the
    // row before.
    for (std::size_t i = 0; i < series; ++i)
        std::partial_sum(w.begin() + std::ptrdiff_t(i * points), w.begin() + std::ptrdiff_t((i + 1) * points),
                         w.begin() + std::ptrdiff_t(i * points));
    std::vector<double> phi(sines);
    for (double &p : phi)
        p = rng.gauss() * kPi / 8;
    std::vector<double> e(sines * points);
    for (double &v : e)
        v = rng.gauss();
    // Sine r overwrites row 900 + r. At k = 0 the factor sqrt(k) is zero, so these rows start at
    // 0.
    for (std::size_t r = 0; r < sines; ++r)
        for (std::size_t k = 0; k < points; ++k)
            w[(series - sines + r) * points + k] =
                std::sqrt(double(k)) * (std::sin(t[k] - phi[r]) + 0.05 * e[r * points + k]);
    return w;
}

// Linear interpolation of (xp, fp) at x, as the array library's interp (xp ascending).
double interp(double x, std::span<const double> xp, std::span<const double> fp)
{
    if (x <= xp.front())
        return fp.front();
    if (x >= xp.back())
        return fp.back();
    // upper_bound finds the first xp above x, so xp[j] <= x < xp[j + 1]; the two early returns
    // guarantee that j and j + 1 are both in range.
    const std::size_t j = std::size_t(std::upper_bound(xp.begin(), xp.end(), x) - xp.begin()) - 1;
    const double slope = (fp[j + 1] - fp[j]) / (xp[j + 1] - xp[j]);
    return slope * (x - xp[j]) + fp[j];
}

// Points of one toy set as (x, y) pairs, row-major.
using Points = std::vector<double>;

// The shuffle of the toy generators: a permutation of the rows drawn from the stream.
void shuffleRows(Points &xy, LegacyRandom &rng)
{
    const std::size_t n = xy.size() / 2;
    // Shuffling row numbers rather than the values keeps each x with its y; order[i] is the old
    // row that moves to row i.
    std::vector<std::int64_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    rng.shuffle(std::span<std::int64_t>(order));
    Points out(xy.size());
    for (std::size_t i = 0; i < n; ++i) {
        out[2 * i] = xy[2 * std::size_t(order[i])];
        out[2 * i + 1] = xy[2 * std::size_t(order[i]) + 1];
    }
    xy.swap(out);
}

Points makeCircles(qsizetype n, double factor, double noise, LegacyRandom &rng)
{
    // An odd point goes to the inner circle: n = 5 gives 2 outer and 3 inner. The end angle is
    // left out because 2 pi would repeat the point at 0.
    const qsizetype nOut = n / 2, nIn = n - nOut;
    const auto out = linspace(0, 2 * kPi, nOut, false), in = linspace(0, 2 * kPi, nIn, false);
    Points xy;
    for (double a : out)
        xy.insert(xy.end(), {std::cos(a), std::sin(a)});
    for (double a : in)
        xy.insert(xy.end(), {std::cos(a) * factor, std::sin(a) * factor});
    shuffleRows(xy, rng);
    // Noise is added after the shuffle, so the normals go to the rows in their shuffled order; the
    // reverse order would give other data for the same seed.
    for (double &v : xy)
        v += rng.normal(0, noise);
    return xy;
}

Points makeMoons(qsizetype n, double noise, LegacyRandom &rng)
{
    const qsizetype nOut = n / 2, nIn = n - nOut;
    Points xy;
    for (double a : linspace(0, kPi, nOut))
        xy.insert(xy.end(), {std::cos(a), std::sin(a)});
    // The second moon runs from (0, 0.5) down through (1, -0.5) to (2, 0.5). Both end angles are
    // kept, since a half circle's ends are different points.
    for (double a : linspace(0, kPi, nIn))
        xy.insert(xy.end(), {1 - std::cos(a), 1 - std::sin(a) - 0.5});
    shuffleRows(xy, rng);
    for (double &v : xy)
        v += rng.normal(0, noise);
    return xy;
}

// Three centres in [-10, 10)^2, then each centre's share of the points, then the shuffle.
Points makeBlobs(qsizetype n, const std::vector<double> &stds, std::uint32_t seed)
{
    // A generator of its own, so the blobs neither read nor advance the process-wide stream.
    LegacyRandom rng(seed);
    const std::size_t centres = stds.size();
    std::vector<double> c(2 * centres);
    for (double &v : c)
        v = rng.uniform(-10.0, 10.0);
    // Points left over by the division go to the first centres: 500 over 3 gives 167, 167, 166.
    // stds must not be empty, as its size is the divisor.
    std::vector<qsizetype> per(centres, n / qsizetype(centres));
    for (qsizetype i = 0; i < n % qsizetype(centres); ++i)
        ++per[std::size_t(i)];
    Points xy;
    for (std::size_t i = 0; i < centres; ++i)
        for (qsizetype k = 0; k < per[i]; ++k) {
            const double x = rng.normal(c[2 * i], stds[i]);
            const double y = rng.normal(c[2 * i + 1], stds[i]);
            xy.insert(xy.end(), {x, y});
        }
    shuffleRows(xy, rng);
    return xy;
}

}  // namespace

Frame bargalleryset()
{
    const QStringList names{"label", "Strongly disagree", "Disagree", "Neither agree nor disagree",
                            "Agree", "Strongly agree"};
    // One row per question and one column per answer, each row summing to 100; the loop below
    // turns the columns into frame columns.
    const std::int64_t counts[6][5] = {{10, 15, 17, 32, 26}, {26, 22, 29, 10, 13}, {35, 37, 7, 2, 19},
                                       {32, 11, 9, 15, 33},  {21, 29, 5, 5, 40},   {8, 19, 5, 30, 38}};
    std::vector<Column> cols;
    QStringList labels;
    for (int q = 1; q <= 6; ++q)
        labels << QStringLiteral("Question %1").arg(q);
    cols.push_back(Column::fromStrings(labels));
    for (int c = 0; c < 5; ++c) {
        std::vector<std::int64_t> v(6);
        for (int r = 0; r < 6; ++r)
            v[std::size_t(r)] = counts[r][c];
        cols.push_back(Column::fromInt64(std::span<const std::int64_t>(v)));
    }
    QVariantList keys;
    for (const QString &n : names)
        keys << n;
    return Frame(std::move(cols), keys);
}

Frame errorbardata()
{
    std::vector<std::int64_t> x(10);
    std::vector<double> y(10);
    for (int i = 0; i < 10; ++i) {
        x[std::size_t(i)] = i;
        // Covers a little under a quarter period, from 0 at i = 0 to 2.5 * sin(0.45 pi), about
        // 2.47, at i = 9.
        y[std::size_t(i)] = 2.5 * std::sin(double(i) / 20 * kPi);
    }
    const std::vector<double> yerr = linspace(0.05, 0.2, 10);
    return Frame({Column::fromInt64(std::span<const std::int64_t>(x)), Column::fromDoubles(std::span<const double>(y)),
                  Column::fromDoubles(std::span<const double>(yerr))},
                 QVariantList{"x", "y", "yerr"});
}

Frame fillbetween()
{
    const std::vector<double> x = arange(0.0, 2, 0.01);
    std::vector<double> y1(x.size()), y2(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        y1[i] = std::sin(2 * kPi * x[i]);
        y2[i] = 0.8 * std::sin(4 * kPi * x[i]);
    }
    return columns({"x", "y1", "y2"}, {x, y1, y2});
}

Frame layerchart()
{
    // Eight values per column, lined up with the years; the last step is 8 years, not 10.
    return intColumns({"year", "africa", "americas", "asia", "europe", "oceania"},
                      {{1950, 1960, 1970, 1980, 1990, 2000, 2010, 2018},
                       {228, 284, 365, 477, 631, 814, 1044, 1275},
                       {340, 425, 519, 619, 727, 840, 943, 1006},
                       {1394, 1686, 2120, 2625, 3202, 3714, 4169, 4560},
                       {220, 253, 276, 295, 310, 303, 294, 293},
                       {12, 15, 19, 22, 26, 31, 36, 39}});
}

Frame lollipopchart()
{
    const std::vector<double> x = linspace(0.1, 2 * kPi, 41);
    std::vector<double> y(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        y[i] = std::exp(std::sin(x[i]));
    return columns({"x", "y"}, {x, y});
}

Frame cmapdata1()
{
    const std::vector<double> t = linspace(0, 2 * kPi, 1024);
    std::vector<double> cells(1024 * 1024);
    for (std::size_t i = 0; i < 1024; ++i)
        for (std::size_t j = 0; j < 1024; ++j)
            cells[i * 1024 + j] = std::sin(t[i]) * std::cos(t[j]);
    return gridFrame(1024, 1024, cells);
}

Frame cmapdata2()
{
    // 240 x values become the columns and 160 y values the rows, so the row stride is x.size().
    const std::vector<double> x = arange(-3.0, 3.0, 0.025), y = arange(-2.0, 2.0, 0.025);
    std::vector<double> cells(x.size() * y.size());
    for (std::size_t i = 0; i < y.size(); ++i)
        for (std::size_t j = 0; j < x.size(); ++j) {
            // Two Gaussian bumps of opposite sign, around (0, 0) and (1, 1); near the origin the
            // cell is 2 * (1 - exp(-2)), about 1.73.
            const double z1 = std::exp(-x[j] * x[j] - y[i] * y[i]);
            const double z2 = std::exp(-(x[j] - 1) * (x[j] - 1) - (y[i] - 1) * (y[i] - 1));
            cells[i * x.size() + j] = (z1 - z2) * 2;
        }
    return gridFrame(qsizetype(y.size()), qsizetype(x.size()), cells);
}

Frame cmapdata3()
{
    const std::vector<double> x = arange(-3.0, 3.0, 0.05);
    const std::vector<double> &y = x;
    std::vector<double> cells(x.size() * y.size());
    for (std::size_t i = 0; i < y.size(); ++i)
        for (std::size_t j = 0; j < x.size(); ++j)
            cells[i * x.size() + j] =
                (1 - x[j] / 2 + std::pow(x[j], 5) + std::pow(y[i], 3)) * std::exp(-(x[j] * x[j] + y[i] * y[i]));
    return gridFrame(qsizetype(y.size()), qsizetype(x.size()), cells);
}

Frame hist2d()
{
    GlobalRandom &g = globalRandom();
    const std::lock_guard hold(g.lock);
    // The fixed seed also settles what hist2d2() and columnbinchart() draw when they run next, as
    // they do not seed.
    g.random.seed(19680801);
    std::vector<double> x(100000), y(100000);
    for (double &v : x)
        v = g.random.gauss();
    // x is filled completely before the first draw for y. The dependence on x gives a slope of 3,
    // and y has mean 2 and spread sqrt(9 + 16) = 5.
    for (std::size_t i = 0; i < y.size(); ++i)
        y[i] = 2.0 + 3.0 * x[i] + 4.0 * g.random.gauss();
    return columns({"x", "y"}, {x, y});
}

Frame hist2d2()
{
    const std::vector<double> t = linspace(0, 4 * kPi, 100);
    std::vector<double> w;
    {
        // The braces release the lock once the walks are drawn; the interpolation below needs no
        // stream.
        GlobalRandom &g = globalRandom();
        const std::lock_guard hold(g.lock);
        w = walks(g.random, t);
    }
    const std::vector<double> u = linspace(t.front(), t.back(), 800);
    std::vector<double> x(1000 * 800), y(1000 * 800);
    for (std::size_t i = 0; i < 1000; ++i)
        for (std::size_t m = 0; m < 800; ++m) {
            x[i * 800 + m] = u[m];
            y[i * 800 + m] = interp(u[m], t, std::span<const double>(w.data() + i * 100, 100));
        }
    return columns({"x", "y"}, {x, y});
}

Frame columnbinchart()
{
    const std::vector<double> t = linspace(0, 4 * kPi, 100);
    // Continues the stream unseeded: after hist2d2() it draws new walks, not the ones used there.
    GlobalRandom &g = globalRandom();
    const std::lock_guard hold(g.lock);
    return gridFrame(1000, 100, walks(g.random, t));
}

Frame histogram()
{
    GlobalRandom &g = globalRandom();
    const std::lock_guard hold(g.lock);
    g.random.seed(19680801);
    const double mu[6] = {50, 100, 150, 200, 250, 300}, sigma[6] = {15, 15, 25, 25, 30, 30};
    std::vector<std::vector<double>> cols(6, std::vector<double>(2000));
    QStringList names;
    for (int i = 0; i < 6; ++i) {
        // Columns are drawn one after another, so changing the length of one shifts the values of
        // those after it.
        for (double &v : cols[std::size_t(i)])
            v = mu[i] + sigma[i] * g.random.gauss();
        names << QStringLiteral("y%1").arg(i);
    }
    return columns(names, cols);
}

Frame eventgalleryset()
{
    GlobalRandom &g = globalRandom();
    const std::lock_guard hold(g.lock);
    g.random.seed(19680801);
    std::vector<std::vector<double>> cols(6, std::vector<double>(50));
    QStringList names;
    for (int i = 0; i < 6; ++i) {
        for (double &v : cols[std::size_t(i)])
            v = g.random.randomDouble();
        names << QStringLiteral("C%1").arg(i);
    }
    return columns(names, cols);
}

Frame clusterdata(qsizetype n)
{
    // Checked before the stream is locked and seeded, so a refused call leaves it as it was.
    if (n < 1)
        throw ValueError(QStringLiteral("n_samples must be at least 1 (got %1)").arg(n));
    GlobalRandom &g = globalRandom();
    const std::lock_guard hold(g.lock);
    g.random.seed(0);
    // Circles, moons and, further down, the uniform points share this one seeded run, so their
    // relative order is fixed; the blob calls use their own seeds and may sit anywhere between.
    const Points circles = makeCircles(n, 0.5, 0.05, g.random);
    const Points moons = makeMoons(n, 0.05, g.random);
    const Points blobs = makeBlobs(n, {1.0, 1.0, 1.0}, 8);
    Points uniform(2 * std::size_t(n));
    for (double &v : uniform)
        v = g.random.randomDouble();
    Points aniso = makeBlobs(n, {1.0, 1.0, 1.0}, 170);
    // Shears the blobs by a 2 by 2 matrix: (1, 0) becomes (0.6, -0.6). x and y are copied first
    // because the second assignment still needs the old x.
    for (std::size_t i = 0; i < aniso.size(); i += 2) {
        const double x = aniso[i], y = aniso[i + 1];
        aniso[i] = 0.6 * x - 0.4 * y;
        aniso[i + 1] = -0.6 * x + 0.8 * y;
    }
    // Seed 170 again, with as many centres, so varied has the centres aniso had before its shear
    // and only the spreads differ.
    const Points varied = makeBlobs(n, {1.0, 2.5, 0.5}, 170);
    std::vector<std::vector<double>> cols;
    // This order has to match the name pairs below; uniform comes last although it is drawn before
    // aniso.
    for (const Points *p : std::initializer_list<const Points *>{&circles, &moons, &blobs, &aniso, &varied, &uniform}) {
        std::vector<double> x(static_cast<std::size_t>(n)), y(static_cast<std::size_t>(n));
        for (std::size_t i = 0; i < std::size_t(n); ++i) {
            x[i] = (*p)[2 * i];
            y[i] = (*p)[2 * i + 1];
        }
        cols.push_back(std::move(x));
        cols.push_back(std::move(y));
    }
    return columns({"circles_x", "circles_y", "moons_x", "moons_y", "blobs_x", "blobs_y", "aniso_x", "aniso_y",
                    "varied_x", "varied_y", "random_x", "random_y"},
                   cols);
}

const OrderedDict<QString, Frame> &tvngalleryset()
{
    // Built on the first call and kept. hist2d() seeds the stream that hist2d2() and
    // columnbinchart() continue, so these three inserts must stay in this order.
    static const OrderedDict<QString, Frame> table = [] {
        OrderedDict<QString, Frame> t;
        t.insert(QStringLiteral("bargalleryset"), bargalleryset());
        t.insert(QStringLiteral("errorbardata"), errorbardata());
        t.insert(QStringLiteral("fillbetween"), fillbetween());
        t.insert(QStringLiteral("layerchart"), layerchart());
        t.insert(QStringLiteral("lollipopchart"), lollipopchart());
        t.insert(QStringLiteral("cmapdata1"), cmapdata1());
        t.insert(QStringLiteral("hist2d"), hist2d());
        t.insert(QStringLiteral("hist2d2"), hist2d2());
        t.insert(QStringLiteral("columnbinchart"), columnbinchart());
        t.insert(QStringLiteral("histogram"), histogram());
        return t;
    }();
    return table;
}

QString sampleSheetFolder()
{
    return config::installationFolder() + QStringLiteral("/datasets/tracestores");
}

OrderedDict<QString, Frame> makertracestoresets(const QString &folder)
{
    OrderedDict<QString, Frame> sets;
    // Reseeds the process-wide stream with 0 on each call.
    sets.insert(QStringLiteral("clusterdata"), clusterdata(500));
    const QDir dir(folder);
    io::TextTableOptions csv;  // comma-separated, names on the first line
    // A folder that does not exist gives an empty listing, leaving clusterdata alone in the
    // result.
    for (const QString &name : dir.entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Unsorted)) {
        try {
            sets.insert(name.left(name.size() - 4), io::readTextTable(dir.filePath(name), csv));
        } catch (const std::exception &e) {
            qCWarning(lcDatasets).noquote() << QStringLiteral("sample sheet %1: %2").arg(name, errorMessage(e));
            break;
        }
    }
    return sets;
}

const OrderedDict<QString, Frame> &tracestoresets()
{
    static const OrderedDict<QString, Frame> table = [] {
        (void)tvngalleryset();  // the gallery first: the two share the stream's order
        // With the gallery already built, later calls to tvngalleryset() no longer reseed the
        // stream that clusterdata() has just set.
        return makertracestoresets();
    }();
    return table;
}

}  // namespace tvn::datasets
