#pragma once
// The tool bar of a chart window: the canvas's navigation (views, pan, zoom, subplot spacing,
// saving) under the chart's own buttons. Its built-in buttons are hidden; the chart window adds
// one action per command and registers them here by name, and the checked state of the actions
// registered as "Pan" and "Zoom" follows the navigation mode, since the canvas menu reads it.
#include <QMap>

#include "plotcanvas/navigationtoolbar.h"

namespace tvn::chart {

class FigToolbar : public plotcanvas::NavigationToolbar {
    Q_OBJECT
public:
    explicit FigToolbar(plotcanvas::FigureCanvas *canvas, QWidget *parent = nullptr);

    // The chart's tool-bar actions by object name ("Home", "Pan", "actionSetup", ...).
    QMap<QString, QAction *> &barActions() { return m_barActions; }
    const QMap<QString, QAction *> &barActions() const { return m_barActions; }

    // Moves the coordinate read-out behind the actions added so far.
    void addlocallabel();

public slots:
    // Bound by name from the chart's tool-bar table.
    void home();
    void back();
    void forward();
    void pan();
    void zoom();
    void configure_subplots();
    void save_figure();

signals:
    // Around a move through the views (home, back, forward), so the chart can keep it as a step.
    void viewChanging();
    void viewChanged();

private:
    void syncModes();

    QMap<QString, QAction *> m_barActions;
};

}  // namespace tvn::chart
