/*
 * Turns tool bar actions and canvas mouse events into new axis limits. In pan or zoom mode a press
 * stores the axes, the button, the start pixel and the limits at that moment; moves then either
 * change the limits live or only draw the rubber band, and the release ends the drag and records
 * the result. Recorded views form a stack with m_pos as the current entry, which home, back and
 * forward replay onto the axes. Changes of limits or spacing are drawn through the canvas's
 * drawIdle, so many moves can share one redraw.
 */
#include "plotcanvas/navigationtoolbar.h"

#include <cmath>

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QMessageBox>

#include "base/errors.h"
#include "plot/axes3d.h"
#include "plot/polar.h"
#include "plot/rcparams.h"

namespace tvn::plotcanvas {

NavigationToolbar::NavigationToolbar(FigureCanvas *canvas, QWidget *parent, bool coordinates)
    : QToolBar(parent), m_canvas(canvas)
{
    struct Def {
        const char *name, *text, *tip;
        bool checkable;
        void (NavigationToolbar::*slot)();
    };
    const Def defs[] = {
        {"home", "Home", "Reset original view", false, &NavigationToolbar::home},
        {"back", "Back", "Back to previous view", false, &NavigationToolbar::back},
        {"forward", "Forward", "Forward to next view", false, &NavigationToolbar::forward},
        {"pan", "Pan", "Left button pans, Right button zooms", true, &NavigationToolbar::pan},
        {"zoom", "Zoom", "Zoom to rectangle", true, &NavigationToolbar::zoom},
        {"subplots", "Subplots", "Configure subplots", false, &NavigationToolbar::configureSubplots},
        {"save", "Save", "Save the figure", false, &NavigationToolbar::saveFigure},
    };
    for (const Def &d : defs) {
        QAction *a = addAction(tr(d.text));
        a->setObjectName(QString::fromLatin1(d.name));
        a->setToolTip(tr(d.tip));
        a->setCheckable(d.checkable);
        // Copied out because d refers to a table on the constructor's stack, while the lambda runs
        // on later clicks.
        auto slot = d.slot;
        connect(a, &QAction::triggered, this, [this, slot] { (this->*slot)(); });
        // pan() and zoom() look their actions up by these names, so a name changed in the table
        // has to change there too.
        m_actions[QString::fromLatin1(d.name)] = a;
    }
    if (coordinates) {
        m_loc = new QLabel(this);
        m_loc->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        addWidget(m_loc);
    }
    m_ids.push_back(canvas->mplConnect("button_press_event", [this](const MouseEvent &e) { onPress(e); }));
    m_ids.push_back(canvas->mplConnect("motion_notify_event", [this](const MouseEvent &e) { onMove(e); }));
    m_ids.push_back(canvas->mplConnect("button_release_event", [this](const MouseEvent &e) { onRelease(e); }));
}

NavigationToolbar::~NavigationToolbar()
{
    // The QPointer reads null once the canvas is destroyed. While the canvas lives, its callbacks
    // capture this and have to be removed before the tool bar goes.
    if (!m_canvas)
        return;
    for (int id : m_ids)
        m_canvas->mplDisconnect(id);
}

NavigationToolbar::View NavigationToolbar::currentView() const
{
    View v;
    for (plot::Axes *ax : m_canvas->figure()->axes()) {
        const auto [x0, x1] = ax->xlim();
        const auto [y0, y1] = ax->ylim();
        v.push_back({x0, x1, y0, y1});
    }
    return v;
}

// Limits are matched to axes by index, in the order currentView() stored them: the x pair, then
// the y pair. Axes beyond the recorded view keep their limits, and surplus entries are ignored.
void NavigationToolbar::applyView(const View &v)
{
    const auto axs = m_canvas->figure()->axes();
    for (std::size_t i = 0; i < axs.size() && i < v.size(); ++i) {
        axs[i]->setXlim(v[i][0], v[i][1]);
        axs[i]->setYlim(v[i][2], v[i][3]);
    }
    m_canvas->drawIdle();
}

void NavigationToolbar::pushCurrent()
{
    // Views ahead of the current one are dropped, as in a browser's history: with four views and
    // m_pos 1, two stay, the new one becomes the third and m_pos becomes 2.
    if (m_pos + 1 < int(m_views.size()))
        m_views.resize(std::size_t(m_pos + 1));
    m_views.push_back(currentView());
    m_pos = int(m_views.size()) - 1;
}

void NavigationToolbar::home()
{
    if (m_views.empty())
        return;
    // Later views stay in the stack, so forward() still works after home(); the next pushCurrent()
    // drops them.
    m_pos = 0;
    applyView(m_views.front());
}

void NavigationToolbar::back()
{
    // Does nothing at the first view, nor before a view exists, when m_pos is still -1.
    if (m_pos > 0)
        applyView(m_views[std::size_t(--m_pos)]);
}

void NavigationToolbar::forward()
{
    if (m_pos + 1 < int(m_views.size()))
        applyView(m_views[std::size_t(++m_pos)]);
}

void NavigationToolbar::pan()
{
    m_mode = m_mode == "pan/zoom" ? QString() : QStringLiteral("pan/zoom");
    // setChecked() does not emit triggered, so this does not run pan() again; it also sets the
    // button right when pan() is called from code.
    m_actions["pan"]->setChecked(m_mode == "pan/zoom");
    m_actions["zoom"]->setChecked(false);
}

void NavigationToolbar::zoom()
{
    m_mode = m_mode == "zoom rect" ? QString() : QStringLiteral("zoom rect");
    m_actions["zoom"]->setChecked(m_mode == "zoom rect");
    m_actions["pan"]->setChecked(false);
}

void NavigationToolbar::onPress(const MouseEvent &e)
{
    if (m_mode.isEmpty() || !e.inaxes || (e.button != 1 && e.button != 3))
        return;
    // 3-D axes turn and zoom with the mouse on their own; moving a polar axes' theta and r
    // limits as a box would turn its circle into a wedge
    if (dynamic_cast<plot::Axes3D *>(e.inaxes) || dynamic_cast<plot::PolarAxes *>(e.inaxes))
        return;
    // With an empty stack the view before the drag goes in first, so home() can return to it.
    if (m_views.empty())
        pushCurrent();
    // A non-null m_dragAxes marks a drag in progress; onMove() and onRelease() change no limits
    // without it.
    m_dragAxes = e.inaxes;
    m_dragButton = e.button;
    m_dragStart = {e.x, e.y};
    const auto [x0, x1] = m_dragAxes->xlim();
    const auto [y0, y1] = m_dragAxes->ylim();
    m_startLim = {x0, x1, y0, y1};
}

void NavigationToolbar::onMove(const MouseEvent &e)
{
    if (m_loc) {
        if (const auto *a3 = dynamic_cast<const plot::Axes3D *>(e.inaxes); a3 && e.xdata)
            m_loc->setText(a3->formatCoord(*e.xdata, *e.ydata, e.button == 1));
        else if (e.inaxes && e.xdata)
            m_loc->setText(QStringLiteral("x=%1  y=%2").arg(*e.xdata, 0, 'g', 6).arg(*e.ydata, 0, 'g', 6));
        else
            m_loc->clear();
    }
    if (!m_dragAxes)
        return;
    plot::Axes *ax = m_dragAxes;
    if (m_mode == "pan/zoom") {
        const plot::Bbox b = ax->windowBox();
        const plot::Scale &sx = *ax->xaxis().scale(), &sy = *ax->yaxis().scale();
        // Limits are shifted in scaled space so that a log axis follows the mouse evenly. Starting
        // from the limits at the press, not the current ones, keeps successive moves from adding
        // up.
        const double t0 = sx.forward(m_startLim[0]), t1 = sx.forward(m_startLim[1]);
        const double u0 = sy.forward(m_startLim[2]), u1 = sy.forward(m_startLim[3]);
        const double dx = (e.x - m_dragStart.x()) / b.width(), dy = (e.y - m_dragStart.y()) / b.height();
        if (m_dragButton == 1) {
            // Dragging right by half the axes width gives dx 0.5: linear limits 0 to 10 become -5
            // to 5, and base-10 log limits 1 to 100 (0 to 2 when scaled) become 0.1 to 10.
            ax->setXlim(sx.inverse(t0 - dx * (t1 - t0)), sx.inverse(t1 - dx * (t1 - t0)));
            ax->setYlim(sy.inverse(u0 - dy * (u1 - u0)), sy.inverse(u1 - dy * (u1 - u0)));
        } else {
            // right drag: zoom around the press point, right/up enlarges
            const double fx = std::pow(10.0, -dx), fy = std::pow(10.0, -dy);
            // The inverse uses limits this drag may already have changed, yet c stays the same,
            // since zooming around a point leaves it under the same pixel. A drag right by the
            // full width gives fx 0.1, a tenth of the scaled range.
            const QPointF c = ax->transScale()->map(ax->transData()->inverted()->map(m_dragStart));
            ax->setXlim(sx.inverse(c.x() + (t0 - c.x()) * fx), sx.inverse(c.x() + (t1 - c.x()) * fx));
            ax->setYlim(sy.inverse(c.y() + (u0 - c.y()) * fy), sy.inverse(c.y() + (u1 - c.y()) * fy));
        }
        m_canvas->drawIdle();
    } else if (m_mode == "zoom rect") {
        // The rubber band takes widget positions while events carry display pixels from the bottom
        // left. A drag up or left gives negative sizes, hence normalized().
        const QPointF a = m_canvas->toWidget(m_dragStart), b = m_canvas->toWidget({e.x, e.y});
        m_canvas->setRubberBand(QRectF(a, b).normalized());
    }
}

void NavigationToolbar::onRelease(const MouseEvent &e)
{
    if (!m_dragAxes)
        return;
    plot::Axes *ax = m_dragAxes;
    m_dragAxes = nullptr;
    if (m_mode == "zoom rect") {
        m_canvas->setRubberBand({});
        // Each direction is tested alone, so a band of 200 by 3 pixels is dropped too, with limits
        // and stack left as they were.
        if (std::fabs(e.x - m_dragStart.x()) < 5 || std::fabs(e.y - m_dragStart.y()) < 5)
            return;  // a click, not a rectangle
        const auto inv = ax->transData()->inverted();
        const QPointF p0 = inv->map(m_dragStart), p1 = inv->map({e.x, e.y});
        // Sorted so that the drag may start at any corner of the rectangle.
        double x0 = std::min(p0.x(), p1.x()), x1 = std::max(p0.x(), p1.x());
        double y0 = std::min(p0.y(), p1.y()), y1 = std::max(p0.y(), p1.y());
        if (m_dragButton == 3) {
            // zoom out: the current view shrinks into the rectangle
            const plot::Scale &sx = *ax->xaxis().scale(), &sy = *ax->yaxis().scale();
            const double a0 = sx.forward(m_startLim[0]), a1 = sx.forward(m_startLim[1]);
            const double r0 = sx.forward(x0), r1 = sx.forward(x1);
            // Linear limits 0 to 10 and a rectangle from 2 to 4 give k = 5 and new limits -10 to
            // 40; the old view then fills the fraction 0.2 to 0.4 of the axis, just where the
            // rectangle was.
            const double k = (a1 - a0) / (r1 - r0);
            x0 = sx.inverse(a0 - (r0 - a0) * k);
            x1 = sx.inverse(a1 + (a1 - r1) * k);
            const double b0 = sy.forward(m_startLim[2]), b1 = sy.forward(m_startLim[3]);
            const double q0 = sy.forward(y0), q1 = sy.forward(y1);
            const double kk = (b1 - b0) / (q1 - q0);
            y0 = sy.inverse(b0 - (q0 - b0) * kk);
            y1 = sy.inverse(b1 + (b1 - q1) * kk);
        }
        // keep inverted axes inverted
        if (ax->xinverted())
            std::swap(x0, x1);
        if (ax->yinverted())
            std::swap(y0, y1);
        ax->setXlim(x0, x1);
        ax->setYlim(y0, y1);
        m_canvas->drawIdle();
    }
    // A pan has already set its limits in onMove(), so only the record is left to make.
    pushCurrent();
}

void NavigationToolbar::configureSubplots()
{
    plot::Figure &fig = *m_canvas->figure();
    QDialog dlg(this);
    dlg.setWindowTitle(tr("Subplot configuration tool"));
    auto *form = new QFormLayout(&dlg);
    const plot::SubplotParams p = fig.subplotpars();
    const std::pair<const char *, double> fields[] = {{"top", p.top},     {"bottom", p.bottom}, {"left", p.left},
                                                      {"right", p.right}, {"hspace", p.hspace}, {"wspace", p.wspace}};
    // The lambdas below hold this map by reference, so it has to outlive the edits; exec() keeps
    // this function on the stack meanwhile.
    std::map<QString, QDoubleSpinBox *> boxes;
    for (const auto &[name, value] : fields) {
        auto *sb = new QDoubleSpinBox(&dlg);
        sb->setObjectName(QString::fromLatin1(name));
        sb->setDecimals(3);
        sb->setSingleStep(0.005);
        sb->setRange(0, QString(name).endsWith("space") ? 1.0 : 1.0);
        // Set before the signal is connected: a change reported now would look up boxes not yet in
        // the map and get null pointers.
        sb->setValue(value);
        form->addRow(QString::fromLatin1(name), sb);
        boxes[QString::fromLatin1(name)] = sb;
        connect(sb, &QDoubleSpinBox::valueChanged, &dlg, [this, &boxes, &fig] {
            // Each edit applies all six values at once, while the dialog is open, so closing it
            // has nothing left to apply.
            try {
                fig.subplotsAdjust(boxes["left"]->value(), boxes["bottom"]->value(), boxes["right"]->value(),
                                   boxes["top"]->value(), boxes["wspace"]->value(), boxes["hspace"]->value());
            } catch (const Error &e) {
                emit message(e.message());  // left >= right and the like: keep the last good layout
            }
            m_canvas->drawIdle();
        });
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dlg);
    connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    form->addRow(buttons);
    dlg.exec();
}

// Both parts go into one arg() call, so a percent sign in a description is not taken for a place
// marker.
QStringList NavigationToolbar::fileFilters()
{
    QStringList out;
    for (const auto &[ext, desc] : plot::Figure::fileTypes())
        out << QStringLiteral("%1 (*.%2)").arg(desc, ext);
    return out;
}

void NavigationToolbar::saveFigure()
{
    QString dir = plot::rc().text("savefig.directory");
    if (dir == "~" || dir.isEmpty())
        dir = QDir::homePath();
    const QStringList filters = fileFilters();
    // value(0) yields an empty string when no PNG filter exists.
    const QString selected = filters.filter("(*.png)").value(0);
    const QString start = QDir(dir).filePath(QStringLiteral("image.png"));
    const QString path =
        dialogs->saveFileName(this, tr("Choose a filename to save to"), start, filters.join(";;"), selected);
    if (path.isEmpty())
        return;
    // The directory is remembered only after a completed save; a cancel or an Error leaves the
    // setting alone.
    try {
        // a save the user cancelled from its progress has written nothing and asks for no message
        if (m_canvas->saveFigure(path))
            plot::rc().set("savefig.directory", QFileInfo(path).absolutePath());
    } catch (const Error &e) {
        dialogs->critical(this, tr("Error saving file"), e.message(), QMessageBox::Ok);
    }
}

}  // namespace tvn::plotcanvas
