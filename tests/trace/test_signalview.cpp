#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "base/errors.h"
#include "toolbox/signalextraction.h"
#include "trace/signalview.h"

using namespace tvn;
using namespace tvn::project;
using namespace tvn::trace;

namespace {

// 1000 rows at 1 kHz starting at 0.5 s: time in ms, a trace, its fit and a second fit.
FitArray fitArray(qsizetype columns = 4)
{
    std::vector<Column> cols;
    for (qsizetype c = 0; c < columns; ++c) {
        std::vector<double> v(1000);
        for (std::size_t i = 0; i < v.size(); ++i)
            v[i] = c == 0 ? 500 + double(i) : double(c * 10);
        cols.push_back(Column::fromDoubles(v));
    }
    QVariantList labels;
    for (qsizetype c = 0; c < columns; ++c)
        labels << c;
    return FitArray::fromFrame(Frame(std::move(cols), labels));
}

// Events as rows of (InitialTime ms, Time ms, Timesum ms, Current pA, stageindex).
Sheetgrid events(const QList<QList<double>> &rows, const Dict &attr)
{
    const QStringList names{"InitialTime", "Time", "Timesum", "Current", "stageindex"};
    std::vector<Column> cols;
    QVariantList keys;
    for (qsizetype c = 0; c < names.size(); ++c) {
        std::vector<double> v;
        for (const auto &r : rows)
            v.push_back(r[c]);
        cols.push_back(Column::fromDoubles(v));
        keys << QString(QChar(char16_t('A' + c)));
    }
    QVariantList n, l, u, d;
    for (const QString &name : names)
        n << name, l << "None", u << "", d << "float64";
    return Sheetgrid(SheetData(Frame(std::move(cols), keys)), HeaderData(QList<QVariantList>{n, l, u, d}), attr);
}

const QList<QList<double>> kRows{{600, 20, 40, 12.3456, -1}, {700, 10, 10, 20, 0}, {800, 30, 30, 30, -1}};

Dict attrs(const QString &model, const QVariant &fs = 1000)
{
    Dict a{{"model", model}, {"Range", QVariantList{0.5, 1.5}}};
    if (fs.isValid())
        a.insert("fs", fs);
    return a;
}

void press(Cavas2DSignalview &v, int key)
{
    QTest::keyClick(&v, Qt::Key(key));
}

}  // namespace

TEST(Cavas2DSignalview, PagingWrapsAndModelsChooseRowsAndKeys)
{
    Cavas2DSignalview v(fitArray(), events(kRows, attrs("singleStepAdept")));
    EXPECT_EQ(v.widgettype(), "SignalFigure");
    v._initplot();
    EXPECT_EQ(v.plotTitle(), "Overall Preview");
    press(v, Qt::Key_Left);
    EXPECT_EQ(v.viewindex, 2) << "Left on the first shows the last";
    press(v, Qt::Key_Right);
    EXPECT_EQ(v.viewindex, 0) << "Right on the last shows the first";
    press(v, Qt::Key_Right);
    press(v, Qt::Key_A);
    EXPECT_EQ(v.plotTitle(), "signal index 1");
    EXPECT_EQ(v.pw->graphCount(), 3);
    press(v, Qt::Key_Return);
    EXPECT_EQ(v.viewindex, 0);
    EXPECT_EQ(v.plotTitle(), "signal index 0");
    // Escape from an event or the overlay shows the overall preview alone: its trace and fit, no
    // event's curves or level line under it; the index stays for the next page
    for (const int from : {int(Qt::Key_Right), int(Qt::Key_A)}) {
        press(v, from);
        press(v, Qt::Key_Escape);
        EXPECT_EQ(v.plotTitle(), "Overall Preview");
        EXPECT_EQ(v.pw->graphCount(), 2) << from;
        EXPECT_FALSE(v.vLine) << from;
        EXPECT_EQ(v.pw->itemCount(), 0) << from;
    }
    EXPECT_EQ(v.viewindex, 1);

    Cavas2DSignalview stages(fitArray(), events(kRows, attrs("multistepstvn")));
    EXPECT_EQ(stages.rowcount, 2) << "only stage -1 rows";
    press(stages, Qt::Key_Right);
    press(stages, Qt::Key_Right);
    EXPECT_EQ(stages.viewindex, 0);
    EXPECT_FALSE(stages.vLine) << "multistep models have no level line";

    Cavas2DSignalview merged(fitArray(), events(kRows, attrs("merged")));
    merged._initplot();
    press(merged, Qt::Key_Right);
    EXPECT_EQ(merged.viewindex, 0);
    EXPECT_EQ(merged.plotTitle(), "Overall Preview");
}

