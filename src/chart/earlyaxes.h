#pragma once
// The earlier axes editor: one flat axes settings record (title, face, aspect, spines, legend,
// grid and, per axis, label, limits, ticks, locators, formatter and tick labels) on the axes form
// (axesform.ui) that the current axes editor uses too. The form's widgets become the editor's
// members; the editor adds what the earlier record needs and the form lacks: the count and base
// of each major locator (xlocatorNum, xlocatorBase, ylocatorNum, ylocatorBase), the maximum of the
// percent formatter (xtlvmax, ytlvmax) and the y tick positions "left" and "right". The limit
// fields are the form's text fields, written and read as numbers.
//
// The constructor builds and wires the form and shows nothing; the owner calls writesetting,
// which goes through the record section by section (common tab, then per axis label, limits and
// ticks, major locator, minor locator, formatter, tick labels) and stops at the first key the
// record lacks or value a widget cannot take (KeyError, TypeError, ValueError), leaving what it
// wrote so far. Choosing a locator or formatter runs the slots at once (signals are never
// blocked), also inside writesetting. readsetting gives a new record of the 100 keys of
// recordKeys(), or fails as a whole; applytoall sends it through applyall. No window opens the
// editor: tools/earlyaxes-demo shows it.
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include <QString>
#include <QStringList>
#include <QWidget>

#include "base/dict.h"
#include "chart/axeseditrules.h"
#include "chart/axesfields.h"
#include "chart/axesform.h"
#include "widgets/colorbutton.h"

class QSpinBox;

namespace tvn::chart::flatruler {

// The keys of the record readsetting gives, in its order: 38 of the Frame tab, then 31 per axis.
const QStringList &recordKeys();

class AxesEdit : public QWidget, public Ui_FramerulerForm {
    Q_OBJECT
public:
    // `flatruler` is the record the editor shows, or none: construction reads nothing of it.
    explicit AxesEdit(std::optional<Dict> flatruler, QWidget *parent = nullptr);

    const std::optional<Dict> &flatruler() const { return m_flatruler; }
    // The next writesetting shows what an owner sets here.
    void setFlatruler(std::optional<Dict> record) { m_flatruler = std::move(record); }

    // The tick directions of the form's direction lists.
    const QStringList tickpos;
    const QStringList locator, formatter, logformatter;

    widgets::Fontlayout *titlefont = nullptr, *lgfont = nullptr, *xlfont = nullptr, *xtlfont = nullptr,
                        *ylfont = nullptr, *ytlfont = nullptr, *allfont = nullptr;
    widgets::ColorLayout *titlecolor = nullptr, *axfc = nullptr, *splinecolor = nullptr, *lgcolor = nullptr,
                         *gridcolor = nullptr, *xlcolor = nullptr, *xtcolor = nullptr, *xtlcolor = nullptr,
                         *ylcolor = nullptr, *ytcolor = nullptr, *ytlcolor = nullptr;
    QSpinBox *xlocatorNum = nullptr, *xlocatorBase = nullptr, *ylocatorNum = nullptr, *ylocatorBase = nullptr;
    QSpinBox *xtlvmax = nullptr, *ytlvmax = nullptr;
    // The scale row at the top of each axis tab (chart::axesform::addScaleRow).
    QComboBox *xscale = nullptr, *yscale = nullptr;

    // The grid line styles: the codes the record keeps and the names the list shows.
    static axesrules::LineStyles linestyle() { return axesrules::linestyle(); }

    void writesetting();
    Dict readsetting() const;

public slots:
    void reverseXlim();
    void reverseYlim();
    void updatextmajor();
    void updatextminor();
    void updatexfmt();
    void updateytmajor();
    void updateytminor();
    void updateyfmt();
    // Sends readsetting's record through applyall; nothing when the reading fails.
    void applytoall();

signals:
    void applyall(const tvn::Dict &flatruler);

private:
    // The widgets of one axis tab and the letter its keys carry.
    struct AxisWidgets {
        QString a;
        QLineEdit *label, *limmin, *limmax, *tlfmt, *tlunit;
        QComboBox *labelloc, *tickpos, *tickstyle, *major, *minor, *fmt;
        QDoubleSpinBox *lpad, *ticklength, *tickwidth, *tickspad;
        QSpinBox *mlNum, *mlBase, *tldeg, *locatorNum, *locatorBase, *tlvmax;
        widgets::Fontlayout *lfont, *tlfont;
        widgets::ColorLayout *lcolor, *tcolor, *tlcolor;
    };
    AxisWidgets axis(int index) const;
    void addLocatorFields(QFormLayout *page, QTabWidget *locatorPages, QSpinBox *&num, QSpinBox *&base);
    void addPercentField(QTabWidget *formatterPages, const QString &pageName, QSpinBox *&vmax);
    const Dict &record() const;
    void writeCommon(const Dict &d);
    static axesfields::AxisFields fieldsOf(const AxisWidgets &w);
    axesfields::FrameFields frameFields() const;
    void writeMajor(const AxisWidgets &w, const Dict &d);
    void writeMinor(const AxisWidgets &w, const Dict &d);
    void writeFormatter(const AxisWidgets &w, const Dict &d, bool lockFormatField);
    void followMajor(const AxisWidgets &w);
    void followFormatter(const AxisWidgets &w);
    static void reverse(QLineEdit *lower, QLineEdit *upper);

    std::optional<Dict> m_flatruler;
};

}  // namespace tvn::chart::flatruler
