#include "chart/tickrugpanel.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>

#include "base/dictread.h"
#include "chartdoc/recordkeys.h"

namespace tvn::chart {

namespace k = chartdoc::recordkeys;

const QStringList &EventEditer::linestyleItems()
{
    static const QStringList items = {"solid", "dashed", "dashdot", "dotted", "-", "--", "-.", ":"};
    return items;
}

namespace {

QLabel *rowLabel(QWidget *owner)
{
    auto *label = new QLabel(owner);
    label->setMinimumSize(0, 25);
    label->setMaximumSize(16777215, 25);
    return label;
}

}  // namespace

EventEditer::EventEditer(const Dict &parm, QWidget *parent) : ElementEditor(parent)
{
    setMinimumSize(400, 0);
    setMaximumSize(450, 600);
    m_parm = parm;
    formLayout = new QFormLayout;
    formLayout->setObjectName(QStringLiteral("formLayout"));
    formLayout->setContentsMargins(2, 2, 2, 2);
    label_0 = rowLabel(this);
    formLayout->setWidget(0, QFormLayout::LabelRole, label_0);
    ls = new QComboBox(this);
    ls->addItems(linestyleItems());
    ls->setMinimumHeight(25);
    ls->setMaximumHeight(25);
    formLayout->setWidget(0, QFormLayout::FieldRole, ls);
    label_s = rowLabel(this);
    formLayout->setWidget(1, QFormLayout::LabelRole, label_s);
    lw = new QDoubleSpinBox(this);
    lw->setMinimum(0.1);
    lw->setMaximum(10);
    lw->setMinimumHeight(25);
    lw->setMaximumHeight(25);
    formLayout->setWidget(1, QFormLayout::FieldRole, lw);
    label_1 = rowLabel(this);
    formLayout->setWidget(2, QFormLayout::LabelRole, label_1);
    coloredit = new ColorListLayout(this);
    formLayout->setWidget(2, QFormLayout::FieldRole, coloredit);
    label_2 = rowLabel(this);
    formLayout->setWidget(3, QFormLayout::LabelRole, label_2);
    lineoffsetsedit = new Numberrow(this);
    formLayout->setWidget(3, QFormLayout::FieldRole, lineoffsetsedit);
    label_3 = rowLabel(this);
    formLayout->setWidget(4, QFormLayout::LabelRole, label_3);
    linelengthsedit = new Numberrow(this);
    formLayout->setWidget(4, QFormLayout::FieldRole, linelengthsedit);
    setLayout(formLayout);
    retranslateUi();
}

void EventEditer::retranslateUi()
{
    label_0->setText(QCoreApplication::translate("EventEditer", "linestyles"));
    label_s->setText(QCoreApplication::translate("EventEditer", "linewidth"));
    label_1->setText(QCoreApplication::translate("EventEditer", "color"));
    label_2->setText(QCoreApplication::translate("EventEditer", "lineoffsets"));
    label_3->setText(QCoreApplication::translate("EventEditer", "linelengths"));
}

void EventEditer::writesetting()
{
    const int at = ls->findText(readText(m_parm, k::linestyles));
    if (at >= 0)
        ls->setCurrentIndex(at);
    lw->setValue(requireNumber(requiredValue(m_parm, k::linewidths), k::linewidths));
    coloredit->setColor(requireList(requiredValue(m_parm, k::colors), k::colors));
    lineoffsetsedit->setDatalist(requireList(requiredValue(m_parm, k::lineoffsets), k::lineoffsets));
    linelengthsedit->setDatalist(requireList(requiredValue(m_parm, k::linelengths), k::linelengths));
}

Dict EventEditer::readsetting() const
{
    Dict out;
    out.insert(k::linestyles, ls->currentText());
    out.insert(k::linewidths, lw->value());
    out.insert(k::colors, coloredit->color());
    out.insert(k::lineoffsets, lineoffsetsedit->datalist());
    out.insert(k::linelengths, linelengthsedit->datalist());
    return out;
}

}  // namespace tvn::chart
