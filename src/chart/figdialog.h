#pragma once
// The whole-figure settings dialog of a chart window: a tree of the figure, its axes and their
// elements on the left, one page per node on the right showing that node's record (an element
// of a kind with an editor gets that editor as its page). OK and Apply
// read every page back and hand the whole parameter dictionary on; a value that does not read as
// its type is reported and nothing is handed on.
#include <QDialog>
#include <QTreeWidget>

#include "base/dict.h"

class QStackedWidget;

namespace tvn::chart {

class ElementEditor;

// One record as an editable tree: nested dictionaries and lists are branches, numbers, texts and
// truth values are leaves edited in the second column (truth values by their check box). None and
// values of other kinds are shown and kept as they are.
class RecordPage : public QTreeWidget {
    Q_OBJECT
public:
    explicit RecordPage(const Dict &record, QWidget *parent = nullptr);
    // The record with the edited values, in its key order; ValueError naming the entry whose text
    // does not read as a value of its kind.
    Dict record() const;

private:
    const Dict m_record;
};

class FigWholefigtreeer : public QDialog {
    Q_OBJECT
public:
    // `parm`: {"chartopts": figure record, "axesparm": {axes: record or None},
    // "artristparm": {"axes/element": {"artristtype", "axname", "parm"}}}.
    FigWholefigtreeer(QWidget *parent, const Dict &parm, bool isgrid);

    // Shows `parm` in place of what the dialog held.
    void rebuild(const Dict &parm);
    // Every page read back into a dictionary of the shape the dialog was given; ValueError as
    // RecordPage::record.
    Dict readsetting() const;
    bool isgrid() const { return m_isgrid; }
    QTreeWidget *figtree() const { return m_tree; }
    // The page of a tree node ("Figure", an axes name, or "axes/element"): the generic page, or
    // for an element whose kind has an editor, that editor.
    QWidget *pageWidget(const QString &node) const;
    RecordPage *page(const QString &node) const;           // null for an editor page
    ElementEditor *editorPage(const QString &node) const;  // null for a generic page

    void accept() override;
    void apply();

signals:
    void parmSignal(const tvn::Dict &parm, bool ok);

private:
    bool emitSettings(bool ok);

    Dict m_parm;
    bool m_isgrid = false;
    QTreeWidget *m_tree = nullptr;
    QStackedWidget *m_pages = nullptr;
};

}  // namespace tvn::chart
