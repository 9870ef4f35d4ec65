// The box, violin, density polygon and pie elements: what they draw against the plotting library
// (distelements_oracle.py draws the same cases at test time), their records, their figure-file
// groups as Python reads them, copies, removal and the editor link.
#include <random>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "chart/elementeditors.h"
#include "chart/figeditors.h"
#include "chart/outlinepanel.h"
#include "chartdoc/densityridge.h"
#include "chartdoc/fiddleshape.h"
#include "chartdoc/figfile.h"
#include "chartdoc/plotdata.h"
#include "chartdoc/quartilebox.h"
#include "chartdoc/sectorwheel.h"
#include "chartfixture.h"
#include "h5/frame.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"
#include "oracle.h"

using namespace tvn;
using namespace tvn::chart;
using namespace tvn::chartdoc;
using namespace tvn::chart::testing;

namespace {

using Table = std::vector<std::vector<double>>;

// `cols` columns of `rows` normal samples, column i centred at i with spread 1 + i / 2.
Table samples(size_t cols, size_t rows, unsigned seed = 7)
{
    // The seed is fixed and one generator runs on through the columns, so a call with the same
    // arguments repeats its table within a build. The Python side never draws its own numbers: it
    // is sent these values, so both sides work on identical samples.
    std::mt19937 gen(seed);
    Table z(cols);
    for (size_t i = 0; i < cols; ++i) {
        std::normal_distribution<double> d(double(i), 1 + 0.5 * double(i));
        for (size_t k = 0; k < rows; ++k)
            z[i].push_back(d(gen));
    }
    return z;
}

// QStringList has no direct conversion to QJsonArray, hence this shorthand for the label lists
// sent to Python.
QJsonArray jsonTexts(const QStringList &s)
{
    return QJsonArray::fromStringList(s);
}

// The tolerance is absolute for expected values up to 1 in size and relative above that: with tol
// 1e-12, an expected 200 may be missed by 2e-10 and an expected 0.01 by 1e-12. A length mismatch
// ends this helper but not the calling test, because ASSERT returns only from the function it
// stands in.
void expectClose(const std::vector<double> &ours, const std::vector<double> &theirs, double tol, const char *what)
{
    ASSERT_EQ(ours.size(), theirs.size()) << what;
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_NEAR(ours[i], theirs[i], tol * std::max(1.0, std::abs(theirs[i]))) << what << " [" << i << "]";
}

// Returns the coordinate that carries data values: y for vertical boxes, x for horizontal ones. It
// lets one comparison loop serve both orientations.
std::vector<double> alongAxis(const plot::Line2D &l, bool vert)
{
    return (vert ? l.ydata() : l.xdata()).toVector();
}

// Gives each of the three start settings explicitly. An empty Dict is a different input:
// BoxStartParametersAreAskedOnceAndKept passes one, and create then asks the prompter.
Dict boxStart(bool notch, bool means, bool vert)
{
    return Dict{{"notch", notch}, {"showmeans", means}, {"vert", vert}};
}

// A complete set of pie start settings that tests change key by key. The invalid QVariant under
// explode stands for Python's None and means no wedge is pulled out.
Dict pieStart()
{
    Dict d;
    d.insert("explode", QVariant());
    d.insert("autopct", "%1.1f%%");
    d.insert("pctdistance", 0.6);
    d.insert("shadow", false);
    d.insert("normalize", true);
    d.insert("labeldistance", 1.1);
    d.insert("startangle", 90);
    d.insert("radius", 1);
    return d;
}

// None values become JSON null, which Python reads back as None. The QVariantMap in between sorts
// by key, so the order of the Dict does not reach the script; the oracle's start settings must be
// looked up by name.
QJsonObject toJson(const Dict &d)
{
    return QJsonObject::fromVariantMap([&] {
        QVariantMap m;
        for (auto it = d.begin(); it != d.end(); ++it)
            m.insert(it.key(), isNone(it.value()) ? QVariant::fromValue(nullptr) : it.value());
        return m;
    }());
}

// One drawn element of each kind on its own fixture.
struct Drawn {
    // Held by pointer so that the fixture stays at one address while a Drawn is moved into or
    // within a vector. It is declared before el, so el is destroyed first, while the fixture its
    // axes came from still exists.
    std::unique_ptr<ChartFixture> f = std::make_unique<ChartFixture>();
    std::shared_ptr<Dataelement> el;
};

// Draws three columns of 200 samples, or a three-wedge pie. A kind that matches none of the three
// names tested falls through to the pie, so a new kind needs its own branch here or the tests
// would silently run on a pie.
Drawn drawnKind(const QString &kind)
{
    Drawn d;
    const Table z = samples(3, 200);
    if (kind == "box") {
        auto b = std::make_shared<QuartileboxPatch>();
        // Notches and means are both switched on, so the record includes the means group that a
        // spoiled record in RecordsReadApplyReadStableAndRefusedWhole removes.
        b->create(d.f->ax(), z, {"a", "b", "c"}, boxStart(true, true, true));
        d.el = b;
    } else if (kind == "violin") {
        auto v = std::make_shared<Fiddleshape>();
        v->create(d.f->ax(), z, {"a", "b", "c"});
        d.el = v;
    } else if (kind == "kdePolygon") {
        auto k = std::make_shared<Densityridges>();
        k->create(d.f->ax(), z, {"a", "b", "c"}, {"pA", "pA", "pA"});
        d.el = k;
    } else {
        auto p = std::make_shared<Sectorwheel>();
        Dict start = pieStart();
        // Shadows are extra artists beside the wedges and texts. With them on, the copy, removal
        // and reload tests also cover parts that belong to the element but not to the library's
        // pie result.
        start.insert("shadow", true);
        p->create(d.f->ax(), {"x", "y", "z"}, {1, 2, 3}, start);
        d.el = p;
    }
    // Registering takes the element's name on ax0, which is what makes a later paste into the same
    // chart receive another name.
    d.f->s.addartist("ax0", d.el->name(), d.el);
    return d;
}

// The order matters: the figure-file test edits drawn[2] as the density element and drawn[3] as
// the pie, and the last test places kind i on axes i.
const QStringList kKinds = {"box", "violin", "kdePolygon", "pie"};

}  // namespace

