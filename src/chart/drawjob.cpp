#include "chart/drawjob.h"

#include <exception>
#include <optional>

#include <QApplication>
#include <QPointer>
#include <QThread>

#include "base/errors.h"
#include "base/executor.h"
#include "base/textcontext.h"
#include "chart/chartcore.h"
#include "chartdoc/chartclasses.h"
#include "chartdoc/figuredocument.h"
#include "plot/figure.h"
#include "widgets/jobwait.h"

namespace tvn::chart {

namespace {

constexpr TextContext ctr{"DrawJob"};

std::size_t &threshold()
{
    static std::size_t values = 1000000;
    return values;
}

std::function<void()> &testStep()
{
    static std::function<void()> step;
    return step;
}

bool onGuiThread()
{
    return !qApp || QThread::currentThread() == qApp->thread();
}

bool &turnHeld()
{
    static bool held = false;
    return held;
}

// A running drawing, held by the GUI thread alone (the job sees it through a plain pointer), so
// that what it keeps goes on the GUI thread when the job has ended, or when the wait for it
// ends, whichever is later.
struct Run {
    explicit Run(Drawing d) : drawing(std::move(d)) {}
    Drawing drawing;
    QPointer<QWidget> over;
    // the wait's progress dialog, while runDrawing waits; null after that, when a question that
    // reaches the GUI thread is not asked
    widgets::JobWait *wait = nullptr;
    // written by the job, read after its end has reached the GUI thread
    std::exception_ptr failure;
};

// The drawing's questions from the job, put on the GUI thread while the job waits; the progress
// dialog steps aside for them. A question after a cancel is not asked: it answers Cancel.
class GuiAsker : public chartdoc::ChartPrompter {
public:
    explicit GuiAsker(Run &run) : m_run(run) {}

    std::optional<QString> getItem(QWidget *parent, const QString &title, const QString &label,
                                   const QStringList &items, int current) override
    {
        return ask<std::optional<QString>>(
            parent, [&](chartdoc::ChartPrompter &p, QWidget *w) { return p.getItem(w, title, label, items, current); });
    }
    std::optional<int> getInt(QWidget *parent, const QString &title, const QString &label, int value, int minimum,
                              int maximum) override
    {
        return ask<std::optional<int>>(parent, [&](chartdoc::ChartPrompter &p, QWidget *w) {
            return p.getInt(w, title, label, value, minimum, maximum);
        });
    }
    std::optional<Dict> pieStart(QWidget *parent, int wedges) override
    {
        return ask<std::optional<Dict>>(parent,
                                        [&](chartdoc::ChartPrompter &p, QWidget *w) { return p.pieStart(w, wedges); });
    }
    std::optional<Dict> boxStart(QWidget *parent) override
    {
        return ask<std::optional<Dict>>(parent, [&](chartdoc::ChartPrompter &p, QWidget *w) { return p.boxStart(w); });
    }
    std::optional<Dict> meshStart(QWidget *parent) override
    {
        return ask<std::optional<Dict>>(parent, [&](chartdoc::ChartPrompter &p, QWidget *w) { return p.meshStart(w); });
    }

private:
    template <typename R, typename F> R ask(QWidget *parent, F question)
    {
        if (tvn::cancelRequested() || !m_run.drawing.prompter)
            return R();
        R answer;
        // the job's own drawing has no window yet: its dialogs stand over the user's
        const auto put = [&] {
            widgets::JobWait *const wait = m_run.wait;
            if (!wait)
                return;
            wait->pause();
            answer = question(*m_run.drawing.prompter, parent ? parent : m_run.over.data());
            wait->resume();
        };
        if (onGuiThread())
            put();
        else
            QMetaObject::invokeMethod(qApp, put, Qt::BlockingQueuedConnection);
        return answer;
    }

