#include "plotcanvas/canvas.h"

#include <condition_variable>
#include <exception>
#include <mutex>

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QThread>
#include <QWheelEvent>

#include "base/executor.h"
#include "base/textcontext.h"
#include "plot/legend.h"
#include "widgets/jobwait.h"

namespace tvn::plotcanvas {

namespace {

constexpr TextContext ctr{"FigureCanvas"};

// A render slower than this sends the next ones to a job, whatever the figure's size.
constexpr qint64 kSlowRenderMs = 300;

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

}  // namespace

std::size_t renderJobThreshold()
{
    return threshold();
}

void setRenderJobThreshold(std::size_t values)
{
    threshold() = values;
}

void setRenderJobStepForTests(std::function<void()> step)
{
    testStep() = std::move(step);
}

// A render job, shared by the canvas and the job. The job reaches the figure through a plain
// pointer: the canvas, which owns it, waits in its destructor until the render has stopped, so
// the figure is never let go (or touched) by the GUI thread while the job draws it.
struct FigureCanvas::RenderRun {
    plot::Figure *figure = nullptr;
    std::function<void(plot::Figure &)> work;
    QPointer<Job> job;
    // written by the job before `state` turns Done, read after
    std::exception_ptr failure;
    bool cancelled = false;

    enum class State { Waiting, Running, Done, Abandoned };
    std::mutex mutex;
    std::condition_variable changed;
    State state = State::Waiting;

    // The job's function: renders unless the canvas gave the run up before it started.
    void render(const std::function<void()> &step)
    {
        {
            std::lock_guard lock(mutex);
            if (state == State::Abandoned)
                return;
            state = State::Running;
        }
        try {
            if (step)
                step();
            plot::stopWhenCancelled();
            work(*figure);
        } catch (const JobCancelled &) {
            cancelled = true;
        } catch (...) {
            // a render stopped by the cancel is cancelled, whatever it threw on its way out
            if (tvn::cancelRequested())
                cancelled = true;
            else
                failure = std::current_exception();
        }
        {
            std::lock_guard lock(mutex);
            state = State::Done;
        }
        changed.notify_all();
    }

