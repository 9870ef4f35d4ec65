#include "chart/figtextdialog.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "chartdoc/arrowcallout.h"

namespace tvn::chart {

namespace {

QString dtr(const char *text)
{
    return QCoreApplication::translate("FigTextDialog", text);
}

}  // namespace

FigTextDialog::FigTextDialog(const Dict &textparm, QWidget *parent) : QDialog(parent), m_textparm(textparm)
{
    setWindowTitle(dtr("Text Editer"));
    rbtext = new QRadioButton(dtr("Text"), this);
    rbtext->setObjectName("rbtext");
    rbnote = new QRadioButton(dtr("Annotations"), this);
    rbnote->setObjectName("rbnote");
    rbtext->setChecked(true);
    lineEdittext = new QLineEdit(this);
    lineEdittext->setObjectName("lineEdittext");
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    okButton = buttons->button(QDialogButtonBox::Ok);
    // an empty text would draw nothing the user could pick again
    okButton->setEnabled(false);
    connect(lineEdittext, &QLineEdit::textChanged, this,
            [this](const QString &t) { okButton->setEnabled(!t.trimmed().isEmpty()); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *mode = new QHBoxLayout;
    mode->addWidget(rbtext);
    mode->addWidget(rbnote);
    mode->addStretch(1);
    const QVariantList site = m_textparm.value("eventsite").toList();
    auto *form = new QFormLayout;
    form->addRow(dtr("Text"), lineEdittext);
    auto *arrowRow = new QWidget(this);
    auto *arrowLayout = new QHBoxLayout(arrowRow);
    arrowLayout->setContentsMargins(0, 0, 0, 0);
    for (QDoubleSpinBox **box : {&arrowX, &arrowY}) {
        *box = new QDoubleSpinBox(arrowRow);
        (*box)->setRange(0, 1);
        (*box)->setDecimals(3);
        (*box)->setSingleStep(0.01);
        arrowLayout->addWidget(*box);
    }
    arrowX->setObjectName("arrowX");
    arrowY->setObjectName("arrowY");
    if (site.size() == 2) {
        arrowX->setValue(std::max(0.0, site[0].toDouble() - 0.05));
        arrowY->setValue(std::max(0.0, site[1].toDouble() - 0.05));
    }
    form->addRow(dtr("Arrow points to"), arrowRow);
    arrowRow->setEnabled(false);
    connect(rbnote, &QRadioButton::toggled, arrowRow, &QWidget::setEnabled);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(mode);
    layout->addLayout(form);
    layout->addWidget(buttons);
    resize(350, height());
}

Dict FigTextDialog::record() const
{
    const QVariantList site = m_textparm.value("eventsite").toList();
    const double fx = site.size() == 2 ? site[0].toDouble() : 0.5;
    const double fy = site.size() == 2 ? site[1].toDouble() : 0.5;
    const QString text = lineEdittext->text();
    if (rbnote->isChecked()) {
        Dict rec = Arrowcallout::defaultRecord(fx, fy, text);
        Dict value = rec.dict("value");
        value.insert("xytext", QVariantList{arrowX->value(), arrowY->value()});
        rec.insert("value", value.toVariant());
        return rec;
    }
    Dict rec = m_textparm;
    rec.insert("model", "text");
    rec.insert("eventsite", QVariantList{fx, fy});
    rec.insert("text", text);
    return rec;
}

std::optional<Dict> FigTextDialog::getValue()
{
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return record();
}

}  // namespace tvn::chart
