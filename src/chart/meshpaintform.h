#pragma once
// The colour-mesh editor (kinds "quadmesh", "colormesh", "heatmesh", "surface3d"): the colour map
// and its number of colours, the norm (through the normalisation dialog), the colour limits, alpha,
// and the whole colour bar: ticks, tick locator and formatter with their values, tick-label font,
// visibility, side, spacing, size and label. writesetting shows a 31-key record; readsetting gives
// a new one of the same keys.
#include "chart/colourmapped.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QGridLayout;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace tvn::chart {

// The form: rows 0-4 the mesh's label, colour map, norm, limits and alpha; rows 5-15 the bar.
class Ui_pcmedit {
public:
    void setupUi(QWidget *pcmedit);
    void retranslateUi(QWidget *pcmedit);

    QFormLayout *formLayout;
    QGridLayout *gridLayout_4, *gridLayout, *gridLayout_2, *gridLayout_33, *gridLayout_36, *gridLayout_8, *gridLayout_3,
        *gridLayout_5, *gridLayout_10;
    QLabel *label, *label_2, *label_15, *label_13, *label_4, *label_5, *label_6, *label_14;
    QLabel *label_126, *label_128, *splinesLabel_24, *label_127, *label_129, *label_125, *splinesLabel_22, *label_131,
        *label_156, *label_155, *label_148, *label_25, *label_26, *label_9, *label_8, *label_24, *label_23, *label_10,
        *label_11, *label_27, *label_29, *label_28, *label_30;
    QLineEdit *pcmlabeledit, *normlineEdit, *barfmt, *barunit, *baryl;
    QComboBox *comboBox_cmap, *barlocator, *barformatter, *barlabelpos, *barpos;
    QSpinBox *lut, *barlocatorBase, *barlocatorNum, *barvmax;
    QPushButton *norm_pbt;
    QDoubleSpinBox *clim_min, *clim_max, *coloralpha, *bartickspad, *barticklength, *bartickwidth, *barlabelpad,
        *barfraction, *barspacing, *baraspect;
    QCheckBox *barvis;
};

class Meshpaintform : public ColourMappedEditor, public Ui_pcmedit {
    Q_OBJECT
public:
    explicit Meshpaintform(const Dict &meshpaintpanel, QWidget *parent = nullptr);
    Dict readControls() const override;

protected:
    void writeControls() override;
};

}  // namespace tvn::chart
