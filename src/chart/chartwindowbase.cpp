#include "chart/chartwindowbase.h"

#include <QCloseEvent>
#include <QIcon>
#include <QMenu>

#include "base/errorboundary.h"
#include "base/textcontext.h"
#include "chart/figtoolbar.h"
#include "plotcanvas/canvas.h"
#include "widgets/actionbinder.h"
#include "widgets/chromekit.h"
#include "widgets/userdialogs.h"
#include "windowkinds/tvntheme.h"

namespace tvn::chart {

namespace {

// Both windows' texts stand in the catalogue under the chart window's bare class name.
constexpr TextContext tr_{"Fig2DCore"};

}  // namespace

const std::vector<FigureActionRow> &figureToolbarTable()
{
    static const std::vector<FigureActionRow> rows = {
        {"Home", QT_TRANSLATE_NOOP("Fig2DCore", "Reset original view"), false, "home", "fighome"},
        {"Back", QT_TRANSLATE_NOOP("Fig2DCore", "Back to previous view"), false, "back", "figbackward"},
        {"Forward", QT_TRANSLATE_NOOP("Fig2DCore", "Forward to next view"), false, "forward", "figforward"},
        {"Pan", QT_TRANSLATE_NOOP("Fig2DCore", "Left button pans, Right button zooms"), true, "pan", "figpan"},
        {"Zoom", QT_TRANSLATE_NOOP("Fig2DCore", "Zoom to rectangl"), true, "zoom", "figzoom"},
        {"Subplots", QT_TRANSLATE_NOOP("Fig2DCore", "Configure subplot"), false, "configure_subplots", "figsp"},
        // an addition: the drawing settings again; the other actions work as they always did
        {"actionSetup", QT_TRANSLATE_NOOP("Fig2DCore", "Plot Setup"), false, "openParmSetDialog", "figset"},
        {"actionsave_figure", QT_TRANSLATE_NOOP("Fig2DCore", "Figure Save"), false, "save_figure", "save-file-option"},
        {"actionautoscale", QT_TRANSLATE_NOOP("Fig2DCore", "autoscale"), false, "autoscale", "scale"},
    };
    return rows;
}

ChartWindowBase::ChartWindowBase(QWidget *parent)
    : QWidget(parent), skinstyle(windowkinds::tvntheme().icostyle()),
      m_dialogs(std::make_shared<widgets::UserDialogs>())
{
}

ChartWindowBase::ChartWindowBase(QWidget *parent, Dict &documentTag, Dict &documentInfo)
    : QWidget(parent), windowkinds::ChartWindow(documentTag, documentInfo),
      skinstyle(windowkinds::tvntheme().icostyle()), m_dialogs(std::make_shared<widgets::UserDialogs>())
{
}

ChartWindowBase::~ChartWindowBase() = default;

void ChartWindowBase::setDialogs(std::shared_ptr<widgets::UserDialogs> dialogs)
{
    if (dialogs)
        m_dialogs = std::move(dialogs);
}

QAction *ChartWindowBase::newAction(const FigureActionRow &row, QObject *parent)
{
    auto *action = new ::tvn::widgets::TVNAction(parent);
    const QString text = tr_(row.text);
    action->setObjectName(QString::fromLatin1(row.object));
    action->setToolTip(text);
    action->setCheckable(row.checkable);
    action->setText(text);
    if (row.icon) {
        // the style word names both the resource folder and the file's suffix
        QIcon icon;
        icon.addFile(QStringLiteral(":/%1/%2_%1.svg").arg(skinstyle, QString::fromLatin1(row.icon)), QSize(),
                     QIcon::Normal, QIcon::Off);
        action->setIcon(icon);
    }
    if (!parent)
        m_ownedActions.emplace_back(action);
    actioncontainer.insert(action->objectName(), action);
    return action;
}

QAction *ChartWindowBase::tableAction(const FigureActionRow &row, QObject *parent)
{
    const widgets::ActionSlot slot = widgets::requireActionSlot(metaObject(), QByteArray(row.slot));
    QAction *action = newAction(row, parent);
    widgets::bindAction(action, this, slot, action->text());
    return action;
}

void ChartWindowBase::makeTableActions(const std::vector<FigureActionRow> &menuRows)
{
    for (const FigureActionRow &row : menuRows)
        m_tableActions.push_back({tableAction(row, this), {}, true});
    for (const FigureActionRow &row : figureToolbarTable()) {
        // the tool bar's operation of the name, else the window's; the tool bar is made again with
        // each canvas, so its operations are bound where it is made
        const widgets::ActionSlot barSlot =
            widgets::findActionSlot(&FigToolbar::staticMetaObject, QByteArray(row.slot));
        QAction *action = barSlot.method.isValid() ? newAction(row, nullptr) : tableAction(row, nullptr);
        m_tableActions.push_back({action, barSlot, false});
    }
}

void ChartWindowBase::buildFigureChrome(plotcanvas::FigureCanvas *canvas, const std::vector<FigureActionRow> &menuRows,
                                        const QStringList &extraOnBar)
{
    // made once: a redraw keeps the texts they were made in and the state of Pan and Zoom
    if (m_tableActions.empty())
        makeTableActions(menuRows);
    m_figmenu = new QMenu(canvas);
    m_figmenu->setObjectName("figmenu");
    m_toolbar = new FigToolbar(canvas, this);
    for (const TableAction &t : m_tableActions) {
        if (t.onMenu) {
            m_figmenu->addAction(t.action);
            continue;
        }
        if (t.barSlot.method.isValid())
            widgets::bindAction(t.action, m_toolbar, t.barSlot, t.action->text());
        m_toolbar->addAction(t.action);
        m_toolbar->barActions().insert(t.action->objectName(), t.action);
    }
    // an added entry; the menu's other entries work as they always did
    m_figmenu->addAction(actioncontainer.value("actionSetup"));
    for (const QString &name : extraOnBar)
        m_toolbar->addAction(actioncontainer.value(name));
    m_toolbar->addlocallabel();
    // the new tool bar starts in no mode: it takes the one its checked action shows
    if (const QAction *pan = actioncontainer.value("Pan"); pan && pan->isChecked())
        m_toolbar->pan();
    else if (const QAction *zoom = actioncontainer.value("Zoom"); zoom && zoom->isChecked())
        m_toolbar->zoom();
}

void ChartWindowBase::dropFigureChrome()
{
    delete m_figmenu;
    m_figmenu = nullptr;
    delete m_toolbar;
    m_toolbar = nullptr;
}

void ChartWindowBase::tell(const QString &title, const QString &text)
{
    m_dialogs->information(this, title, text, QMessageBox::Yes);
}

QString ChartWindowBase::exportPath(const QString &fname, const QString &title)
{
    if (!fname.isEmpty())
        return fname;
    return m_dialogs->saveFileName(this, tr_("Export TVN Figure"), title + ".tvnfig",
                                   QStringLiteral("Tarvena Figure File (*.tvnfig)"));
}

void ChartWindowBase::itemRemoved()
{
    // the project let the figure go: nothing left to ask
    closewithoutconfirm = true;
    ChartWindow::itemRemoved();
}

void ChartWindowBase::closeEvent(QCloseEvent *e)
{
    if (m_closed) {
        e->accept();
        return;
    }
    // the workspace closing all its windows (a new project, the program ending, after its own
    // Save/Discard/Cancel) and a hidden chart ask nothing; a close the user asks for on a shown
    // chart asks first
    const bool ask = !closewithoutconfirm && !property("closewithoutconfirm").toBool() && window()->isVisible();
    if (ask && m_dialogs->question(this, tr_("Close"), tr_("Delete the current figure!"),
                                   QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
        e->ignore();
        return;
    }
    m_closed = true;
    // a release step that fails still lets the close go on and tell the project, so the window
    // and its item never part
    guarded("close", [&] { closing(); });
    if (closeSignal)
        guarded("close", [&] { closeSignal(info, windowTitle()); });
    e->accept();
}

}  // namespace tvn::chart
