#pragma once
// "Figure Options": every setting of one chart in one dialog. The tree lists the figure (the
// canvas), its axes and under each axes its elements whose kind has an editor that can show their
// record; selecting a node shows its page: the canvas settings editor, the axes editor, or the
// element's editor from the registry. The pages hold copies of the records; only OK and Apply
// hand them on (parmSignal), and only the pages the user changed since they last showed the
// chart's record, so a page left alone never sends back a record the chart has moved past (an
// undo, another editor); Cancel hides the dialog and sends nothing. Apply-to-all on an axes page
// hands its reading to every other axes page, on an element page to every other element page of
// the same kind, in both cases keeping each receiver's own titles, labels, limits and fixed
// ticks.
#include <memory>

#include <QDialog>
#include <QHash>
#include <QMap>

#include "base/dict.h"
#include "chart/wholefigform.h"
#include "widgets/userdialogs.h"

namespace tvn::chart {

class AxesEditor;
class CanvasWholefigtreeer;
class ElementEditor;

class FigWholefigtreeer : public QDialog, public Ui_wholefigtree {
    Q_OBJECT
public:
    // `parm`: {"chartopts": figure record, "axesparm": {axes: record},
    // "artristparm": {"axes/element": {"artristtype", "axname", "parm"}}}; other keys are carried.
    FigWholefigtreeer(QWidget *parent, const Dict &parm, bool isgrid);
    ~FigWholefigtreeer() override;

    // Brings tree and pages up to `parm`: pages follow axes and elements that came or went. A
    // hidden dialog shows every record anew and the canvas page; an open one (following its
    // chart) refills the pages whose record changed, keeps what the user changed on the others
    // and stays on the page shown.
    void rebuild(const Dict &parm);
    // The dictionary as given with every page's reading in place; ValueError from a page that
    // does not read.
    Dict readallparm() const;
    // What OK and Apply send: the dictionary as given with "chartopts", "axesparm" and
    // "artristparm" holding only the readings of pages the user changed; ValueError as above.
    Dict readchangedparm() const;
    bool isgrid() const { return m_isgrid; }
    QTreeWidget *figtree() const { return treeWidget; }
    CanvasWholefigtreeer *canvasPage() const { return m_canvas; }
    // The page of a node ("Figure", an axes name, "axes/element"); null for none.
    QWidget *pageWidget(const QString &node) const;
    ElementEditor *editorPage(const QString &node) const;
    // Null for an axes without a page.
    AxesEditor *axesPage(const QString &node) const;
    // Where a page that does not read is named.
    std::shared_ptr<widgets::UserDialogs> dialogs = std::make_shared<widgets::UserDialogs>();

public slots:
    void accept() override;
    void apply();
    // Shows the page of the current node under its heading.
    void updateItemView();
    void applyallaxsetting(const QString &obname, const tvn::Dict &axparm);
    void applyallartrist(const QString &obname, const tvn::Dict &artristparm);

signals:
    // The whole dictionary; true from OK, false from Apply.
    void parmSignal(const tvn::Dict &parm, bool ok);

protected:
    bool eventFilter(QObject *obj, QEvent *event) override;

private:
    struct AxesPage {
        QWidget *page = nullptr;  // the editor, or the line saying there is none
        AxesEditor *editor = nullptr;
    };
    // What a page last showed of the chart and how it read right then: a page reading otherwise
    // holds a change of the user's.
    struct Shown {
        QVariant record, reading;  // an invalid reading: the page could not read, any reading is new
    };
    void buildtreemodel();
    void syncAxesPages(bool all);
    void syncElementPages(bool all);
    void syncCanvasPage(bool all);
    QString currentNode() const;
    // Notes what `page` shows right after it was filled with `record`.
    template <class Page> void noteShown(const Page *page, const Dict &record);
    // Whether `page` must show `record` anew.
    bool stale(const QObject *page, const Dict &record, bool all) const;
    bool changedByUser(const QObject *page, const Dict &reading) const;
    bool emitSettings(bool ok);

    Dict m_parm;
    bool m_isgrid = false;
    CanvasWholefigtreeer *m_canvas = nullptr;
    QMap<QString, AxesPage> m_axEditer;
    QMap<QString, ElementEditor *> m_artristEditer;
    QMap<QString, QWidget *> m_artristqsa;
    QHash<const QObject *, Shown> m_shown;
};

}  // namespace tvn::chart
