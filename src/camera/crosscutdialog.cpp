#include "camera/crosscutdialog.h"

#include "base/errorboundary.h"
#include "widgets/itemvalues.h"
#include "widgets/typednumber.h"

namespace tvn::camera {

CrossSectionTool::CrossSectionTool(QWidget *parent) : QDialog(parent)
{
    setupUi(this);
    setWindowTitle(QStringLiteral("Extract Spectrum"));  // stays English in every language
    setWindowModality(Qt::NonModal);
    // the extraction reads these words from the item data; the box shows them in English
    widgets::setItemValues(comboBox_2, {QStringLiteral("mean"), QStringLiteral("sum")});
    connect(comboBox, &QComboBox::currentIndexChanged, this, [this] { updateui(); });
    widgets::keepTypedCommas(this);
}

void CrossSectionTool::accept()
{
    // the wavelength is read for the Raman shift alone, when its box is on
    if (doubleSpinBox->isEnabled() && !guarded(windowTitle(), [this] { widgets::refuseTypedCommas(doubleSpinBox); }))
        return;
    QDialog::accept();
}

void CrossSectionTool::updateui()
{
    doubleSpinBox->setEnabled(comboBox->currentIndex() == 1);
}

Dict CrossSectionTool::value() const
{
    Dict d;
    d.insert(QStringLiteral("sectionrange"), radioButton->isChecked() ? QStringLiteral("full") : QStringLiteral("roi"));
    d.insert(QStringLiteral("framerange"),
             radioButton_4->isChecked() ? QStringLiteral("current") : QStringLiteral("all"));
    d.insert(QStringLiteral("xunit"), QVariantList{qlonglong(comboBox->currentIndex()), comboBox->currentText()});
    d.insert(QStringLiteral("laser"), doubleSpinBox->value());
    d.insert(QStringLiteral("method"), widgets::currentValue(comboBox_2));
    d.insert(QStringLiteral("removerf"), checkBox_rf->isChecked());
    return d;
}

std::optional<Dict> CrossSectionTool::getValue()
{
    if (exec() == QDialog::Accepted)
        return value();
    return std::nullopt;
}

}  // namespace tvn::camera
