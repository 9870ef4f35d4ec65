#pragma once
// The box element (kind "box"): one filled box per "z" column, labelled by the long names, drawn
// with the start parameters fixed at its first drawing (notch, showmeans, vert; asked through the
// creator's prompter when it gives none). Record, one group per drawn kind of part:
// box {linewidth, fc (one per box), ec}, caps {linewidth, lc}, means {marker, markersize, ec, fc,
// ew} (only with mean markers), medians {lw, lc}, whiskers {lw, lc}. Its figure-file group holds
// the frame "zdata" (one column per box) beside "artistinfo" (objtype, name, longnames, plotparm,
// axobname, initparm).
#include "chartdoc/dataelement.h"
#include "plot/distributions.h"

class QWidget;

namespace tvn::chartdoc {

class ChartPrompter;

class QuartileboxPatch : public Dataelement {
public:
    QuartileboxPatch() { m_name = QStringLiteral("box1"); }
    QString artisttype() const override { return QStringLiteral("box"); }

    // The values a cancelled start gives: notched, vertical, with the means shown.
    static Dict cancelledStart();

    // Draws the boxes of `z` (one per column) labelled by `longnames` (default "X", "Y"), with
    // `initparm` as start parameters or, when empty, those `prompter` answers (its boxStart, its
    // dialogs over `dialogParent`); a cancel, or no prompter, gives cancelledStart(). TypeError
    // for a start key other than notch, showmeans and vert or a value that is not a bool;
    // ValueError for labels that do not fit the columns. Nothing is drawn then.
    void create(plot::Axes *ax, const std::vector<std::vector<double>> &z, QStringList longnames = {},
                const Dict &initparm = {}, ChartPrompter *prompter = nullptr, QWidget *dialogParent = nullptr);

    const Dict &initparm() const { return m_options; }
    const plot::BoxplotResult &artist() const { return m_box; }
    void save(const h5::Group &group) const override;
    std::function<void()> stage(plot::Axes *ax, const h5::Group &group) override;

protected:
    void draw() override;
    Dict readRecord() const override;
    void applyRecord(const Dict &parm) override;
    bool labelsAxes() const override { return false; }
    void dressAxes() override;
    QStringList dataKeys() const override { return {"z"}; }

private:
    plot::BoxplotResult m_box;
};

// The start parameters checked: only notch, showmeans and vert, each a bool.
Dict checkedBoxStart(const Dict &initparm);

}  // namespace tvn::chartdoc
