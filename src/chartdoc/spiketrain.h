#pragma once
// The event raster element (kind "ev"): each "z" column is one series of event positions, drawn
// by one eventplot call as one event collection per column, side by side at fixed offsets. The
// orientation ("horizontal" or "vertical") is asked once, at the first drawing, and kept from then
// on (copies and reloads never ask). Record, in this order: linestyles (one style for all),
// colors, lineoffsets, linelengths (one entry per column) and linewidths (one width for all); a
// new raster is drawn solid, 1.5 wide, in the colour cycle from C0, at offsets 2, 4, ... with
// length 1. Its figure-file group holds the frame "zdata" (the columns as drawn) beside
// "artistinfo" (objtype, name, longnames, plotparm, axobname, orientation).
#include "chartdoc/dataelement.h"
#include "plot/distributions.h"

class QWidget;

namespace tvn::chartdoc {

class ChartPrompter;

class TvnEvent : public Dataelement {
public:
    TvnEvent();
    QString artisttype() const override { return QStringLiteral("ev"); }

    static const QStringList &orientations();

    // Draws the columns into `ax` (one series each, all of one length: a sheet pads shorter ones
    // with NaN, which draw nothing), the orientation asked through `prompter` (its dialogs over
    // `dialogParent`) unless given; a cancel, or no prompter, draws horizontally. Labels the axes
    // "Values" along the events and "Items" across them. `longnames` are the columns' names
    // (default "X", "Y"); they are kept for the figure file, the drawing does not use them.
    // ValueError for columns of unequal lengths or an orientation that is neither; nothing is
    // drawn then.
    void create(plot::Axes *ax, Columns z, QStringList longnames = {}, const QString &orientation = {},
                ChartPrompter *prompter = nullptr, QWidget *dialogParent = nullptr);

    // The orientation; empty until the first drawing.
    QString orientation() const { return m_options.value("orientation").toString(); }
    // The number of series (columns).
    int colcount() const { return int(columns("z").size()); }
    const std::vector<plot::EventCollectionPtr> &artist() const { return m_events; }

    void save(const h5::Group &group) const override;
    // Reads the whole group before anything changes: FormatError (or KeyError for a missing
    // entry) for a group that is not an event raster's, and the element stays as it was.
    std::function<void()> stage(plot::Axes *ax, const h5::Group &group) override;

protected:
    void draw() override;
    Dict readRecord() const override;
    void applyRecord(const Dict &parm) override;
    bool labelsAxes() const override { return false; }
    void dressAxes() override;
    QString dataNode() const override { return QStringLiteral("zdata"); }
    QStringList dataKeys() const override { return {QStringLiteral("z")}; }

private:
    std::vector<plot::EventCollectionPtr> m_events;
    bool m_dress = false;
};

}  // namespace tvn::chartdoc
