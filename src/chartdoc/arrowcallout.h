#pragma once
// A note (kind "TextNote"): a text with an arrow that belongs to one axes but stands in figure
// fractions, so it keeps its place on the canvas whatever the axes' limits. Its record is the
// text dialog's: {"model": "annotation", "eventsite": [x, y], "value": {...}} where "value" holds
// text, xy (where the text stands), xytext (where the arrow points), color, fontdict {family,
// style, weight, size}, rotation, ha, va, arrowprops {facecolor, edgecolor, arrowstyle,
// connectionstyle, shrinkA, shrinkB} and optionally bbox {boxstyle, fc, ec, lw, pad}; xycoords
// and textcoords are kept but not read (the note always draws in figure fractions).
#include "chartdoc/chartelement.h"
#include "plot/text.h"

namespace tvn::chartdoc {

class Arrowcallout : public ChartElement {
public:
    Arrowcallout() { m_name = QStringLiteral("note0"); }
    // Checks the record whole, then draws the note into `ax`. ValueError / KeyError for a record
    // it cannot draw.
    static std::shared_ptr<Arrowcallout> create(plot::Axes *ax, const Dict &plotparm, const QString &name);
    // The record the text dialog would give for a note at figure fractions (fx, fy).
    static Dict defaultRecord(double fx, double fy, const QString &text = {});

    QString artisttype() const override { return QStringLiteral("TextNote"); }
    void setName(const QString &name) override;
    void remove() override;
    void restore() override;
    Dict plotparm() const override { return m_parm; }
    void setPlotparm(const Dict &parm) override;
    bool takesPastedRecord() const override { return false; }
    ElementPtr copy(plot::Axes *target) const override;
    void save(const h5::Group &group) const override;
    std::function<void()> stage(plot::Axes *ax, const h5::Group &group) override;
    std::vector<plot::ArtistPtr> artists() const override { return {m_note}; }
    const std::shared_ptr<plot::Annotation> &artist() const { return m_note; }

    // Moves the text (not the arrow tip) to figure fractions and records it as "xy".
    void updatepos(double fx, double fy);
    void updatetext(const QString &text);
    QString text() const;

private:
    void draw();
    std::shared_ptr<plot::Annotation> m_note;
    Dict m_parm;
    bool m_removed = false;
};

}  // namespace tvn::chartdoc
