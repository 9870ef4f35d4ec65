#pragma once
// The start dialog of the pie chart ("Set Plot InitParm"): no explosion or one explode value per
// wedge, the percentage format, the label distances, shadow, normalisation, start angle and
// radius, the same for every pie of the chart. A percentage format the pie cannot write is
// refused at OK with a message, and the dialog stays open.
#include <memory>
#include <optional>

#include <QDialog>

#include "base/dict.h"

namespace tvn::wedgestartform {
class Ui_Dialog;
}

namespace tvn::chart {

class Numberrow;

class GetPieInitParm : public QDialog {
    Q_OBJECT
public:
    // `dim`: the number of wedges, the length of the explode list.
    explicit GetPieInitParm(QWidget *parent = nullptr, int dim = 0);
    ~GetPieInitParm() override;

    // The settings as the form shows them: explode (none while "None" is checked), autopct,
    // pctdistance, shadow, normalize, labeldistance, startangle, radius.
    Dict value() const;
    // Shows the dialog and waits: the settings on OK, nullopt on Cancel.
    std::optional<Dict> getValue();

    wedgestartform::Ui_Dialog &form() const { return *m_ui; }
    Numberrow *explodlist() const { return m_explode; }

    void accept() override;

private:
    void updateUI();

    std::unique_ptr<wedgestartform::Ui_Dialog> m_ui;
    Numberrow *m_explode;
};

}  // namespace tvn::chart
