#pragma once
// The skeleton a new element kind starts from: the curve element cut down to the element
// contract. It draws one line from x/y values, keeps its long names, units and record, copies
// itself, and writes and reads its group (attributes "artistinfo" and "artisttype" and one plain
// n x 2 array "xydata"); the kind-specific steps (reading the look into a record, applying a
// record, taking the drawing off its axes) are left empty. No catalogue holds it.
#include <memory>
#include <optional>
#include <vector>

#include <QStringList>

#include "chartdoc/chartelement.h"
#include "plot/lines.h"

namespace tvn::chartdoc {

class Elementtemplate : public ChartElement {
public:
    // A name is required: no reader or paste builds this kind without one.
    explicit Elementtemplate(const QString &name, plot::Axes *ax = nullptr, std::vector<double> x = {},
                             std::vector<double> y = {}, QStringList longnames = {"X", "Y"},
                             QStringList units = {QString(), QString()}, std::optional<Dict> plotparm = {});

    // Draws the line, labels both axes and takes the record detectsetupter gives (none).
    void create();
    void plot();
    QString artisttype() const override { return QStringLiteral("Line2d"); }
    // Nothing to take off: a new kind fills this in.
    void remove() override {}
    void restore() override {}
    Dict plotparm() const override { return m_parm.value_or(Dict()); }
    bool hasPlotparm() const { return m_parm.has_value(); }
    // Stores the record without looking at it and asks for a redraw; without axes the old record
    // stays (logged).
    void setPlotparm(const Dict &parm) override;
    // A copy under the source's name.
    ElementPtr copy(plot::Axes *target) const override;
    // A copy named `name` on `target`, drawn with the same data and given the same record; its long
    // names and units are the defaults, and the target's labels stay as they are.
    std::shared_ptr<Elementtemplate> copy(const QString &name, plot::Axes *target) const;
    void save(const h5::Group &group) const override;
    std::function<void()> stage(plot::Axes *ax, const h5::Group &group) override;
    std::vector<plot::ArtistPtr> artists() const override;

    // The look of the drawing as a record: none until a kind says what it holds.
    std::optional<Dict> detectsetupter() const { return std::nullopt; }
    const std::shared_ptr<plot::Line2D> &line() const { return m_line; }
    const std::vector<double> &xdata() const { return m_x; }
    const std::vector<double> &ydata() const { return m_y; }
    QString xlabel() const;
    QString ylabel() const;

private:
    std::vector<double> m_x, m_y;
    QStringList m_longnames, m_units;
    std::optional<Dict> m_parm;
    std::shared_ptr<plot::Line2D> m_line;
};

}  // namespace tvn::chartdoc
