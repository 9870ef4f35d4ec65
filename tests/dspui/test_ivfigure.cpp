// The current-voltage analysis window: four panels, the labels as math text, non-blocking.
#include <algorithm>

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

// Panels 1 and 3 carry their axis lines through the origin, the others at the edges; the x label
// sits at the right end, the y label at the top; the I0 and threshold lines cross the whole panel.
TEST(IvFigure, CentredSpinesLabelPlacesAndReferenceLines)
{
    const std::vector<double> v{-40, -20, 0, 20, 40, 60, 80}, i{-50, -30, 5, 40, 90, 150, 230};
    const dsp::IvAnalysis a = dsp::ivanalysis(v, i);
    QCustomPlot *plot = showIvAnalysis(v, i, a, "run7.dat");
    plot->replot();
    const auto rects = plot->axisRects();
    ASSERT_EQ(rects.size(), 4);
    for (int k : {0, 1, 2, 3}) {
        QCPAxisRect *r = rects[k];
        QCPAxis *x = r->axis(QCPAxis::atBottom), *y = r->axis(QCPAxis::atLeft);
        const bool centred = k == 0 || k == 2;
        const int xline = r->rect().bottom() + x->offset(), yline = r->rect().left() - y->offset();
        SCOPED_TRACE(k);
        if (centred) {
            // an origin out of range keeps the line at the panel's edge
            const QRect box = r->rect();
            EXPECT_NEAR(xline, std::clamp(y->coordToPixel(0), double(box.top()), double(box.bottom())), 1.0);
            EXPECT_NEAR(yline, std::clamp(x->coordToPixel(0), double(box.left()), double(box.right())), 1.0);
            EXPECT_EQ(r->axis(QCPAxis::atTop)->basePen().style(), Qt::NoPen);
            EXPECT_FALSE(r->axis(QCPAxis::atRight)->visible());
        } else {
            EXPECT_EQ(xline, r->rect().bottom());
            EXPECT_EQ(yline, r->rect().left());
        }
    }
    // in the I-V panel the origin lies well inside (the curve of panel 3 is convex: all above 0)
    EXPECT_LT(rects[0]->axis(QCPAxis::atBottom)->offset(), -20);
    EXPECT_GT(rects[0]->axis(QCPAxis::atLeft)->offset(), -rects[0]->rect().width());
    EXPECT_LT(rects[0]->axis(QCPAxis::atLeft)->offset(), -20);
    auto text = [&](const QString &t) -> QCPItemText * {
        for (int k = 0; k < plot->itemCount(); ++k)
            if (auto *item = qobject_cast<QCPItemText *>(plot->item(k)); item && item->text() == t)
                return item;
        return nullptr;
    };
    // panel 1: "Voltage (mV)" ends at the right edge, "Current (pA)" at the top
    QCPItemText *xl = text("Voltage (mV)"), *yl = text("Current (pA)");
    ASSERT_TRUE(xl && yl);
    EXPECT_EQ(rects[0]->axis(QCPAxis::atBottom)->label(), QString());
    EXPECT_EQ(xl->positionAlignment(), Qt::AlignRight | Qt::AlignTop);
    EXPECT_NEAR(xl->position->coords().x(), rects[0]->rect().right(), 1.0);
    EXPECT_NEAR(yl->position->coords().y(), rects[0]->rect().top(), 1.0);
    EXPECT_EQ(yl->rotation(), -90);

    auto line = [&](const QString &label) -> QCPItemStraightLine * {
        for (int k = 0; k < plot->itemCount(); ++k)
            if (auto *item = qobject_cast<QCPItemStraightLine *>(plot->item(k));
                item && item->property("label").toString() == label)
                return item;
        return nullptr;
    };
    const QString i0 = QStringLiteral("$I_0 = %1 \\, pA$").arg(a.I0, 0, 'f', 2);
    QCPItemStraightLine *h = line(i0);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->point1->coords().y(), a.I0);
    EXPECT_EQ(h->point2->coords().y(), a.I0);
    QCPItemStraightLine *vpk = line(QString::fromUtf8("thresh volt ≈ %1 mV").arg(a.Vpk, 0, 'f', 0));
    ASSERT_TRUE(vpk);
    EXPECT_EQ(vpk->point1->coords().x(), a.Vpk);
    EXPECT_EQ(vpk->point2->coords().x(), a.Vpk);
    // the legend still names both lines
    QStringList legend;
    for (int k = 0; k < rects[0]->insetLayout()->elementCount(); ++k)
        if (auto *l = qobject_cast<QCPLegend *>(rects[0]->insetLayout()->elementAt(k)))
            for (int e = 0; e < l->itemCount(); ++e)
                if (auto *pi = qobject_cast<QCPPlottableLegendItem *>(l->item(e)))
                    legend << pi->plottable()->property("label").toString();
    EXPECT_TRUE(legend.contains(i0));
    delete plot;
}
