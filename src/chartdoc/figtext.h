#pragma once
// A figure text: free text placed in figure fractions, in no axes and not in the object tree.
// Its record is the text dialog's: {"model": "text", "eventsite": [x, y] (where the dialog was
// asked for), "value": {text, xy (where the text stands), fontdict {family, style, weight, size},
// color, rotation, ha, va[, bbox {boxstyle, fc, ec, lw, pad}]}}. Records of older figure files
// hold text, eventsite (the place), color, fontsize, fontname, ha and va flat; they are read
// into the nested form.
#include <memory>
#include <optional>

#include "base/dict.h"
#include "plot/figure.h"
#include "plot/text.h"

namespace tvn::chart {

// The text part of a figure text's or a note's "value", read and checked whole before anything
// is drawn.
struct TextLook {
    QString text;
    QPointF at;
    QVariant color;
    plot::FontProperties font;
    double rotation = 0;
    QString ha, va;
    std::optional<plot::TextBox> box;
};
// KeyError for a missing key, ValueError for a value that cannot be drawn.
TextLook readTextLook(const Dict &value);
void applyTextLook(plot::Text &text, const TextLook &look);

class Canvascaption {
public:
    // Checks the record whole, then draws the text. KeyError / ValueError for a record it cannot
    // draw.
    static std::shared_ptr<Canvascaption> create(plot::Figure *fig, const Dict &record, const QString &name);
    // A record of the older flat form in the nested one; a nested record comes back unchanged.
    static Dict nestedRecord(const Dict &record);

    QString name() const { return m_name; }
    Dict plotparm() const { return m_parm; }
    void setPlotparm(const Dict &record);
    void remove();
    void restore();  // drawn again from its record after a remove()
    // The text's new place in figure fractions (recorded as "xy"), and its new string.
    void updatepos(double fx, double fy);
    void updatetext(const QString &text);
    QString text() const;
    const plot::TextPtr &artist() const { return m_text; }

private:
    void draw();
    plot::Figure *m_fig = nullptr;
    QString m_name;
    Dict m_parm;
    plot::TextPtr m_text;
};
using CaptionPtr = std::shared_ptr<Canvascaption>;

}  // namespace tvn::chart