    // Stops the job and returns once the figure is no longer drawn; for the canvas's end.
    void abandon()
    {
        if (job)
            job->cancel();
        std::unique_lock lock(mutex);
        if (state == State::Waiting)
            state = State::Abandoned;
        changed.wait(lock, [this] { return state != State::Running; });
    }
};

FigureCanvas::FigureCanvas(plot::FigurePtr figure, QWidget *parent) : QWidget(parent), m_figure(std::move(figure))
{
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(true);
    m_idle.setSingleShot(true);
    m_idle.setInterval(0);
    connect(&m_idle, &QTimer::timeout, this, &FigureCanvas::draw);
    // the destructor clears the callback, which waits for a call in progress: no call outlives
    // the canvas
    m_figure->setStaleCallback([this] { figureStale(); });
    resize(sizeHint());
}

FigureCanvas::~FigureCanvas()
{
    m_figure->setStaleCallback(nullptr);
    // a window closed while its figure renders: the render stops at its next check, and the
    // figure goes (with this canvas) only once it has
    if (m_render)
        m_render->abandon();
}

void FigureCanvas::figureStale()
{
    if (QThread::currentThread() == thread()) {
        // the figure is the render job's: the change is drawn after it
        if (m_render) {
            m_redrawAfterRender = true;
            return;
        }
        takeFigureSize();
        drawIdle();
        return;
    }
    // a shown figure belongs to the GUI thread; the redraw never runs in the caller's thread
    if (!m_foreignMarkLogged.exchange(true))
        qCWarning(lcErrors) << "figure" << m_figure->number()
                            << "is shown in a canvas but was changed from another thread";
    QMetaObject::invokeMethod(this, &FigureCanvas::drawIdle, Qt::QueuedConnection);
}

void FigureCanvas::followFigureSize(double pixelsPerInch)
{
    m_resizeFigure = false;
    m_pixelsPerInch = pixelsPerInch;
    m_followedInches = QSizeF();
    takeFigureSize();
}

void FigureCanvas::takeFigureSize()
{
    if (m_pixelsPerInch <= 0 || m_figure->sizeInches() == m_followedInches)
        return;
    m_followedInches = m_figure->sizeInches();
    setFixedSize(int(std::lround(m_followedInches.width() * m_pixelsPerInch)),
                 int(std::lround(m_followedInches.height() * m_pixelsPerInch)));
}

QSize FigureCanvas::sizeHint() const
{
    // a render changes the figure's dpi while it draws
    if (m_render)
        return m_hintWhileRendering;
    return QSize(int(std::lround(m_figure->widthPx())), int(std::lround(m_figure->heightPx())));
}

void FigureCanvas::drawIdle()
{
    if (m_render) {
        m_redrawAfterRender = true;
        return;
    }
    // changes made while drawing (tight layout on draw) need no second drawing
    if (!m_drawing && !m_idle.isActive())
        m_idle.start();
}

bool FigureCanvas::rendersAsJob() const
{
    return m_lastRenderSlow || m_figure->drawnValues() >= threshold();
}

bool FigureCanvas::runAsJob(const QString &title, const QString &label, std::function<void(plot::Figure &)> work)
{
    auto run = std::make_shared<RenderRun>();
    run->figure = m_figure.get();
    run->work = std::move(work);
    run->job = startJob(QStringLiteral("figure %1 drawing").arg(m_figure->number()),
                        [run, step = testStep()](JobContext &) -> QVariant {
                            run->render(step);
                            return {};
                        });
    m_hintWhileRendering = sizeHint();
    m_render = run;
    const QPointer<FigureCanvas> self(this);
    widgets::JobWait wait({title, label, ctr("Cancel")}, window());
    const widgets::JobWait::Outcome end = wait.wait(run->job, true);
    // the canvas went during the wait; its destructor waited for the render to stop
    if (!self)
        return false;
    m_render.reset();
    if (end.cancelled || run->cancelled || run->state != RenderRun::State::Done)
        return false;
    if (run->failure)
        std::rethrow_exception(run->failure);
    // what changed while the job worked (the window resized, the figure edited) is drawn next
    if (m_redrawAfterRender || m_widgetSizePending) {
        m_redrawAfterRender = false;
        m_idle.start();
    }
    return true;
}

bool FigureCanvas::saveFigure(const QString &path, std::optional<double> dpi, bool transparent)
{
    const auto save = [&](plot::Figure &f) { f.savefig(path, {}, dpi, transparent); };
    if (m_render || !rendersAsJob()) {
        save(*m_figure);
        return true;
    }
    return runAsJob(ctr("Saving"), ctr("Saving the figure ..."), save);
}

bool FigureCanvas::drawCopy(const std::function<void(plot::Figure &)> &work)
{
    if (m_render || !rendersAsJob()) {
        work(*m_figure);
        return true;
    }
    return runAsJob(ctr("Drawing"), ctr("Drawing the figure ..."), work);
}

bool FigureCanvas::draw()
{
    if (m_render) {
        m_redrawAfterRender = true;
        return false;
    }
    takeWidgetSize();
    takeFigureSize();  // a size changed from another thread reaches the widget here
    m_idle.stop();
    m_redrawAfterRender = false;
    const double dpr = devicePixelRatioF();
    // the figure is drawn at its dpi times the screen's pixel ratio, shown at its logical size; a
    // widget that follows the figure at its own pixels per inch is drawn at those, so a figure of
    // another dpi fills it instead of being cut off
    const double perInch = m_pixelsPerInch > 0 ? m_pixelsPerInch : m_figure->dpi();
    m_drawing = true;
    QImage image;
    const QPointer<FigureCanvas> self(this);
    try {
        QElapsedTimer clock;
        clock.start();
        if (rendersAsJob()) {
            if (!runAsJob(ctr("Drawing"), ctr("Drawing the figure ..."),
                          [&image, dpi = perInch * dpr](plot::Figure &f) { image = f.renderImage(dpi); })) {
                if (!self)
                    return false;
                // a cancel leaves the last good image and no message; the next change draws
                m_drawing = false;
                m_failedOnce = true;
                update();
                return false;
            }
        } else {
            image = m_figure->renderImage(perInch * dpr);
        }
        m_lastRenderSlow = clock.elapsed() > kSlowRenderMs;
    } catch (...) {
        m_render.reset();
        m_drawing = false;
        // the canvas keeps its last good image; a failure that repeats on every redraw is
        // shown once, until a drawing succeeds again
        const ErrorReport report = describeCurrentException(QStringLiteral("draw figure %1").arg(m_figure->number()));
        if (!m_lastFailure || m_lastFailure->type != report.type || m_lastFailure->text != report.text)
            reportError(report);
        else
            qCDebug(lcErrors) << report.where << "failed again:" << report.type << report.text;
        m_lastFailure = report;
        m_failedOnce = true;
        return false;
    }
    m_drawing = false;
    m_lastFailure.reset();
    m_failedOnce = false;
    m_image = std::move(image);
    m_image.setDevicePixelRatio(dpr);
    update();
    emit drawn();
    return true;
}

bool FigureCanvas::event(QEvent *e)
{
    // the figure is the render job's: clicks, keys and moves sent meanwhile reach nothing of it
    if (m_render)
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            return true;
        default:
            break;
        }
    return QWidget::event(e);
}

