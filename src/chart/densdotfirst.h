#pragma once
// The first density scatter editor (kind "scatterkde"): the second one's form, lists and colour
// bar, with a marker size record "s" of two numbers, [size, size factor]. While the factor is 0
// the size box is the marker size; otherwise it is a multiplier of the factor: it shows 1, each
// read hands out [shown, factor * shown], keeps that product as the factor (in its record and, by
// settingparmChanged, in the element's) and shows 1 again, so a second Apply without edits leaves
// the factor where the first one put it.
#include "chart/figdensityeditor.h"

namespace tvn::chart {

class SCEditer : public SCEditer2 {
    Q_OBJECT
public:
    explicit SCEditer(const Dict &parm, QWidget *parent = nullptr);

protected:
    // TypeError unless "s" is a list of two numbers; the rows before it keep their new values.
    void writeSize(const QVariant &s) override;
    QVariant readSize() const override;
};

}  // namespace tvn::chart
