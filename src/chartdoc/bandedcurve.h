#pragma once
// The line with a filled error band (kind "Line2d_fill"): x, y and, when given, yerr; the band
// spans y - yerr .. y + yerr in the line's own colour at alpha 0.2. Record {lineparm, fillparm:
// {exist, pgparm: {fc, alpha}}}.
#include "chartdoc/dataelement.h"

namespace tvn::chartdoc {

class Xycurvefill : public Dataelement {
public:
    Xycurvefill() { m_name = QStringLiteral("errfill1"); }
    QString artisttype() const override { return QStringLiteral("Line2d_fill"); }
    // x then y, under their column names.
    std::vector<FitColumn> fitobjdata() const override;
    bool isfilled() const { return bool(m_band); }
    std::shared_ptr<plot::Line2D> line() const { return m_line; }

protected:
    void draw() override;
    Dict readRecord() const override;
    void applyRecord(const Dict &parm) override;
    QString dataNode() const override { return QStringLiteral("savedata"); }
    QStringList dataKeys() const override { return {"x", "y", "yerr"}; }

private:
    std::shared_ptr<plot::Line2D> m_line;
    std::shared_ptr<plot::PolyCollection> m_band;
    QString m_fc;
    double m_falpha = 0.2;
};

}  // namespace tvn::chartdoc
