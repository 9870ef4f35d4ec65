#pragma once
// The camera data window: the frame list and the region selector beside the image view. It
// shows one camera item of the project (the item itself, never a copy of its pixels) and closes
// itself when the item leaves the project.
#include <map>
#include <memory>

#include <QAction>
#include <QMainWindow>
#include <QProgressBar>
#include <QStatusBar>

#include "camera/cameraforms.h"
#include "camera/camerastate.h"
#include "camera/framelistmodel.h"
#include "camera/imageview.h"
#include "camera/roicheckview.h"
#include "widgets/databars.h"
#include "windowkinds/windowkinds.h"

namespace tvn::camera {

// A new item of the same frames and regions whose regions share the pixel arrays and the axis of
// `item` (pixels are never written in place, a change replaces the array) and own copies of
// their records.
std::shared_ptr<FramestackData> cloneFramestack(const FramestackData &item);

class Camerawindow : public QMainWindow,
                     public cameralayoutform::Ui_Cameralayoutform,
                     public windowkinds::CameraWindow {
    Q_OBJECT
public:
    // The parent only: the owner hands the data over with setmodel.
    explicit Camerawindow(QWidget *parent = nullptr);

    // windowkinds::CameraWindow
    QWidget *widget() override { return this; }
    void setinfo(const project::ItemAddress &address) override;
    void setmodel(const std::shared_ptr<FramestackData> &datas) override;

    QString skinstyle;
    Dict tag;
    project::ItemAddress info;
    widgets::DataStatusbar *statusbar;
    ROICheckview *roicheckview;
    // The frame list's rows: names made as the view asks, never one object per frame.
    FrameListModel *framemodel;
    std::map<QString, QAction *> actioncontainer;
    Imageview *imv;
    std::shared_ptr<FramestackData> backupdata;
    std::unique_ptr<Camerastate> model;

    RoiItem *roi() const { return imv->roi; }
    QString widgettype() const { return tag.value(QStringLiteral("widgettype")).toString(); }
    QString rootitem() const { return info.rootitem; }
    QString childitem() const { return info.childitem; }
    QString itemname() const { return info.itemname; }

    // ":/<style>/<name>_<style>.svg"
    QString iconPath(const QString &name) const;
    QToolBar *addnewtoolbar(const QString &obname, Qt::ToolBarArea area = Qt::TopToolBarArea);
    void setIcon(QAction *item, const QString &ico);

    void buildtree();
    // The frame of list row `index` goes on view.
    void updateframe(const QModelIndex &index);
    void updateroi(const QString &roi);
    void updateplot();
    void autoscale();
    // Asks how to extract (CrossSectionTool) and hands the spectra to the project as a table.
    void getroidata();
    // The spectra the choices describe, as a workbook of one sheet: the x column, then one
    // column per frame. ValueError for choices that cannot be met.
    std::shared_ptr<TvnTbModel> extract(const Dict &choices);
    // Shows the item as it was when the window got it again.
    void reset();
    void play() {}
    void buildui() {}

    // The dialog the extraction asks; tests put a scripted one here.
    std::function<std::optional<Dict>(QWidget *)> askExtraction;

    // The status bar's text when nothing else is to be said.
    static QString idleText();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void createtoolbaraction();
    void showStatus(const QString &text);
    bool m_closed = false;
    // Set while buildtree makes row 0 current: that first choice is not a user's.
    bool m_filling = false;
};

}  // namespace tvn::camera
