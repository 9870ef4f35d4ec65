#pragma once
// The pie element (kind "pie"): one wedge per value, the label beside it and the percentage on
// it in white, drawn with the start settings of the pie chart (explode, autopct, pctdistance,
// shadow, normalize, labeldistance, startangle, radius), which are kept unchanged. Record:
// wedges {color: one per wedge}, texts and autotexts {color, fontname, fontstyle, fontweight,
// fontsize}: one style for all labels and one for all percentages. Its figure-file group holds the
// frames "xdata" (the labels) and "ydata" (the values) beside "artistinfo" (objtype, name,
// plotparm, initparm, axobname).
#include "chartdoc/dataelement.h"
#include "plot/distributions.h"

namespace tvn::chartdoc {

class Sectorwheel : public Dataelement {
public:
    Sectorwheel() { m_name = QStringLiteral("pie0"); }
    QString artisttype() const override { return QStringLiteral("pie"); }

    // Draws the pie of `values` labelled by `labels` with the start settings `initparm`.
    // TypeError for a start key the pie has not (or "labels"), ValueError for a value it cannot
    // take, no values, negative values and labels that do not fit; nothing
    // is drawn then.
    void create(plot::Axes *ax, const QStringList &labels, std::vector<double> values, const Dict &initparm);

    const QStringList &xdata() const { return m_labels; }
    const plot::SharedValues &ydata() const { return *column("y"); }
    const Dict &initparm() const { return m_options; }
    const plot::PieResult &artist() const { return m_pie; }
    // The shadows drawn behind the wedges (with "shadow"); they go with the wedges.
    const std::vector<plot::ArtistPtr> &shadows() const { return m_shadows; }
    ElementPtr copy(plot::Axes *target) const override;
    void save(const h5::Group &group) const override;
    std::function<void()> stage(plot::Axes *ax, const h5::Group &group) override;

protected:
    void draw() override;
    Dict readRecord() const override;
    void applyRecord(const Dict &parm) override;
    bool labelsAxes() const override { return false; }
    QStringList dataKeys() const override { return {"y"}; }

private:
    QStringList m_labels;
    plot::PieResult m_pie;
    std::vector<plot::ArtistPtr> m_shadows;
};

// The start settings as the pie's options; TypeError or ValueError as for create().
plot::PieOptions pieOptions(const Dict &initparm, const QStringList &labels);

}  // namespace tvn::chartdoc
