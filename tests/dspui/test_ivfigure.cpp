// The current-voltage analysis window: four panels, the labels as math text, non-blocking.
#include <gtest/gtest.h>

#include <qcustomplot.h>

#include "dsp/ivanalysis.h"
#include "dspui/ivfigure.h"

using namespace tvn;
using namespace tvn::dspui;

TEST(IvFigure, PanelsLabelsAndTitle)
{
    const std::vector<double> v{-40, -20, 0, 20, 40}, i{-80, -40, 0, 40, 80};
    QPointer<QCustomPlot> plot = showIvAnalysis(v, i, dsp::ivanalysis(v, i), "run7.dat");
    ASSERT_TRUE(plot);
    EXPECT_TRUE(plot->isVisible());  // shown, and the call returned: not blocking
    EXPECT_EQ(plot->windowTitle(), "I-V analysis_run7.dat");
    EXPECT_EQ(plot->axisRects().size(), 4);
    QStringList labels;
    for (int k = 0; k < plot->plottableCount(); ++k)
        labels << plot->plottable(k)->property("label").toString();
    EXPECT_TRUE(labels.contains("$G^+ = 2.00 \\, nS$"));
    EXPECT_TRUE(labels.contains("$G^- = 2.00 \\, nS$"));
    EXPECT_TRUE(labels.contains("$G\\quad= 2.00 \\, nS$"));
    EXPECT_TRUE(labels.contains("$I_0 = 0.00 \\, pA$"));
    EXPECT_TRUE(labels.contains("Max dI/dV @ -40 mV"));
    EXPECT_TRUE(labels.contains(QString::fromUtf8("thresh volt ≈ -40 mV")));
    EXPECT_TRUE(labels.contains("$RR(V_0)$"));
    EXPECT_EQ(mathTextToPlain("$G^+ = 2.00 \\, nS$"), QString::fromUtf8("G⁺ = 2.00 nS"));
    plot->close();  // deletes itself
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(plot.isNull());
    QPointer<QCustomPlot> untitled = showIvAnalysis(v, i, dsp::ivanalysis(v, i), {});
    EXPECT_EQ(untitled->windowTitle(), "I-V analysis_None");
    delete untitled;
}
