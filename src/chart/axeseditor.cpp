/*
 * Hands hosts an AxesEdit as a plain AxesEditor, so they never include its form.
 */
#include "chart/axeseditor.h"

#include "chart/axesedit.h"

namespace tvn::chart {

std::unique_ptr<AxesEditor> makeAxesEditor(const Dict &settingparm, const QString &obname, QWidget *parent)
{
    return std::make_unique<AxesEdit>(settingparm, obname, parent);
}

}  // namespace tvn::chart
