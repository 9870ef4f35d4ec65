#pragma once
// The contour elements over a table of values: the "z" columns, one per table column, so x is the
// column position and y the row position. Both draw at the levels the engine picks from the values,
// in jet over a linear norm whose limits follow the levels, with black level labels of size 10 (the
// lines are not broken under them) and a colour bar "Value" beside their axes; neither labels its
// axes (the chart does).
//
// Record: the grid colour look (gridcolour.h: "cmap", "norm", "alpha", "location", "pad",
// "fraction", "aspect"), then what the drawn set reads back (chartutils.h: "legend", "barvis",
// "clim", the bar's label and tick keys), "clabelparm" {"fmt", "font" and, for bands, "color"}
// while labels are shown and, for lines, "clineparm" {"linewidth", "linestyle"}. A record with
// "clabelparm" none or absent takes the labels off; one with it puts them on or restyles them.
// No key sets the levels. A record is checked whole before the drawing changes.
//
// Figure-file group: the frame "zdata" (rows by columns) beside "artistinfo" (objtype, name,
// plotparm, axobname) and "artisttype".
#include <optional>

#include "chartdoc/dataelement.h"
#include "chartdoc/gridcolour.h"
#include "plot/contour.h"

namespace tvn::chartdoc {

// What the contour kinds share: the grid, the set, its labels and the colour look.
class Contourelement : public Dataelement {
public:
    std::shared_ptr<plot::ContourSet> contourSet() const { return m_set; }
    std::shared_ptr<plot::Colorbar> colorbar() const { return m_colorbar; }
    // The labels shown, or none while they are off.
    const std::optional<std::vector<plot::TextPtr>> &labels() const { return m_labels; }
    void save(const h5::Group &group) const override;
    std::function<void()> stage(plot::Axes *ax, const h5::Group &group) override;

protected:
    // A label record, checked: the texts it gives the labels it will style, its font and colour.
    struct LabelLook {
        QString fmt;
        plot::FontProperties font;
        QVariant color;  // invalid: the label keeps its colour
    };

    virtual bool filled() const = 0;
    void draw() override;
    bool labelsAxes() const override { return false; }
    QStringList dataKeys() const override { return {"z"}; }
    // The record keys of the drawn set and its labels beyond the colour look.
    virtual Dict drawnKeys() const = 0;
    Dict readRecord() const override;

    // A new set over the grid with `norm`, added to the axes; throws before adding anything.
    plot::ContourSetPtr drawSet(const plot::NormalizePtr &norm);
    // The "clabelparm" of a record, or none; `withColour`: it must hold "color".
    static std::optional<LabelLook> labelLook(const Dict &parm, bool withColour);
    // Label texts of `values` in a printf form; TypeError/ValueError for a form that does not take
    // exactly one number.
    static std::vector<QString> labelTexts(const QString &fmt, const std::vector<double> &values);
    // Places labels on every level; `color` invalid: each takes its level's colour.
    void placeLabels(const QString &fmt, const QVariant &color);
    void takeLabelsOff();
    // The colour look on the set and its bar; labels take the set's opacity and, where they were
    // placed without a colour, their level's new colour.
    void applyColours(const GridColourLook &look, const Dict &parm);
    // Rewrites the label texts (a text that already reads so is kept) and fonts; colour when given.
    void restyleLabels(const std::vector<QString> &texts, const LabelLook &look);
    // The element's artists: the set and its labels.
    void ownDrawn();

    std::vector<double> m_z;  // rows x cols, row-major
    int m_rows = 0, m_cols = 0;
    plot::ContourSetPtr m_set;
    std::optional<std::vector<plot::TextPtr>> m_labels;
    std::vector<double> m_labelValues;  // the level of each label
    bool m_labelsFollowLevels = false;  // placed without a colour
    plot::ColorbarOptions m_barOptions;
};

// The contour lines (kind "QuadContourSet").
class Isolines : public Contourelement {
public:
    Isolines() { m_name = QStringLiteral("qcs1"); }
    QString artisttype() const override { return QStringLiteral("QuadContourSet"); }

protected:
    bool filled() const override { return false; }
    Dict drawnKeys() const override;
    void applyRecord(const Dict &parm) override;
};

}  // namespace tvn::chartdoc
