#pragma once
// A figure text: free text placed in figure fractions, in no axes and not in the object tree.
// Its record: model "text", text, eventsite [x, y] (figure fractions), color, fontsize,
// fontname, ha, va.
#include <memory>

#include "base/dict.h"
#include "plot/figure.h"

namespace tvn::chart {

class Canvascaption {
public:
    // Checks the record whole, then draws the text. ValueError for a record it cannot draw.
    static std::shared_ptr<Canvascaption> create(plot::Figure *fig, const Dict &record, const QString &name);

    QString name() const { return m_name; }
    Dict plotparm() const { return m_parm; }
    void setPlotparm(const Dict &record);
    void remove();
    void restore();  // drawn again from its record after a remove()
    // The text's new place in figure fractions, and its new string.
    void updatepos(double fx, double fy);
    void updatetext(const QString &text);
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