// Inputs for the four kinds are collected into one JSON object, sent through a single Python run,
// and the answers are matched to the cases by position. A case added to a list is therefore sent
// and checked without further code, as long as the order of the list is kept.
TEST(DistElements, DrawTheSameAsTheLibrary)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib", "scipy");
    const Table z3 = samples(3, 120), z2 = samples(2, 60, 11);
    struct BoxCase {
        Table z;
        QStringList names;
        Dict start;
    };
    const std::vector<BoxCase> boxes = {
        {z3, {"a", "b", "c"}, QuartileboxPatch::cancelledStart()},
        {z3, {"a", "b", "c"}, boxStart(false, false, true)},
        {z2, {"X", "Y"}, boxStart(false, true, false)},
    };
    // The second case is a single column of 40 samples, the smallest violin plot: one body at
    // position 0 with axis limits -0.5 to 0.5.
    const std::vector<Table> violins = {z3, samples(1, 40, 3)};
    struct KdeCase {
        Table z;
        long long num;
        QString bw;
    };
    // The first case equals what create uses by itself, 200 points and the scott rule. The second
    // differs in both settings and has two columns, so it also passes through setPlotparm below.
    const std::vector<KdeCase> kdes = {{z3, 200, "scott"}, {z2, 50, "silverman"}};
    struct PieCase {
        QStringList x;
        std::vector<double> y;
        Dict start;
    };
    Dict shadowed = pieStart();
    shadowed.insert("shadow", true);
    shadowed.insert("explode", QVariantList{0.1, 0, 0, 0.2});
    shadowed.insert("startangle", 0);
    // Sizes 1, 2, 3 sum to 6, so from start angle 90 the wedges span 90 to 150, 150 to 270 and 270
    // to 450 degrees, and the percentages read 16.7%, 33.3% and 50.0%. In the second pie, explode
    // moves the centres of the first and last wedge outwards by 0.1 and 0.2, and the middle two
    // stay put.
    const std::vector<PieCase> pies = {{{"A", "B", "C"}, {1, 2, 3}, pieStart()},
                                       {{"p", "q", "r", "s"}, {0.5, 7, 2.25, 1}, shadowed}};
    QJsonObject in;
    QJsonArray jb, jv, jk, jp;
    for (const auto &c : boxes)
        jb << QJsonObject{{"z", jsonTable(c.z)}, {"names", jsonTexts(c.names)}, {"initparm", toJson(c.start)}};
    for (const auto &z : violins)
        jv << QJsonObject{{"z", jsonTable(z)}};
    // Both cases send the same three names, although the second table has two columns. The element
    // below is given the same list, so the label comparison also covers a surplus name.
    for (const auto &c : kdes)
        jk << QJsonObject{
            {"z", jsonTable(c.z)}, {"names", jsonTexts({"u", "v", "w"})}, {"num", c.num}, {"bw_method", c.bw}};
    for (const auto &c : pies) {
        QJsonArray y;
        for (double v : c.y)
            y << v;
        jp << QJsonObject{{"x", jsonTexts(c.x)}, {"y", y}, {"initparm", toJson(c.start)}};
    }
    in["box"] = jb;
    in["violin"] = jv;
    in["kde"] = jk;
    in["pie"] = jp;
    QFile script(QStringLiteral(TVN_TEST_DATA_DIR "/distelements_oracle.py"));
    // ASSERT rather than EXPECT: without the script, or without a successful run below, the output
    // would be empty and each later comparison would fail for a reason that hides the real one.
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    const auto r = tvn::testing::runPython(QString::fromUtf8(script.readAll()), {}, QJsonDocument(in).toJson());
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const QJsonObject out = QJsonDocument::fromJson(r.out.toUtf8()).object();

    for (size_t i = 0; i < boxes.size(); ++i) {
        SCOPED_TRACE("box case " + std::to_string(i));
        const QJsonObject want = out["box"].toArray()[qsizetype(i)].toObject();
        ChartFixture f;
        QuartileboxPatch el;
        el.create(f.ax(), boxes[i].z, boxes[i].names, boxes[i].start);
        // The whole record is compared at once and the differences come back as a list, so a
        // failure prints each deviating entry instead of stopping at the first.
        const QStringList diff = recordDifferences(el.plotparm(), fromJson(want["record"]).value<Dict>());
        EXPECT_TRUE(diff.isEmpty()) << diff.join("\n").toStdString();
        const bool vert = boxes[i].start.value("vert").toBool();
        const plot::BoxplotResult &a = el.artist();
        // The first half of each pair is both the key in Python's answer and the label in failure
        // messages. The second half points at the element's own list, which avoids copying it.
        for (const auto &[key, lines] :
             {std::pair{"medians", &a.medians}, std::pair{"whiskers", &a.whiskers}, std::pair{"caps", &a.caps},
              std::pair{"fliers", &a.fliers}, std::pair{"means", &a.means}}) {
            const QJsonArray w = want[key].toArray();
            // The count is checked before the loop because the loop indexes Python's array by the
            // element's line number. It also covers the means: with showmeans off, both sides must
            // have none.
            ASSERT_EQ(size_t(w.size()), lines->size()) << key;
            for (size_t k = 0; k < lines->size(); ++k)
                expectClose(alongAxis(*(*lines)[k], vert), numbers(w[qsizetype(k)]), 1e-12, key);
        }
        const QJsonArray wantBoxes = want["boxes"].toArray();
        ASSERT_EQ(size_t(wantBoxes.size()), a.boxes.size());
        for (size_t k = 0; k < a.boxes.size(); ++k) {
            // The cast is unchecked, so it relies on the boxes being drawn as polygons. Corner
            // count and both coordinates are compared here, which also catches a difference in the
            // notch or the box width; the lines above are compared along the value axis alone.
            const auto xy = std::static_pointer_cast<plot::Polygon>(a.boxes[k])->xy();
            const QJsonArray w = wantBoxes[qsizetype(k)].toArray();
            ASSERT_EQ(size_t(w.size()), xy.size());
            for (size_t p = 0; p < xy.size(); ++p) {
                EXPECT_NEAR(xy[p].x(), w[qsizetype(p)].toArray()[0].toDouble(), 1e-12);
                EXPECT_NEAR(xy[p].y(), w[qsizetype(p)].toArray()[1].toDouble(), 1e-12);
            }
        }
        // The axis titles follow the orientation: a horizontal plot has its values on x, so the
        // two titles swap.
        EXPECT_EQ(f.ax()->xlabel(), vert ? "Items" : "Values");
        EXPECT_EQ(f.ax()->ylabel(), vert ? "Values" : "Items");
    }

    for (size_t i = 0; i < violins.size(); ++i) {
        SCOPED_TRACE("violin case " + std::to_string(i));
        const QJsonObject want = out["violin"].toArray()[qsizetype(i)].toObject();
        ChartFixture f;
        Fiddleshape el;
        QStringList names;
        for (size_t k = 0; k < violins[i].size(); ++k)
            names << QStringLiteral("v%1").arg(k);
        el.create(f.ax(), violins[i], names);
        const auto &parts = el.artist();
        ASSERT_EQ(parts.bodies.size(), violins[i].size());
        for (size_t k = 0; k < parts.bodies.size(); ++k) {
            // Each body is a collection whose first path is the closed outline. The points are
            // compared in order, so the outline must start at the same point and run in the same
            // direction as the library's.
            const auto &path = parts.bodies[k]->paths().front();
            const QJsonArray w = want["bodies"].toArray()[qsizetype(k)].toArray();
            ASSERT_EQ(size_t(w.size()), path.size());
            for (size_t p = 0; p < path.size(); ++p) {
                EXPECT_NEAR(path[p].x(), w[qsizetype(p)].toArray()[0].toDouble(), 1e-9);
                EXPECT_NEAR(path[p].y(), w[qsizetype(p)].toArray()[1].toDouble(), 1e-9);
            }
            // the box inside: whisker ends, quartiles and median as a box plot computes them
            const std::vector<double> inner = numbers(want["inner"].toArray()[qsizetype(k)]);
            // Python sends five numbers for each violin: the two whisker ends at 0 and 1, the two
            // quartiles at 2 and 3, and the median at 4.
            expectClose(parts.whiskers[k]->ydata().toVector(), {inner[0], inner[1]}, 1e-12, "whisker");
            expectClose(parts.bars[k]->ydata().toVector(), {inner[2], inner[3]}, 1e-12, "quartile bar");
            expectClose(parts.medians[k]->ydata().toVector(), {inner[4]}, 1e-12, "median");
            // Violins stand at 0, 1, 2 and so on, so the x of a median is simply its column index.
            EXPECT_EQ(parts.medians[k]->xdata(), (std::vector<double>{double(k)}));
            // the cycle's colours desaturated, one gray for the outline and the box
            EXPECT_EQ(el.plotparm().value("pygonfc").toList().value(qsizetype(k)).toString(),
                      want["faces"].toArray()[qsizetype(k)].toString());
        }
        EXPECT_EQ(el.plotparm().value("edgecolor").toString(), want["gray"].toString());
        EXPECT_EQ(el.plotparm().value("qlinecolor").toString(), want["gray"].toString());
        // Half a unit is left on each side of the outer violins: three violins give -0.5 to 2.5.
        // Halves are exact in binary, so the limits can be compared without a tolerance.
        EXPECT_EQ(f.ax()->xlim(), (std::pair<double, double>{-0.5, double(violins[i].size()) - 0.5}));
        QStringList ticks;
        for (const auto &t : f.ax()->xaxis().tickLabels())
            ticks << t->text();
        EXPECT_EQ(ticks, names);
    }

    for (size_t i = 0; i < kdes.size(); ++i) {
        SCOPED_TRACE("density case " + std::to_string(i));
        const QJsonObject want = out["kde"].toArray()[qsizetype(i)].toObject();
        ChartFixture f;
        Densityridges el;
        Dict start = el.plotparm();
        el.create(f.ax(), kdes[i].z, {"u", "v", "w"});
        // create takes no point count or bandwidth rule, so a case with other settings is applied
        // through the record, which makes the element estimate again. The default case skips this
        // and tests the estimate made by create itself.
        if (kdes[i].num != 200 || kdes[i].bw != "scott") {
            Dict rec = el.plotparm();
            rec.insert("num", kdes[i].num);
            rec.insert("bw_method", kdes[i].bw);
            el.setPlotparm(rec);
        }
        const QJsonArray table = want["table"].toArray();
        // The table holds two columns for each sample column, first the grid and then the density
        // on it, so three sample columns give six.
        ASSERT_EQ(size_t(table.size()), el.kderesult().size());
        for (size_t c = 0; c < el.kderesult().size(); ++c)
            expectClose(el.kderesult()[c], numbers(table[qsizetype(c)]), 1e-12, "density table");
        const QJsonObject rec = want["record"].toObject();
        const Dict ours = el.plotparm();
        EXPECT_EQ(ours.value("fc").toList(), fromJson(rec["fc"]).toList());
        EXPECT_EQ(ours.value("label").toList(), fromJson(rec["label"]).toList());
        EXPECT_DOUBLE_EQ(ours.value("edgewidth").toDouble(), rec["edgewidth"].toDouble());
        // the library's polygons have no outline colour at all; the record gives each its face
        // colour as its edge (fc "#1f77b480", ec "#1f77b480")
        for (const QJsonValue &e : rec["edges"].toArray())
            EXPECT_EQ(e.toInt(), 0);
        EXPECT_EQ(ours.value("ec").toList(), ours.value("fc").toList());
        EXPECT_EQ(ours.value("ec").toList().value(0).toString(), "#1f77b480");
        // The lists are compared with their order, so this pins the sequence of the record's keys
        // as well as their names.
        EXPECT_EQ(ours.keys(), (QStringList{"fc", "ec", "label", "edgewidth", "bw_method", "num", "alpha"}));
        EXPECT_EQ(ours.value("num").toLongLong(), kdes[i].num);
        EXPECT_EQ(ours.value("bw_method").toString(), kdes[i].bw);
    }

    for (size_t i = 0; i < pies.size(); ++i) {
        SCOPED_TRACE("pie case " + std::to_string(i));
        const QJsonObject want = out["pie"].toArray()[qsizetype(i)].toObject();
        ChartFixture f;
        Sectorwheel el;
        el.create(f.ax(), pies[i].x, pies[i].y, pies[i].start);
        const QStringList diff = recordDifferences(el.plotparm(), fromJson(want["record"]).value<Dict>());
        EXPECT_TRUE(diff.isEmpty()) << diff.join("\n").toStdString();
        const plot::PieResult &a = el.artist();
        const QJsonArray wedges = want["wedges"].toArray();
        ASSERT_EQ(size_t(wedges.size()), a.wedges.size());
        for (size_t k = 0; k < a.wedges.size(); ++k) {
            const std::vector<double> w = numbers(wedges[qsizetype(k)]);
            // The centre is included because explode shows up there and nowhere else in a wedge;
            // the angles and the radius are the same with or without it.
            expectClose({a.wedges[k]->theta1(), a.wedges[k]->theta2(), a.wedges[k]->r(), a.wedges[k]->center().x(),
                         a.wedges[k]->center().y()},
                        w, 1e-12, "wedge");
        }
        for (const auto &[key, texts] : {std::pair{"texts", &a.texts}, std::pair{"autotexts", &a.autotexts}}) {
            const QJsonArray w = want[key].toArray();
            ASSERT_EQ(size_t(w.size()), texts->size());
            for (size_t k = 0; k < texts->size(); ++k) {
                // Each text arrives as a triple of string, x and y. The string check covers the
                // percentage formatting, the position check covers labeldistance and pctdistance.
                const QJsonArray t = w[qsizetype(k)].toArray();
                EXPECT_EQ((*texts)[k]->text(), t[0].toString());
                EXPECT_NEAR((*texts)[k]->position().x(), t[1].toDouble(), 1e-12);
                EXPECT_NEAR((*texts)[k]->position().y(), t[2].toDouble(), 1e-12);
            }
        }
        // Shadows are kept by the element apart from the library result, so they are checked
        // through their own accessor, and by number.
        EXPECT_EQ(el.shadows().size(), size_t(want["shadows"].toInt()));
        expectClose({f.ax()->xlim().first, f.ax()->xlim().second, f.ax()->ylim().first, f.ax()->ylim().second},
                    {want["xlim"][0].toDouble(), want["xlim"][1].toDouble(), want["ylim"][0].toDouble(),
                     want["ylim"][1].toDouble()},
                    1e-12, "limits");
    }
}

