// Colours, rc parameters, number formatting and transforms without a reference interpreter.
#include <cmath>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "plot/colors.h"
#include "plot/pyformat.h"
#include "plot/rcparams.h"
#include "plot/transforms.h"

using namespace tvn::plot;

// The colour cycle lives in rc(), which the tests share, so the test that replaces it must put the
// defaults back before it ends.
TEST(Colors, CycleNamesAndErrors)
{
    EXPECT_EQ(toHex(QVariant("C0")), "#1f77b4");
    EXPECT_EQ(toHex(QVariant("C11")), "#ff7f0e");  // wraps around the cycle
    // The flag keeps alpha in the text: 0.5 * 255 = 127.5, which rounds to 128, hex 80.
    EXPECT_EQ(toHex(QVariant(QVariantList{1.0, 0.0, 0.0, 0.5}), true), "#ff000080");
    EXPECT_EQ(toRgba(QVariant("none")).a, 0.0);
    EXPECT_EQ(toRgba(QVariant("red"), 0.3).a, 0.3);
    EXPECT_THROW(toRgba(QVariant("notacolor")), tvn::ValueError);
    EXPECT_THROW(toRgba(QVariant("1.5")), tvn::ValueError);
    // A component above 1 is refused, not clamped.
    EXPECT_THROW(toRgba(QVariant(QVariantList{1.0, 2.0, 0.0})), tvn::ValueError);
    EXPECT_FALSE(isColorLike(QVariant()));
    // A changed cycle changes what "Cn" means.
    rc().setCycleColors({"k", "w"});
    EXPECT_EQ(toHex(QVariant("C1")), "#ffffff");
    rc().resetToDefaults();
    EXPECT_EQ(toHex(QVariant("C1")), "#ff7f0e");
}

TEST(Colors, HsvRoundTrip)
{
    // The samples reach different branches of the usual hue formula: blue largest, pure red with
    // hue 0, a grey with no hue because its channels are equal, and red largest with blue above
    // green, where the raw hue is negative and must wrap.
    for (auto c : {std::array<double, 3>{0.2, 0.4, 0.6}, {1, 0, 0}, {0.5, 0.5, 0.5}, {0.9, 0.1, 0.7}}) {
        auto hsv = rgbToHsv(c[0], c[1], c[2]);
        auto back = hsvToRgb(hsv[0], hsv[1], hsv[2]);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(back[i], c[i], 1e-12);
    }
}

TEST(RcParams, DefaultsSetAndRcFile)
{
    rc().resetToDefaults();
    EXPECT_EQ(rc().number("lines.linewidth"), 1.5);
    // The inner parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(rc().value("figure.figsize").toList(), (QVariantList{6.4, 4.8}));
    EXPECT_EQ(rc().value("pdf.fonttype").typeId(), QMetaType::Int);
    EXPECT_THROW(rc().value("no.such.key"), tvn::KeyError);
    EXPECT_THROW(rc().set("lines.linewidth", "thick"), tvn::ValueError);
    EXPECT_EQ(rc().number("lines.linewidth"), 1.5);  // a refused value changes nothing

    QTemporaryDir dir;
    const QString path = dir.filePath("a.rc");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("# comment line\n"
            "lines.linewidth : 2.5   # thicker\n"
            "axes.facecolor: eeeeee\n"
            "axes.prop_cycle: cycler('color', ['r', 'g'])\n"
            "pdf.fonttype : 42\n"
            "font.size : big\n"
            "bogus.key : 1\n"
            "no colon here\n");
    // Closing flushes the text, so that the reader, which opens the file by its path, sees all of
    // it.
    f.close();
    const QStringList msgs = rc().readRcFile(path);
    // The three messages are for the size "big", the unknown key and the line without a colon. A
    // bad line doesn't stop the reading, as the values checked below show.
    EXPECT_EQ(msgs.size(), 3) << msgs.join("\n").toStdString();
    EXPECT_EQ(rc().number("lines.linewidth"), 2.5);
    // In this file "#" starts a comment, so the colour is written bare and gains its "#" when
    // read.
    EXPECT_EQ(rc().text("axes.facecolor"), "#eeeeee");
    EXPECT_EQ(rc().cycleColors(), (QStringList{"r", "g"}));
    EXPECT_EQ(rc().value("pdf.fonttype").toInt(), 42);
    EXPECT_EQ(rc().number("font.size"), 10.0);
    rc().useStyle("default");
    EXPECT_EQ(rc().number("lines.linewidth"), 1.5);
    EXPECT_THROW(rc().useStyle("nonexistent"), tvn::ValueError);
    EXPECT_THROW(rc().readRcFile(dir.filePath("missing.rc")), tvn::IOError);
    // Named sizes scale with font.size: 10 * 1.2 = 12.
    EXPECT_DOUBLE_EQ(rc().fontSizePoints("large"), 12.0);
}

