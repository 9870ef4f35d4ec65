#pragma once
// The curve element (kind "Line2d"): one Line2D of x/y values with the long names and units of
// its columns and the flat eleven-key record of its look (see lineRecord). Its figure-file group
// holds "artistinfo" (objtype, name, plotparm, axobname), "artisttype" and the frame node
// "xydata" of x and y; groups of the older layout (x and y arrays, a twelve-key record) still
// load, so the figures users stored in it stay theirs.
#include <memory>
#include <vector>

#include <QStringList>

#include "chartdoc/chartelement.h"
#include "plot/lines.h"

namespace tvn::chartdoc {

class Xycurve : public ChartElement {
public:
    Xycurve() { m_name = QStringLiteral("line0"); }
    // Draws the values into `ax` and takes the drawn look as the record; the charts label their
    // axes themselves (xlabel/ylabel give "name/unit"). ValueError when the two lengths differ.
    // The line holds the arrays themselves: values shared with a sheet column are not copied.
    static std::shared_ptr<Xycurve> create(plot::Axes *ax, plot::SharedValues x, plot::SharedValues y,
                                           const QStringList &longnames, const QString &name = "line0",
                                           const QStringList &units = {});

    QString artisttype() const override { return QStringLiteral("Line2d"); }
    void setName(const QString &name) override;
    void remove() override;
    void restore() override;
    // The stored record (the last one applied), in its key order.
    Dict plotparm() const override { return m_parm; }
    // Takes the eleven-key record (every key required) or a record of the older layout (label,
    // color, marker, alpha, visible, zorder ..., any subset). A value the line refuses changes
    // nothing and throws.
    void setPlotparm(const Dict &parm) override;
    ElementPtr copy(plot::Axes *target) const override;
    void save(const h5::Group &group) const override;
    std::function<void()> stage(plot::Axes *ax, const h5::Group &group) override;
    std::vector<plot::ArtistPtr> artists() const override { return {m_line}; }
    void updateLimits() override;
    // x then y, under their long names.
    std::vector<FitColumn> fitobjdata() const override;

    // The look of the drawn line as a fresh record.
    Dict detectsetupter() const;

    const std::shared_ptr<plot::Line2D> &line() const { return m_line; }
    QStringList longnames() const { return m_longnames; }
    QStringList units() const { return m_units; }
    QString xlabel() const;
    QString ylabel() const;

private:
    void draw(plot::Axes *ax, plot::SharedValues x, plot::SharedValues y);
    std::shared_ptr<plot::Line2D> m_line;
    QStringList m_longnames{QStringLiteral("X"), QStringLiteral("Y")};
    QStringList m_units{QString(), QString()};
    Dict m_parm;
    bool m_removed = false;
};

}  // namespace tvn::chartdoc