// Tests two promises of setPlotparm: applying the record just read changes nothing, and a record
// with one bad entry throws and leaves both the record and the drawing as they were.
TEST(DistElements, RecordsReadApplyReadStableAndRefusedWhole)
{
    struct Bad {
        const char *kind;
        const char *why;
        std::function<void(Dict &)> spoil;
    };
    // Changes one entry inside a nested group. The group is taken out into d, changed and stored
    // back under its key, since d is a separate object. The spoilers below capture this lambda by
    // reference, so it must be declared before them and live as long as they do.
    auto group = [](Dict &r, const char *g, const char *k, const QVariant &v) {
        Dict d = r.dict(g);
        d.insert(k, v);
        r.insert(g, d.toVariant());
    };
    const std::vector<Bad> bad = {
        {"box", "no means group while means are drawn", [](Dict &r) { r.remove("means"); }},
        {"box", "a median colour that is none", [&](Dict &r) { group(r, "medians", "lc", "nocolour"); }},
        {"box", "a negative cap width", [&](Dict &r) { group(r, "caps", "linewidth", -1); }},
        {"violin", "centersize missing", [](Dict &r) { r.remove("centersize"); }},
        {"violin", "two face colours for three violins",
         [](Dict &r) {
             // Two colours for three violins are refused, whereas boxes and pies accept a short
             // list and restyle the first parts, and a violin accepts a surplus colour;
             // EditedRecordsReachTheParts shows those cases.
             r.insert("pygonfc", QVariantList{"#ff0000ff", "#00ff00ff"});
         }},
        {"violin", "an edge colour that is none", [](Dict &r) { r.insert("edgecolor", "nocolour"); }},
        {"kdePolygon", "a label list one short",
         [](Dict &r) {
             r.insert("label", QVariantList{"a", "b"});
         }},
        {"kdePolygon", "alpha beyond 1", [](Dict &r) { r.insert("alpha", 2.0); }},
        {"kdePolygon", "a billion points", [](Dict &r) { r.insert("num", 1000000000LL); }},
        {"kdePolygon", "an unknown bandwidth rule", [](Dict &r) { r.insert("bw_method", "guess"); }},
        {"pie", "a font size that is text", [&](Dict &r) { group(r, "autotexts", "fontsize", "x"); }},
        {"pie", "a wedge colour that is none",
         [&](Dict &r) {
             group(r, "wedges", "color", QVariantList{"red", "?"});
         }},
        {"pie", "no texts group", [](Dict &r) { r.remove("texts"); }},
    };
    for (const QString &kind : kKinds) {
        SCOPED_TRACE(kind.toStdString());
        Drawn d = drawnKind(kind);
        const Dict fresh = d.el->plotparm();
        d.el->setPlotparm(fresh);
        EXPECT_TRUE(pyEqual(d.el->plotparm().toVariant(), fresh.toVariant()));
        // the same drawing, read again after applying what was read
        ChartFixture other;
        // The copy is drawn on other axes and must report the same record, so the look has to
        // travel with the element and not with its first axes.
        auto copy = std::dynamic_pointer_cast<Dataelement>(d.el->copy(other.ax()));
        EXPECT_TRUE(pyEqual(copy->plotparm().toVariant(), fresh.toVariant()));
        for (const Bad &b : bad) {
            if (kind != QLatin1String(b.kind))
                continue;
            SCOPED_TRACE(b.why);
            // Each attempt starts from the good record and spoils one thing, so a throw can be
            // traced to that one entry. The element is shared by the attempts, so a partly applied
            // record would show up in the checks that follow.
            Dict r = fresh;
            b.spoil(r);
            EXPECT_ANY_THROW(d.el->setPlotparm(r));
            EXPECT_TRUE(pyEqual(d.el->plotparm().toVariant(), fresh.toVariant()));
            // and the drawing still says what the record says
            EXPECT_TRUE(pyEqual(std::dynamic_pointer_cast<Dataelement>(d.el->copy(other.ax()))->plotparm().toVariant(),
                                fresh.toVariant()));
        }
    }
}

