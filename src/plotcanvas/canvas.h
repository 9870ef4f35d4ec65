#pragma once
// The canvas widget of a figure: keeps the last rendering as an image (at the screen's device
// pixel ratio), redraws once after any number of changes (drawIdle), turns Qt mouse and key events
// into figure events in display coordinates (pixels from the bottom left) with data coordinates
// of the axes under the mouse, runs picking before press handlers (a draggable legend is offered
// as picked), and drags draggable legends.
//
// The canvas is the end of the figure's stale chain: any change to the figure schedules one
// redraw. The figure then belongs to the GUI thread (see figure.h); marks from other threads are
// queued. Drawing and event callbacks run inside the error boundary (base/errorboundary.h): a
// failure is reported (a repeated drawing failure once), the last good image stays, and nothing
// reaches the event loop.
//
// A long render (a figure of many drawn values, or one whose last render was slow) runs as a
// job of the executor under a progress dialog with a Cancel (widgets/jobwait.h), the event loop
// turning meanwhile. The figure is the job's until it has stopped: the canvas holds its own input,
// paints its last image, keeps its size hint and queues the changes, resizes and redraws that
// come in, for one redraw after the render. A cancelled render leaves the last good image (an
// empty canvas on a first paint) and is not retried by a paint; the next change draws again.
#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <QImage>
#include <QTimer>
#include <QWidget>

#include "base/errorboundary.h"
#include "plot/figure.h"

namespace tvn::plotcanvas {

struct MouseEvent {
    QString name;         // "button_press_event", "button_release_event", "motion_notify_event", ...
    double x = 0, y = 0;  // display pixels, origin bottom left
    std::optional<double> xdata, ydata;
    plot::Axes *inaxes = nullptr;
    int button = 0;  // 1 left, 2 middle, 3 right, 0 none
    bool dblclick = false;
    QString key;  // "delete", "escape", "a", ... for key events
    Qt::KeyboardModifiers modifiers;
};

// Figures of at least this many drawn values (plot::Figure::drawnValues) render as a job: 10^6
// by default, where the slowest kinds take about a second. A test lowers it.
std::size_t renderJobThreshold();
void setRenderJobThreshold(std::size_t values);
// The render job's slow step for tests, run before the render with the job's cancel check at
// hand (null: none).
void setRenderJobStepForTests(std::function<void()> step);

struct PickEvent {
    plot::ArtistPtr artist;
    MouseEvent mouseevent;
};

class FigureCanvas : public QWidget {
    Q_OBJECT
public:
    explicit FigureCanvas(plot::FigurePtr figure, QWidget *parent = nullptr);
    ~FigureCanvas() override;
    plot::FigurePtr figure() const { return m_figure; }

    // Renders now (and repaints); a long render waits for its job. False when the drawing failed
    // (it is reported), when the user cancelled it, and when a render is already running (one
    // more follows it).
    bool draw();
    // Renders once when control returns to the event loop, however often it is called.
    Q_INVOKABLE void drawIdle();
    const QImage &image() const { return m_image; }
    // savefig of the figure; a long figure is written by a job as a long render is drawn. False
    // when the user cancelled (no file is written). Throws what savefig throws.
    bool saveFigure(const QString &path, std::optional<double> dpi = std::nullopt, bool transparent = false);
    // Another drawing of the figure (a copy at another dpi, its vector text): done by a job as a
    // long render is, inline for a short figure. False when the user cancelled. Throws what
    // `work` throws.
    bool drawCopy(const std::function<void(plot::Figure &)> &work);
    // When on, resizing the widget changes the figure size (the figure follows the window).
    void setResizeFigure(bool on) { m_resizeFigure = on; }
    // The other way round: the widget takes the fixed size of the figure at `pixelsPerInch`
    // logical pixels per inch, whatever the figure's dpi, now and whenever the figure's size
    // changes (a record applied or undone, a file read), so the figure is never cropped and
    // clicks land on what they aim at. A size its owner fixes later stands until the figure's
    // size changes again. Turns resizeFigure off.
    void followFigureSize(double pixelsPerInch);
    // The widget size for the figure size (logical pixels).
    QSize sizeHint() const override;

    // Event callbacks by name ("button_press_event", "button_release_event",
    // "motion_notify_event", "key_press_event", "scroll_event"); returns an id.
    int mplConnect(const QString &name, std::function<void(const MouseEvent &)> cb);
    int mplConnectPick(std::function<void(const PickEvent &)> cb);
    void mplDisconnect(int id);

    // Display coordinates of a widget position and back.
    QPointF toDisplay(QPointF widgetPos) const;
    QPointF toWidget(QPointF display) const;
    MouseEvent makeEvent(const QString &name, QPointF widgetPos) const;
    // The axes under a display point (the last added first, as twins lie on top).
    plot::Axes *axesAt(double x, double y) const;

    // A rectangle drawn over the figure (zoom to rectangle); empty to hide.
    void setRubberBand(const QRectF &widgetRect);

signals:
    void drawn();

protected:
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;

private:
    void figureStale();
    void takeFigureSize();
    void takeWidgetSize();
    bool rendersAsJob() const;
    // `work` done on the figure by a job while the event loop turns, under a progress of `title`
    // and `label`; false when it was cancelled (or the canvas went meanwhile). Throws what the
    // work throws.
    bool runAsJob(const QString &title, const QString &label, std::function<void(plot::Figure &)> work);
    void dispatch(const MouseEvent &ev);
    void pick(const MouseEvent &ev);
    static int buttonOf(Qt::MouseButton b);

    plot::FigurePtr m_figure;
    QImage m_image;
    QTimer m_idle;
    bool m_resizeFigure = true;
    double m_pixelsPerInch = 0;  // > 0: the widget follows the figure's size
    QSizeF m_followedInches;     // the figure size the widget last took
    bool m_drawing = false;
    bool m_failedOnce = false;  // a failed or cancelled drawing is not retried by every paint
    bool m_lastRenderSlow = false;
    struct RenderRun;
    std::shared_ptr<RenderRun> m_render;  // the render job running, if any
    bool m_redrawAfterRender = false;
    bool m_widgetSizePending = false;  // a resize the figure has yet to take
    QSize m_hintWhileRendering;
    std::optional<ErrorReport> m_lastFailure;  // until a drawing succeeds
    std::atomic<bool> m_foreignMarkLogged{false};
    QRectF m_rubberBand;
    int m_nextId = 1;
    std::map<int, std::pair<QString, std::function<void(const MouseEvent &)>>> m_callbacks;
    std::map<int, std::function<void(const PickEvent &)>> m_pickCallbacks;
    plot::Legend *m_dragLegend = nullptr;
    QPointF m_dragLast;
};

}  // namespace tvn::plotcanvas
