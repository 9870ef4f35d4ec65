#pragma once
// The dialogs that ask for a new reference line ("Infinity Line") and a new reference span
// ("Infinity Span"). Each returns the element's position record as the user chose it; it draws
// and checks nothing, and keeps nothing between uses.
#include <memory>
#include <optional>

#include <QDialog>

#include "base/dict.h"

namespace tvn::endlessruleform {
class Ui_Dialog;
}
namespace tvn::endlessbandform {
class Ui_Dialog;
}

namespace tvn::chart {

class InfinityLineparm : public QDialog {
    Q_OBJECT
public:
    explicit InfinityLineparm(QWidget *parent = nullptr);
    ~InfinityLineparm() override;

    // Shows the dialog and waits: the record on OK, nullopt otherwise.
    std::optional<Dict> getValue();
    // {linetype, pos, min, max} for a vertical or horizontal line; {linetype, tansform, by, xy1,
    // slope | xy2} for a sloped one, as the widgets stand.
    Dict getparm() const;

    endlessruleform::Ui_Dialog &form() const { return *m_ui; }

private:
    // The line type picks the page, "By" whether the second row asks for a slope or a point.
    void updatetab();
    void updatelabel();
    std::unique_ptr<endlessruleform::Ui_Dialog> m_ui;
};

class InfinitySpanparm : public QDialog {
    Q_OBJECT
public:
    explicit InfinitySpanparm(QWidget *parent = nullptr);
    ~InfinitySpanparm() override;

    std::optional<Dict> getValue();
    // {spantype "vspan" | "hspan", xmin, xmax, ymin, ymax}.
    Dict getparm() const;

    endlessbandform::Ui_Dialog &form() const { return *m_ui; }

private:
    // The band's data pair keeps its values on the wide range; its axes-fraction pair goes back
    // to the whole axes, 0 to 1.
    void updateui();
    std::unique_ptr<endlessbandform::Ui_Dialog> m_ui;
};

}  // namespace tvn::chart
