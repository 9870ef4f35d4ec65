/*
 * Builds a dialog of fixed size in code: three grids stacked in one column, with the OK/Cancel row
 * beneath. Small helpers create each widget as a child of the dialog and set its object name and
 * size; setupUi then places it in a grid cell. The texts are written by retranslateUi, which needs
 * the labels to exist and so runs after all of them are made. No field value is checked or read
 * back here.
 */
#include "chart/normform.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tvn::chart::scalingform {

namespace {

constexpr int kRow = 25;  // every widget of the form is one row high

// Equal minimum and maximum sizes pin the widget, so the layout can neither stretch nor squeeze
// it.
void fixed(QWidget *w, int width)
{
    w->setMinimumSize(width, kRow);
    w->setMaximumSize(width, kRow);
}

// Pins the height alone; QWIDGETSIZE_MAX is Qt's "no limit", so the width follows the grid column.
void rowHigh(QWidget *w)
{
    w->setMinimumSize(0, kRow);
    w->setMaximumSize(QWIDGETSIZE_MAX, kRow);
}

// The dialog is the parent and so deletes the widget. The object name is what connectSlotsByName
// and findChild look for.
template <class W> W *named(QDialog *dialog, const char *name)
{
    auto *w = new W(dialog);
    w->setObjectName(QLatin1String(name));
    return w;
}

// The width also picks the style: 80 gives a centred label of that fixed width, 0 a label that
// stretches with its column and keeps the default alignment.
QLabel *caption(QDialog *dialog, const char *name, int width)
{
    auto *l = named<QLabel>(dialog, name);
    if (width > 0) {
        fixed(l, width);
        l->setAlignment(Qt::AlignCenter);
    } else {
        rowHigh(l);
    }
    return l;
}

// Decimals before the range and the value, so the value is not rounded to the default two.
QDoubleSpinBox *number(QDialog *dialog, const char *name, int decimals, double lo, double hi, double value)
{
    auto *box = named<QDoubleSpinBox>(dialog, name);
    fixed(box, 100);
    box->setDecimals(decimals);
    box->setMinimum(lo);
    box->setMaximum(hi);
    box->setValue(value);
    return box;
}

}  // namespace

void Ui_Dialog::setupUi(QDialog *dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("Dialog"));
    dialog->resize(360, 265);
    dialog->setMinimumSize(360, 265);
    dialog->setMaximumSize(360, 265);
    // Given the dialog as parent, this becomes its top layout; the grids are made without one and
    // are taken over by addLayout.
    verticalLayout = new QVBoxLayout(dialog);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));

    gridLayout_4 = new QGridLayout();
    gridLayout_4->setObjectName(QStringLiteral("gridLayout_4"));
    label = caption(dialog, "label", 60);
    gridLayout_4->addWidget(label, 0, 0);
    comboBox_normype = named<QComboBox>(dialog, "comboBox_normype");
    rowHigh(comboBox_normype);
    gridLayout_4->addWidget(comboBox_normype, 0, 1);
    verticalLayout->addLayout(gridLayout_4);

    // Cells are filled out of order, so the coordinates matter: captions sit in columns 0 and 2,
    // fields in 1 and 3. Row 0 holds vmin and vmax, row 1 gamma and vcenter, row 2 ncolors and
    // halfrange. The Tab key follows the order of creation, so moving these lines changes it.
    gridLayout = new QGridLayout();
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    label_4 = caption(dialog, "label_4", 80);
    gridLayout->addWidget(label_4, 1, 2);
    gamma = number(dialog, "gamma", 2, -9e27, 1e31, 1.0);
    gridLayout->addWidget(gamma, 1, 1);
    label_3 = caption(dialog, "label_3", 80);
    gridLayout->addWidget(label_3, 0, 2);
    ncolors = named<QSpinBox>(dialog, "ncolors");
    rowHigh(ncolors);
    // The limits come first: a QSpinBox stops at 99 by default, and setValue(256) before
    // setMaximum would be cut to 99.
    ncolors->setMinimum(1);
    ncolors->setMaximum(256);
    ncolors->setValue(256);
    gridLayout->addWidget(ncolors, 2, 1);
    label_5 = caption(dialog, "label_5", 80);
    gridLayout->addWidget(label_5, 2, 2);
    label_6 = caption(dialog, "label_6", 0);
    gridLayout->addWidget(label_6, 1, 0);
    halfrange = number(dialog, "halfrange", 2, -1e26, 1e33, 4.0);
    gridLayout->addWidget(halfrange, 2, 3);
    label_8 = caption(dialog, "label_8", 0);
    gridLayout->addWidget(label_8, 2, 0);
    // vmax and vmin take three decimals, the other number boxes two: 0.125 stays exact here but
    // would be rounded to two places in gamma.
    vmax = number(dialog, "vmax", 3, -1e33, 1e27, 1.0);
    vmax->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
    gridLayout->addWidget(vmax, 0, 3);
    vcenter = number(dialog, "vcenter", 2, -1e35, 1e35, 0.0);
    gridLayout->addWidget(vcenter, 1, 3);
    label_2 = caption(dialog, "label_2", 0);
    gridLayout->addWidget(label_2, 0, 0);
    vmin = number(dialog, "vmin", 3, -1e18, 1e32, 0.0);
    gridLayout->addWidget(vmin, 0, 1);
    verticalLayout->addLayout(gridLayout);

    gridLayout_3 = new QGridLayout();
    gridLayout_3->setObjectName(QStringLiteral("gridLayout_3"));
    label_7 = caption(dialog, "label_7", 0);
    gridLayout_3->addWidget(label_7, 0, 0);
    normrange = named<QLineEdit>(dialog, "normrange");
    rowHigh(normrange);
    gridLayout_3->addWidget(normrange, 0, 1);
    verticalLayout->addLayout(gridLayout_3);

    buttonBox = named<QDialogButtonBox>(dialog, "buttonBox");
    rowHigh(buttonBox);
    buttonBox->setOrientation(Qt::Horizontal);
    buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttonBox->setCenterButtons(true);
    verticalLayout->addWidget(buttonBox);

    retranslateUi(dialog);
    QObject::connect(buttonBox, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // Looks through the dialog's children by name, so it comes after they are all created and
    // named.
    QMetaObject::connectSlotsByName(dialog);
}

// Touches texts only, so it can run again after a language change without losing what the user
// entered. A text with no translation comes back as the source string.
void Ui_Dialog::retranslateUi(QDialog *dialog)
{
    auto tr = [](const char *text) { return QCoreApplication::translate("Dialog", text); };
    dialog->setWindowTitle(tr("Cmap Normalization"));
    label->setText(tr("NormType"));
    label_4->setText(tr("vcenter"));
    label_3->setText(tr("Vmax"));
    label_5->setText(tr("halfrange"));
    label_6->setText(tr("gamma"));
    label_8->setText(tr("ncolors"));
    label_2->setText(tr("Vmin"));
    label_7->setText(tr("boundaries"));
}

}  // namespace tvn::chart::scalingform
