// A user's path with a long recording, through the real windows: a seeded recording of 10^7
// samples is imported and opened, filtered, baseline-corrected and extracted in its window; the
// result workbook is opened as a sheet, three charts are drawn from it, the project is saved and
// reopened, and every item comes back with the extraction's fit array, which shares the
// recording's samples instead of copying them.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>

#include "app/wiring.h"
#include "chart/plotcharts.h"
#include "iodispatch/loaddispatch.h"
#include "privatehome.h"
#include "sheet/ledgerdesk.h"
#include "trace/processdialogs.h"
#include "trace/tracebench.h"
#include "widgets/userdialogs.h"

using namespace tvn;
using namespace tvn::shell;

namespace {

class ScriptedDialogs : public tvn::widgets::UserDialogs {
public:
    QStringList texts;
    int information(QWidget *, const QString &, const QString &text, int) override
    {
        texts << text;
        return QMessageBox::Ok;
    }
    int warning(QWidget *, const QString &, const QString &text, int) override
    {
        texts << text;
        return QMessageBox::Ok;
    }
};

constexpr qint64 kSamples = 10'000'000;
constexpr double kRate = 250000;

// float32 current samples (a bare .dat): open pore at 100 pA with noise and a small drift, a blockade
// to 60 pA of 40 to 400 samples about every 33,000 samples (about 300 events).
void writeRecording(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    std::mt19937_64 gen(67);
    std::normal_distribution<float> noise(0.f, 1.5f);
    std::uniform_int_distribution<qint64> gap(20000, 46000), width(40, 400);
    qint64 nextEvent = gap(gen), eventEnd = -1;
    std::vector<float> block(size_t(1) << 20);
    for (qint64 done = 0; done < kSamples;) {
        const qint64 n = std::min<qint64>(qint64(block.size()), kSamples - done);
        for (qint64 i = 0; i < n; ++i) {
            const qint64 k = done + i;
            if (k == nextEvent)
                eventEnd = k + width(gen);
            if (k == eventEnd)
                nextEvent = k + gap(gen);
            const bool blocked = k >= nextEvent && k < eventEnd;
            block[size_t(i)] = (blocked ? 60.f : 100.f) + 2.f * float(std::sin(double(k) * 1e-6)) + noise(gen);
        }
        f.write(reinterpret_cast<const char *>(block.data()), n * 4);
        done += n;
    }
}

template <typename W> W *windowOf(Tarvena &w)
{
    for (QMdiSubWindow *sub : w.mdiMain->subWindowList())
        if (auto *v = dynamic_cast<W *>(sub->widget()))
            return v;
    return nullptr;
}

bool waitIdle(trace::Tracebench *b)
{
    return QTest::qWaitFor([&] { return !b->busy(); }, 120000);
}

}  // namespace

