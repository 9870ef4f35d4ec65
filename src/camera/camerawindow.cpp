/*
 * Runs the camera window around one Camerastate. setmodel keeps a clone of the item for reset,
 * wraps the item itself in a new state and fills the frame list and the region selector. A choice
 * in either control stores its name in the state, and updateplot then resolves both names and
 * hands the region to the image view. No state exists before setmodel, so the handlers of both
 * controls return early without one.
 */
#include "camera/camerawindow.h"

#include <array>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QIcon>

#include "base/errorboundary.h"
#include "base/errors.h"
#include "widgets/actionbinder.h"

namespace tvn::camera {

// Handles both ways an item can hold its frames: one block with a region table, or separate frame
// objects. The block is tried first, and its copy returns before the frame loop is reached.
std::shared_ptr<FramestackData> cloneFramestack(const FramestackData &item)
{
    auto copy = std::make_shared<FramestackData>();
    copy->setFileinfo(item.fileinfo());
    copy->setWavelength(item.wavelength());
    if (const std::shared_ptr<const FrameBlock> &block = item.block()) {
        // The pixels are shared as before; the region table's records are the copy's own.
        FrameBlock b = *block;
        // Copying the block copies the `info` pointers, not the records behind them. Without this
        // loop, editing a record of the clone would change the source item too.
        for (FrameRegion &r : b.regions)
            r.info = std::make_shared<Dict>(*r.info);
        copy->setBlock(std::move(b));
        return copy;
    }
    for (const auto &[name, frame] : item) {
        auto regions = std::make_shared<RoiMap>();
        for (const auto &[roiname, roi] : *frame->roiMap()) {
            // The constructor takes the pixels and a fresh record; the axis is handed over
            // separately, or the new region would lack it.
            auto r = std::make_shared<TvnROI>(roi->data(), std::make_shared<Dict>(roi->info()));
            r->setWavelength(roi->wavelengthAxis());
            regions->insert(roiname, r);
        }
        copy->insert(name, std::make_shared<FramestackFrame>(regions, frame->framename()));
    }
    return copy;
}

Camerawindow::Camerawindow(QWidget *parent) : QMainWindow(parent)
{
    setupUi(this);
    setWindowIcon(QIcon(QStringLiteral(":/blue/line_blue.svg")));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(600, 420);
    // The style comes from the parent's `skinstyle` property; a window with no parent, or one
    // whose parent leaves it unset or empty, uses "blue". It must be settled before
    // createtoolbaraction, which builds icon paths from it.
    const QVariant style = parent ? parent->property("skinstyle") : QVariant();
    skinstyle = style.isValid() && !style.toString().isEmpty() ? style.toString() : QStringLiteral("blue");
    tag.insert(QStringLiteral("widgettype"), QStringLiteral("SpeDataFigure"));
    setProperty("widgettype", QStringLiteral("SpeDataFigure"));

    statusbar = new widgets::DataStatusbar(this);
    statusbar->setObjectName(QStringLiteral("statusbar"));
    setStatusBar(statusbar);
    // The form base has a `statusbar` member of its own, hidden by this class's member of the same
    // name. Both must point at the bar just installed, because setStatusBar discards the one it
    // replaces.
    Ui_Cameralayoutform::statusbar = statusbar;
    statusbar->progressbar->hide();

    roicheckview = new ROICheckview(this);
    connect(roicheckview, &ROICheckview::updatesignal, this,
            [this](const QString &r) { tvn::guarded(QStringLiteral("camera region"), [&] { updateroi(r); }); });
    verticalLayout_roiview->addWidget(roicheckview);
    createtoolbaraction();
    imv = new Imageview;
    verticalLayout_3->addWidget(imv);
    // An empty notice is ignored here, so a cleared notice does not blank the bar; updateplot puts
    // the idle text back.
    connect(imv, &Imageview::noticeChanged, this, [this](const QString &text) {
        if (!text.isEmpty())
            showStatus(text);
    });
    framemodel = new FrameListModel(this);
    framelistview->setModel(framemodel);
    // Rows of one height: the view never measures 10^6 names to lay them out.
    framelistview->setUniformItemSizes(true);
    framelistview->setSelectionMode(QAbstractItemView::SingleSelection);
    framelistview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Must follow setModel, which gives the view a new selection model; a connection made earlier
    // would listen to the old one.
    connect(framelistview->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                if (!m_filling)
                    tvn::guarded(QStringLiteral("camera frame"), [&] { updateframe(current); });
            });
}

void Camerawindow::setinfo(const project::ItemAddress &address)
{
    info = address;
    // The sub-window protocol the shell reads off the window widget.
    setProperty("rootitem", address.rootitem);
    setProperty("childitem", address.childitem);
}

// With the style "blue", the name "scale" gives ":/blue/scale_blue.svg"; %1 is used twice, for the
// folder and the suffix.
QString Camerawindow::iconPath(const QString &name) const
{
    return QStringLiteral(":/%1/%2_%1.svg").arg(skinstyle, name);
}

void Camerawindow::setIcon(QAction *item, const QString &ico)
{
    QIcon icon;
    icon.addFile(iconPath(ico), QSize(), QIcon::Normal, QIcon::Off);
    item->setIcon(icon);
}

