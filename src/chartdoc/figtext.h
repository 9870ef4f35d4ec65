#pragma once
// A figure text: free text placed in figure fractions, in no axes and not in the object tree.
// Its record is the text dialog's: {"model": "text", "eventsite": [x, y] (where the dialog was
// asked for), "value": {text, xy (where the text stands), fontdict {family, style, weight, size},
// color, rotation, ha, va[, bbox {boxstyle, fc, ec, lw, pad}]}}. Records of older figure files
// hold text, eventsite (the place), color, fontsize, fontname, ha and va flat; they are read
// into the nested form.
//
// The figure file keeps figure texts as the figure's "figtext" record (name -> record), not as
// element groups; save/load write and read the element group of its kind all the same
// ("artistinfo" {objtype, name, plotparm} and "artisttype"), for whoever keeps one that way.
#include <memory>
#include <optional>

#include "base/dict.h"
#include "h5/hdf5.h"
#include "plot/figure.h"
#include "plot/text.h"

namespace tvn::chartdoc {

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

class Canvascaption;
using CaptionPtr = std::shared_ptr<Canvascaption>;

class Canvascaption {
public:
    // The catalogue key of the kind.
    static constexpr const char *kind = "FigText";
    QString artisttype() const { return QString::fromLatin1(kind); }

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

    // The element group: exactly the attributes "artistinfo" and "artisttype", no axes name.
    void save(const h5::Group &group) const;
    // Name and record from the group's "artistinfo", drawn on `fig`. The group is read and its
    // record checked whole first: a group without it, a name that is no text or a record that
    // cannot be drawn throws and leaves the element as it was.
    void load(plot::Figure *fig, const h5::Group &group);
    // A figure text belongs to its figure and is not copied between charts: no copy is made.
    CaptionPtr copy(const QString &name = {}, plot::Axes *ax = nullptr) const;

private:
    void draw();
    plot::Figure *m_fig = nullptr;
    QString m_name;
    Dict m_parm;
    plot::TextPtr m_text;
};

}  // namespace tvn::chartdoc