void FigureCanvas::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    // a long first render goes to a job from the event loop, never from inside a paint
    if (m_image.isNull() && !m_failedOnce && !m_render) {
        if (rendersAsJob())
            drawIdle();
        else
            draw();
    }
    p.drawImage(QPointF(0, 0), m_image);
    if (!m_rubberBand.isEmpty()) {
        p.setPen(QPen(Qt::black, 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(m_rubberBand);
    }
}

void FigureCanvas::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    m_widgetSizePending = true;
    // while a job renders the figure, the size waits for the next drawing
    if (!m_render)
        takeWidgetSize();
    drawIdle();
}

void FigureCanvas::takeWidgetSize()
{
    if (!m_widgetSizePending)
        return;
    m_widgetSizePending = false;
    if (m_resizeFigure && width() > 0 && height() > 0) {
        const double w = width() / m_figure->dpi(), h = height() / m_figure->dpi();
        if (std::fabs(w - m_figure->sizeInches().width()) > 1e-9 ||
            std::fabs(h - m_figure->sizeInches().height()) > 1e-9)
            m_figure->setSizeInches(w, h);
    }
}

QPointF FigureCanvas::toDisplay(QPointF w) const
{
    const double sx = m_figure->widthPx() / std::max(1, width());
    const double sy = m_figure->heightPx() / std::max(1, height());
    return {w.x() * sx, m_figure->heightPx() - w.y() * sy};
}

QPointF FigureCanvas::toWidget(QPointF d) const
{
    const double sx = std::max(1, width()) / m_figure->widthPx();
    const double sy = std::max(1, height()) / m_figure->heightPx();
    return {d.x() * sx, (m_figure->heightPx() - d.y()) * sy};
}

plot::Axes *FigureCanvas::axesAt(double x, double y) const
{
    const auto axs = m_figure->axes();
    for (auto it = axs.rbegin(); it != axs.rend(); ++it)
        if ((*it)->visible() && (*it)->windowBox().contains(x, y))
            return *it;
    return nullptr;
}

MouseEvent FigureCanvas::makeEvent(const QString &name, QPointF widgetPos) const
{
    MouseEvent ev;
    ev.name = name;
    const QPointF d = toDisplay(widgetPos);
    ev.x = d.x();
    ev.y = d.y();
    ev.inaxes = axesAt(d.x(), d.y());
    if (ev.inaxes) {
        const QPointF data = ev.inaxes->transData()->inverted()->map(d);
        ev.xdata = data.x();
        ev.ydata = data.y();
    }
    return ev;
}

int FigureCanvas::mplConnect(const QString &name, std::function<void(const MouseEvent &)> cb)
{
    const int id = m_nextId++;
    m_callbacks[id] = {name, std::move(cb)};
    return id;
}

int FigureCanvas::mplConnectPick(std::function<void(const PickEvent &)> cb)
{
    const int id = m_nextId++;
    m_pickCallbacks[id] = std::move(cb);
    return id;
}

void FigureCanvas::mplDisconnect(int id)
{
    m_callbacks.erase(id);
    m_pickCallbacks.erase(id);
}

void FigureCanvas::dispatch(const MouseEvent &ev)
{
    // copy: a callback may disconnect itself
    const auto cbs = m_callbacks;
    for (const auto &[id, entry] : cbs)
        if (entry.first == ev.name && entry.second)
            guarded(ev.name, [&] { entry.second(ev); });
}

