#pragma once
// The marginal-axes editor: a main axes with a histogram axes above it (its y axis edited on the
// "marginX" page) and one at its right (its x axis on "marginY"), shown on the sidecar form. Its
// settings are three flat records, in the order main axes, marginal x axes, marginal y axes.
//
// The constructor builds and wires the form and fills nothing; writesetting shows the three
// records, readsetting gives them back. A fill stops at the first key a record lacks or value a
// widget cannot take (KeyError, IndexError, TypeError, ValueError), keeping what it set before.
// readsetting gives every value the user left alone exactly as the record held it, so an
// untouched round trip changes nothing; the page readers (readaxsetting, ...) give what the
// widgets show: the main record has 84 keys, each marginal record 50, in a fixed order.
//
// Choosing a major locator rebuilds the formatter list (only the logarithmic formatters after a
// logarithmic locator) and, on the main axes, the minor list; each choice opens only the number
// fields its class takes.
#include <QVariant>
#include <QWidget>

#include "base/dict.h"
#include "chart/axeseditrules.h"
#include "chart/axesfields.h"
#include "chart/sidecarform.h"
#include "widgets/colorbutton.h"

namespace tvn::chart {

class AxesmarginalEdit : public QWidget, public sidecarform::Ui_AxesMarginalEditerForm {
    Q_OBJECT
public:
    // `flatruler`: a list of three records (Dicts), or None for an editor that shows nothing yet.
    explicit AxesmarginalEdit(const QVariant &flatruler, QWidget *parent = nullptr);

    const QVariant &flatruler() const { return m_flatruler; }
    // What the next writesetting shows; until then the form and its reading stay with the records
    // it was filled from.
    void setFlatruler(const QVariant &flatruler) { m_flatruler = flatruler; }

    const QStringList locator, formatter, logformatter;
    // the tick directions, kept as the earlier axes editor keeps them; nothing reads them here
    const QStringList tickpos;

    widgets::Fontlayout *titlefont, *lgfont, *xlfont, *xtlfont, *ylfont, *ytlfont, *mxylfont, *mxytlfont, *myxlfont,
        *myxtlfont;
    widgets::ColorLayout *titlecolor, *axfc, *splinecolor, *lgcolor, *gridcolor, *xlcolor, *xtcolor, *xtlcolor,
        *ylcolor, *ytcolor, *ytlcolor, *mxfccolor, *mxsplinecolor, *mxgridcolor, *mxylcolor, *mxytcolor, *mxytlcolor,
        *myfccolor, *mysplinecolor, *mygridcolor, *myxlcolor, *myxtcolor, *myxtlcolor;

    static axesrules::LineStyles linestyle() { return axesrules::linestyle(); }

    // TypeError for a flatruler that is no list, ValueError for one of another length, before
    // any widget changes; then the three fills in order, the first failure ending it.
    void writesetting();
    void writeaxsetting(const Dict &flatruler);
    void writeaxhistXsetting(const Dict &flatruler);
    void writeaxhistYsetting(const Dict &flatruler);

    // The three records, untouched values as stored (see above).
    QVariantList readsetting() const;
    Dict readaxsetting() const;
    Dict readaxXsetting() const;
    Dict readaxYsetting() const;

    // Emits applyall with readsetting's list; a failed reading throws and sends nothing.
    void applytoall();

signals:
    // The list of three records.
    void applyall(const QVariantList &records);

public slots:
    void updatextmajor();
    void updatextminor();
    void updatexfmt();
    void updateytmajor();
    void updateytminor();
    void updateyfmt();
    void updateaxhistXtmajor();
    void updateaxhistXfmt();
    void updateaxhistYmajor();
    void updateaxhistYfmt();

private:
    // The widgets of one edited axis; the marginal pages have no minor locator.
    struct AxisPage {
        QString letter;  // the axis the keys name: "x" or "y"
        QLineEdit *label;
        QComboBox *labelloc;
        QDoubleSpinBox *lpad;
        widgets::Fontlayout *lfont;
        widgets::ColorLayout *lcolor;
        QDoubleSpinBox *limmin, *limmax;
        QComboBox *tickpos, *tickstyle;
        QDoubleSpinBox *ticklength, *tickwidth, *tickspad;
        widgets::ColorLayout *tcolor;
        QComboBox *major;
        QSpinBox *num, *base;
        QComboBox *minor;  // null on the marginal pages
        QSpinBox *mlNum, *mlBase;
        QComboBox *fmt;
        QLineEdit *tlfmt, *tlunit;
        QSpinBox *tlvmax;
        widgets::Fontlayout *tlfont;
        widgets::ColorLayout *tlcolor;
        QSpinBox *tldeg;
    };
    static axesfields::AxisFields fieldsOf(const AxisPage &page);
    void writeAxis(const AxisPage &page, const Dict &rec);
    void showMajor(const AxisPage &page, const Dict &rec);
    void showMinor(const AxisPage &page, const Dict &rec);
    void showFormatter(const AxisPage &page, const Dict &rec);
    Dict readAxis(const AxisPage &page) const;
    void followMajor(const AxisPage &page);
    void followFormatter(const AxisPage &page);
    void followMinor(const AxisPage &page);
    // The three records as the widgets show them.
    QVariantList readWidgets() const;

    QVariant m_flatruler;
    // the main page's face, spines (shown by the bottom one), legend and grid; the marginal pages'
    // face, spines side by side and grid
    axesfields::FrameFields m_mainFrame, m_xFrame, m_yFrame;
    AxisPage m_x{}, m_y{}, m_mxy{}, m_myx{};
    // The records the last writesetting filled the form from, and what the widgets showed right
    // after it completed.
    QVariantList m_written, m_shown;
    // The records the form stands for: those it was filled from, the given ones before any fill.
    QVariantList shownRecords() const;
};

// The editor's three records from the axes records ({"faceparm", "xaxisparm", "yaxisparm"}) of a
// main axes, the histogram axes above it and the one at its right: the main record holds the main
// axes' face, x and y sections, the upper one its face and y section, the right one its face and x
// section, each flattened in that order. KeyError for a section a record lacks.
QVariantList marginalRecords(const Dict &main, const Dict &top, const Dict &right);

}  // namespace tvn::chart
