#pragma once
// The questions charts ask while they draw, as input dialogs.
#include "chartdoc/plotdata.h"

namespace tvn::chart {

class DialogPrompter : public chartdoc::ChartPrompter {
public:
    std::optional<QString> getItem(QWidget *parent, const QString &title, const QString &label,
                                   const QStringList &items, int current) override;
    std::optional<int> getInt(QWidget *parent, const QString &title, const QString &label, int value, int minimum,
                              int maximum) override;
    // The pie, box and colour-mesh start dialogs.
    std::optional<Dict> pieStart(QWidget *parent, int wedges) override;
    std::optional<Dict> boxStart(QWidget *parent) override;
    std::optional<Dict> meshStart(QWidget *parent) override;
};

}  // namespace tvn::chart
