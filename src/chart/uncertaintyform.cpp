#include "chart/uncertaintyform.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include "base/dictread.h"
#include "base/errors.h"
#include "base/pyrepr.h"
#include "base/textcontext.h"

namespace tvn::chart {

namespace {

constexpr int kRowHeight = 25;

template <typename W> W *fixedRow(QWidget *form, const char *name)
{
    auto *w = new W(form);
    w->setObjectName(QString::fromLatin1(name));
    w->setMinimumSize(0, kRowHeight);
    w->setMaximumSize(QWIDGETSIZE_MAX, kRowHeight);
    return w;
}

// By Python's ==: the integer marker 3 is not the text marker "3", and a null or a list is no
// code (never the 0 of "tickleft").
int positionOf(const QComboBox *box, const QVariant &code)
{
    for (int i = 0; i < box->count(); ++i)
        if (pyEqual(box->itemData(i), code))
            return i;
    return -1;
}

QString codeText(const QVariant &code)
{
    return pyRepr(code);
}

}  // namespace

void Ui_errorEditerForm::setupUi(QWidget *form)
{
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("errorEditerForm"));
    form->setEnabled(true);
    form->resize(400, 469);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(form->sizePolicy().hasHeightForWidth());
    form->setSizePolicy(policy);
    form->setMinimumSize(400, 0);
    form->setMaximumSize(450, 469);
    formLayout = new QFormLayout(form);
    formLayout->setObjectName(QStringLiteral("formLayout"));
    QFont heading;
    heading.setFamilies({QStringLiteral("Microsoft YaHei UI")});
    heading.setBold(true);
    auto put = [this](int row, QWidget *label, QWidget *field) {
        formLayout->setWidget(row, QFormLayout::LabelRole, label);
        if (field)
            formLayout->setWidget(row, QFormLayout::FieldRole, field);
    };
    splinesLabel_4 = fixedRow<QLabel>(form, "splinesLabel_4");
    splinesLabel_4->setFont(heading);
    put(0, splinesLabel_4, nullptr);
    label_3 = fixedRow<QLabel>(form, "label_3");
    linewidth = fixedRow<QDoubleSpinBox>(form, "linewidth");
    put(1, label_3, linewidth);
    label_2 = fixedRow<QLabel>(form, "label_2");
    comboBox_linestyle = fixedRow<QComboBox>(form, "comboBox_linestyle");
    comboBox_linestyle->setMaxVisibleItems(10);
    put(2, label_2, comboBox_linestyle);
    label_5 = fixedRow<QLabel>(form, "label_5");
    put(3, label_5, nullptr);
    splinesLabel_5 = fixedRow<QLabel>(form, "splinesLabel_5");
    splinesLabel_5->setFont(heading);
    put(4, splinesLabel_5, nullptr);
    label_6 = fixedRow<QLabel>(form, "label_6");
    comboBox_markerstyle = fixedRow<QComboBox>(form, "comboBox_markerstyle");
    comboBox_markerstyle->setMaxVisibleItems(10);
    put(5, label_6, comboBox_markerstyle);
    label_7 = fixedRow<QLabel>(form, "label_7");
    markersize = fixedRow<QDoubleSpinBox>(form, "markersize");
    put(6, label_7, markersize);
    label_8 = fixedRow<QLabel>(form, "label_8");
    markeredgewidth = fixedRow<QDoubleSpinBox>(form, "markeredgewidth");
    put(7, label_8, markeredgewidth);
    label_9 = fixedRow<QLabel>(form, "label_9");
    put(8, label_9, nullptr);
    label_10 = fixedRow<QLabel>(form, "label_10");
    put(9, label_10, nullptr);
    label_11 = fixedRow<QLabel>(form, "label_11");
    comboBox_fs = fixedRow<QComboBox>(form, "comboBox_fs");
    put(10, label_11, comboBox_fs);
    retranslateUi(form);
    QMetaObject::connectSlotsByName(form);
}

