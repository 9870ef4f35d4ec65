// A toolbox session for a look under a display, with the program's own message boxes: the point
// under the cursor on an event not extracted yet, an extraction that finds nothing, the level
// lines and the extraction dialog opened after them, a cut and two IDMS runs over marked events
// (the question before the second), the model saved and loaded again with its marks, the
// statistics figure, an event added by hand and the hand-over, and a superlet run
// over every event closed midway; between them the marked stages exported and, in Chinese, a
// script asked to run before the console is open. `--shots FOLDER` saves a picture of the whole screen (ImageMagick's
// `import -window root`) after each step and quits; run it under xvfb-run.
#include <cstdio>
#include <functional>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <qcustomplot.h>

#include "base/dictread.h"
#include "toolbox/signalextraction.h"
#include "toolboxdlg/extractdialog.h"
#include "toolboxui/blockadebench.h"
#include "widgets/userdialogs.h"

using namespace tvn;
using namespace tvn::toolbox;
using namespace tvn::toolboxui;

namespace {

constexpr double kRate = 10000;

// File dialogs answered from lists; every box is the program's own.
class FileAnswers : public tvn::widgets::UserDialogs {
public:
    QStringList saves, opens;
    QString saveFileName(QWidget *, const QString &, const QString &, const QString &, const QString &) override
    {
        return saves.isEmpty() ? QString() : saves.takeFirst();
    }
    QString openFileName(QWidget *, const QString &, const QString &, const QString &) override
    {
        return opens.isEmpty() ? QString() : opens.takeFirst();
    }
};

// 100 pA with a 100 -> 70 -> 40 -> 100 staircase in every 1000 samples, some noise.
NdArray recording(std::int64_t n)
{
    NdArray a = NdArray::allocate(DType::Float64, {n});
    auto s = a.mutableSpan<double>();
    std::uint64_t r = 5;
    for (std::int64_t i = 0; i < n; ++i) {
        r = r * 6364136223846793005ULL + 1442695040888963407ULL;
        const std::int64_t k = i % 1000;
        s[size_t(i)] = (k >= 400 && k < 500   ? 70.0
                        : k >= 500 && k < 600 ? 40.0
                                              : 100.0) +
                       1.0 * (double(r >> 11) / double(1ULL << 53) - 0.5);
    }
    return a;
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int at = args.indexOf(QStringLiteral("--shots"));
    const QString shots = at >= 0 && at + 1 < args.size() ? args.at(at + 1) : QDir::temp().filePath("session_look");
    QDir().mkpath(shots);
    int shot = 0;
    auto save = [&](const char *what) {
        QApplication::processEvents();
        QTest::qWait(300);
        const QString file = QDir(shots).filePath(QStringLiteral("%1_%2.png").arg(++shot, 2, 10, QChar('0')).arg(what));
        QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file});
        std::printf("shot %d: %s\n", shot, what);
        std::fflush(stdout);
    };
    // Answers the modal box on top with Return after its picture is taken.
    auto answerNextBox = [&](const char *what) {
        QTimer::singleShot(700, [&, what] {
            save(what);
            if (QWidget *box = QApplication::activeModalWidget())
                QTest::keyClick(box, Qt::Key_Return);
        });
    };

    const int events = 30;
    QPointer<RaridovuVuzuRed> w = new RaridovuVuzuRed;
    auto idle = [&] {
        if (!QTest::qWaitFor([&] { return !w->jobRunning(); }, 60000))
            std::printf("a job still runs\n");
    };
    w->workfolder = QDir::tempPath();
    QVariantList pairs;
    for (int k = 0; k < events; ++k)
        pairs << QVariant(QVariantList{1000 * k + 300, 1000 * k + 700});
    w->initdata({{"rawdata", QVariant::fromValue(recording(1000 * events))},
                 {"fs", kRate},
                 {"filename", "session_look"},
                 {"unit", "pA"},
                 {"attrinfo", Dict().toVariant()},
                 {"signal", pairs}});
    w->resize(1500, 900);
    w->move(0, 0);
    w->show();
    if (!QTest::qWaitForWindowExposed(w))
        std::printf("the window was not exposed\n");

    // 1. the point under the cursor, on an event not extracted yet
    w->listView->setCurrentIndex(w->datalistmodel->index(2));
    QTest::qWait(200);
    {
        const auto [s0, s1] = w->document()->sliceindex();
        const std::int64_t sample = s0 + 450;  // inside the 40 pA stage
        QCustomPlot *plot = w->pw;
        const QPoint p(int(plot->xAxis->coordToPixel(double(sample) / kRate)),
                       int(plot->yAxis->coordToPixel(w->document()->rawdata().value(sample))));
        QCursor::setPos(plot->mapToGlobal(p));
        QTest::mouseMove(plot, p);
    }
    save("hover");

    // 2. an extraction that finds nothing: the threshold far below the trace
    Dict extraction = defaultExtractionRecord(QStringLiteral("singleStepOriginal"));
    extraction.insert("baseLine", 100.0);
    extraction.insert("stepThrehold", 5.0);
    w->hooks.extract = [&](QWidget *, const Dict &) -> std::optional<Dict> { return extraction; };
    w->actioncontainer.at("actionSigExtraction")->trigger();
    idle();
    save("no_event");

    // 3. RawPlot's level lines, then the dialog as it opens after them
    w->actioncontainer.at("actionplotrawdata")->trigger();
    save("level_lines");
    toolboxdlg::Extractdialog *shown = nullptr;
    w->hooks.extract = [&](QWidget *parent, const Dict &context) -> std::optional<Dict> {
        std::optional<std::pair<double, double>> levels;
        const QVariantList l = context.value("initlevel").toList();
        if (l.size() == 2)
            levels = std::pair{l[0].toDouble(), l[1].toDouble()};
        shown = new toolboxdlg::Extractdialog(parent, recordArg(context.value("tempparm")), levels);
        shown->setWindowModality(Qt::NonModal);
        shown->move(200, 100);
        shown->show();
        save("dialog_after_lines");
        shown->close();
        delete shown;
        return std::nullopt;
    };
    w->actioncontainer.at("actionSigExtraction")->trigger();

    // 4. a cut, IDMS, two marks, IDMS again (asked first)
    Dict cut = defaultExtractionRecord(QStringLiteral("cutsignal"));
    cut.insert("baseLine", 100.0);
    cut.insert("stepThrehold", 85.0);
    w->hooks.extract = [&](QWidget *, const Dict &) -> std::optional<Dict> { return cut; };
    answerNextBox("cut_finished");
    w->actioncontainer.at("actionSigExtraction")->trigger();
    idle();
    QTest::qWait(1200);
    Dict idms = defaultExtractionRecord(QStringLiteral("IDMS"));
    idms.insert("fluctuation", 10.0);
    w->hooks.extract = [&](QWidget *, const Dict &) -> std::optional<Dict> { return idms; };
    w->actioncontainer.at("actionSigExtraction")->trigger();
    idle();
    QTest::qWait(1200);
    w->listView->setCurrentIndex(w->datalistmodel->index(0));
    w->tableView->selectRow(1);
    w->marksignal();
    save("idms_marked");
    answerNextBox("idms_question");
    w->actioncontainer.at("actionSigExtraction")->trigger();
    idle();
    QTest::qWait(1200);
    w->listView->setCurrentIndex(w->datalistmodel->index(1));
    w->listView->setCurrentIndex(w->datalistmodel->index(0));
    save("idms_marks_kept");

    // 4a. the analysed model saved and loaded again (file names answered, boxes the program's own),
    // the marked stage still marked; then the statistics figure, one row an event
    {
        auto files = std::make_shared<FileAnswers>();
        w->dialogs = files;
        const QString model = QDir::temp().filePath(QStringLiteral("session_look.tvnmd"));
        files->saves << model;
        w->actioncontainer.at("actionsavemodel")->trigger();
        save("idms_saved");
        files->opens << model;
        w->actioncontainer.at("actionloadmodel")->trigger();
        save("idms_loaded");
        w->listView->setCurrentIndex(w->datalistmodel->index(0));
        save("idms_reloaded_marks");
        w->actioncontainer.at("actionInfoFig")->trigger();
        save("infofig_one_row_an_event");
        for (const QString &key : w->linecontainer.keys())
            if (QWidget *chart = w->linecontainer.value(key))
                chart->hide();
        w->dialogs = std::make_shared<tvn::widgets::UserDialogs>();
    }

    // 4b. the marked stages exported ("ExportMS"), and a script asked to run before the console is
    // open, in Chinese
    answerNextBox("marked_export");
    w->actioncontainer.at("actionexportmarkerSinal")->trigger();
    QTest::qWait(1200);
    {
        QTranslator zh;
        if (zh.load(QStringLiteral(":/lang/zh-CN.qm")))
            QCoreApplication::installTranslator(&zh);
        const QString script = QDir::temp().filePath(QStringLiteral("session_look.py"));
        QFile f(script);
        if (f.open(QIODevice::WriteOnly))
            f.write("print(1)\n");
        f.close();
        w->lineEdit_ipcwd_2->setText(script);
        answerNextBox("console_warning_zh");
        w->ipythonrunfile->click();
        QTest::qWait(1200);
        QCoreApplication::removeTranslator(&zh);
    }

    // 5. an event by hand and the hand-over
    w->actioncontainer.at("actionManualAdd")->trigger();
    w->lr->setRegion(2.21, 2.25);
    w->actioncontainer.at("actionaddsignal")->trigger();
    save("manual_event");
    w->actioncontainer.at("actionManualAdd")->trigger();
    Dict target;
    target.insert("target", "app");
    target.insert("input", 0);
    w->hooks.exportTable = [&](QWidget *, const Dict &) -> std::optional<Dict> { return target; };
    w->resultSink = [](const std::shared_ptr<TvnTbModel> &, const QString &name, const Dict &) {
        std::printf("handed over: %s\n", qPrintable(name));
    };
    w->actioncontainer.at("actionResult")->trigger();
    save("hand_over");

    // 6. a superlet run over every event, and the window closed while it runs
    w->services.superlets = [](std::span<const double>, double, const Dict &) {
        QThread::msleep(150);
        SuperletOutput o;
        o.rows = 1;
        o.cols = 1;
        o.values = {1};
        o.extent = {0, 1, 0, 1};
        return o;
    };
    w->hooks.superlets = [](QWidget *, const Dict &) -> std::optional<Dict> {
        Dict parm;
        parm.insert("input", 1);
        parm.insert("tofigure", false);
        parm.insert("tofile", false);
        parm.insert("folder", QDir::tempPath());
        parm.insert("suffix", ".npy");
        parm.insert("superletsparm", QVariant::fromValue(Dict{}));
        return parm;
    };
    w->setAttribute(Qt::WA_DeleteOnClose, true);
    w->actioncontainer.at("actionSuperlets")->trigger();
    QTest::qWait(400);
    save("superlets_running");
    w->modified = false;  // no question about unsaved changes once the run has ended
    w->close();
    QTest::qWait(50);
    save("closing");
    const bool gone = QTest::qWaitFor([&] { return w.isNull(); }, 20000);
    std::printf("window %s after the close\n", gone ? "gone" : "still open");
    save("closed");
    return 0;
}
