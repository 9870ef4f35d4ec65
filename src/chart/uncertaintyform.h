#pragma once
// The error-bar editor (kind "errorbar"): the error lines (width, style, colour) and the markers at
// the bar ends (style, size, edge width, edge and face colour, fill style) of one error-bar record
// {exist, errorline: {...}, errormarker: {...}}. It is a page: the bar-set editor and the host
// dialog read it when they are read themselves; it has no apply button of its own.
#include "chart/elementeditors.h"

class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;

namespace tvn::chart {

// The form of the error-bar editor: eleven rows under two headings; the colour cells of rows 3, 8
// and 9 are left for the editor.
class Ui_errorEditerForm {
public:
    void setupUi(QWidget *form);
    void retranslateUi(QWidget *form);

    QFormLayout *formLayout;
    QLabel *splinesLabel_4, *label_3, *label_2, *label_5, *splinesLabel_5, *label_6, *label_7, *label_8, *label_9,
        *label_10, *label_11;
    QDoubleSpinBox *linewidth, *markersize, *markeredgewidth;
    QComboBox *comboBox_linestyle, *comboBox_markerstyle, *comboBox_fs;
};

class Uncertaintyform : public ElementEditor, public Ui_errorEditerForm {
    Q_OBJECT
public:
    // KeyError when the record lacks "errorline" or "errormarker". writesetting shows the record
    // the editor holds at that moment (settingparm, or what a host put there since).
    explicit Uncertaintyform(const Dict &parm, QWidget *parent = nullptr);
    // KeyError for a missing key, ValueError for a line style the list does not hold; the fields
    // set before keep their new values. A fill style the list does not hold leaves it as it is.
    void writesetting() override;
    // {exist: true, errorline, errormarker}, whatever the record held besides.
    Dict readsetting() const override;

    ColorLayout *linecolor, *eccolor, *fccolor;

private:
    void _initcontrol();
};

}  // namespace tvn::chart