TEST(DistElements, EditedRecordsReachTheParts)
{
    ChartFixture f;
    const Table z = samples(3, 100);
    QuartileboxPatch box;
    box.create(f.ax(), z, {"a", "b", "c"}, boxStart(false, true, true));
    Dict r = box.plotparm();
    Dict g = r.dict("box");
    // a colour list shorter than the boxes restyles the first boxes only
    g.insert("fc", QVariantList{"#ff0000ff"});
    // The width follows the length of the colour list too: with one colour given, box 0 becomes 3
    // wide and box 1 keeps its width of 1, as checked below.
    g.insert("linewidth", 3);
    r.insert("box", g.toVariant());
    box.setPlotparm(r);
    EXPECT_EQ(hexAlpha(box.artist().boxes[0]->get("facecolor")), "#ff0000ff");
    EXPECT_EQ(box.artist().boxes[0]->get("linewidth").toDouble(), 3);
    EXPECT_EQ(hexAlpha(box.artist().boxes[1]->get("facecolor")), "#1f77b4ff");
    EXPECT_EQ(box.artist().boxes[1]->get("linewidth").toDouble(), 1);

    Fiddleshape violin;
    violin.create(f.ax(), z, {"a", "b", "c"});
    Dict v = violin.plotparm();
    // The four entries test different things: the hex alpha 80 is 128 of 255, about 0.502, and
    // must become the body's opacity; a colour name must resolve; and the fourth entry is not a
    // colour at all, which is accepted because there is no fourth violin. The record still keeps
    // all four.
    v.insert("pygonfc", QVariantList{"#00ff0080", "red", "blue", "surplus is ignored"});
    // "none" is a valid colour that means no outline, unlike the unknown name "nocolour" that the
    // refusal test uses.
    v.insert("edgecolor", "none");
    violin.setPlotparm(v);
    EXPECT_NEAR(violin.artist().bodies[0]->alpha().value_or(1), 128.0 / 255, 1e-12);
    EXPECT_EQ(hexAlpha(violin.artist().bodies[1]->get("facecolor").toList().value(0)), "#ff0000ff");
    EXPECT_EQ(violin.plotparm().value("pygonfc").toList().size(), 4);
    // bodies without an outline still read back (a copy or a reload reads them)
    ChartFixture other;
    const auto copy = violin.copy(other.ax());
    EXPECT_EQ(copy->plotparm().value("edgecolor").toString(), "none");
    EXPECT_TRUE(std::static_pointer_cast<Fiddleshape>(copy)->artist().bodies[2]->get("edgecolor").toList().isEmpty());

    Sectorwheel pie;
    pie.create(f.ax(), {"a", "b", "c"}, {1, 1, 2}, pieStart());
    Dict p = pie.plotparm();
    Dict w = p.dict("wedges");
    // One colour for three wedges: the first turns black, the second keeps #ff7f0e, the second
    // colour of the default cycle.
    w.insert("color", QVariantList{"black"});
    p.insert("wedges", w.toVariant());
    Dict t = p.dict("texts");
    // Labels and percentages are styled by separate groups, so this edit of texts must leave the
    // autotexts white, which the last loop checks.
    t.insert("fontsize", 14);
    t.insert("color", "blue");
    p.insert("texts", t.toVariant());
    pie.setPlotparm(p);
    EXPECT_EQ(hexAlpha(pie.artist().wedges[0]->get("facecolor")), "#000000ff");
    EXPECT_EQ(hexAlpha(pie.artist().wedges[1]->get("facecolor")), "#ff7f0eff");
    for (const auto &text : pie.artist().texts) {
        EXPECT_EQ(text->get("fontsize").toDouble(), 14);
        EXPECT_EQ(hexAlpha(text->get("color")), "#0000ffff");
    }
    for (const auto &text : pie.artist().autotexts)
        EXPECT_EQ(hexAlpha(text->get("color")), "#ffffffff");
}

