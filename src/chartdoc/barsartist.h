#pragma once
// The bar element (kind "barpatchsets"): one bar set per y column over the x positions, grouped
// side by side or stacked (option "stacked"), vertical or horizontal (option "orientation"), with
// error bars from the yerr columns (series i takes yerr column i). Over numbers every group
// stands at its x value with a bar width from the first x step (a single position is as wide as
// a category); over categories (option "categories", the texts; x then holds 0 .. n-1) the groups
// stand at 0 .. n-1 within 0.8 of a step, their texts as tick labels. The record holds one entry
// per bar set ("rect0", ...): barparm (look and width), barlabelparm (value labels) and, with
// error bars, errorparm. Its figure-file group holds the series "xdata" (numbers, or the texts of
// the categories) and the frames "ydata" and "yerrdata" beside "artistinfo" (objtype, name,
// plotparm, axobname, xnames, ynames, orientation, stacked, datalabel); x stored as a one-column
// frame, as earlier files hold it, and groups of the older single-frame layout still load.
#include "chartdoc/dataelement.h"
#include "plot/text.h"

namespace tvn::chartdoc {

// Where the bars of each series stand along the category axis.
struct BarLayout {
    bool isseq = false;                      // numeric x
    size_t barnum = 0, bargroup = 0;         // positions, series
    std::vector<double> ticksites;           // one per position
    double barwidth = 1;                     // along the category axis
    std::vector<std::vector<double>> sites;  // one vector of centres per series
};
// The text a category shows for a value: texts as they are, booleans True and False, numbers as
// Python prints them, a missing value None; datetime64[ns] nanoseconds as numpy prints them
// ("2024-01-02T03:04:05.000000000", "NaT").
QString categoryText(const QVariant &v);
QString datetime64Text(std::int64_t ns);

// A single numeric position takes the width of a category (0.8 shared by its series).
BarLayout preparedata(const std::vector<double> &x, size_t series, bool stacked, bool isseq);

class Barsartist : public Dataelement {
public:
    Barsartist() { m_name = QStringLiteral("barpatch1"); }
    QString artisttype() const override { return QStringLiteral("barpatchsets"); }
    const std::vector<plot::BarContainerPtr> &bars() const { return m_bars; }
    const BarLayout &layout() const { return m_layout; }
    // The value labels drawn on bar set i (empty without).
    const std::vector<std::shared_ptr<plot::Annotation>> &barLabels(size_t i) const { return m_labels.at(i); }
    void save(const h5::Group &group) const override;
    std::function<void()> stage(plot::Axes *ax, const h5::Group &group) override;
    void remove() override;
    // The first bar set as drawn, for a fit: where its bars stand and how high they are (none
    // for bars over categories).
    std::vector<FitColumn> fitobjdata() const override;
    // The entry every bar set's record starts from.
    static Dict initparm();
    // The drawing order of the bars (that of the first bar; 1 before any is drawn), and setting
    // it on every drawn part: bars, their error bars and value labels.
    double zorder() const;
    void setZorder(double num);

protected:
    void draw() override;
    Dict readRecord() const override;
    void applyRecord(const Dict &parm) override;
    bool labelsAxes() const override { return false; }
    QStringList dataKeys() const override { return {"x", "y", "yerr"}; }

private:
    void dropLabels(size_t i);
    std::vector<plot::BarContainerPtr> m_bars;
    std::vector<std::vector<std::shared_ptr<plot::Annotation>>> m_labels;
    BarLayout m_layout;
};

}  // namespace tvn::chartdoc
