#include "camera/camerawindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QIcon>

#include "base/errorboundary.h"
#include "base/errors.h"
#include "widgets/actionbinder.h"

namespace tvn::camera {

std::shared_ptr<FramestackData> cloneFramestack(const FramestackData &item)
{
    auto copy = std::make_shared<FramestackData>();
    copy->setFileinfo(item.fileinfo());
    copy->setWavelength(item.wavelength());
    if (const std::shared_ptr<const FrameBlock> &block = item.block()) {
        // The pixels are shared as before; the region table's records are the copy's own.
        FrameBlock b = *block;
        for (FrameRegion &r : b.regions)
            r.info = std::make_shared<Dict>(*r.info);
        copy->setBlock(std::move(b));
        return copy;
    }
    for (const auto &[name, frame] : item) {
        auto regions = std::make_shared<RoiMap>();
        for (const auto &[roiname, roi] : *frame->roiMap()) {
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
    const QVariant style = parent ? parent->property("skinstyle") : QVariant();
    skinstyle = style.isValid() && !style.toString().isEmpty() ? style.toString() : QStringLiteral("blue");
    tag.insert(QStringLiteral("widgettype"), QStringLiteral("SpeDataFigure"));
    setProperty("widgettype", QStringLiteral("SpeDataFigure"));

    statusbar = new DataStatusbar(this);
    statusbar->setObjectName(QStringLiteral("statusbar"));
    setStatusBar(statusbar);
    Ui_Cameralayoutform::statusbar = statusbar;
    statusbar->progressbar->hide();

    roicheckview = new ROICheckview(this);
    connect(roicheckview, &ROICheckview::updatesignal, this,
            [this](const QString &r) { tvn::guarded(QStringLiteral("camera region"), [&] { updateroi(r); }); });
    verticalLayout_roiview->addWidget(roicheckview);
    verticalLayout_roiview->addStretch(1);
    createtoolbaraction();
    imv = new Imageview;
    verticalLayout_3->addWidget(imv);
    connect(imv, &Imageview::noticeChanged, this, [this](const QString &text) {
        if (!text.isEmpty())
            showStatus(text);
    });
    framelistview->setUniformItemSizes(true);
    connect(framelistview, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *item) {
        tvn::guarded(QStringLiteral("camera frame"), [&] { updateframe(item); });
    });
}

void Camerawindow::setinfo(const ItemAddress &address)
{
    info = address;
    // The sub-window protocol the shell reads off the window widget.
    setProperty("rootitem", address.rootitem);
    setProperty("childitem", address.childitem);
}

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

void Camerawindow::createtoolbaraction()
{
    struct Row {
        const char *objectName;
        QString text;
        void (Camerawindow::*slot)();
        const char *icon;
    };
    const Row rows[] = {
        {"actionreset", QCoreApplication::translate("Camerawindow", "Extract Spectrum"), &Camerawindow::getroidata,
         nullptr},
        {"actionautoscale", QCoreApplication::translate("Tracewindow", "autoscale"), &Camerawindow::autoscale, "scale"},
    };
    actioncontainer.clear();
    for (const Row &row : rows) {
        auto *action = new QAction(this);
        action->setObjectName(QString::fromLatin1(row.objectName));
        action->setToolTip(row.text);
        action->setCheckable(false);
        action->setText(row.text);
        tvn::bindAction(action, this, QString::fromLatin1(row.objectName),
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

void Camerawindow::setmodel(const std::shared_ptr<FramestackData> &datas)
{
    const std::shared_ptr<FramestackData> item = datas ? datas : std::make_shared<FramestackData>();
    backupdata = cloneFramestack(*item);
    model = std::make_unique<Camerastate>(item);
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
    // Filled once per call, with its signal quiet, so neither a reset nor 10^4 frames redraw.
    const QStringList frames = model->frames();
    framelistview->blockSignals(true);
    framelistview->clear();
    framelistview->addItems(frames);
    framelistview->setCurrentRow(0);
    framelistview->blockSignals(false);
    if (!frames.isEmpty())
        model->currentviewframe = frames.front();
}

void Camerawindow::updateframe(QListWidgetItem *item)
{
    if (!item || !model)
        return;
    model->currentviewframe = item->text();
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
    updateplot();
}

void Camerawindow::updateplot()
{
    std::shared_ptr<TvnROI> region;
    try {
        region = model->viewdata();
    } catch (const KeyError &) {
        showStatus(QCoreApplication::translate("Camerawindow", "Frame %1 has no region %2.")
                       .arg(model->currentviewframe.value_or(QString()), model->currentviewroi.value_or(QString())));
        return;
    }
    imv->setimage(region);
    showStatus(imv->notice().isEmpty() ? QStringLiteral("idle") : imv->notice());
}

void Camerawindow::autoscale()
{
    imv->autoscale();
}

void Camerawindow::reset()
{
    if (!model || !backupdata)
        return;
    model->model = cloneFramestack(*backupdata);
    buildtree();
    updateplot();
}

void Camerawindow::closeEvent(QCloseEvent *event)
{
    if (!m_closed) {
        m_closed = true;
        if (closeSignal)
            closeSignal(info, windowTitle());
    }
    event->accept();
}

}  // namespace tvn::camera
