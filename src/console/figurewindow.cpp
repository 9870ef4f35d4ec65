// The windows of figures shown from the console: one top-level window per figure number,
// replaced in place when the figure is shown again; closing it closes the figure in Python.
#include "base/textcontext.h"
#include "console/consolewidget.h"

#include <cmath>
#include <map>
#include <vector>

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "base/errorboundary.h"
#include "widgets/userdialogs.h"

namespace py = pybind11;

namespace tvn::console {

namespace {

constexpr tvn::TextContext text{"tvn::console::ConsoleFigureWindow"};

class ConsoleFigureWindow : public QWidget {
public:
    explicit ConsoleFigureWindow(int number) : m_number(number)
    {
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(QStringLiteral("Figure %1").arg(number));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_label = new QLabel(this);
        m_label->setAlignment(Qt::AlignCenter);
        layout->addWidget(m_label);
        auto *save = new QAction(text("Save the figure..."), this);
        save->setShortcut(QKeySequence::Save);
        connect(save, &QAction::triggered, this, &ConsoleFigureWindow::save);
        addAction(save);
        setContextMenuPolicy(Qt::ActionsContextMenu);
    }
    void setImage(const QImage &image)
    {
        // A new size (a first picture, a changed figure) sizes the window; a pan keeps the user's.
        const bool resized = m_label->pixmap().size() != image.size();
        m_label->setPixmap(QPixmap::fromImage(image));
        if (resized)
            resize(image.size());
        m_waiting = false;
    }

protected:
    // Dragging with the left button pans the axes under the pointer, the wheel zooms about it.
    // Each step is drawn by the plotting library and comes back as a new picture; while one is on
    // its way, further moves are gathered into the next step.
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return QWidget::mousePressEvent(event);
        m_dragging = true;
        m_last = event->position();
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (m_dragging && !m_waiting)
            panTo(event->position());
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (!m_dragging || event->button() != Qt::LeftButton)
            return QWidget::mouseReleaseEvent(event);
        m_dragging = false;
        if (event->position() != m_last)
            panTo(event->position());
    }
    void wheelEvent(QWheelEvent *event) override
    {
        const double steps = event->angleDelta().y() / 120.0;
        if (steps == 0)
            return;
        const QPointF at = picturePoint(event->position());
        const double factor = std::pow(0.8, steps);
        call("zoom_figure", {at.x(), at.y(), factor});
    }

private:
    // Window position -> pixel of the picture (the label centres it).
    QPointF picturePoint(QPointF p) const
    {
        const QSize image = m_label->pixmap().size();
        return p - QPointF((m_label->width() - image.width()) / 2.0, (m_label->height() - image.height()) / 2.0) -
               m_label->pos();
    }
    void panTo(QPointF p)
    {
        const QPointF from = picturePoint(m_last), to = picturePoint(p);
        m_last = p;
        call("pan_figure", {from.x(), from.y(), to.x(), to.y()});
    }
    // Python objects are made only inside the task, under the interpreter lock.
    void call(const char *function, std::vector<double> values)
    {
        m_waiting = true;
        const std::string name = function;
        const int number = m_number;
        PythonRuntime::instance().submit({[name, number, values] {
                                              try {
                                                  py::object fn =
                                                      py::module_::import("tarvena_console").attr(name.c_str());
                                                  py::tuple args(values.size() + 1);
                                                  args[0] = py::int_(number);
                                                  for (std::size_t i = 0; i < values.size(); ++i)
                                                      args[i + 1] = py::float_(values[i]);
                                                  fn(*args);
                                              } catch (const py::error_already_set &) {
                                                  reportCurrentException(QStringLiteral("Figure view"));
                                              }
                                          },
                                          {},
                                          {}});
    }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        const int number = m_number;
        PythonRuntime::instance().submit(
            {[number] {
                 if (py::module_::import("sys").attr("modules").contains("matplotlib.pyplot"))
                     py::module_::import("matplotlib.pyplot").attr("close")(number);
             },
             {},
             {}});
        QWidget::closeEvent(event);
    }

private:
    bool m_dragging = false, m_waiting = false;
    QPointF m_last;
    void save()
    {
        const QString path =
            m_dialogs.saveFileName(this, text("Save the figure"), QStringLiteral("Figure %1.png").arg(m_number),
                                   text("Pictures (*.png *.svg *.pdf)"));
        if (path.isEmpty())
            return;
        // The plotting library writes the file (the format follows the suffix); the path goes
        // over as a str object, never as code.
        const int number = m_number;
        const std::string file = path.toStdString();
        PythonRuntime::instance().submit({[number, file] {
                                              try {
                                                  py::module_ plt = py::module_::import("matplotlib.pyplot");
                                                  if (plt.attr("fignum_exists")(number).cast<bool>())
                                                      plt.attr("figure")(number).attr("savefig")(file);
                                              } catch (const py::error_already_set &) {
                                                  reportCurrentException(QStringLiteral("Save the figure"));
                                              }
                                          },
                                          {},
                                          {}});
    }

    int m_number;
    QLabel *m_label;
    widgets::UserDialogs m_dialogs;
};

std::map<int, QPointer<ConsoleFigureWindow>> &figureWindows()
{
    static std::map<int, QPointer<ConsoleFigureWindow>> windows;
    return windows;
}

}  // namespace

void installFigureWindows()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    PythonRuntime::instance().setFigurePresenter([](int number, const QImage &image) {
        QPointer<ConsoleFigureWindow> &window = figureWindows()[number];
        if (!window)
            window = new ConsoleFigureWindow(number);
        window->setImage(image);
        window->show();
        window->raise();
    });
}

}  // namespace tvn::console
