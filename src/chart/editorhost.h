#pragma once
// Where a chart window gets its editors: the element, axes and whole-figure editors, opened as
// views of a figure document, and the dialogs that place a reference line or write a figure
// text. An editor opened here is filled from document.record(target), sends each Apply and OK
// as one step of the document (setRecord: none when the record is unchanged; a refused record
// is reported and leaves no step), and is filled again whenever the target's record changes (an
// undo, a redo, another editor). It closes when its target leaves the figure.
#include <optional>

#include <QString>

#include "base/dict.h"
#include "chartdoc/figuredocument.h"

class QDialog;
class QWidget;

namespace tvn::chart {

// One target of a document as an editor edits it.
struct EditTarget {
    chartdoc::FigureDocument *document = nullptr;
    chartdoc::RecordTarget target;
    QString stepText;  // the name of the undo step an edit makes
    QString where;     // what a refused record is reported as
};

class EditorHost {
public:
    virtual ~EditorHost() = default;
    // The editor of an element (its kind's row in the registry), of an axes and of the figure
    // (`isgrid`: the figure's axes stand on a grid); shown, and returned. An element kind
    // without an editor is logged and opens nothing (null).
    virtual QDialog *editElement(QWidget *parent, const EditTarget &target);
    virtual QDialog *editAxes(QWidget *parent, const EditTarget &target);
    virtual QDialog *editCanvas(QWidget *parent, const EditTarget &target, bool isgrid);
    // The place of a new reference line ("line") or span ("span") as its dialog returns it;
    // nullopt when the user cancels. `record` is where a host that asks no one would put it.
    virtual std::optional<Dict> guideParameters(QWidget *parent, const QString &kind, const Dict &record);
    // A new figure text from {"model": None, "eventsite": [x, y]}; nullopt when cancelled.
    virtual std::optional<Dict> textParameters(QWidget *parent, const Dict &initial);
};

}  // namespace tvn::chart
