#pragma once
// The filled contour bands (kind "QuadContourSetfill"): drawn once at the levels the engine picks,
// never redrawn by a record, which recolours the bands, remakes or hides the bar and puts the
// labels on ("clabelparm" {"fmt", "font", "color"}), restyles them or takes them off
// (isolines.h has the record and the group they share).
#include "chartdoc/isolines.h"

namespace tvn::chartdoc {

class Isobands : public Contourelement {
public:
    Isobands() { m_name = QStringLiteral("qscf1"); }
    QString artisttype() const override { return QStringLiteral("QuadContourSetfill"); }

protected:
    bool filled() const override { return true; }
    Dict drawnKeys() const override;
    void applyRecord(const Dict &parm) override;
};

}  // namespace tvn::chartdoc
