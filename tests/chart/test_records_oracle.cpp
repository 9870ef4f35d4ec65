// The axes records read from our drawing equal the ones read from the plotting library's drawing
// of the same chart, key by key; applying a record read from a drawing changes nothing drawn.
#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include "chartfixture.h"
#include "oracle.h"
#include "plot/legend.h"

using namespace tvn;
using namespace tvn::chart;
using namespace tvn::chart::testing;

namespace {

// The name only labels failures. The spec drives both sides: draw() reads it here, and the Python
// script receives it as JSON.
struct Case {
    const char *name;
    QJsonObject spec;
};

// The log case keeps its y values positive, from 1 to 1000, since a log axis has no place for zero
// or less. The decorated case has a negative y and stays linear.
std::vector<Case> cases()
{
    return {
        {"plain", QJsonObject{{"x", QJsonArray{0, 1}}, {"y", QJsonArray{0, 1}}}},
        {"decorated", QJsonObject{{"x", QJsonArray{0, 1, 2}},
                                  {"y", QJsonArray{3, -1, 4}},
                                  {"title", "T"},
                                  {"legend", true},
                                  {"grid", true}}},
        {"log", QJsonObject{{"x", QJsonArray{1, 2, 3}}, {"y", QJsonArray{1, 10, 1000}}, {"log", true}}},
    };
}

// Draws the spec; an absent flag reads as false. The curve comes first so that the legend has
// something to list, and the closing render lets limits and ticks settle before a record is read.
void draw(ChartFixture &f, const QJsonObject &spec)
{
    std::vector<double> x, y;
    for (const QJsonValue &v : spec["x"].toArray())
        x.push_back(v.toDouble());
    for (const QJsonValue &v : spec["y"].toArray())
        y.push_back(v.toDouble());
    f.curve("ax0", x, y);
    plot::Axes *ax = f.ax();
    if (spec.contains("title"))
        ax->setTitle(spec["title"].toString());
    if (spec["legend"].toBool())
        ax->legend();
    if (spec["grid"].toBool()) {
        Dict props;
        props.insert("linewidth", 1.5);
        props.insert("linestyle", "--");
        props.insert("color", "red");
        ax->grid(true, "major", "both", props);
    }
    if (spec["log"].toBool())
        ax->setYscale("log");
    f.fig->renderImage();
}

QString script()
{
    // EXPECT is used because ASSERT cannot return from a function with a value; if the file does
    // not open, the script comes back empty.
    QFile file(QStringLiteral(TVN_TEST_DATA_DIR "/record_oracle.py"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QString::fromUtf8(file.readAll());
}

}  // namespace

TEST(ChartRecordsOracle, AxesRecordsEqualTheLibrarysKeyByKey)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib");
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.name);
        // The spec goes over as compact JSON, and the script's output is parsed as JSON into the
        // record to compare with.
        const auto result = tvn::testing::runPython(script(), {}, QJsonDocument(c.spec).toJson(QJsonDocument::Compact));
        ASSERT_TRUE(result.ok()) << result.err.toStdString();
        const Dict theirs = fromJson(QJsonDocument::fromJson(result.out.toUtf8()).object()).value<Dict>();
        ChartFixture f;
        draw(f, c.spec);
        const Dict ours = f.s.get_axparm("ax0");
        for (const char *part : {"faceparm", "xaxisparm", "yaxisparm"}) {
            // Each entry of the list is one difference, so a failure prints them all for that part
            // instead of stopping at the first.
            const QStringList diff = recordDifferences(ours.dict(part), theirs.dict(part));
            EXPECT_TRUE(diff.isEmpty()) << part << ":\n" << diff.join("\n").toStdString();
        }
    }
}

// Needs no Python: our own record is the reference, once as read and once after it has been
// applied again.
TEST(ChartRecordsOracle, ReadApplyReadIsStableAndLeavesTheDrawingAlone)
{
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.name);
        ChartFixture f;
        draw(f, c.spec);
        const QImage before = f.fig->renderImage();
        const Dict first = f.s.get_axparm("ax0");
        // applied as a fresh record: every part goes through its setter
        f.s.storeAxesparm("ax0", QVariant());
        f.s.axsetter(first, "ax0");
        const QImage after = f.fig->renderImage();
        const Dict second = f.s.get_axparm("ax0");
        for (const char *part : {"faceparm", "xaxisparm", "yaxisparm"}) {
            const QStringList diff = recordDifferences(second.dict(part), first.dict(part));
            EXPECT_TRUE(diff.isEmpty()) << part << ":\n" << diff.join("\n").toStdString();
        }
        // Images are compared pixel for pixel with no tolerance, which also catches changes that
        // the records do not describe.
        EXPECT_EQ(before, after);
    }
}
