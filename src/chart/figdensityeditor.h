#pragma once
// The editor of the density scatter (kind "scatterkde2"): the points (legend, opacity, colour
// map, colour limits, size, marker), the colour bar's ticks and tick labels, its place and its
// label. It reads the element's flat record and gives back a new record of the 33 keys the
// element applies, in their fixed order. The norm button chooses the norm (scalingchooser.h);
// the record holds the norm chosen last, or the one given while none was.
#include "chart/elementeditors.h"

class QCheckBox;
class QPushButton;
class QSpinBox;

namespace tvn::chart {

// A font of a record: family, style, weight (a name or a number) and size, in one font picker.
struct FontControls {
    Fontlayout *font = nullptr;
    void build(QWidget *owner, QFormLayout *form, const QString &what);
    void write(const Dict &rec, const QString &suffix);
    // Into `rec` as fontname_<suffix>, fontstyle_<suffix>, fontweight_<suffix>, fontsize_<suffix>.
    void read(Dict &rec, const QString &suffix) const;
};

class SCEditer2 : public ElementEditor {
    Q_OBJECT
public:
    explicit SCEditer2(const Dict &parm, QWidget *parent = nullptr);
    // KeyError "'key'" for a key the record lacks; ValueError for a locator, formatter or marker
    // the lists do not hold.
    void writesetting() override;
    Dict readsetting() const override;
    const Dict &normparm() const { return m_norm; }

public slots:
    // Opens the norm chooser on the norm in use; a chosen norm replaces it and shows its kind,
    // a cancelled chooser changes nothing.
    void getnormparm();

public:
    // The locator and formatter names offered, in the editor's order.
    static const QStringList &locators();
    static const QStringList &formatters();

    QLineEdit *legend, *cmapName, *fmt, *unit, *ylabel;
    QDoubleSpinBox *alpha, *climLow, *climHigh, *s, *lengthYt, *widthYt, *padYt, *xmax, *fmtBase, *lctBase, *pad,
        *fraction, *aspect, *padYl;
    QSpinBox *lut, *nbins, *numticks;
    QComboBox *marker, *ylocator, *yfmt, *location, *blloc;
    QLineEdit *normtype;  // the kind of the norm in use, read-only: the button changes it
    QPushButton *norm_pbt;
    ColorLayout *colorYt, *colorYtl, *fontcolorYl;
    QCheckBox *barvis;
    FontControls tickFont, labelFont;

private:
    void enableValueFields();
    Dict m_norm;
};

}  // namespace tvn::chart
