#pragma once
// The violin element (kind "violin"): one violin per "z" column at 0, 1, ... with a box inside
// (a thin line between the whisker ends, a thick bar over the quartiles, a marker at the median),
// ticks labelled by the long names. The four parts of each violin are kept by role; the record is
// flat: pygonfc (one face colour per violin, its alpha the body's), edgewidth, edgecolor,
// qlinewidth, qlinecolor (whisker line), clinewidth, clinecolor (quartile bar), centercolor,
// centersize (median marker). Its figure-file group holds the frame "zdata" beside "artistinfo"
// (objtype, name, plotparm, axobname, longname).
#include "chartdoc/dataelement.h"

namespace tvn::chartdoc {

class Fiddleshape : public Dataelement {
public:
    Fiddleshape() { m_name = QStringLiteral("violin0"); }
    QString artisttype() const override { return QStringLiteral("violin"); }

    // Draws one violin per column of `z`; `longnames` label the ticks (none: the ticks keep
    // their numbers). ValueError for names that do not fit the columns and for a column without
    // a number; nothing is drawn then.
    void create(plot::Axes *ax, const std::vector<std::vector<double>> &z, QStringList longnames = {});

    // The parts of each violin by role, in column order.
    struct Parts {
        std::vector<std::shared_ptr<plot::PolyCollection>> bodies;
        std::vector<std::shared_ptr<plot::Line2D>> whiskers, bars, medians;
    };
    const Parts &artist() const { return m_parts; }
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
    Parts m_parts;
};

}  // namespace tvn::chartdoc
