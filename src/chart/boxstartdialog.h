#pragma once
// The box plot's start dialog ("Set Plot InitParm"): notched boxes, mean markers, and upright or
// lying boxes, asked once when a new box element first draws.
#include <memory>
#include <optional>

#include <QDialog>

#include "base/dict.h"

namespace tvn::quartilestartform {
class Ui_QuartilestartformForm;
}

namespace tvn::chart {

class GetboxInitParm : public QDialog {
    Q_OBJECT
public:
    explicit GetboxInitParm(QWidget *parent = nullptr);
    ~GetboxInitParm() override;

    // notch, showmeans, vert as the form shows them.
    Dict value() const;
    // Shows the dialog and waits: the answers on OK, nullopt on Cancel.
    std::optional<Dict> getValue();

    quartilestartform::Ui_QuartilestartformForm &form() const { return *m_ui; }

private:
    std::unique_ptr<quartilestartform::Ui_QuartilestartformForm> m_ui;
};

}  // namespace tvn::chart
