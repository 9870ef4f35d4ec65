#pragma once
// The one editor registry: every element kind that has an editor, in one ordered table, so that
// no caller names an editor class. A row whose editor is not built yet has no `make`; looking it
// up fails as for a kind the table lacks.
#include <functional>
#include <memory>
#include <vector>

#include <QString>

#include "base/dict.h"

class QWidget;

namespace tvn::chart {

class ElementEditor;

struct EditorKind {
    QString artisttype;
    QString editorClass;  // the class that edits the kind; several kinds share one
    std::function<std::unique_ptr<ElementEditor>(const Dict &, QWidget *)> make;
};

// The 31 rows in their fixed order.
const std::vector<EditorKind> &artristwholefigtreeer();
// The registry kind an element of `artisttype` is edited as: a reference span's look is a
// "polygon" record, a reference line's a "Line2d" record; every other element is edited as its
// own kind.
QString editorKind(const QString &artisttype);
// True for a kind whose editor exists (case-sensitive).
bool hasEditor(const QString &artisttype);
// The editor of a kind on a record, not yet filled; KeyError "'kind'" for a kind without one.
std::unique_ptr<ElementEditor> makeEditor(const QString &artisttype, const Dict &parm, QWidget *parent = nullptr);

}  // namespace tvn::chart
