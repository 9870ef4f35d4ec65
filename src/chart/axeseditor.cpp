#include "chart/axeseditor.h"

namespace tvn::chart {

std::unique_ptr<AxesEditor> makeAxesEditor(const Dict &, const QString &, QWidget *)
{
    return nullptr;
}

}  // namespace tvn::chart