TEST(DistElements, DensityEstimatesAfreshOnlyWhenItsSettingsChange)
{
    ChartFixture f;
    Table z = samples(2, 300);
    z[1][5] = std::nan("");  // a ragged sheet pads with missing values
    Densityridges el;
    el.create(f.ax(), z, {"a", "b"});
    // Two sample columns give grid, density, grid, density. Index 3 is thus the density of the
    // column with the missing value, and a missing value that entered the estimate would turn its
    // bandwidth, and with it the whole curve, into NaN.
    ASSERT_EQ(el.kderesult().size(), 4u);
    EXPECT_EQ(el.kderesult()[0].size(), 200u);
    for (double v : el.kderesult()[3])
        EXPECT_TRUE(std::isfinite(v));
    EXPECT_EQ(f.ax()->xlabel(), "values");
    EXPECT_EQ(f.ax()->ylabel(), "Density");
    // the grid spans exactly the column's samples
    const auto [lo, hi] = std::minmax_element(z[0].begin(), z[0].end());
    // Exact equality is intended: the last grid point must be the largest sample itself, not a
    // value that has gathered rounding errors on the way there.
    EXPECT_EQ(el.kderesult()[0].front(), *lo);
    EXPECT_EQ(el.kderesult()[0].back(), *hi);

    const auto before = el.kderesult();
    Dict r = el.plotparm();
    r.insert("fc", QVariantList{"#ff000080", "#0000ff80"});
    el.setPlotparm(r);
    // The tables are compared bit for bit after a colour change. Changing num or bw_method below
    // must instead produce a new table.
    EXPECT_EQ(el.kderesult(), before);
    r.insert("num", 50);
    el.setPlotparm(r);
    EXPECT_EQ(el.kderesult()[0].size(), 50u);
    EXPECT_EQ(el.artist().size(), 2u);
    // r still carries the colours set earlier, so the polygons drawn after the new estimate must
    // show them and not fall back to the default cycle.
    EXPECT_EQ(hexAlpha(el.artist()[0]->get("facecolor").toList().value(0)), "#ff000080");
    const auto at50 = el.kderesult();
    // bw_method takes a number as well as a rule name, and the record must hand it back as that
    // number.
    r.insert("bw_method", 0.2);
    el.setPlotparm(r);
    EXPECT_NE(el.kderesult()[1], at50[1]);
    EXPECT_EQ(el.plotparm().value("bw_method").toDouble(), 0.2);
    // only the element's own polygons are on the axes
    size_t polygons = 0;
    // The element has been given three edited records by now, two of them with a new estimate.
    // Polygons left behind from an earlier estimate would push the count above two.
    for (const auto &a : f.ax()->children())
        polygons += a->className() == QLatin1String("PolyCollection");
    EXPECT_EQ(polygons, 2u);

    // a column that has no density is refused by name and nothing changes
    Densityridges other;
    ChartFixture g;
    const size_t children = g.ax()->children().size();
    // In the first table the second column is constant, so its spread is 0. In the second, one
    // real sample is left after the missing values are dropped. The first column is good in both,
    // so the failure comes after a column that could be estimated, and still nothing may be kept.
    for (const Table &t : {Table{{1, 2, 3}, {4, 4, 4}}, Table{{1, 2, 3}, {5, std::nan(""), std::nan("")}}}) {
        try {
            // A try block instead of EXPECT_THROW, because the message has to be inspected for the
            // column's name.
            other.create(g.ax(), t, {"fine", "flat"});
            ADD_FAILURE() << "a column without spread was estimated";
        } catch (const ValueError &e) {
            EXPECT_NE(QString::fromUtf8(e.what()).indexOf("'flat'"), -1) << e.what();
        }
        EXPECT_EQ(g.ax()->children().size(), children);
        EXPECT_TRUE(other.kderesult().empty());
    }
}

namespace {

// Answers the box start question with one answer (nullopt: Cancel) and counts the questions.
struct BoxAnswer : ChartPrompter {
    // The other two questions answer as cancelled. The counter is what lets a test prove that
    // copying an element does not ask again.
    explicit BoxAnswer(std::optional<Dict> a) : answer(std::move(a)) {}
    std::optional<Dict> answer;
    int asked = 0;
    std::optional<QString> getItem(QWidget *, const QString &, const QString &, const QStringList &, int) override
    {
        return std::nullopt;
    }
    std::optional<int> getInt(QWidget *, const QString &, const QString &, int, int, int) override
    {
        return std::nullopt;
    }
    std::optional<Dict> boxStart(QWidget *) override
    {
        ++asked;
        return answer;
    }
};

}  // namespace

