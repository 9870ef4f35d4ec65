#pragma once
// The questions charts ask while they draw, as input dialogs.
#include <memory>

#include "chartdoc/plotdata.h"
#include "widgets/userdialogs.h"

namespace tvn::chart {

class DialogPrompter : public chartdoc::ChartPrompter {
public:
    // The item and number questions go to `dialogs`.
    explicit DialogPrompter(std::shared_ptr<widgets::UserDialogs> dialogs = std::make_shared<widgets::UserDialogs>())
        : m_dialogs(std::move(dialogs))
    {
    }
    std::optional<QString> getItem(QWidget *parent, const QString &title, const QString &label,
                                   const QStringList &items, int current) override;
    std::optional<int> getInt(QWidget *parent, const QString &title, const QString &label, int value, int minimum,
                              int maximum) override;
    // The pie, box and colour-mesh start dialogs.
    std::optional<Dict> pieStart(QWidget *parent, int wedges) override;
    std::optional<Dict> boxStart(QWidget *parent) override;
    std::optional<Dict> meshStart(QWidget *parent) override;

private:
    std::shared_ptr<widgets::UserDialogs> m_dialogs;
};

}  // namespace tvn::chart