TEST(UserPath, LongRecordingFromImportToReopenedProject)
{
    QTemporaryDir dir;
    const QString raw = dir.filePath("run.dat"), project = dir.filePath("run.tvn");
    writeRecording(raw);

    auto window = std::make_unique<Tarvena>();
    auto dialogs = std::make_unique<ScriptedDialogs>();
    ScriptedDialogs *said = dialogs.get();
    window->setDialogs(std::move(dialogs));
    auto wiring = std::make_unique<app::Wiring>(*window);
    window->show();

    // import and open
    iodispatch::LoadResult loaded = iodispatch::DataLoad(raw).read();
    ASSERT_TRUE(loaded.ok) << loaded.message.toStdString();
    auto rec = std::get<std::shared_ptr<TvnSamData>>(loaded.item);
    const QString sweepName = rec->sweeps().front();
    const QString channelName = rec->sweep(sweepName).channels().front();
    rec->sweep(sweepName)[channelName].info().insert("fs", kRate);
    window->projecttree->addDataItem(rec, QString("run"));
    window->projecttree->updateviewfolder(QString("Folder1"), QString("Data"));
    window->createRawDatafig({"Folder1", "Data", "run"}, "run");
    trace::Tracebench *bench = windowOf<trace::Tracebench>(*window);
    ASSERT_TRUE(bench);
    auto benchDialogs = std::make_shared<ScriptedDialogs>();
    bench->dialogs = benchDialogs;

    // filter, then remove the baseline, over the whole recording
    Dict filter = trace::DataFilter().getValue();
    filter["index"] = false;
    filter["btype"] = "lowpass";
    filter["low"] = 50000;
    filter["high"] = 60000;
    bench->filter();
    bench->applyfilter(1, filter.toVariant());
    ASSERT_TRUE(waitIdle(bench));
    Dict baseline = trace::Flatteningform().getValue().value<Dict>();
    baseline["index"] = false;
    baseline["applyremove"] = true;  // the open pore at 0 pA, blockades at -40 pA
    bench->fitbaseline();
    bench->startfitbaseline(1, baseline.toVariant());
    ASSERT_TRUE(waitIdle(bench));
    const SampleArray viewed = bench->model->viewdata().data();
    ASSERT_EQ(viewed.size(), size_t(kSamples));

    // extraction of the whole recording; the result arrives as a table item
    const Dict parm{{"model", "singleStepOriginal"},
                    {"spanchoiceform", true},
                    {"stepThrehold", -20.0},
                    {"baseLine", 0.0},
                    {"fluctuation", 5.0},
                    {"fluctuation2", 5.0},
                    {"end_th", 2.0},
                    {"base_num", 50},
                    {"end_num", 5},
                    {"is_up", false},
                    {"clusterNum", 2},
                    {"kernelSize", 51},
                    {"sigma", 3},
                    {"prepareParm", Dict{{"waveletChecked", false},
                                         {"filterChecked", false},
                                         {"filterNum", "5k Hz"},
                                         {"savgolfilterchecked", false},
                                         {"window_length", 11},
                                         {"polyorder", 3}}
                                        .toVariant()},
                    {"timethrehold", 0.0}};
    bench->extractDialog = [&](const std::optional<Dict> &, std::pair<double, double>) { return std::optional(parm); };
    bench->cv1->setValue(0);
    bench->cv2->setValue(double(kSamples) / kRate);
    bench->openParmDialog();
    auto tables = [&] { return window->projecttree->project.at("Folder1").at("Table").keys(); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tables().isEmpty(); }, 120000))
        << (said->texts + benchDialogs->texts).join("\n").toStdString();
    const QString tableName = tables().front();
    const auto book = window->projecttree->getitem({"Folder1", "Table", tableName}).workbook();
    ASSERT_TRUE(book);
    const Sheetgrid &result = *book->at("result");
    const qsizetype events = result.data().rowCount();
    EXPECT_GT(events, 200);
    ASSERT_TRUE(result.fitdata);
    const FitArray fit = *result.fitdata;
    ASSERT_EQ(fit.rowCount(), kSamples - 1) << "the cursors' range, its end left out";
    // the time follows from the rate and the trace is the window's own samples: of the 24 bytes
    // per row of a copy, only the fit's 8 are held
    EXPECT_LE(fit.heldBytes(), kSamples * 8 + kSamples / 100);
    for (qsizetype r : {qsizetype(0), qsizetype(123457), kSamples - 2})
        EXPECT_EQ(fit.value(r, 1), viewed[size_t(r)]);

    // the result as a sheet, three charts of its first column against the next ones
    book->at("result")->setxylabel({"A", "B", "C", "D"}, QVariantList{"X", "Y", "Y", "Y"});
    window->treeWidget_PE->setCurrentItem(window->treeRoot["Folder1"].subtree["Table"]);
    window->tableWidget_PE->selectRow(0);
    window->actionContainer["actionOpenDataTable"]->trigger();
    auto *desk = windowOf<sheet::Ledgerdesk>(*window);
    ASSERT_TRUE(desk);
    for (int chart = 0; chart < 3; ++chart) {
        window->mdiMain->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(desk->parentWidget()));
        desk->htview->clearSelection();
        for (int c : {0, chart + 1})
            desk->htview->selectionModel()->select(desk->htview->model()->index(0, c),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Columns);
        window->actionContainer["actionCurvechart"]->trigger();
    }
    const auto figures = [&](Tarvena &w) { return w.projecttree->project.at("Folder1").at("Figure").keys(); };
    ASSERT_EQ(figures(*window).size(), 3) << said->texts.join("\n").toStdString();

    // save, close everything, reopen
    ASSERT_TRUE(window->projecttree->saveproject(project).first);
    for (QMdiSubWindow *sub : window->mdiMain->subWindowList())
        if (auto *c = dynamic_cast<chart::Plotchart *>(sub->widget()))
            c->closewithoutconfirm = true;
    wiring.reset();
    window.reset();

    Tarvena again;
    again.setDialogs(std::make_unique<ScriptedDialogs>());
    const app::Wiring rewired(again);
    again.loadproject(QVariant(project));
    EXPECT_EQ(again.projecttree->project.at("Folder1").at("Data").keys(), QStringList{"run"});
    EXPECT_EQ(again.projecttree->project.at("Folder1").at("Table").keys(), QStringList{tableName});
    EXPECT_EQ(figures(again).size(), 3);
    const auto back = again.projecttree->getitem({"Folder1", "Table", tableName}).workbook();
    ASSERT_TRUE(back && back->at("result")->fitdata);
    const FitArray &reopened = *back->at("result")->fitdata;
    EXPECT_EQ(back->at("result")->data().rowCount(), events);
    EXPECT_TRUE(reopened.equals(fit));
    // the time is implied again, the trace is the reopened recording's own samples from the
    // cursor on, and the fit is runs over it
    const auto channelOf = [](const Tarvena &w) {
        const auto rec = w.projecttree->getitem({"Folder1", "Data", "run"}).recording();
        const TracestoreSweep &sweep = rec->sweep(rec->sweeps().front());
        return sweep.channelPtr(sweep.channels().front())->data();
    };
    const SampleArray reopenedSamples = channelOf(again);
    const SampleView view = reopenedSamples.view();
    const void *first =
        view.isDouble() ? static_cast<const void *>(view.f64().data()) : static_cast<const void *>(view.f32().data());
    const auto *shared = static_cast<const char *>(reopened.sharedSamples(1));
    ASSERT_NE(shared, nullptr);
    const std::ptrdiff_t offset = shared - static_cast<const char *>(first);
    const std::ptrdiff_t item = view.isDouble() ? 8 : 4;
    EXPECT_TRUE(offset >= 0 && offset % item == 0 &&
                offset <= std::ptrdiff_t(view.size() - std::size_t(fit.rowCount())) * item)
        << offset;
    EXPECT_LE(reopened.heldBytes(), kSamples / 100);
    for (QMdiSubWindow *sub : again.mdiMain->subWindowList())
        if (auto *c = dynamic_cast<chart::Plotchart *>(sub->widget()))
            c->closewithoutconfirm = true;
}