void Ui_errorEditerForm::retranslateUi(QWidget *form)
{
    constexpr TextContext tr{"errorEditerForm"};
    form->setWindowTitle(tr("Form"));
    splinesLabel_4->setText(tr("ErrorLine"));
    label_3->setText(tr("linewidth"));
    label_2->setText(tr("linestyle"));
    label_5->setText(tr("color"));
    splinesLabel_5->setText(tr("errorMarker"));
    label_6->setText(tr("style"));
    label_7->setText(tr("size"));
    label_8->setText(tr("edgewidth"));
    label_9->setText(tr("edgecolor"));
    label_10->setText(tr("facecolor"));
    label_11->setText(tr("fillstyle"));
}

Uncertaintyform::Uncertaintyform(const Dict &parm, QWidget *parent) : ElementEditor(parent)
{
    setupUi(this);
    m_parm = parm;
    // both groups must be there before any host fills the page
    chartdoc::requiredRecord(parm, "errorline");
    chartdoc::requiredRecord(parm, "errormarker");
    linecolor = new ColorLayout(this);
    eccolor = new ColorLayout(this);
    fccolor = new ColorLayout(this);
    formLayout->setWidget(3, QFormLayout::FieldRole, linecolor);
    formLayout->setWidget(8, QFormLayout::FieldRole, eccolor);
    formLayout->setWidget(9, QFormLayout::FieldRole, fccolor);
    _initcontrol();
}

void Uncertaintyform::_initcontrol()
{
    initLineStyleBox(comboBox_linestyle);
    initMarkerBox(comboBox_markerstyle);
    initFillStyleBox(comboBox_fs);
}

void Uncertaintyform::writesetting()
{
    const Dict line = chartdoc::requiredRecord(m_parm, "errorline"),
               cap = chartdoc::requiredRecord(m_parm, "errormarker");
    // the drawn error lines report one width per line: they share the first
    QVariant width = requiredValue(line, "linewidth");
    if (width.typeId() == QMetaType::QVariantList && !width.toList().isEmpty())
        width = width.toList().first();
    linewidth->setValue(requireNumber(width, "linewidth"));
    const QVariant style = requiredValue(line, "linestyle");
    const int at = positionOf(comboBox_linestyle, style);
    if (at < 0)
        throw ValueError(QStringLiteral("%1 is not in list").arg(codeText(style)));
    comboBox_linestyle->setCurrentIndex(at);
    linecolor->initsetcolor(requiredValue(line, "linecolor"));
    // a cap the list does not name is offered as it is drawn, so that reading back keeps it
    const QVariant code = requiredValue(cap, "markerstyle");
    int at_cap = positionOf(comboBox_markerstyle, code);
    if (at_cap < 0) {
        comboBox_markerstyle->addItem(code.toString(), code);
        at_cap = comboBox_markerstyle->count() - 1;
    }
    comboBox_markerstyle->setCurrentIndex(at_cap);
    markersize->setValue(requireNumber(requiredValue(cap, "markersize"), "markersize"));
    markeredgewidth->setValue(requireNumber(requiredValue(cap, "markeredgewidth"), "markeredgewidth"));
    eccolor->initsetcolor(requiredValue(cap, "markeredgecolor"));
    fccolor->initsetcolor(requiredValue(cap, "markerfacecolor"));
    const int fs =
        comboBox_fs->findText(requiredValue(cap, "fillstyle").toString(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (fs >= 0)
        comboBox_fs->setCurrentIndex(fs);
}

Dict Uncertaintyform::readsetting() const
{
    Dict line, marker;
    line.insert("linewidth", linewidth->value());
    line.insert("linestyle", comboBox_linestyle->currentData());
    line.insert("linecolor", linecolor->lineedit()->text());
    marker.insert("markerstyle", comboBox_markerstyle->currentData());
    marker.insert("markersize", markersize->value());
    marker.insert("markeredgewidth", markeredgewidth->value());
    marker.insert("markeredgecolor", eccolor->lineedit()->text());
    marker.insert("markerfacecolor", fccolor->lineedit()->text());
    marker.insert("fillstyle", comboBox_fs->currentText());
    Dict out;
    out.insert("exist", true);
    out.insert("errorline", line.toVariant());
    out.insert("errormarker", marker.toVariant());
    return out;
}

}  // namespace tvn::chart