TEST(DistElements, BoxStartParametersAreAskedOnceAndKept)
{
    const Table z = samples(3, 50);
    struct Case {
        const char *why;
        std::optional<Dict> answer;
        bool notch, means, vert;
    };
    // Cancelling and accepting are different outcomes: Cancel gives a vertical plot with notches
    // and means, while accepting the question unchanged gives a vertical plot with neither.
    const std::vector<Case> cases = {
        {"cancelled", std::nullopt, true, true, true},
        {"accepted as it opens", boxStart(false, false, true), false, false, true},
        {"horizontal", boxStart(false, true, false), false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        BoxAnswer prompter(c.answer);
        // A reference, not a copy, so that it shows the count after each later call.
        const int &asked = prompter.asked;
        ChartFixture f;
        QuartileboxPatch el;
        // The empty start settings are what trigger the question. In the other tests complete
        // settings are passed and no prompter is given.
        el.create(f.ax(), z, {"a", "b", "c"}, {}, &prompter);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(el.initparm().value("notch").toBool(), c.notch);
        EXPECT_EQ(el.artist().means.size(), c.means ? 3u : 0u);
        // The record has a means group just when means are drawn. Code that reads the group must
        // check for it first.
        EXPECT_EQ(el.plotparm().contains("means"), c.means);
        EXPECT_EQ(f.ax()->xlabel(), c.vert ? "Items" : "Values");
        // a copy keeps them without asking again
        ChartFixture g;
        auto copy = std::dynamic_pointer_cast<QuartileboxPatch>(el.copy(g.ax()));
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(pyEqual(copy->initparm().toVariant(), el.initparm().toVariant()));
    }
    ChartFixture f;
    QuartileboxPatch el;
    // An unknown key and a value of the wrong type are TypeErrors, while a label count that does
    // not match the columns is a ValueError. The three attempts share one axes object, which must
    // still be empty at the end.
    EXPECT_THROW(el.create(f.ax(), z, {"a", "b", "c"}, Dict{{"labels", true}}), TypeError);
    EXPECT_THROW(el.create(f.ax(), z, {"a", "b", "c"}, Dict{{"vert", "yes"}}), TypeError);
    EXPECT_THROW(el.create(f.ax(), z, {"a", "b"}, boxStart(false, false, true)), ValueError);
    EXPECT_TRUE(f.ax()->children().empty());
}

TEST(DistElements, PieRefusesStartSettingsItCannotDrawBeforeDrawing)
{
    struct Case {
        const char *why;
        const char *key;
        QVariant value;
    };
    // Labels count as given twice because create already takes them as its own argument. None is
    // refused for labeldistance, although the same value is accepted for explode in pieStart.
    const std::vector<Case> cases = {
        {"labels twice", "labels", QVariantList{"a"}},
        {"an unknown keyword", "colour", "red"},
        {"no labels", "labeldistance", QVariant()},
        {"an explode list of another length", "explode", QVariantList{0.1}},
        {"a radius that is text", "radius", "big"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        ChartFixture f;
        Sectorwheel el;
        Dict start = pieStart();
        // Insert overwrites explode, labeldistance and radius, which pieStart already holds, and
        // adds labels and colour as new keys.
        start.insert(c.key, c.value);
        EXPECT_ANY_THROW(el.create(f.ax(), {"a", "b", "c"}, {1, 2, 3}, start));
        EXPECT_TRUE(f.ax()->children().empty());
    }
    ChartFixture f;
    Sectorwheel el;
    // A negative size and a label count that differs from the sizes are checked on the data, not
    // on the settings. Besides the axes, the element itself must stay empty, so that a failed
    // create leaves no half-filled data.
    EXPECT_THROW(el.create(f.ax(), {"a", "b"}, {1, -2}, pieStart()), ValueError);
    EXPECT_THROW(el.create(f.ax(), {"a"}, {1, 2}, pieStart()), ValueError);
    EXPECT_TRUE(f.ax()->children().empty());
    EXPECT_TRUE(el.fitobjdata().empty());
}

TEST(DistElements, PieWithoutPercentagesAndALargeRadius)
{
    // an empty format (as the library takes it) writes no percentages, and the record keeps their
    // style; a radius above 1 widens the limits with it instead of cutting the pie
    for (const QVariant &format : {QVariant(QString()), QVariant()}) {
        ChartFixture f;
        Sectorwheel el;
        Dict start = pieStart();
        start.insert("autopct", format);
        start.insert("radius", 2.0);
        el.create(f.ax(), {"a", "b", "c"}, {1, 2, 3}, start);
        EXPECT_EQ(el.artist().wedges.size(), 3u);
        EXPECT_TRUE(el.artist().autotexts.empty());
        EXPECT_TRUE(el.plotparm().contains("autotexts"));
        // The limits are 1.25 times the radius: 1.25 * 2 = 2.5. The labels sit at 1.1 * 2 = 2.2
        // from the centre and therefore still fall inside.
        EXPECT_EQ(f.ax()->xlim(), (std::pair<double, double>{-2.5, 2.5}));
        EXPECT_EQ(f.ax()->ylim(), (std::pair<double, double>{-2.5, 2.5}));
    }
}

// Saves the four kinds into one file, reads it once with pandas and once with the element loaders,
// and compares both with the drawn elements. The Python half checks the layout of the file, the
// second half checks that nothing of the look or the data is lost.
TEST(DistElements, FigureFileRoundTripReadableByPython)
{
    TVN_REQUIRE_PYTHON_MODULES("tables", "pandas");
    QTemporaryDir dir;
    const QString path = dir.filePath("d.tvnfig");
    std::vector<Drawn> drawn;
    for (const QString &kind : kKinds)
        drawn.push_back(drawnKind(kind));
    // an edited look survives the trip
    Dict pie = drawn[3].el->plotparm();
    Dict w = pie.dict("wedges");
    // The third colour is half transparent, so the trip also has to keep the alpha; it is checked
    // on the loaded wedge below.
    w.insert("color", QVariantList{"#123456ff", "#abcdefff", "#00000080"});
    pie.insert("wedges", w.toVariant());
    drawn[3].el->setPlotparm(pie);
    Dict kde = drawn[2].el->plotparm();
    // 64 points instead of the default 200 makes the stored table distinguishable from one
    // estimated afresh with default settings.
    kde.insert("num", 64);
    kde.insert("edgewidth", 2.5);
    drawn[2].el->setPlotparm(kde);
    {
        // The file object lives in its own block so that it is committed and closed before Python,
        // and later openRead, open the same path.
        h5::File file = h5::createPyTablesFile(path);
        for (const Drawn &d : drawn)
            d.el->save(h5::createPyGroup(file.root(), d.el->artisttype()));
        file.commit();
    }
    // For each group the script reports its type, the keys of its info in stored order, its name,
    // and four facts for each frame: shape, column names, the first three values of the first
    // column, and whether pandas read a Series or a DataFrame. The checks below pick these by
    // position 0 to 3.
    const QString script = R"(
import json, sys
import pandas as pd, tables
out = {}
with tables.open_file(sys.argv[1]) as f:
    for g in f.root._v_groups.values():
        info = g._v_attrs["artistinfo"]
        frames = {}
        for k in g._v_groups:
            df = pd.read_hdf(sys.argv[1], g._v_pathname + "/" + k)
            if isinstance(df, pd.Series):
                frames[k] = [list(df.shape), [], df.tolist()[:3], "Series"]
            else:
                frames[k] = [list(df.shape), [str(c) for c in df.columns], df.iloc[:, 0].tolist()[:3], "DataFrame"]
        out[g._v_name] = {"type": g._v_attrs["artisttype"], "keys": list(info.keys()), "name": info["name"],
                          "frames": frames}
print(json.dumps(out))
)";
    const auto r = tvn::testing::runPython(script, {path});
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const QJsonObject out = QJsonDocument::fromJson(r.out.toUtf8()).object();
    // The key order is part of the comparison. The last key differs by kind: violins store a
    // single longname, boxes and densities store longnames, and the pie stores neither.
    const std::map<QString, QStringList> keys = {
        {"box", {"objtype", "name", "longnames", "plotparm", "axobname", "initparm"}},
        {"violin", {"objtype", "name", "plotparm", "axobname", "longname"}},
        {"kdePolygon", {"objtype", "name", "plotparm", "axobname", "longnames", "units"}},
        {"pie", {"objtype", "name", "plotparm", "initparm", "axobname"}},
    };
    for (const Drawn &d : drawn) {
        const QString kind = d.el->artisttype();
        SCOPED_TRACE(kind.toStdString());
        const QJsonObject g = out[kind].toObject();
        EXPECT_EQ(g["type"].toString(), kind);
        QStringList stored;
        for (const QJsonValue &k : g["keys"].toArray())
            stored << k.toString();
        EXPECT_EQ(stored, keys.at(kind));
        const QJsonObject frames = g["frames"].toObject();
        if (kind == "pie") {
            // the labels and sizes are one-dimensional: series
            EXPECT_EQ(frames["xdata"].toArray()[2].toArray(), (QJsonArray{"x", "y", "z"}));
            EXPECT_EQ(frames["ydata"].toArray()[2].toArray(), (QJsonArray{1.0, 2.0, 3.0}));
            EXPECT_EQ(frames["xdata"].toArray()[3].toString(), "Series");
            EXPECT_EQ(frames["ydata"].toArray()[3].toString(), "Series");
        } else {
            EXPECT_EQ(frames["zdata"].toArray()[0].toArray(), (QJsonArray{200, 3}));
        }
        if (kind == "kdePolygon") {
            // 64 grid points by 6 columns: a grid and a density for each of the three sample
            // columns.
            EXPECT_EQ(frames["kdedata"].toArray()[0].toArray(), (QJsonArray{64, 6}));
        }

        h5::File file = h5::File::openRead(path);
        ChartFixture back;
        // Loading takes two steps: makeElement builds an undrawn element from the kind's name, and
        // load then fills and draws it from the group.
        ElementPtr loaded = makeElement(kind);
        loaded->load(back.ax(), file.root().openGroup(kind));
        auto el = std::dynamic_pointer_cast<Dataelement>(loaded);
        EXPECT_EQ(el->name(), d.el->name());
        EXPECT_TRUE(pyEqual(el->plotparm().toVariant(), d.el->plotparm().toVariant()));
        EXPECT_EQ(el->artists().size(), d.el->artists().size());
        if (kind == "kdePolygon") {
            // the stored curves, not a new estimate
            const auto &a = std::static_pointer_cast<Densityridges>(d.el)->kderesult();
            // Equality without a tolerance shows that the doubles were read back as stored.
            EXPECT_EQ(std::static_pointer_cast<Densityridges>(el)->kderesult(), a);
            EXPECT_EQ(el->units(), (QStringList{"pA", "pA", "pA"}));
        } else if (kind == "pie") {
            EXPECT_EQ(std::static_pointer_cast<Sectorwheel>(el)->xdata(), (QStringList{"x", "y", "z"}));
            EXPECT_EQ(std::static_pointer_cast<Sectorwheel>(el)->shadows().size(), 3u);
            EXPECT_EQ(hexAlpha(std::static_pointer_cast<Sectorwheel>(el)->artist().wedges[2]->get("facecolor")),
                      "#00000080");
        } else {
            // columns hands out pointers, so both sides are dereferenced to compare the samples
            // and not their addresses.
            EXPECT_EQ(*el->columns("z")[2], *d.el->columns("z")[2]);
        }
        if (kind == "box") {
            EXPECT_TRUE(pyEqual(std::static_pointer_cast<QuartileboxPatch>(el)->initparm().toVariant(),
                                boxStart(true, true, true).toVariant()));
        }
        // a reload labels nothing: the axes settings of the file do
        EXPECT_TRUE(back.ax()->xlabel().isEmpty());
    }
}

TEST(DistElements, ABadGroupIsRefusedWithAMessage)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("bad.tvnfig");
    std::vector<Drawn> drawn;
    for (const QString &kind : kKinds)
        drawn.push_back(drawnKind(kind));
    {
        h5::File file = h5::createPyTablesFile(path);
        for (const Drawn &d : drawn) {
            // Each group is first saved whole and then has one piece overwritten, so the refusal
            // is down to that piece: one density column where six belong, two sizes for three
            // labels, one sample column for three box labels, and an empty artistinfo for the
            // violin.
            const h5::Group g = h5::createPyGroup(file.root(), d.el->artisttype());
            d.el->save(g);
            // a density table that does not fit its columns, a pie of two labels for three values,
            // box labels that do not fit, a violin without its samples
            const QString kind = d.el->artisttype();
            if (kind == "kdePolygon")
                h5::putFrame(g, "kdedata", frameOf({d.el->columns("z")[0]}, 200));
            else if (kind == "pie") {
                const std::vector<double> two = {1, 2};
                h5::putFrame(g, "ydata", frameOf({&two}, 2));
            } else if (kind == "box") {
                const std::vector<double> one = {1, 2, 3};
                h5::putFrame(g, "zdata", frameOf({&one}, 3));
            } else
                h5::writeAttribute(g.id(), "artistinfo", h5::PyValue::dict({}));
        }
        file.commit();
    }
    h5::File file = h5::File::openRead(path);
    for (const QString &kind : kKinds) {
        SCOPED_TRACE(kind.toStdString());
        ChartFixture back;
        ElementPtr el = makeElement(kind);
        // An element must check the group before it draws, or take back what it drew, because the
        // axes have to be empty after the throw.
        EXPECT_ANY_THROW(el->load(back.ax(), file.root().openGroup(kind)));
        EXPECT_TRUE(back.ax()->children().empty());
    }
}

