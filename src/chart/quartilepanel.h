#pragma once
// The box plot editor (kind "box") on its form: the boxes' line width, edge colour and a face
// colour per box; the caps', medians' and whiskers' line width and colour; the mean markers'
// marker, size, edge width and colours. A record holds "box" always and the other four groups as
// the plot draws those parts; the editor shows and gives back the groups its record holds, each
// in the element's key order, and leaves the rows of the others as they are.
#include <tuple>
#include <utility>

#include "chart/elementeditors.h"
#include "chart/quartileform.h"

namespace tvn::chart {

class Quartileform : public ElementEditor, public quartileform::Ui_FormBox {
    Q_OBJECT
public:
    explicit Quartileform(const Dict &parm, QWidget *parent = nullptr);
    // KeyError for a missing group key, ValueError for a mean marker the list lacks; the rows
    // written before it keep their new values.
    void writesetting() override;
    Dict readsetting() const override;
    // The mean marker list: the codes and their names, in the list's order.
    static std::pair<QVariantList, QStringList> markerstyle();

    ColorLayout *box_ec, *caps_lc, *means_ec, *means_fc, *medians_lc, *whiskers_lc;
    ColorListLayout *box_fc;

private:
    void _initcontrol();
};

}  // namespace tvn::chart
