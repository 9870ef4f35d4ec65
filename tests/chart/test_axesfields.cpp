// The three axes editors show and read what they share of an axis through one filler and reader:
// given the same axes record, each reads back the same label, fonts, colours, tick position, ticks
// and tick labels, under the keys of the one schema.
#include <gtest/gtest.h>

#include "axeseditfixture.h"
#include "base/pyrepr.h"
#include "chart/axesedit.h"
#include "chart/earlyaxes.h"
#include "chart/margaxes.h"
#include "chartdoc/recordkeys.h"

using namespace tvn;
using namespace tvn::chart;
using namespace tvn::chartdoc;

namespace {

namespace rk = recordkeys;

// The axis keys every editor fills and reads alike (the locators, formatter and limits are each
// editor's own rules).
QStringList sharedKeys(const QString &a)
{
    // These seven keys are left out because each editor may treat them by its own rules, so
    // comparing them here would report differences that are allowed.
    const QStringList own = {rk::axis::lim.of(a),           rk::axis::locator.of(a),    rk::axis::locatorValue.of(a),
                             rk::axis::minorLocator.of(a),  rk::axis::minorValue.of(a), rk::axis::formatter.of(a),
                             rk::axis::formatterValue.of(a)};
    QStringList out;
    // Filtering the schema list, and not writing the shared keys out, means a key added to the
    // schema is compared at once. The order of the schema is kept, so strings built from this list
    // line up.
    for (const rk::AxesKey &k : rk::axisKeys(a, true))
        if (!own.contains(k.key))
            out << k.key;
    return out;
}

// Flattens several sections into one record. A key found in two parts takes the value of the later
// part, because insert overwrites, so the order of the arguments matters if sections ever share a
// key.
Dict merged(std::initializer_list<Dict> parts)
{
    Dict out;
    for (const Dict &p : parts)
        for (auto it = p.begin(); it != p.end(); ++it)
            out.insert(it.key(), it.value());
    return out;
}

QString shown(const Dict &read, const QStringList &keys)
{
    QStringList out;
    for (const QString &k : keys)
        out << k + "=" + (read.contains(k) ? pyRepr(read.value(k)) : QStringLiteral("<none>"));
    return out.join("; ");
}

}  // namespace