    Run &m_run;
};

// The turn of one drawing on the GUI thread, held for the drawing's length (see runDrawing);
// off the GUI thread it holds nothing.
class DrawingTurn {
public:
    DrawingTurn();
    ~DrawingTurn();
    DrawingTurn(const DrawingTurn &) = delete;
    DrawingTurn &operator=(const DrawingTurn &) = delete;

private:
    bool m_held = false;
};

DrawingTurn::DrawingTurn()
{
    if (!qApp || !onGuiThread())
        return;
    if (turnHeld())
        throw Error(ctr("Another chart is being drawn: answer its questions or wait for it to finish, then "
                        "choose this chart again."));
    turnHeld() = m_held = true;
}

DrawingTurn::~DrawingTurn()
{
    if (m_held)
        turnHeld() = false;
}

}  // namespace

std::size_t drawJobThreshold()
{
    return threshold();
}

void setDrawJobThreshold(std::size_t values)
{
    threshold() = values;
}

void setDrawJobStepForTests(std::function<void()> step)
{
    testStep() = std::move(step);
}

std::size_t inputValues(const chartdoc::PlotInput &input)
{
    std::size_t n = 0;
    for (const QString &role : input.data.roles.keys())
        for (const TvnSeriers &s : input.data.get(role))
            n += std::size_t(std::max<qsizetype>(s.shape(), 0));
    if (input.sheet && input.sheet->hasData())
        n += std::size_t(input.sheet->rowcount()) * std::size_t(input.sheet->colcount());
    if (input.timefreq) {
        for (const std::vector<double> &row : input.timefreq->ampls)
            n += row.size();
        n += input.timefreq->y.size();
    }
    return n;
}

bool runDrawing(Drawing drawing)
{
    if (!drawing.build)
        return true;
    const DrawingTurn turn;
    chartdoc::NoAnswers none;
    if (drawing.values < threshold() || !onGuiThread() || !qApp) {
        drawing.build(drawing.prompter ? *drawing.prompter : none);
        return true;
    }
    auto run = std::make_shared<Run>(std::move(drawing));
    Run *const raw = run.get();
    raw->over = raw->drawing.over ? raw->drawing.over : QApplication::activeWindow();

    const std::function<void()> step = testStep();
    const QPointer<Job> job = startJob(QStringLiteral("chart drawing"), [raw, step](JobContext &ctx) -> QVariant {
        try {
            if (step)
                step();
            GuiAsker asker(*raw);
            raw->drawing.build(asker);
        } catch (const JobCancelled &) {
            throw;
        } catch (...) {
            // a drawing stopped by the cancel ends cancelled, whatever it threw on its way out
            ctx.checkCancelled();
            raw->failure = std::current_exception();
        }
        ctx.checkCancelled();
        return {};
    });
    // the run goes with the job's end, on the GUI thread, however long after the wait that is
    QObject::connect(job, &Job::ended, job, [run](Job::Status, const QVariant &, const QString &) {});

    widgets::JobWait wait(
        {ctr("Drawing"), ctr("Drawing the chart of %1 values ...").arg(raw->drawing.values), ctr("Cancel")}, raw->over);
    raw->wait = &wait;
    // the drawing's document goes with the job whenever it stops: the wait ends at the Cancel
    const widgets::JobWait::Outcome end = wait.wait(job, false);
    raw->wait = nullptr;
    if (end.cancelled || !end.status || *end.status == Job::Status::Cancelled)
        return false;
    // the drawing's own failures are kept in the run; this is one of the job itself
    if (*end.status == Job::Status::Failed)
        throw Error(end.reason);
    if (raw->failure)
        std::rethrow_exception(raw->failure);
    return true;
}

std::shared_ptr<chartdoc::FigureDocument> drawChartDocument(const QString &figtype, const chartdoc::PlotInput &input,
                                                            const Dict &info, chartdoc::ChartPrompter &prompter,
                                                            QWidget *over)
{
    auto doc = Fig2DCore::newDocument();
    doc->info = info;
    Drawing d;
    d.values = inputValues(input);
    d.over = over;
    d.keep = doc;
    d.prompter = &prompter;
    d.build = [raw = doc.get(), figtype, input](chartdoc::ChartPrompter &asker) {
        chartdoc::buildChart(*raw, figtype, input, asker);
    };
    // a cancelled drawing's figure lives on until its job stops: its number goes now, so the
    // next chart does not count it
    const int number = doc->figurePtr()->number();
    if (!runDrawing(std::move(d))) {
        plot::closeFigure(number);
        return nullptr;
    }
    return doc;
}

}  // namespace tvn::chart
