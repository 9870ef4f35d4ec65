#include "widgets/itemvalues.h"

#include <QComboBox>

namespace tvn::widgets {

void setItemValues(QComboBox *box, const QStringList &values)
{
    Q_ASSERT(box->count() == values.size());
    for (int i = 0; i < box->count() && i < values.size(); ++i)
        box->setItemData(i, values[i]);
}

QString currentValue(const QComboBox *box)
{
    const QVariant data = box->currentData();
    // an editable box's typed text is not an item: it is the value as typed
    if (!data.isValid() || (box->isEditable() && box->currentText() != box->itemText(box->currentIndex())))
        return box->currentText();
    return data.toString();
}

}  // namespace tvn::widgets