void FigureCanvas::pick(const MouseEvent &ev)
{
    if (m_pickCallbacks.empty())
        return;
    const double dpiScale = m_figure->dpi() / 72.0;
    auto radiusOf = [&](const plot::Artist &a) -> std::optional<double> {
        const QVariant p = a.picker();
        if (p.typeId() == QMetaType::Bool)
            return p.toBool() ? std::optional<double>(0.0) : std::nullopt;
        if (!p.isValid() || p.isNull())
            return std::nullopt;
        return p.toDouble() * dpiScale;
    };
    std::vector<plot::ArtistPtr> hits;
    // parents before children: figure texts, then each axes' children and legend
    for (const plot::TextPtr &t : m_figure->texts())
        if (auto r = radiusOf(*t); r && t->visible() && t->contains(ev.x, ev.y, *r))
            hits.push_back(t);
    for (plot::Axes *ax : m_figure->axes()) {
        for (const plot::ArtistPtr &a : ax->children())
            if (auto r = radiusOf(*a); r && a->visible() && a->contains(ev.x, ev.y, *r))
                hits.push_back(a);
        // a draggable legend is pickable, as the legend its drag grips
        if (auto lg = ax->legendPtr())
            if (auto r = lg->draggable() ? std::optional<double>(0.0) : radiusOf(*lg);
                r && lg->visible() && lg->contains(ev.x, ev.y, *r))
                hits.push_back(lg);
    }
    const auto cbs = m_pickCallbacks;
    for (const plot::ArtistPtr &a : hits)
        for (const auto &[id, cb] : cbs)
            guarded(QStringLiteral("pick_event"), [&] { cb({a, ev}); });
}

int FigureCanvas::buttonOf(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton:
        return 1;
    case Qt::MiddleButton:
        return 2;
    case Qt::RightButton:
        return 3;
    default:
        return 0;
    }
}

void FigureCanvas::mousePressEvent(QMouseEvent *e)
{
    MouseEvent ev = makeEvent("button_press_event", e->position());
    ev.button = buttonOf(e->button());
    ev.modifiers = e->modifiers();
    pick(ev);
    if (ev.button == 1)
        for (plot::Axes *ax : m_figure->axes())
            if (plot::Legend *lg = ax->getLegend(); lg && lg->draggable() && lg->contains(ev.x, ev.y, 0)) {
                m_dragLegend = lg;
                m_dragLast = {ev.x, ev.y};
            }
    dispatch(ev);
}

void FigureCanvas::mouseDoubleClickEvent(QMouseEvent *e)
{
    MouseEvent ev = makeEvent("button_press_event", e->position());
    ev.button = buttonOf(e->button());
    ev.dblclick = true;
    ev.modifiers = e->modifiers();
    pick(ev);
    dispatch(ev);
}

void FigureCanvas::mouseMoveEvent(QMouseEvent *e)
{
    MouseEvent ev = makeEvent("motion_notify_event", e->position());
    ev.button = buttonOf(e->buttons() & Qt::LeftButton     ? Qt::LeftButton
                         : e->buttons() & Qt::RightButton  ? Qt::RightButton
                         : e->buttons() & Qt::MiddleButton ? Qt::MiddleButton
                                                           : Qt::NoButton);
    ev.modifiers = e->modifiers();
    if (m_dragLegend) {
        m_dragLegend->dragBy(ev.x - m_dragLast.x(), ev.y - m_dragLast.y());
        m_dragLast = {ev.x, ev.y};
    }
    dispatch(ev);
}

void FigureCanvas::mouseReleaseEvent(QMouseEvent *e)
{
    MouseEvent ev = makeEvent("button_release_event", e->position());
    ev.button = buttonOf(e->button());
    ev.modifiers = e->modifiers();
    m_dragLegend = nullptr;
    dispatch(ev);
}

void FigureCanvas::keyPressEvent(QKeyEvent *e)
{
    MouseEvent ev = makeEvent("key_press_event", mapFromGlobal(QCursor::pos()));
    ev.modifiers = e->modifiers();
    switch (e->key()) {
    case Qt::Key_Delete:
        ev.key = "delete";
        break;
    case Qt::Key_Escape:
        ev.key = "escape";
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        ev.key = "enter";
        break;
    case Qt::Key_Backspace:
        ev.key = "backspace";
        break;
    case Qt::Key_Left:
        ev.key = "left";
        break;
    case Qt::Key_Right:
        ev.key = "right";
        break;
    case Qt::Key_Up:
        ev.key = "up";
        break;
    case Qt::Key_Down:
        ev.key = "down";
        break;
    default:
        ev.key = e->text().toLower();
        break;
    }
    dispatch(ev);
    QWidget::keyPressEvent(e);
}

void FigureCanvas::wheelEvent(QWheelEvent *e)
{
    MouseEvent ev = makeEvent("scroll_event", e->position());
    ev.key = e->angleDelta().y() > 0 ? "up" : "down";
    dispatch(ev);
}

void FigureCanvas::setRubberBand(const QRectF &r)
{
    m_rubberBand = r;
    update();
}

}  // namespace tvn::plotcanvas