TEST(PyFormat, ErrorsAreTyped)
{
    // The error types follow Python: a value left over or missing is a TypeError, a bad format
    // code or an unclosed brace a ValueError, an unknown field a KeyError.
    EXPECT_THROW(percentFormat("no conversion", 1.0), tvn::TypeError);
    EXPECT_THROW(percentFormat("%f %f", 1.0), tvn::TypeError);
    EXPECT_THROW(formatFloat(1.0, "d"), tvn::ValueError);
    EXPECT_THROW(strMethodFormat("{y}", 1.0), tvn::KeyError);
    EXPECT_THROW(strMethodFormat("{x", 1.0), tvn::ValueError);
}

TEST(Transforms, LiveBoxesBlendAndInverse)
{
    Bbox axesBox{100, 50, 500, 350};
    Bbox viewLim{0, -1, 10, 1};
    // The lambdas capture the boxes by reference and are asked again at each mapping, so both
    // boxes must outlive the transforms.
    auto transAxes = bboxTransformTo([&] { return axesBox; });
    auto transLimits = bboxTransformFrom([&] { return viewLim; });
    auto transData = composite(transLimits, transAxes);
    // The limits apply first, then the axes box: (5, 0) becomes (0.5, 0.5), then 100 + 0.5 * 400 =
    // 300 and 50 + 0.5 * 300 = 200.
    EXPECT_EQ(transData->map({5, 0}), QPointF(300, 200));
    viewLim.x1 = 20;  // the same transform follows the new limits
    EXPECT_EQ(transData->map({5, 0}), QPointF(200, 200));
    EXPECT_EQ(transData->inverted()->map({200, 200}), QPointF(5, 0));

    auto xdataYaxes = blended(transData, transAxes);
    // x goes through the data transform, 10 / 20 of the width giving 300, and y through the axes
    // transform, where 1 is the top edge at 350.
    EXPECT_EQ(xdataYaxes->map({10, 1}), QPointF(300, 350));

    // A null function leaves its axis unchanged, so y passes straight through to the scaling.
    auto logx =
        separable([](double v) { return std::log10(v); }, nullptr, [](double v) { return std::pow(10.0, v); }, nullptr);
    auto t = composite(logx, scaleTranslate(2, 3, 1, 0));
    EXPECT_FALSE(t->isAffine());
    // log10(1000) = 3, then 3 * 2 + 1 = 7.
    EXPECT_NEAR(t->map({1000, 1}).x(), 7, 1e-12);
    EXPECT_NEAR(t->inverted()->map({7, 3}).x(), 1000, 1e-9);
    double xs[2] = {10, 100}, ys[2] = {1, 2};
    // The arrays are overwritten in place: x 100 becomes 2 * 2 + 1 = 5 and y 2 becomes 2 * 3 = 6.
    t->mapMany(xs, ys, 2);
    EXPECT_NEAR(xs[1], 5, 1e-12);
    EXPECT_EQ(ys[1], 6);

    // The null box is the neutral start for a union: joining it with a box gives exactly that box,
    // with no trace of the origin.
    Bbox b = Bbox::null();
    EXPECT_TRUE(b.isNull());
    b = b.unite({1, 2, 3, 4});
    EXPECT_EQ(b, (Bbox{1, 2, 3, 4}));
    EXPECT_TRUE(b.overlaps({2, 3, 5, 5}));
    EXPECT_FALSE(b.overlaps({3.5, 0, 5, 1}));
}
