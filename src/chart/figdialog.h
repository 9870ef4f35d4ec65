#pragma once
// "Figure Options": every setting of one chart in one dialog. The tree lists the figure (the
// canvas), its axes and under each axes its elements whose kind has an editor; selecting a node
// shows its page: the canvas settings editor, the axes editor, or the element's editor from the
// registry. The pages hold copies of the records; only OK and Apply hand the whole dictionary
// on (parmSignal), Cancel hides the dialog and sends nothing. Apply-to-all on an axes page
// hands its reading to every other axes page, on an element page to every other element page of
// the same kind, in both cases keeping each receiver's own titles, labels, limits and fixed
// ticks.
#include <QDialog>
#include <QMap>

#include "base/dict.h"
#include "chart/wholefigform.h"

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

    // Brings tree and pages up to `parm`: pages follow axes and elements that came or went, and
    // a page whose record changed shows the new one; the canvas page is shown.
    void rebuild(const Dict &parm);
    // The dictionary as given with every page's reading in place; ValueError from a page that
    // does not read.
    Dict readallparm() const;
    bool isgrid() const { return m_isgrid; }
    QTreeWidget *figtree() const { return treeWidget; }
    CanvasWholefigtreeer *canvasPage() const { return m_canvas; }
    // The page of a node ("Figure", an axes name, "axes/element"); null for none.
    QWidget *pageWidget(const QString &node) const;
    ElementEditor *editorPage(const QString &node) const;
    // Null for an axes without a page.
    AxesEditor *axesPage(const QString &node) const;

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
    void changeEvent(QEvent *e) override;

private:
    struct AxesPage {
        QWidget *page = nullptr;  // the editor, or the line saying there is none
        AxesEditor *editor = nullptr;
    };
    void buildtreemodel();
    void syncAxesPages();
    void syncElementPages();
    bool emitSettings(bool ok);

    Dict m_parm;
    bool m_isgrid = false;
    CanvasWholefigtreeer *m_canvas = nullptr;
    QMap<QString, AxesPage> m_axEditer;
    QMap<QString, ElementEditor *> m_artristEditer;
    QMap<QString, QWidget *> m_artristqsa;
};

}  // namespace tvn::chart
