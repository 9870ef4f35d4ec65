// The windows of figures shown from the console: one top-level window per figure number,
// replaced in place when the figure is shown again; closing it closes the figure in Python.
#include "console/consolewidget.h"

#include <map>

#include <QAction>
#include <QCloseEvent>
#include <QFileDialog>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "base/errorboundary.h"

namespace py = pybind11;

namespace tvn::console {

namespace {

QString text(const char *source)
{
    return QCoreApplication::translate("tvn::console::ConsoleFigureWindow", source);
}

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
        m_label->setPixmap(QPixmap::fromImage(image));
        resize(image.size());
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
             {}});
        QWidget::closeEvent(event);
    }

private:
    void save()
    {
        const QString path =
            QFileDialog::getSaveFileName(this, text("Save the figure"), QStringLiteral("Figure %1.png").arg(m_number),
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
                                          {}});
    }

    int m_number;
    QLabel *m_label;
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
