#pragma once
// The navigation tool bar of a canvas: home/back/forward through a stack of views, pan (left
// drag pans, right drag zooms) and zoom to rectangle (left zooms in, right zooms out) as
// checkable modes, the subplot spacing dialog and saving the figure, with a coordinate read-out.
#include <map>
#include <memory>
#include <vector>

#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QToolBar>

#include "plotcanvas/canvas.h"
#include "widgets/userdialogs.h"

namespace tvn::plotcanvas {

class NavigationToolbar : public QToolBar {
    Q_OBJECT
public:
    explicit NavigationToolbar(FigureCanvas *canvas, QWidget *parent = nullptr, bool coordinates = true);
    ~NavigationToolbar() override;
    // The actions by name: "home", "back", "forward", "pan", "zoom", "subplots", "save".
    std::map<QString, QAction *> &actions() { return m_actions; }
    // "", "pan/zoom" or "zoom rect"
    QString mode() const { return m_mode; }

    void home();
    void back();
    void forward();
    void pan();   // toggles the pan mode
    void zoom();  // toggles the zoom mode
    void configureSubplots();
    // Asks for a file and saves; the directory comes from and goes back to "savefig.directory".
    void saveFigure();
    // Records the current limits of every axes as a new view (after the current one).
    void pushCurrent();
    QLabel *locLabel() const { return m_loc; }

    // The file dialog filter of the supported formats, e.g. "Portable Network Graphics (*.png)".
    static QStringList fileFilters();

    // The save dialog and the message of a failed save.
    std::shared_ptr<widgets::UserDialogs> dialogs = std::make_shared<widgets::UserDialogs>();

signals:
    void message(const QString &text);

private:
    using View = std::vector<std::array<double, 4>>;
    View currentView() const;
    void applyView(const View &v);
    void onPress(const MouseEvent &e);
    void onMove(const MouseEvent &e);
    void onRelease(const MouseEvent &e);

    QPointer<FigureCanvas> m_canvas;  // the canvas may go first when both are children of one window
    std::map<QString, QAction *> m_actions;
    QLabel *m_loc = nullptr;
    QString m_mode;
    std::vector<View> m_views;
    int m_pos = -1;
    std::vector<int> m_ids;
    // drag state
    plot::Axes *m_dragAxes = nullptr;
    int m_dragButton = 0;
    QPointF m_dragStart;
    std::array<double, 4> m_startLim{};
};

}  // namespace tvn::plotcanvas
