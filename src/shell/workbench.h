#pragma once
// Tarvena: the main window controller. It owns the project model and reacts to every menu action,
// tree action and sub-window signal of the shell.
#include <functional>
#include <memory>

#include <QTimer>
#include <QTranslator>

#include "io/loaddispatch.h"
#include "project/projecttree.h"
#include "shell/processmonitor.h"
#include "shell/shellframe.h"

namespace tvn::shell {

// A sub-window of the controller: sheet windows, recording and camera views, charts. The window
// widget carries the sub-window protocol as properties: widgettype, rootitem, childitem.
class ItemWindow {
public:
    virtual ~ItemWindow() = default;
    virtual QWidget *widget() = 0;
    virtual void setinfo(const ItemAddress &info) = 0;
    // Called with the item's address and the window title when the window closes.
    std::function<void(const ItemAddress &, const QString &)> closeSignal;
};

// The sheet window of a workbook.
class SheetWindow : public ItemWindow {
public:
    virtual void _initdataset(const std::shared_ptr<TvnTbModel> &workbook) = 0;
    // Reaches sheets of other workbooks by their source text ("folder,kind,workbook,sheet").
    std::function<std::shared_ptr<Sheetgrid>(const QString &)> getpj;
    // The window replaced the workbook's sheets.
    std::function<void(const ItemAddress &, const OrderedDict<QString, std::shared_ptr<Sheetgrid>> &)> resetdataSignal;
};

// The view of a recording.
class RecordingWindow : public ItemWindow {
public:
    virtual void setmodel(const std::shared_ptr<TvnSamData> &recording) = 0;
    // The view hands a table of its data to the project.
    std::function<void(const ItemAddress &, const std::shared_ptr<TvnTbModel> &)> transdatasignal;
};

// Where the controller gets its window kinds from; a kind that is not available is null.
struct WindowKinds {
    std::function<SheetWindow *(QWidget *parent)> sheet;
    std::function<RecordingWindow *(QWidget *parent)> recording;
};

}  // namespace tvn::shell

class Tarvena : public Shellframe {
    Q_OBJECT
public:
    Tarvena();
    ~Tarvena() override;

    QTranslator trans;
    QString lang = QStringLiteral("eng");
    std::unique_ptr<tvn::shell::ProcessMonitor> pid;
    QString defaultsPath;
    bool isnamed = false;
    QString projectname = QStringLiteral("untitled.tvn");
    QTimer timer;
    bool unsaved = true;
    tvn::Projecttree *projecttree = nullptr;
    bool _haswarninged = false;

    void setWindowKinds(tvn::shell::WindowKinds kinds) { m_kinds = std::move(kinds); }

    // The status text "CPU:..% | Memory: ..M (..%)".
    QString memusage() const;

    // The current tree node plus the item table's current row (its item name, or -1).
    struct CurrentItem {
        QString rootitem, childitem;
        QVariant itemname;  // text, or the integer -1 without a current row
    };
    CurrentItem currentSelectedItem() const;

    // The window-state file ("Settingsbase.ini" under the settings folder of this platform).
    static QString windowStatePath();
    // Restores geometry, dock state and language; an Error when the file is missing.
    void readini();
    void writeini();

    std::shared_ptr<tvn::Sheetgrid> maptosheet(const QString &sheetsource) const;
    void createtvntable(const tvn::ItemAddress &info);
    void createRawDatafig(const tvn::ItemAddress &info, const QString &windowtitle);
    void fileloadCallback(const tvn::io::LoadResult &result, tvn::shell::TreeSelection record);
    void readprojectOneFolder(const QString &folderArchive);
    void updateshowedwidgets(const tvn::shell::TreeSelection &newnode);
    static std::tuple<QString, QString, QString> widgetinfo(QMdiSubWindow *window);

public slots:
    void updatemem();
    void gcauto();
    void checksys();
    void updatewindowTitle();
    void updatesavestatus(bool unsaved = true);
    void projectupdate();
    void projectclear();
    void addloadfolder(const QString &foldername);
    QString addnewFolder();
    void deleteFolder();
    void updateItemsView();
    void deletedata(bool info = false);
    void deletecheckeddata();
    void deletealldata();
    void initLoadproject();
    void loadproject(const QVariant &fnload);
    void loadproject(bool fnload) { loadproject(fnload ? QVariant(true) : QVariant()); }
    void saveproject(bool checked = false);
    void _toChinese();
    void _toEnglish();
    void treeMenu(const QPoint &pos);
    void tabletreeMenu(const QPoint &pos);
    void allfileEntrance();
    void dragloadfilewntrance(const QStringList &filename);
    void loadfile(bool filename);
    void loadfilePath(const QString &filename);
    void importResult(bool fnload);
    void importResultPaths(const QStringList &paths);
    void alldatatableEntrance();
    void createNewTable();
    void tablecloseevent(const tvn::ItemAddress &info, const QString &windowtitle);
    void dropfitdata();
    void allentranceOfrawdatafig();
    void rawfigcloseevent(const tvn::ItemAddress &info, const QString &windowtitle);
    void transdatatotable(const tvn::ItemAddress &info, const std::shared_ptr<tvn::TvnTbModel> &data);

    void exportResult();
    void exportFigure();
    void exporttablefolder();
    void exportFigureFolder();
    void exportDatafolder();
    void mergeresult();
    void mergedata();

    // Entrances of windows and tools this build does not have yet: they say so.
    void allchartlauncher();
    void freqchartlauncher();
    void all3dchartlauncher();
    void curvefitting();
    void cluster();
    void openmanualsignalanalysiswidgetV2();
    void viewfittedSignal();
    void importTVNfig(bool fnload);
    void importtvnfigfolder(bool fn);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void notAvailable(const QString &what);
    void exportFolderFile(const char *caption, const char *suffix, const char *filter, const char *done,
                          const std::function<void(const QString &, const QString &)> &write);
    void selectTreeNode(const QString &folder, const QString &kind = QString());
    void raiseItemWindow(QObject *form);

    tvn::shell::WindowKinds m_kinds;
};