TEST(DistElements, CopiesShareTheLookAndRemovalTakesEveryPart)
{
    for (const QString &kind : kKinds) {
        SCOPED_TRACE(kind.toStdString());
        Drawn d = drawnKind(kind);
        ChartFixture target;
        // The label is set before the copy is made, so a copy that wrote its own axis title would
        // overwrite it and be noticed.
        target.ax()->setXlabel("kept");
        const size_t before = d.f->ax()->children().size();
        ElementPtr copy = d.el->copy(target.ax());
        EXPECT_EQ(copy->name(), d.el->name());
        EXPECT_EQ(copy->ax(), target.ax());
        EXPECT_EQ(target.ax()->xlabel(), "kept");
        EXPECT_TRUE(pyEqual(copy->plotparm().toVariant(), d.el->plotparm().toVariant()));
        EXPECT_EQ(d.f->ax()->children().size(), before);
        // pasted into its own chart: registered under the next free name
        const QString second = d.f->s.addartist("ax0", d.el->name(), d.el->copy(d.f->ax()));
        EXPECT_NE(second, d.el->name());

        const size_t onTarget = target.ax()->children().size();
        EXPECT_GT(onTarget, 0u);
        copy->remove();
        // The streamed text is evaluated just when the check fails, that is when children is not
        // empty, so calling front here is valid.
        EXPECT_TRUE(target.ax()->children().empty()) << target.ax()->children().front()->className().toStdString();
        // Removal has to detach the artists without discarding what is needed to show them again:
        // after restore the number of artists and the record must be the same as before.
        copy->restore();
        EXPECT_EQ(target.ax()->children().size(), onTarget);
        EXPECT_TRUE(pyEqual(copy->plotparm().toVariant(), d.el->plotparm().toVariant()));
    }
}