// The overall preview of a whole recording keeps a bounded number of points per curve, from its
// first to its last sample, with every spike: it does not copy the recording into the plot.
// The viewer reads what it does for a model from the detector's row: a row added with stage rows
// under each event, several levels, its own duration column and idealised levels over the trace
// is shown so with nothing else told about it; a merged result follows its detector's row.
TEST(Cavas2DSignalview, ADetectorsRowDecidesRowsLevelsAndDurations)
{
    toolbox::FitModeView view{{0, 1}, {0, 1}};
    view.singleLevel = false;
    view.durationColumn = "Timesum";
    const toolbox::AddedDetector added(
        {"stagesOfItsOwn", nullptr, false, 2, nullptr, nullptr, toolbox::EventRows::ByLabel, false, view});
    for (const QString model : {"stagesOfItsOwn", "stagesOfItsOwnmerged"}) {
        SCOPED_TRACE(model.toStdString());
        EXPECT_THROW(Cavas2DSignalview(fitArray(3), events(kRows, attrs(model))), ValueError);
        Cavas2DSignalview v(fitArray(), events(kRows, attrs(model)));
        EXPECT_EQ(v.rowcount, 2) << "the event rows alone";
        EXPECT_EQ(v.eventWindow(0, false), std::make_pair(qsizetype(0), qsizetype(240))) << "Timesum";
        v._initplot();
        EXPECT_EQ(v.pw->graphCount(), 3) << "trace, fit and idealised levels";
        v.updateview();
        EXPECT_FALSE(v.vLine) << "several levels: no level line";
        EXPECT_EQ(v.pw->graphCount(), 3);
    }
    // the stage rows of every detector that lists them under its events are left out
    for (const toolbox::DetectorEntry &row : toolbox::detectorTable()) {
        if (row.events == toolbox::EventRows::ByLabel) {
            EXPECT_EQ(Cavas2DSignalview(fitArray(), events(kRows, attrs(row.key))).rowcount, 2)
                << row.key.toStdString();
        }
    }
}

TEST(Cavas2DSignalview, OverallPreviewOfALongArrayKeepsEndsAndSpikes)
{
    const qsizetype n = 3000007;
    auto trace = std::make_shared<std::vector<float>>(size_t(n), 5.f);
    (*trace)[1234567] = 400.f;
    (*trace)[2999000] = -300.f;
    std::vector<double> fit(size_t(n), 5.0);
    fit[size_t(n / 2)] = 9;
    FitArray::Samples samples;
    samples.f32 = trace->data();
    samples.owner = trace;
    Cavas2DSignalview v(FitArray::fromExtraction(n, 1, 0.01, samples, fit, 1), events(kRows, attrs("m")));
    v._initplot();
    ASSERT_EQ(v.pw->graphCount(), 2);
    const double want[2][2] = {{-300, 400}, {5, 9}};
    for (int g = 0; g < 2; ++g) {
        const auto data = v.pw->graph(g)->data();
        ASSERT_LE(data->size(), 1 << 18);
        EXPECT_DOUBLE_EQ(data->constBegin()->key, 1);
        EXPECT_DOUBLE_EQ((data->constEnd() - 1)->key, 1 + double(n - 1) * 0.01);
        double lo = 1e9, hi = -1e9;
        for (auto it = data->constBegin(); it != data->constEnd(); ++it) {
            lo = std::min(lo, it->value);
            hi = std::max(hi, it->value);
        }
        EXPECT_EQ(lo, want[g][0]) << "graph " << g;
        EXPECT_EQ(hi, want[g][1]) << "graph " << g;
    }
}

