#pragma once
// The "Text Editer" dialog of a chart window: a figure text ("Text") or a note with an arrow
// ("Annotations"), with its font, colour, place, rotation, alignment, arrow and box. It starts
// from {"model": None, "eventsite": [x, y]} (a new element at the double-clicked spot, figure
// fractions), {"model": "text", "value": ...} (a figure text's record) or {"model": "note",
// "value": ...} (a note's), and hands back the same record with "model" "text" or "annotation"
// and "value" read from the widgets; "eventsite" and any other key stay as given.
#include <optional>

#include <QDialog>
#include <QStringList>

#include "base/dict.h"
#include "chart/captionform.h"

namespace tvn::widgets {
class ColorLayout;
class Fontlayout;
}  // namespace tvn::widgets

namespace tvn::chart {

class MpltextEditer : public QDialog, public Ui_MplTextDia {
    Q_OBJECT
public:
    // KeyError for a start record without what its mode reads.
    explicit MpltextEditer(const Dict &textparm, QWidget *parent = nullptr);

    // The records a new element starts from: the text page's and what a note adds.
    static Dict textinitparm();
    static Dict notationinitparm();
    // The connection styles offered, the third the first shown; the box styles, "square" first.
    static const QStringList &connectionstyle();
    static const QStringList &boxstyles();

    // Runs the dialog: the record on OK, nullopt on Cancel (the start record is then unchanged).
    std::optional<Dict> getValue();
    // Writes "model" and "value" from the widgets into the record held. In an edit mode an entry
    // that reads as it did when the dialog opened keeps the element's own value.
    void getparm();
    Dict textparm() const { return m_textparm; }

    void writetext(Dict parm);
    void writenote(Dict parm);
    Dict readtext() const;
    Dict readnote() const;

    widgets::Fontlayout *textfont = nullptr;
    widgets::ColorLayout *textcolor = nullptr, *arrowfc = nullptr, *arrowec = nullptr, *bboxfc = nullptr,
                         *bboxec = nullptr;

private:
    void initui();
    void updatcoord();
    Dict readvalue() const;
    Dict m_textparm;
    // in an edit mode: the element's record as given and the dialog's reading of it right after
    // it was written
    Dict m_given, m_shown;
};

}  // namespace tvn::chart
