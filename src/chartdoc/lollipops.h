#pragma once
// The stem element (kind "stem"): a stem at each x up to y with a marker on top and a baseline
// at 0; option "linefmt" ("C0-" ...). Record {label, markerparm, stemlineparm, hlineparm}.
#include "chartdoc/dataelement.h"

namespace tvn::chartdoc {

class Lollipops : public Dataelement {
public:
    Lollipops() { m_name = QStringLiteral("stem0"); }
    QString artisttype() const override { return QStringLiteral("stem"); }
    std::vector<FitColumn> fitobjdata() const override;
    plot::StemContainerPtr container() const { return m_stem; }

protected:
    void draw() override;
    Dict readRecord() const override;
    void applyRecord(const Dict &parm) override;
    QStringList dataKeys() const override { return {"x", "y"}; }

private:
    plot::StemContainerPtr m_stem;
    QString m_stemstyle = QStringLiteral("-");
};

}  // namespace tvn::chartdoc
