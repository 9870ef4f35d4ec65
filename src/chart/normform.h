#pragma once
// The form of the colour-normalisation dialog: a norm-type row, a grid of the numeric norm
// parameters, a boundaries row and OK/Cancel. It only builds the widgets; which fields a norm
// takes, and reading them back, is the dialog's work (scalingchooser.h).
class QComboBox;
class QDialog;
class QDialogButtonBox;
class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QSpinBox;
class QVBoxLayout;

namespace tvn::chart::scalingform {

class Ui_Dialog {
public:
    QVBoxLayout *verticalLayout;
    QGridLayout *gridLayout_4, *gridLayout, *gridLayout_3;
    QLabel *label, *label_2, *label_3, *label_4, *label_5, *label_6, *label_7, *label_8;
    QComboBox *comboBox_normype;
    QDoubleSpinBox *gamma, *halfrange, *vmax, *vcenter, *vmin;
    QSpinBox *ncolors;
    QLineEdit *normrange;
    QDialogButtonBox *buttonBox;

    // Builds the form on `dialog` (fixed 360 x 265; named "Dialog" unless it has a name).
    void setupUi(QDialog *dialog);
    // The window title and the label texts, through the translator installed now.
    void retranslateUi(QDialog *dialog);
};

}  // namespace tvn::chart::scalingform