namespace {

// The tool bar's actions: object name, text with its translation context, slot and icon.
struct ActionText {
    const char *objectName;
    const char *context;
    const char *text;
    // The slots take no argument, so createtoolbaraction wraps each in a lambda that drops the
    // action's checked flag.
    void (Camerawindow::*slot)();
    // Null leaves the action without an icon, so the tool bar shows its text.
    const char *icon;
};

const std::array<ActionText, 2> &actionTexts()
{
    static const std::array<ActionText, 2> rows{{
        {"actionreset", "Camerawindow", QT_TRANSLATE_NOOP("Camerawindow", "Extract Spectrum"),
         &Camerawindow::getroidata, nullptr},
        // The recording window's text, shared with its autoscale action.
        {"actionautoscale", "Tracewindow", QT_TRANSLATE_NOOP("Tracewindow", "autoscale"), &Camerawindow::autoscale,
         "scale"},
    }};
    return rows;
}

}  // namespace

void Camerawindow::createtoolbaraction()
{
    actioncontainer.clear();
    // `row` refers to the static table, and the bound lambda copies the slot pointer out of it, so
    // nothing in the lambda refers to the loop.
    for (const ActionText &row : actionTexts()) {
        const QString text = QCoreApplication::translate(row.context, row.text);
        auto *action = new QAction(this);
        action->setObjectName(QString::fromLatin1(row.objectName));
        action->setToolTip(text);
        action->setCheckable(false);
        action->setText(text);
        tvn::widgets::bindAction(action, this, QString::fromLatin1(row.objectName),
                                 [this, slot = row.slot](bool) { (this->*slot)(); });
        toolBar->addAction(action);
        if (row.icon)
            setIcon(action, QString::fromLatin1(row.icon));
        addAction(action);
        actioncontainer[action->objectName()] = action;
    }
}

QToolBar *Camerawindow::addnewtoolbar(const QString &obname, Qt::ToolBarArea area)
{
    auto *bar = new QToolBar(this);
    bar->setObjectName(obname);
    bar->setWindowTitle(obname);
    bar->setMinimumSize(40, 40);
    addToolBar(area, bar);
    return bar;
}

void Camerawindow::showStatus(const QString &text)
{
    statusbar->showMessage(text);
}

// A null item is replaced by an empty one, so the rest of the window always has an item to read
// after this call.
void Camerawindow::setmodel(const std::shared_ptr<FramestackData> &datas)
{
    const std::shared_ptr<FramestackData> item = datas ? datas : std::make_shared<FramestackData>();
    backupdata = cloneFramestack(*item);
    // The new state starts with no region name, so updateroi's repeat check cannot mistake the new
    // item's region for the drawn one, even when both names are equal.
    model = std::make_unique<Camerastate>(item);
    // Comes before the region selector is filled: it sets the current frame name, without which a
    // chosen region cannot be looked up.
    buildtree();
    if (item->nframes() == 0) {
        roicheckview->setmodel({});
        showStatus(QCoreApplication::translate("Camerawindow", "The camera data hold no frames."));
        return;
    }
    const QStringList rois = item->rois();
    roicheckview->setmodel(rois);
    if (rois.isEmpty())
        showStatus(QCoreApplication::translate("Camerawindow", "The first frame holds no regions."));
}

void Camerawindow::buildtree()
{
    // Listed anew on each call, its first choice quiet, so neither a reset nor 10^6 frames redraw.
    framemodel->setStack(model ? model->model : nullptr);
    // The flag is read by the currentChanged handler, which runs inside setCurrentIndex; it must
    // be up before that call and down right after, or the user's own choices would be ignored.
    m_filling = true;
    framelistview->setCurrentIndex(framemodel->index(0, 0));
    m_filling = false;
    // The silenced handler would have stored this name, so it is stored here, without a redraw.
    if (framemodel->rowCount() > 0)
        model->currentviewframe = framemodel->frameName(0);
}

void Camerawindow::updateframe(const QModelIndex &index)
{
    // The index is invalid when the list loses its current row, for example when it becomes empty.
    if (!index.isValid() || !model)
        return;
    model->currentviewframe = framemodel->frameName(index.row());
    updateplot();
}

void Camerawindow::updateroi(const QString &roi)
{
    if (!model)
        return;
    // The selector announces each change twice; the second finds it drawn.
    if (model->currentviewroi == roi && imv->data())
        return;
    model->currentviewroi = roi;
    // The name is stored before the redraw and stays stored if the lookup fails, so moving on to a
    // frame that has the region shows it.
    updateplot();
}

void Camerawindow::updateplot()
{
    std::shared_ptr<TvnROI> region;
    try {
        region = model->viewdata();
    } catch (const KeyError &) {
        // a frame without the region is named, the last image kept: the lookup's error would end the redraw unsaid
        showStatus(QCoreApplication::translate("Camerawindow", "Frame %1 has no region %2.")
                       .arg(model->currentviewframe.value_or(QString()), model->currentviewroi.value_or(QString())));
        return;
    }
    // The image goes in first, since the notice read on the next line belongs to it; a notice
    // takes precedence over the idle text.
    imv->setimage(region);
    showStatus(imv->notice().isEmpty() ? idleText() : imv->notice());
}

QString Camerawindow::idleText()
{
    return QCoreApplication::translate("Camerawindow", "idle");
}

void Camerawindow::autoscale()
{
    imv->autoscale();
}

void Camerawindow::reset()
{
    if (!model || !backupdata)
        return;
    // The backup is cloned again rather than handed out, so later record edits cannot reach it and
    // reset can be repeated. The state then holds this clone, not the object given to setmodel.
    model->model = cloneFramestack(*backupdata);
    buildtree();
    // buildtree picks the first frame silently, so the redraw is asked for here; the region name
    // is kept from before.
    updateplot();
}

void Camerawindow::closeEvent(QCloseEvent *event)
{
    if (!m_closed) {
        // Set before the callback, so a second close event, even one raised from inside it, does
        // not report the closing again.
        m_closed = true;
        if (closeSignal)
            closeSignal(info, windowTitle());
    }
    event->accept();
}

}  // namespace tvn::camera
