#pragma once
// The axes editor: one axes settings record ({"faceparm", "xaxisparm", "yaxisparm", and for 3-D
// axes "zaxisparm"}) shown in the axes form and read back from it. The constructor builds and
// wires the form and fills nothing; an owner calls writesetting, and on OK or Apply takes
// readsetting. A section the record lacks (an axis shared with another axes) disables its tab and
// stays out of both directions.
//
// Writes and reads stop at the first key the record lacks or value a widget cannot take (KeyError,
// TypeError, ValueError): a failed read gives no record. readsetting gives back every value the
// user left alone exactly as the record held it, so an untouched OK changes nothing; the section
// readers (readfaceparm, readxaxisparm, ...) give what the widgets show.
#include <array>

#include <QString>
#include <QStringList>
#include <QWidget>

#include "base/dict.h"
#include "chart/axeseditor.h"
#include "chart/axeseditrules.h"
#include "chart/axesfields.h"
#include "chart/axesform.h"
#include "widgets/colorbutton.h"

namespace tvn::chart {

class AxesEdit : public AxesEditor, public Ui_FramerulerForm {
    Q_OBJECT
public:
    explicit AxesEdit(const Dict &flatruler, const QString &obname = {}, QWidget *parent = nullptr);

    // flatruler() is the editor's own copy of the record; an owner may replace its sections
    // (setFlatruler) and write again.
    bool hasface = false, hasxaxis = false, hasyaxis = false, haszaxis = false;
    const QStringList locator, formatter, logformatter;

    // The colour and font fields of the sections present (null for an absent section).
    widgets::Fontlayout *titlefont = nullptr, *lgfont = nullptr;
    widgets::ColorLayout *titlecolor = nullptr, *axfc = nullptr, *splinecolor = nullptr, *lgcolor = nullptr,
                         *gridcolor = nullptr;
    widgets::Fontlayout *xlfont = nullptr, *xtlfont = nullptr, *ylfont = nullptr, *ytlfont = nullptr, *zlfont = nullptr,
                        *ztlfont = nullptr;
    widgets::ColorLayout *xlcolor = nullptr, *xtcolor = nullptr, *xtlcolor = nullptr, *ylcolor = nullptr,
                         *ytcolor = nullptr, *ytlcolor = nullptr, *zlcolor = nullptr, *ztcolor = nullptr,
                         *ztlcolor = nullptr;
    widgets::Fontlayout *allfont = nullptr;
    // The scale row at the top of each axis tab (chart::axesform::addScaleRow).
    QComboBox *xscale = nullptr, *yscale = nullptr, *zscale = nullptr;

    static axesrules::LineStyles linestyle() { return axesrules::linestyle(); }

    // ---- the record ----
    void writesetting() override;
    // The record the form shows: the present sections in the order face, x, y, z, where every
    // value the user left alone is the stored one.
    Dict readsetting() const override;
    void writefaceparm(const Dict &faceparm);
    void writexaxisparm(const Dict &xaxisparm);
    void writeyaxisparm(const Dict &yaxisparm);
    void writezaxisparm(const Dict &zaxisparm);
    // What the widgets of one tab show, as a new section.
    Dict readfaceparm() const;
    Dict readxaxisparm() const;
    Dict readyaxisparm() const;
    Dict readzaxisparm() const;

public slots:
    void updatexfuncediter();
    void updateyfuncediter();
    void updatezfuncediter();
    void reverseXlim();
    void reverseYlim();
    void reverseZlim();
    void updatextmajor();
    void updatextminor();
    void updatexfmt();
    void updateytmajor();
    void updateytminor();
    void updateyfmt();
    void updateztmajor();
    void updateztminor();
    void updatezfmt();
    // Emits applyall with the editor's object name and readsetting's record.
    void applytoall();

private:
    // The widgets of one axis tab.
    struct AxisTab {
        int index;  // 0 x, 1 y, 2 z
        QString a;  // the letter the keys carry
        QLineEdit *label, *limmin, *limmax, *multBase, *strfmt, *engUnit, *engSep, *funcParm;
        QComboBox *labelloc, *tickpos, *tickstyle, *major, *minor, *fmt, *func;
        QDoubleSpinBox *lpad, *ticklength, *tickwidth, *tickspad, *symLinthresh;
        QSpinBox *mlNum, *mlBase, *tldeg, *linNumticks, *maxNbins, *logBase, *logNumticks, *symBase, *symNumticks,
            *fixNbins, *pctXmax, *pctDecimals;
        QCheckBox *maxInt;
        widgets::Fontlayout **lfont, **tlfont;
        widgets::ColorLayout **lcolor, **tcolor, **tlcolor;
        QFormLayout *form;
        QGridLayout *tickGrid;
        chart::axesform::AxisChoices choices;
    };
    AxisTab tab(int index);
    void buildAxisTab(const AxisTab &t);
    axesfields::AxisFields fieldsOf(const AxisTab &t) const;
    axesfields::FrameFields frameFields() const;
    void writeAxis(const AxisTab &t, const Dict &s);
    // The locators and formatter of an axis and the fields each choice opens.
    void writeChoices(const AxisTab &t, const Dict &s, bool x);
    Dict readAxis(const AxisTab &t) const;
    void updateFuncEditor(const AxisTab &t);
    // Every present section as the widgets show it (readsetting before the untouched values).
    Dict readWidgets() const;

    std::array<AxisTab, 3> m_tabs;
    // What the widgets showed right after the last writesetting.
    Dict m_shown;
};

}  // namespace tvn::chart