TEST(AxesFields, TheThreeAxesEditorsReadATableOfRecordsAlike)
{
    // One row of the table: the changes are laid over the drawn x and y sections, and a row with
    // two empty lists compares the editors on the untouched record.
    struct Case {
        const char *what;
        std::vector<std::pair<QString, QVariant>> x, y;  // changes of the drawn record's sections
    };
    const std::vector<Case> cases = {
        {"as drawn", {}, {}},
        {"labels, fonts and colours",
         {{"xlabel", "time (s)"},
          {"fontsize_xl", 14.0},
          {"fontcolor_xl", "#ff0000ff"},
          {"pad_xl", 6.0},
          {"fontweight_xtl", "bold"},
          {"color_xtl", "#0000ffff"}},
         {{"ylabel", "current (pA)"}, {"fontname_yl", "DejaVu Sans"}, {"fontstyle_ytl", "italic"}}},
        {"ticks",
         {{"xaxisPos", "top"},
          {"direction_majorxt", "in"},
          {"length_majorxt", 6.0},
          {"width_majorxt", 1.5},
          {"pad_majorxt", 2.0},
          {"color_majorxt", "#008000ff"},
          {"xtl_deg", qlonglong(30)}},
         {{"yaxisPos", "right"}, {"direction_majoryt", "inout"}, {"ytl_deg", qlonglong(-45)}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto [doc, name] = tvn::chart::testing::kindDocument("linear");
        Dict record = doc->settings().get_axparm(name);
        Dict face = record.dict(rk::faceparm), x = record.dict(rk::xaxisparm), y = record.dict(rk::yaxisparm);
        for (const auto &[k, v] : c.x) {
            // A misspelt key would be added silently by insert and would then test nothing, so the
            // case stops here unless the drawn record already has it.
            ASSERT_TRUE(x.contains(k)) << qPrintable(k);
            x.insert(k, v);
        }
        for (const auto &[k, v] : c.y) {
            ASSERT_TRUE(y.contains(k)) << qPrintable(k);
            y.insert(k, v);
        }
        record.insert(rk::xaxisparm, x.toVariant());
        record.insert(rk::yaxisparm, y.toVariant());

        // This editor takes the record with its nested sections, which is why x and y had to be
        // inserted back first. In all three editors writesetting comes before the read, so the
        // values compared have passed through the editor.
        AxesEdit current(record);
        current.writesetting();
        const Dict fromCurrent = merged({current.readxaxisparm(), current.readyaxisparm()});

        // The early editor takes one flat record, so face, x and y are merged into a single level
        // and one readsetting returns both axes.
        flatruler::AxesEdit early(merged({face, x, y}));
        early.writesetting();
        const Dict fromEarly = early.readsetting();

        const Dict flat = merged({face, x, y});
        // The list holds three flat records in a fixed order: the full one, then face with y, then
        // face with x. Just the first carries both axes, and readaxsetting is expected to give the
        // keys of both.
        AxesmarginalEdit marginal(
            QVariantList{flat.toVariant(), merged({face, y}).toVariant(), merged({face, x}).toVariant()});
        marginal.writesetting();
        const Dict fromMarginal = marginal.readaxsetting();

        for (const char *a : {"x", "y"}) {
            const QStringList keys = sharedKeys(QString::fromLatin1(a));
            const QString want = shown(merged({x, y}), keys);
            // Comparing the early and marginal readings each with the current one is enough to
            // make all three equal. The std::string form lets a failure print readable text.
            EXPECT_EQ(shown(fromCurrent, keys).toStdString(), shown(fromEarly, keys).toStdString()) << a;
            EXPECT_EQ(shown(fromCurrent, keys).toStdString(), shown(fromMarginal, keys).toStdString()) << a;
            // and what they read is what the record holds, but for the minor ticks, which follow the
            // major ones
            for (const QString &k : keys) {
                // Minor tick keys are skipped just in this comparison with the record; the two
                // string comparisons above still require the editors to agree on them.
                if (k.contains("minor"))
                    continue;
                EXPECT_TRUE(pyEqual(fromCurrent.value(k), merged({x, y}).value(k)))
                    << qPrintable(k) << " " << qPrintable(pyRepr(fromCurrent.value(k))) << " " << qPrintable(want);
            }
        }
    }
}

TEST(AxesFields, TheThreeAxesEditorsReadATableOfFramesAlike)
{
    // the frame's title, face, spines, legend and grid come back alike from every editor that
    // shows them, and as the record holds them
    const QVariantList outward{"outward", 5.0}, atData{"data", 0.5};
    // lengedloc appears in two kinds, an integer choice (3) and a pair of coordinates (0.2, 0.8),
    // and both must survive the round trip. Spine positions are pairs of a kind and a number, such
    // as "outward" with 5.0.
    const struct {
        const char *what;
        std::vector<std::pair<QString, QVariant>> face;
    } cases[] = {
        {"as drawn", {}},
        {"title and face",
         {{"title", "run 7"},
          {"titleColor", "#ff0000ff"},
          {"fontstyle_tl", "italic"},
          {"axfc", "#eeeeeeff"},
          {"aspecttype", "equal"},
          {"aspectvalue", 2.0}}},
        {"spines",
         {{"leftVis", false},
          {"bottomloc", outward},
          {"rightloc", atData},
          {"topVis", false},
          {"bottomwidth", 2.5},
          {"topwidth", 2.5},
          {"leftwidth", 2.5},
          {"rightwidth", 2.5},
          {"bottomcolor", "#0000ffff"},
          {"topcolor", "#0000ffff"},
          {"leftcolor", "#0000ffff"},
          {"rightcolor", "#0000ffff"}}},
        {"legend and grid",
         {{"lengedShow", true},
          {"lengedloc", qlonglong(3)},
          {"lgframeon", false},
          {"fontweight_lg", "bold"},
          {"lgcolor", "#008000ff"},
          {"lgncol", qlonglong(2)},
          {"gridshow", true},
          {"gridlw", 1.5},
          {"gridls", "--"},
          {"gridlc", "#808080ff"}}},
        {"a dragged legend", {{"lengedShow", true}, {"lengedloc", QVariantList{0.2, 0.8}}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto [doc, name] = tvn::chart::testing::kindDocument("linear");
        Dict record = doc->settings().get_axparm(name);
        Dict face = record.dict(rk::faceparm);
        const Dict x = record.dict(rk::xaxisparm), y = record.dict(rk::yaxisparm);
        for (const auto &[k, v] : c.face) {
            ASSERT_TRUE(face.contains(k)) << qPrintable(k);
            face.insert(k, v);
        }
        // Needed for the current editor alone, which is given the nested record; the other two are
        // built from the local face directly.
        record.insert(rk::faceparm, face.toVariant());

        AxesEdit current(record);
        current.writesetting();
        const Dict fromCurrent = current.readfaceparm();
        flatruler::AxesEdit early(merged({face, x, y}));
        early.writesetting();
        const Dict fromEarly = early.readsetting();
        AxesmarginalEdit marginal(QVariantList{merged({face, x, y}).toVariant(), merged({face, y}).toVariant(),
                                               merged({face, x}).toVariant()});
        marginal.writesetting();
        // the main page shows no title, aspect or spine rows; the marginal pages show their spines
        const Dict fromMain = marginal.readaxsetting(), fromSide = marginal.readaxXsetting();

        for (const rk::AxesKey &k : rk::frameKeys()) {
            SCOPED_TRACE(qPrintable(k.key));
            // the same value of the same kind from each, equal to the record's
            const QString read = pyRepr(fromCurrent.value(k.key));
            EXPECT_TRUE(pyEqual(fromCurrent.value(k.key), face.value(k.key)))
                << qPrintable(read) << " for " << qPrintable(pyRepr(face.value(k.key)));
            EXPECT_EQ(pyRepr(fromEarly.value(k.key)).toStdString(), read.toStdString());
            // The main page is preferred, and the side page stands in for keys the main one does
            // not show.
            const Dict &page = fromMain.contains(k.key) ? fromMain : fromSide;
            // A key that neither page shows is passed over, so this loop by itself would accept
            // pages that show nothing.
            if (page.contains(k.key)) {
                EXPECT_EQ(pyRepr(page.value(k.key)).toStdString(), read.toStdString());
            }
        }
        // These two checks pin which page shows what: without them, a title appearing on the main
        // page or spines vanishing from the side page would slip through the loop above.
        EXPECT_FALSE(fromMain.contains("title"));
        EXPECT_TRUE(fromSide.contains("leftVis"));
    }
}
