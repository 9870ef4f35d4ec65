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

QAction *ChartWindowBase::tableAction(const FigureActionRow &row, QObject *parent, QObject *receiver)
{
    const QByteArray slotName(row.slot);
    widgets::ActionSlot slot =
        receiver ? widgets::findActionSlot(receiver->metaObject(), slotName) : widgets::ActionSlot{};
    if (!slot.method.isValid()) {
        receiver = this;
        slot = widgets::requireActionSlot(metaObject(), slotName);
    }
    auto *action = new ::tvn::widgets::TVNAction(parent);
    const QString text = tr_(row.text);
    action->setObjectName(QString::fromLatin1(row.object));
    action->setToolTip(text);
    action->setCheckable(row.checkable);
    action->setText(text);
    widgets::bindAction(action, receiver, slot, text);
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

void ChartWindowBase::buildFigureChrome(plotcanvas::FigureCanvas *canvas, const std::vector<FigureActionRow> &menuRows,
                                        const QStringList &extraOnBar)
{
    m_figmenu = new QMenu(canvas);
    m_figmenu->setObjectName("figmenu");
    m_toolbar = new FigToolbar(canvas, this);
    for (const FigureActionRow &row : menuRows)
        m_figmenu->addAction(tableAction(row, m_figmenu, this));
    for (const FigureActionRow &row : figureToolbarTable()) {
        QAction *action = tableAction(row, nullptr, m_toolbar);
        m_toolbar->addAction(action);
        m_toolbar->barActions().insert(action->objectName(), action);
    }
    // an added entry; the menu's other entries work as they always did
    m_figmenu->addAction(actioncontainer.value("actionSetup"));
    for (const QString &name : extraOnBar)
        m_toolbar->addAction(actioncontainer.value(name));
    m_toolbar->addlocallabel();
}

void ChartWindowBase::dropFigureChrome()
{
    actioncontainer.clear();
    delete m_figmenu;
    m_figmenu = nullptr;
    delete m_toolbar;
    m_toolbar = nullptr;
    m_ownedActions.clear();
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
    guarded("close", [&] { closing(); });
    if (closeSignal)
        guarded("close", [&] { closeSignal(info, windowTitle()); });
    e->accept();
}

}  // namespace tvn::chart
