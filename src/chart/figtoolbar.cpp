/*
 * Lets the chart follow the canvas's navigation. A move through the views is bracketed by
 * viewChanging and viewChanged, sent even if the view stays where it was; pan and zoom call the
 * base first and then copy the resulting mode onto the registered buttons.
 */
#include "chart/figtoolbar.h"

#include <QWidgetAction>

namespace tvn::chart {

FigToolbar::FigToolbar(plotcanvas::FigureCanvas *canvas, QWidget *parent)
    : plotcanvas::NavigationToolbar(canvas, parent)
{
    // the chart's table rows replace the built-in buttons, which would show every command twice
    for (auto &[name, action] : actions())
        action->setVisible(false);
}

void FigToolbar::addlocallabel()
{
    QLabel *label = locLabel();
    if (!label)
        return;
    for (QAction *a : QToolBar::actions()) {
        if (widgetForAction(a) == label) {
            // Taking the action out hides its label, hence the show() below; returning at once
            // ends the search after the move.
            removeAction(a);
            addAction(a);
            label->show();
            return;
        }
    }
}

void FigToolbar::home()
{
    emit viewChanging();
    NavigationToolbar::home();
    emit viewChanged();
}

void FigToolbar::back()
{
    emit viewChanging();
    NavigationToolbar::back();
    emit viewChanged();
}

void FigToolbar::forward()
{
    emit viewChanging();
    NavigationToolbar::forward();
    emit viewChanged();
}

void FigToolbar::pan()
{
    NavigationToolbar::pan();
    syncModes();
}

void FigToolbar::zoom()
{
    NavigationToolbar::zoom();
    syncModes();
}

void FigToolbar::configure_subplots()
{
    configureSubplots();
}

void FigToolbar::save_figure()
{
    saveFigure();
}

void FigToolbar::syncModes()
{
    // A name not registered yet gives null and is skipped. In mode "pan/zoom", Pan is checked and
    // Zoom cleared.
    if (QAction *a = m_barActions.value(QStringLiteral("Pan")))
        a->setChecked(mode() == QLatin1String("pan/zoom"));
    if (QAction *a = m_barActions.value(QStringLiteral("Zoom")))
        a->setChecked(mode() == QLatin1String("zoom rect"));
}

}  // namespace tvn::chart
