#pragma once
// The axes editor's form (axesform.ui): the Frame tab (title, face, aspect, spines, legend, grid),
// one tab per axis (label, limits, tick marks, major locator with one parameter page per locator
// class, minor locator, tick-label formatter with one page per formatter class, tick-label
// options) and the Common tab. Editors derive from Ui_FramerulerForm, put their colour and font
// fields into the cells the form leaves empty (rows 1, 2, 3, 8, 14, 15, 20 of formLayout_3; rows
// 2, 3, 19, 20 and tick-grid cell 1,1 of each axis tab; cell 1,0 of gridLayout) and reach every
// input by its object name.
//
// Beside the form, the rules that keep an axis tab consistent with its choices: which locator
// page and which formatter page show, and which formatters and minor locators a major locator
// allows.
#include <QStringList>

#include "chart/axesfields.h"
#ifndef Q_MOC_RUN
#include "ui_axesform.h"
#endif

class QComboBox;
class QSpinBox;
class QTabWidget;

namespace tvn::chart::axesform {

// The choices offered, as the plotting library names its classes. The locator list is in the
// order of every locator tab widget's pages, so a locator's index is its page.
QStringList locatorNames();
QStringList formatterNames();
QStringList logFormatterNames();

enum class Axis { X, Y, Z };

// The widgets of one axis tab that the rules read and change.
struct AxisChoices {
    QComboBox *major = nullptr;
    QTabWidget *locatorPages = nullptr;
    QComboBox *minor = nullptr;
    QSpinBox *minorNum = nullptr;
    QSpinBox *minorBase = nullptr;
    QComboBox *formatter = nullptr;
    QTabWidget *formatterPages = nullptr;
    // What a formatter page's object name adds to the class name: "", "_y", "_z".
    QString pageSuffix;
};

AxisChoices axisChoices(Ui_FramerulerForm &form, Axis axis);

// The major locator chose: its page shows (hidden for locators without parameters); the formatter
// and minor-locator lists are rebuilt for it, a logarithmic locator offering only the logarithmic
// ones, and the minor choice follows the major one (fixed for categorical and fixed locators).
void followMajor(const AxisChoices &axis);
// The minor locator chose: its count field is open only to MaxNLocator and LinearLocator, its
// base field to none; multiple and fixed minor locators leave both as they were.
void followMinor(const AxisChoices &axis);
// The formatter chose: its page (found by object name) becomes current, and the page widget shows
// only for formatters with parameters. A formatter without a page leaves the current page.
void followFormatter(const AxisChoices &axis);

// The scale the major locator draws: "log" for LogLocator, "symlog" for SymmetricalLogLocator,
// "linear" for every other one.
QString scaleOf(const QString &majorLocator);
// The scale box at the top of an axis tab ("linear", "log", "symlog") shows the major locator's
// scale; choosing a scale there chooses its locator (LogLocator, SymmetricalLogLocator, or
// AutoLocator in place of a logarithmic one). A scale whose locator the major list lacks is off.
void followScale(QComboBox *scale, const QComboBox *major);
void bindScale(QObject *context, QComboBox *scale, QComboBox *major);
// Puts the scale row ("Scale:" and its box, named "<letter>scale") at the top of an axis tab,
// above its scrolling form, so the scale is in sight whatever the form shows; the box.
QComboBox *addScaleRow(QWidget *axisTab, const QString &axisLetter);

// Fills the three choice lists of an axis tab (locators twice, formatters then logarithmic
// formatters) and then connects their index changes to the rules, so that filling runs none.
void bindChoices(QObject *context, const AxisChoices &axis);
// The Frame tab's four spine position-kind boxes are 65 px wide, too narrow for "outward" beside
// the style's drop-down arrow: they get a style that narrows the arrow (to no less than 9 px) and
// then the text's left margin as far as their longest entry needs, so every entry shows whole. A
// theme's style sheet that draws combo boxes itself lays them out its own way. The style belongs
// to `owner`, which must outlive the boxes' use of it (the form's own widget).
void fitPositionKinds(Ui_FramerulerForm &form, QObject *owner);

// The Frame tab as the axes fields fill and read it: the form's widgets and the pickers an editor
// put into its cells, which the editors of this form name alike (titlefont, titlecolor, axfc,
// splinecolor, lgfont, lgcolor, gridcolor).
template <class Editor> chart::axesfields::FrameFields frameFields(const Editor &e)
{
    chart::axesfields::FrameFields f;
    f.title = e.axtitleEdit;
    f.titleFont = e.titlefont;
    f.titleColor = e.titlecolor;
    f.face = e.axfc;
    f.aspectType = e.aspecttype;
    f.aspectValue = e.acpectvalue;
    f.spineWidth = e.spWidth;
    f.spineColor = e.splinecolor;
    f.spines = {{{e.checkBox_spBottom, e.bottompostype, e.bottompossite},
                 {e.checkBox_spTop, e.toppostype, e.toppossite},
                 {e.checkBox_spleft, e.leftpostype, e.leftpossite},
                 {e.checkBox_spRight, e.rightpostype, e.rightpossite}}};
    f.legendShown = e.legendshow;
    f.legendPlace = e.comboBox_legendloc;
    f.legendFrame = e.frameonShow;
    f.legendFont = e.lgfont;
    f.legendColor = e.lgcolor;
    f.legendColumns = e.lgncol;
    f.gridShown = e.gridshow;
    f.gridWidth = e.gridlw;
    f.gridStyle = e.gridls;
    f.gridColor = e.gridcolor;
    return f;
}

}  // namespace tvn::chart::axesform
