#pragma once
// The items a project holds: recordings (and camera data) under Data, workbooks under Table and
// figure records under Figure. Items are shared: the project and the windows that show them refer
// to the same objects.
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include "base/dict.h"
#include "base/loadproblem.h"
#include "core/workbook.h"
#include "data/framestack.h"
#include "data/tracestore.h"
#include "h5/hdf5.h"

namespace tvn::plot {
class Figure;
}

namespace tvn::project {

// The address of one item: its folder, kind and name.
struct ItemAddress {
    QString rootitem;
    QString childitem;
    QString itemname;
    bool operator==(const ItemAddress &o) const = default;
};

// A window that shows one project item. The model never closes windows: it announces what it
// removes (Projecttree::itemsRemoved), and a window whose item went closes itself.
class ItemView {
public:
    virtual ~ItemView() = default;
    // The widget that shows the item (the one inside its sub-window).
    virtual QWidget *viewWidget() = 0;
    // The item left the project. By default the window closes its sub-window (or itself when it
    // stands alone); a window may do otherwise, the model neither waits on it nor depends on it.
    virtual void itemRemoved();
    // The item was renamed: the window takes its new address, under which the model finds
    // it (a sheet dragged from the window names its workbook by it).
    virtual void itemRenamed(const ItemAddress &address) { Q_UNUSED(address); }
};

// What the project holds of a figure: it draws and writes itself (a figure document), with or
// without a window showing it.
class FigureContent {
public:
    virtual ~FigureContent() = default;
    // The name the figure has in the project.
    virtual void setItemname(const QString &name) = 0;
    virtual void savefig(const QString &path, double dpi, bool transparent) = 0;
    virtual void exporttvnfig(const QString &path) = 0;
    virtual void getsavefigIO(h5::File &store, const h5::Group &figgroup) = 0;
    // The figure itself (the console hands it to the user's code).
    virtual plot::Figure *figure() const = 0;
    // What the reading of a stored figure had to leave out or keep as stored, one record per part;
    // empty for a figure read whole or made in this session.
    virtual LoadProblems loadProblems() const { return {}; }
    // Once built from `figgroup` (the stored group it was read from, still open): keeps as stored
    // what the building could not draw.
    virtual void keepUndrawn(const h5::Group &) {}
    // A figure written back as it was read: the file it was read from and the path of its group
    // there; nothing for one built or made in this session. Where a save cannot copy that group (a
    // part the library cannot decode), the group stays in a copy of that file's bytes, over which
    // writeOverStored writes what changed since the reading (its item record).
    virtual std::optional<std::pair<QString, QString>> storedGroup() const { return std::nullopt; }
    virtual void writeOverStored(const h5::Group &) {}
    // The file and group the figure was read from, while the figure (its item record included) is
    // as it was read there: a folder whose every figure is so can go back as that file's bytes.
    virtual std::optional<std::pair<QString, QString>> unchangedFrom() const { return std::nullopt; }
    // Whether the figure changed since it was read (an edit not undone); true for one made in this
    // session.
    virtual bool changedSinceReading() const { return true; }
    // The parts of the file the figure was read from that a save of the figure as it is now leaves
    // out (a part its reading could not keep, once the figure no longer goes back as stored): a
    // save names them before it writes over the file. letGoStored is called once a save without
    // them succeeded: later saves have nothing more to ask about them.
    virtual LoadProblems leftOutBySave() const { return {}; }
    virtual void letGoStored() {}
};

// What the project model needs of a chart window; the chart windows implement it.
class FigureWindow : public ItemView {
public:
    // The chart window itself (its title follows the item's name).
    virtual QWidget *figureWidget() = 0;
    QWidget *viewWidget() override { return figureWidget(); }
    // The "itemname" entry of the window's info.
    virtual void setItemname(const QString &name) = 0;
    // Writes the figure as an image; the format follows the file's extension.
    virtual void savefig(const QString &path, double dpi, bool transparent) = 0;
    // Writes the window's figure file; with an empty name it asks for one. The path written, or
    // empty when the user cancelled.
    virtual QString exporttvnfig(const QString &fname) = 0;
    // Writes the figure into its group of a figure folder file.
    virtual void getsavefigIO(h5::File &store, const h5::Group &figgroup) = 0;
    // The document the window is a view of, which the project then holds; null for a window that
    // keeps its figure itself (the project holds the window as its content while it lives).
    virtual std::shared_ptr<FigureContent> content() { return nullptr; }
    // The figure the window shows, or null.
    virtual plot::Figure *shownFigure() { return nullptr; }
    // Called after every edit of the figure (and its undo or redo); the project that holds the
    // figure sets it to count the edit as a change of the project.
    std::function<void()> contentChanged;
};

// A Figure item: the figure's content, which saves, exports and draws it, and the chart window
// showing it with the sub-window holding it while one is open. One with a window lives as long as
// it: closing the window removes the item, and a removed item's window closes itself.
struct FigureRecord {
    QPointer<QWidget> formID;  // the frame that holds the window in the workspace
    FigureWindow *widgetID = nullptr;
    QPointer<QWidget> widgetGuard;           // turns null when the chart window is destroyed
    std::shared_ptr<FigureContent> content;  // always set once the item is in a project
    QString figtype;
    QString figDM = QStringLiteral("2D");
    bool viewed = true;

    FigureWindow *window() const { return widgetGuard ? widgetID : nullptr; }
};

// The content of a figure whose window keeps the figure itself: the window, while it lives.
std::shared_ptr<FigureContent> windowContent(const FigureRecord &record);

// One project item of any kind.
class ProjectItem {
public:
    using Recording = std::shared_ptr<TvnSamData>;
    using Camera = std::shared_ptr<FramestackData>;
    using Workbook = std::shared_ptr<TvnTbModel>;
    using Figure = std::shared_ptr<FigureRecord>;

    ProjectItem() = default;
    ProjectItem(Recording r) : m_item(std::move(r)) {}
    ProjectItem(Camera c) : m_item(std::move(c)) {}
    ProjectItem(Workbook w) : m_item(std::move(w)) {}
    ProjectItem(Figure f) : m_item(std::move(f)) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(m_item); }
    Recording recording() const { return get<Recording>(); }
    Camera camera() const { return get<Camera>(); }
    Workbook workbook() const { return get<Workbook>(); }
    Figure figure() const { return get<Figure>(); }

    // The item base of recordings, camera data and workbooks (their view status), or null for a
    // figure record.
    TVNDictBase *itemBase() const;

    // View status of the window that shows the item (a figure always has its window).
    bool viewed() const;
    void setViewed(bool viewed);
    QObject *form() const;
    QObject *widget() const;

    bool operator==(const ProjectItem &other) const { return m_item == other.m_item; }

private:
    template <typename T> T get() const
    {
        const T *p = std::get_if<T>(&m_item);
        return p ? *p : T();
    }
    std::variant<std::monostate, Recording, Camera, Workbook, Figure> m_item;
};

// Items of one kind by name, in the order they were stored (the order of the item table).
using ProjectKind = OrderedDict<QString, ProjectItem>;
// A folder: its kinds "Data", "Table" and "Figure", always in this order.
using ProjectFolder = OrderedDict<QString, ProjectKind>;

// An item that left the project, as the model announces it: where it was (the kind is
// address.childitem) and the item itself, which windows compare with the item they show.
struct RemovedItem {
    ItemAddress address;
    ProjectItem item;
};

}  // namespace tvn::project
