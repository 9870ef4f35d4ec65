/*
 * Checks how scale bars get their length and label, from the two free functions that round a
 * length and pick a unit to the figure widget that draws a trace with a time bar and a value bar.
 * The first two tests are plain tables. The last drives one widget through several drawings, so
 * its later checks rest on the trace drawn before them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "plot/axes.h"
#include "plot/rcparams.h"
#include "trace/scalebar.h"

using namespace tvn;
using namespace tvn::trace;

TEST(ScaleBar, RoundScaleTable)
{
    // Zero has no leading digit to round, so it gives an integer 1. The stored type is checked
    // because a label made from it reads "1", not "1.0".
    EXPECT_EQ(round_scale(0).typeId(), QMetaType::Int);
    EXPECT_EQ(round_scale(-0.0).toInt(), 1);
    // Lengths go to 1, 2 or 5 times a power of ten, changing over at 1.5, 3.5 and 7.5. The double
    // nearest 0.15 lies just below it, so it goes down to 0.1 while 150 goes up to 200.
    const struct {
        double in, out;
    } cases[] = {
        {1.5, 2.0},   {3.5, 5.0},  {7.5, 10.0},   {7.4999, 5.0}, {9.99, 10.0}, {12, 10.0}, {150, 200.0},
        {1000, 1000}, {0.15, 0.1}, {0.035, 0.05}, {0.075, 0.1},  {0.3, 0.2},   {1, 1.0},   {2e-7, 2e-7},
    };
    for (const auto &c : cases) {
        const QVariant r = round_scale(c.in);
        EXPECT_EQ(r.typeId(), QMetaType::Double) << c.in;
        EXPECT_EQ(r.toDouble(), c.out) << c.in;
    }
    EXPECT_TRUE(std::isnan(round_scale(-1).toDouble()));
    EXPECT_TRUE(std::isnan(round_scale(NAN).toDouble()));
    EXPECT_EQ(round_scale(INFINITY).toDouble(), INFINITY);
}

TEST(ScaleBar, AutoUnitTable)
{
    // The signed value picks the unit, so -2 s falls through to the smallest time unit. Currents
    // come in pA.
    const struct {
        double in;
        const char *kind;
        double value;
        QString unit;
    } cases[] = {
        {1, "time", 1, "s"},        {0.5, "time", 500, "ms"},
        {0.001, "time", 1, "ms"},   {0.0005, "time", 500, "\u00b5s"},
        {0, "time", 0, "\u00b5s"},  {-2, "time", -2e6, "\u00b5s"},
        {1000, "current", 1, "nA"}, {999, "current", 999, "pA"},
        {1, "current", 1, "pA"},    {0.5, "current", 500, "fA"},
    };
    for (const auto &c : cases) {
        const auto r = auto_unit(c.in, c.kind);
        ASSERT_TRUE(r) << c.in << c.kind;
        EXPECT_DOUBLE_EQ(r->first, c.value) << c.in << c.kind;
        EXPECT_EQ(r->second, c.unit) << c.in << c.kind;
    }
    for (const char *kind : {"Time", "CURRENT", "voltage", ""})
        EXPECT_FALSE(auto_unit(1, kind)) << kind;
}

TEST(ScaleBar, FigureBarsLabelsAndOwnRcSettings)
{
    const QVariant svgFonts = plot::rc().value("svg.fonttype");
    TracePlotWidget w;
    EXPECT_EQ(plot::rc().value("svg.fonttype"), svgFonts) << "other figures keep their settings";
    EXPECT_TRUE(w.testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(w.actioncontainer.size(), 2);
    EXPECT_EQ(w.actioncontainer.value("actioncopytoAi")->text(), "Copy To Ai");
    EXPECT_FALSE(w.skinstyle.isEmpty());
    EXPECT_FALSE(w.styleSheet().isEmpty()) << "the theme's style sheet";

    // 1000 samples at 10 kHz last 0.1 s, and a tenth of that is the 10 ms bar.
    const struct {
        std::size_t n;
        double amplitude;
        QString time, value;
        double timeBar, valueBar;
    } cases[] = {
        {1000, 30, "10 ms", "10.0 pA", 0.01, 10.0},
        {10000, 30, "100 ms", "10.0 pA", 0.1, 10.0},
        {1000, 0, "10 ms", "1 pA", 0.01, 1},  // constant: the integer 1
        {1, 0, "1 s", "1 pA", 1, 1},          // one sample
    };
    for (const auto &c : cases) {
        std::vector<double> v(c.n);
        for (std::size_t i = 0; i < c.n; ++i)
            v[i] = 100 + c.amplitude * std::sin(2 * M_PI * double(i) / 250);
        w._plottrace(v, 10000);
        EXPECT_EQ(w.bars.timeLabel, c.time) << c.n;
        EXPECT_EQ(w.bars.valueLabel, c.value) << c.n;
        EXPECT_DOUBLE_EQ(w.bars.timeBar, c.timeBar);
        EXPECT_DOUBLE_EQ(w.bars.valueBar, c.valueBar);
        ASSERT_EQ(w.fig->axes().size(), 1u) << "each drawing replaces the last";
        EXPECT_EQ(w.fig->axes()[0]->lines().size(), 3u);
    }
    // The finite samples span 2 to 12, and that span of 10 gives the 2.0 bar.
    std::vector<double> nano(100, 2.0);
    nano[5] = NAN;
    nano[7] = 12.0;
    w._plottrace(nano, 1000, 10, 5, "nA");
    EXPECT_EQ(w.bars.valueLabel, "2.0 nA") << "NaN samples do not make the bar NaN";

    EXPECT_THROW(w._plottrace({}, 1000), ValueError);
    EXPECT_EQ(w.fig->axes().size(), 1u) << "an empty trace changes nothing";

    const QString svg = QString::fromUtf8(w.svgText());
    EXPECT_TRUE(svg.contains("<text")) << "labels stay text";
    EXPECT_TRUE(svg.contains("nA"));
    const QImage image = w.bitmap();
    EXPECT_EQ(image.width(), int(std::lround(w.fig->sizeInches().width() * 300)));
}
