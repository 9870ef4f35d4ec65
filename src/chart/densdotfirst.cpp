#include "chart/densdotfirst.h"

#include <QDoubleSpinBox>

#include "base/dictread.h"
#include "base/errors.h"

namespace tvn::chart {

namespace {

// [size, factor] of a stored "s"; TypeError for anything else.
std::pair<double, double> sizePair(const QVariant &s)
{
    const QVariantList pair = requireList(s, "s");
    if (pair.size() != 2)
        throw TypeError(QStringLiteral("s must hold a size and a size factor, not %1 values").arg(pair.size()));
    return {requireNumber(pair[0], "s"), requireNumber(pair[1], "s")};
}

}  // namespace

SCEditer::SCEditer(const Dict &parm, QWidget *parent) : SCEditer2(parm, parent) {}

void SCEditer::writeSize(const QVariant &s)
{
    const auto [size, factor] = sizePair(s);
    mksize->setValue(factor == 0 ? size : 1.0);
}

QVariant SCEditer::readSize() const
{
    const QVariant stored = m_parm.value("s");
    const double factor = sizePair(stored).second;
    const double shown = mksize->value();
    const QVariantList out{shown, factor * shown};
    if (factor != 0) {
        // the multiplier is spent: the held record takes the new factor and the box its neutral 1
        // (at writesetting the box already shows 1, so this changes nothing there)
        QVariantList held = stored.toList();
        held[1] = factor * shown;
        auto *self = const_cast<SCEditer *>(this);
        self->m_parm.insert("s", held);
        mksize->setValue(1.0);
        // the element's own list takes the spent factor too, not only this editor's copy
        if (held[1] != stored.toList()[1])
            emit self->settingparmChanged(self->m_parm);
    }
    return out;
}

}  // namespace tvn::chart