TEST(DistElements, CatalogueAndEditorLink)
{
    // An element that has not been drawn already has its kind and a default name, but no axes and
    // no artists. The numbering of default names starts at 1 for box and kde and at 0 for violin
    // and pie.
    for (const auto &[kind, name] : std::vector<std::pair<QString, QString>>{
             {"box", "box1"}, {"violin", "violin0"}, {"kdePolygon", "kde1"}, {"pie", "pie0"}}) {
        ElementPtr el = makeElement(kind);
        EXPECT_EQ(el->artisttype(), kind);
        EXPECT_EQ(el->name(), name);
        EXPECT_EQ(el->ax(), nullptr);
        EXPECT_TRUE(el->artists().empty());
    }
    // the host opens each kind's editor on its record, and nothing reaches the element before
    // Apply or OK
    for (const QString &kind : {QStringLiteral("box"), QStringLiteral("violin"), QStringLiteral("pie")}) {
        SCOPED_TRACE(kind.toStdString());
        Drawn d = drawnKind(kind);
        FigEditorHost host;
        int applied = 0;
        QWidget owner;
        EXPECT_NO_THROW(host.editElement(&owner, *d.el, [&](const Dict &) { ++applied; }));
        // The dialog is a child of owner, which is how it can be found here and what ends its life
        // with owner if closing does not.
        auto *dialog = owner.findChild<ArtistParmSetter *>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(applied, 0);
        dialog->close();
    }
    // every kind takes only a record that differs
    Drawn violin = drawnKind("violin");
    const Dict same = violin.el->plotparm();
    EXPECT_TRUE(keepsRecord(same, same));
    Dict other = same;
    other.insert("centersize", 9);
    EXPECT_FALSE(keepsRecord(same, other));

    Drawn kde = drawnKind("kdePolygon");
    // The third argument receives the edited record on apply. The lambda refers to kde, so kde
    // must outlive each use of the dialog.
    ArtistParmSetter *dialog = setterwidget(*kde.el, nullptr, [&](const Dict &parm) { kde.el->setPlotparm(parm); });
    EXPECT_EQ(dialog->windowTitle(), "kde1 Parameter Setting");
    auto *form = qobject_cast<KDEOutlineform *>(dialog->setwidget());
    ASSERT_NE(form, nullptr);
    form->spinBox_evnum->setValue(80);
    // The label field takes one comma-separated text, and the third part must end up on the third
    // polygon.
    form->lineEdit->setText("one,two,three");
    dialog->apply();
    EXPECT_EQ(std::static_pointer_cast<Densityridges>(kde.el)->kderesult()[0].size(), 80u);
    EXPECT_EQ(std::static_pointer_cast<Densityridges>(kde.el)->artist()[2]->label(), "three");
    // the missing outline is shown and handed back as the face colour
    EXPECT_EQ(kde.el->plotparm().value("ec").toList().value(0), kde.el->plotparm().value("fc").toList().value(0));
    dialog->close();

    // a bandwidth factor (a stored figure's, the console's) survives an edit of the labels
    Dict factor = kde.el->plotparm();
    factor.insert("bw_method", 0.2);
    kde.el->setPlotparm(factor);
    // Taken after the factor is applied and before the second editor opens, so the comparison
    // below shows that an edit of the labels alone does not cause a new estimate. A form that
    // replaced 0.2 with a rule name would change the curves.
    const auto densities = std::static_pointer_cast<Densityridges>(kde.el)->kderesult();
    ArtistParmSetter *again = setterwidget(*kde.el, nullptr, [&](const Dict &parm) { kde.el->setPlotparm(parm); });
    auto *shown = qobject_cast<KDEOutlineform *>(again->setwidget());
    ASSERT_NE(shown, nullptr);
    shown->lineEdit->setText("a,b,c");
    again->apply();
    EXPECT_EQ(kde.el->plotparm().value("bw_method"), QVariant(0.2));
    EXPECT_EQ(std::static_pointer_cast<Densityridges>(kde.el)->kderesult(), densities);
    EXPECT_EQ(std::static_pointer_cast<Densityridges>(kde.el)->artist()[2]->label(), "c");
    again->close();
}

TEST(DistElements, AChartOfAllFourSurvivesItsFigureFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("four.tvnfig");
    ChartFixture f(2, 2);
    QStringList axes;
    for (int i = 0; i < 4; ++i) {
        // d and its fixture are gone at the end of each pass, and the copy stays behind in f. This
        // works only if a copy holds nothing that depends on the chart it came from.
        Drawn d = drawnKind(kKinds[i]);
        const QString ax = QStringLiteral("ax%1").arg(i);
        f.s.addartist(ax, d.el->name(), d.el->copy(f.ax(ax)));
        // a copy labels nothing; the axes record of the file carries the labels
        f.ax(ax)->setXlabel(kKinds[i] + " values");
        // The returned record is dropped here; the call is made for its effect on f.s, and it
        // follows setXlabel so that it sees the new label.
        f.s.get_axparm(ax);
        axes << ax;
    }
    {
        h5::File file = h5::createPyTablesFile(path);
        h5::writeAttribute(file.root().id(), "version", h5::PyValue(figversion()));
        Dict tag, info;
        tag.insert("figtype", "Curvechart1ax");
        info.insert("itemname", "fig");
        writeFigureGroup(f.s, tag, info, h5::createPyGroup(file.root(), "fig"));
        file.commit();
    }
    auto fig = std::make_shared<plot::Figure>(QSizeF(6, 5), 100);
    // The reader starts from a bare figure, with no axes added here, so the four axes compared
    // below must be created from the file.
    Chartsettings back(fig);
    h5::File file = h5::File::openRead(path);
    const QStringList problems = loadProblemTexts(readFigureGroup(back, file.root().openGroup("fig")));
    EXPECT_TRUE(problems.isEmpty()) << problems.join("; ").toStdString();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(kKinds[i].toStdString());
        const AxesItem &want = f.s.axesItem(axes[i]), &got = back.axesItem(axes[i]);
        ASSERT_EQ(got.elements.size(), 1u);
        // front is valid because the check above ended the test unless exactly one element was
        // loaded, and each axes in f was given one.
        const ElementPtr a = want.elements.values().front(), b = got.elements.values().front();
        EXPECT_EQ(b->artisttype(), kKinds[i]);
        EXPECT_EQ(got.elements.keys(), want.elements.keys());
        EXPECT_TRUE(pyEqual(b->plotparm().toVariant(), a->plotparm().toVariant()));
        EXPECT_EQ(b->artists().size(), a->artists().size());
        // Loading an element sets no label, so this text can come from nowhere but the axes record
        // in the file.
        EXPECT_EQ(got.ax->xlabel(), kKinds[i] + " values");
    }
}
