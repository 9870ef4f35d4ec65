#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "camera/spectrumaxis.h"

using namespace tvn::camera;

namespace {
QString Q(const char16_t *text)
{
    return QString::fromUtf16(text);
}
}  // namespace

TEST(SpectrumAxis, TickValuesDropRepeatsOfCoarserLevels)
{
    const std::vector<TickLevel> levels{{100, 0}, {10, 0}};
    for (const auto &[lo, hi] : {std::pair{0.0, 511.0}, std::pair{511.0, 0.0}}) {
        const auto r = tickValues(lo, hi, 1, levels);
        ASSERT_EQ(r.size(), 2u);
        EXPECT_EQ(r[0].spacing, 100);
        EXPECT_EQ(r[0].values, (std::vector<double>{0, 100, 200, 300, 400, 500}));
        EXPECT_EQ(r[1].values.size(), 46u);
        EXPECT_EQ(r[1].values.front(), 10);
        EXPECT_EQ(r[1].values.back(), 510);
        EXPECT_EQ(std::count(r[1].values.begin(), r[1].values.end(), 100.0), 0);
    }
    EXPECT_TRUE(tickValues(0, 511, 1, {}).empty());
    // At exactly a hundredth of the spacing from an accepted tick a candidate is dropped.
    const auto near = tickValues(0, 1, 1, {{1, 0}, {0.5, 0.005}});
    EXPECT_EQ(near[1].values, (std::vector<double>{0.505}));
    const auto farther = tickValues(0, 1, 1, {{1, 0}, {0.5, 0.0050001}});
    EXPECT_EQ(farther[1].values.size(), 2u);
    // A level whose first candidate lies beyond the range still gives that one.
    EXPECT_EQ(tickValues(0.2, 0.3, 1, {{1, 0}})[0].values, (std::vector<double>{1}));
}

TEST(SpectrumAxis, TickSpacingLevels)
{
    EXPECT_TRUE(tickSpacing(5, 5, 600).empty());
    const auto l = tickSpacing(0, 1339, 600);  // optimal spacing 1339 / ln 600 = 209
    ASSERT_GE(l.size(), 2u);
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[0].spacing, 2000);
    EXPECT_EQ(l[1].spacing, 1000);
    EXPECT_EQ(l[2].spacing, 200);
    EXPECT_EQ(tickSpacing(1339, 0, 600), l);
}

TEST(SpectrumAxis, LabelsThroughTheInstalledFunction)
{
    const auto w = [](double x) { return 0.5 * x + 400; };
    struct Case {
        std::vector<double> values;
        double spacing;
        std::function<double(double)> f;
        QStringList want;
    } cases[] = {
        {{0, 100, 200}, 100, w, {"400", "450", "500"}},
        {{10}, 0.5, w, {"405.0"}},
        {{264.8}, 0.05, w, {"532.40"}},
        {{0, 0.0005, 10000, 12345.678}, 1, [](double x) { return x; }, {"0", "0.0005", "10000", "12345.7"}},
        {{0.001}, 0.001, [](double x) { return x; }, {"0.001"}},
        {{1, 2}, 10, [](double) { return NAN; }, {"", ""}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tickStrings(c.values, 1, c.spacing, c.f), c.want) << c.want.join(",").toStdString();
}

// On screen the ticks stand at round pixel positions, each labelled with the wavelength there,
// with the decimals of the pixel spacing; a finer level is labelled while the labels leave room.
TEST(SpectrumAxis, ScreenTicksAtRoundPixelsLabelledWithTheirWavelengths)
{
    const auto sevenPerChar = [](const QString &text) { return 7.0 * double(text.size()); };
    SpectrumAxis axis;
    axis.setfunc({200.0 / 1339, 500}, {});
    // over 1339 columns at 600 px the levels are 2000, 1000 and 200 columns
    auto l = axis.layout(0, 1339, 600, sevenPerChar);
    EXPECT_EQ(l.ticks, (std::vector<double>{0, 200, 400, 600, 800, 1000, 1200}));
    EXPECT_EQ(l.labels, QStringList({"500", "530", "560", "590", "619", "649", "679"}));
    EXPECT_TRUE(l.subTicks.empty());
    // wide labels crowd the finer level out: it keeps its ticks unlabelled
    l = axis.layout(0, 1339, 600, [](const QString &) { return 80.0; });
    EXPECT_EQ(l.ticks, (std::vector<double>{0, 1000}));
    EXPECT_EQ(l.labels, QStringList({"500", "649"}));
    EXPECT_EQ(l.subTicks, (std::vector<double>{200, 400, 600, 800, 1200}));
    // falling wavelengths: the same places, the labels fall
    axis.setfunc({-0.15, 900}, {});
    l = axis.layout(0, 1339, 600, sevenPerChar);
    EXPECT_EQ(l.ticks, (std::vector<double>{0, 200, 400, 600, 800, 1000, 1200}));
    EXPECT_EQ(l.labels, QStringList({"900", "870", "840", "810", "780", "750", "720"}));
    // Under a nanometre between ticks the pixel spacing's decimals would give every tick the same
    // label: the labels take the decimals of the wavelength step and stay distinct.
    axis.setfunc({0.001, 400}, {});
    l = axis.layout(0, 1339, 600, sevenPerChar);
    EXPECT_EQ(l.ticks, (std::vector<double>{0, 200, 400, 600, 800, 1000, 1200}));
    EXPECT_EQ(l.labels, QStringList({"400", "400.2", "400.4", "400.6", "400.8", "401", "401.2"}));
    // Without a function the ticks label pixel columns.
    SpectrumAxis plain;
    EXPECT_EQ(plain.layout(0, 1000, 600, sevenPerChar).labels.front(), "0");
    EXPECT_TRUE(plain.layout(5, 5, 600).ticks.empty());
}

// Logarithmic mode: decades labelled as powers of ten, the wavelength line ignored, and the
// sub-decade positions added as a level of their own while fewer than three levels remain.
TEST(SpectrumAxis, LogModeTicksAndLabels)
{
    const std::vector<double> values{0, 1, 2, -5, std::log10(2.0) + 3, std::log10(0.5)};
    EXPECT_EQ(logTickStrings(values, 1),
              QStringList({"1", Q(u"10\u00b9"), Q(u"10\u00b2"), Q(u"10\u207b\u2075"), Q(u"2\u00b710\u00b3"), "0.5"}));

    const auto levels = logTickValues(2.5, 0.5, {{1, {1, 2}}, {0.5, {1.5}}});
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels[0].values, (std::vector<double>{1, 2}));  // the level under 1 is dropped
    EXPECT_TRUE(std::isnan(levels[1].spacing));
    ASSERT_EQ(levels[1].values.size(), 18u);  // 4..9 of the first decade, 1..9 of the second, 1..3 of the third
    EXPECT_NEAR(levels[1].values.front(), std::log10(4.0), 1e-15);
    EXPECT_NEAR(levels[1].values.back(), 2 + std::log10(3.0), 1e-15);
    EXPECT_EQ(logTickValues(0, 1, {{1, {0}}, {2, {0}}, {5, {0}}}).size(), 3u);  // three levels: no sub-decades

    SpectrumAxis axis;
    axis.setfunc({0.5, 400}, {});
    axis.setLogMode(true);
    const auto l = axis.layout(0, 3, 600);
    EXPECT_EQ(l.labels, QStringList({"1", Q(u"10\u00b9"), Q(u"10\u00b2"), Q(u"10\u00b3")}));
    EXPECT_EQ(l.ticks, (std::vector<double>{0, 1, 2, 3}));
    EXPECT_FALSE(l.subTicks.empty());
}