TEST(Cavas2DSignalview, EventWindowsFollowTheModelAndStayInsideTheArray)
{
    struct Case {
        QString model;
        qsizetype row;
        bool overlay;
        std::pair<qsizetype, qsizetype> expected;
    };
    // Range starts at 0.5 s; at 1 kHz the event at 600 ms starts at row 100.
    const Case cases[] = {
        {"singleStepAdept", 0, false, {0, 220}},  // 100 before (clipped at 0), Time + 100 after
        {"multistepKmeans", 0, false, {0, 220}},  // its table's Time is the summed cluster time
        {"singleStepAdept", 0, true, {0, 120}},   // overlay: no margin after
        // (830 / 1000 - 0.5) * 1000 is just below 330: ends are truncated, as the float gives them.
        {"singleStepAdept", 2, false, {200, 429}},
        {"singleStepAdept", 2, true, {200, 329}},
    };
    for (const Case &c : cases) {
        Cavas2DSignalview v(fitArray(), events(kRows, attrs(c.model)));
        EXPECT_EQ(v.eventWindow(c.row, c.overlay), c.expected) << c.model.toStdString() << " row " << c.row;
    }
    const QList<QList<double>> late{{1490, 1e12, 0, 0, -1}};
    Cavas2DSignalview v(fitArray(), events(late, attrs("x")));
    EXPECT_EQ(v.eventWindow(0, false), std::make_pair(qsizetype(890), qsizetype(1000)));
}

TEST(Cavas2DSignalview, LevelLineRatesAndConstruction)
{
    Cavas2DSignalview v(fitArray(), events(kRows, attrs("singleStepAdept")));
    press(v, Qt::Key_Return);
    ASSERT_TRUE(v.vLine);
    EXPECT_DOUBLE_EQ(v.vLine->value(), 12.3456);
    EXPECT_EQ(v.vLine->labelText(), "I= 12.35 pA");
    EXPECT_EQ(v.vLine->labelFont().pixelSize(), 20);
    EXPECT_TRUE(v.vLine->labelFont().bold());
    v.vLine->setValue(-3.14159);
    EXPECT_EQ(v.vLine->labelText(), "I= -3.14 pA");

    for (const QVariant &fs : {QVariant(), QVariant(0), QVariant("fast")})
        EXPECT_EQ(Cavas2DSignalview(fitArray(), events(kRows, attrs("m", fs))).fs, 100000);

    EXPECT_THROW(Cavas2DSignalview(fitArray(), events(kRows, Dict{{"model", "m"}})), KeyError);
    EXPECT_THROW(Cavas2DSignalview(fitArray(3), events(kRows, attrs("singleStepAdept2"))), ValueError);
}

TEST(Cavas2DSignalview, ClosingReleasesTheArrayAndReportsOnce)
{
    auto *v = new Cavas2DSignalview(fitArray(), events(kRows, attrs("m")));
    v->setAttribute(Qt::WA_DeleteOnClose, false);
    v->setinfo({"Folder1", "Table", "Rof"});
    v->setWindowTitle("SignalView_Rof");
    int told = 0;
    v->ItemWindow::closeSignal = [&](const ItemAddress &a, const QString &title) {
        ++told;
        EXPECT_EQ(a.itemname, "Rof");
        EXPECT_EQ(title, "SignalView_Rof");
    };
    v->show();
    v->close();
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(v->fitdata);
    delete v;
}
