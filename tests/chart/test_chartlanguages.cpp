// The chart's parameter dialogs and editors answer the same record in English and in Chinese: each
// choice is made from the keyboard on the dialog's own box, and what the figure receives must not
// depend on the language the box shows its items in.
#include <QLineEdit>
#include <gtest/gtest.h>

#include "bothlanguages.h"
#include "chart/canvaseditor.h"
#include "chart/colormeshdialog.h"
#include "chart/endlessruleform.h"
#include "chart/figtextdialog.h"
#include "chart/guidedialogs.h"
#include "chart/psddialog.h"
#include "chart/scalingchooser.h"

using namespace tvn;
using namespace tvn::chart;
using namespace tvn::testing;

namespace {

// The title starts at "center" and "top", the first entries of the two canvas rows below. Item 0
// therefore chooses what is already set, while items 1 and 2 have to change the record.
Dict canvasRecord()
{
    Dict title;
    title.insert("label", "T");
    // A nested record is stored through toVariant(), as the title itself is further down.
    title.insert(
        "font", Dict{{"family", "DejaVu Sans"}, {"style", "normal"}, {"weight", "normal"}, {"size", 12.0}}.toVariant());
    title.insert("ha", "center");
    title.insert("va", "top");
    title.insert("pos", QVariantList{0.5, 0.98});
    title.insert("color", "black");
    Dict r;
    r.insert("figsize", QVariantList{16.0, 12.0});
    r.insert("facecolor", "white");
    r.insert("autolayout", false);
    for (const char *k : {"top", "bottom", "left", "right", "hspace", "wspace"})
        r.insert(k, 0.2);
    r.insert("suptitle", title.toVariant());
    return r;
}

// The alignment keys of the canvas rows lie in the nested title record, so that part is returned
// instead of the whole page's settings.
Dict suptitleOf(CanvasWholefigtreeer &page)
{
    return page.readsetting().dict("suptitle");
}

// Takes a dialog whose choice is already made, fills in the same length, 256, for the sides and
// detrend rows alike, and then reads the record.
Dict spectrumRecord(Spectrumsetup &d)
{
    d.lineEdit_nfft->setText("256");
    return d.getparm();
}

// getparm() has to run before textparm() is read: its own return value is dropped and the record
// comes from the "value" part of textparm().
Dict textRecord(MpltextEditer &d)
{
    d.lineEdittext->setText("note");
    d.getparm();
    return d.textparm().dict("value");
}

// The least a text editor is opened with here: a null model and a position at 0.5, 0.5.
Dict textAt()
{
    return Dict{{"model", QVariant()}, {"eventsite", QVariantList{0.5, 0.5}}};
}

}  // namespace

TEST(ChartDialogsInBothLanguages, SameChoiceSameRecord)
{
    // A row gives a label, the record key, the values in the order of the box's items, and a
    // function from item index to record. For "linetype", index 1 stands for "HLine". The
    // functions build their dialog themselves, so its items are made in the language in force at
    // the call, and no choice carries over from an earlier index.
    expectSameRecordsInBothLanguages({
        {"infinite line, kind",
         "linetype",
         {"VLine", "HLine", "slopeline"},
         [](int i) {
             InfinityLineparm d;
             chooseItem(d.form().comboBox_linetype, i);
             return d.getparm();
         }},
        {"infinite line, coordinates",
         "tansform",
         {"axes", "data"},
         [](int i) {
             InfinityLineparm d;
             // Item 2 is "slopeline" in the row above. The kind is set first, so that the
             // coordinates are chosen with a sloped line in place; the next row does the same.
             chooseItem(d.form().comboBox_linetype, 2);
             chooseItem(d.form().comboBox_trans, i);
             return d.getparm();
         }},
        {"infinite line, given by",
         "by",
         {"slope", "coord"},
         [](int i) {
             InfinityLineparm d;
             chooseItem(d.form().comboBox_linetype, 2);
             chooseItem(d.form().comboBox_by, i);
             return d.getparm();
         }},
        {"power spectrum, sides",
         "sides",
         {"default", "onesided", "twosided"},
         [](int i) {
             Spectrumsetup d;
             chooseItem(d.comboBox_side, i);
             return spectrumRecord(d);
         }},
        {"power spectrum, detrend",
         "detrend",
         {"none", "default", "mean", "linear"},
         [](int i) {
             Spectrumsetup d;
             chooseItem(d.comboBox_detrend, i);
             return spectrumRecord(d);
         }},
        {"heat map start, x ticks",
         "xlabel",
         {"Header", "Name", "First Row", "None"},
         [](int i) {
             Warmgridstart d;
             chooseItem(d.xChoice(), i);
             return d.value();
         }},
        {"colour mesh start, y ticks",
         "ylabel",
         {"RowIndex", "First Column"},
         [](int i) {
             Coloemeshparm d;
             chooseItem(d.yChoice(), i);
             return d.value();
         }},
        {"text, horizontal alignment",
         "ha",
         {"left", "center", "right"},
         [](int i) {
             MpltextEditer d(textAt());
             chooseItem(d.textha, i);
             return textRecord(d);
         }},
        {"text, vertical alignment",
         "va",
         {"top", "center", "bottom"},
         [](int i) {
             MpltextEditer d(textAt());
             chooseItem(d.textva, i);
             return textRecord(d);
         }},
        {"colour normalisation",
         "normtype",
         {"Normalize", "LogNorm", "SymLogNorm", "PowerNorm", "CenteredNorm", "TwoSlopeNorm", "BoundaryNorm"},
         [](int i) {
             // The chooser opens on "Normalize" with limits 0 and 1, so index 0 keeps the type and
             // the other indices replace it.
             Uniformscalingchooser d(
                 Dict{{"normtype", "Normalize"}, {"value", Dict{{"vmin", 0.0}, {"vmax", 1.0}}.toVariant()}});
             chooseItem(d.comboBox_normype, i);
             d.normrange->setText("0,1,2");
             return d.getparm().value_or(Dict{{"refused", true}});
         }},
        {"canvas, title alignment",
         "ha",
         {"center", "left", "right"},
         [](int i) {
             CanvasWholefigtreeer page(canvasRecord(), true);  // the titles of a grid
             // The page is filled from its record before the choice and read after it; filling it
             // later could put the record's own alignment back over the chosen item.
             page.writesetting();
             chooseItem(page.comboBox_titleha, i);
             return suptitleOf(page);
         }},
        {"canvas, title baseline",
         "va",
         {"top", "center", "bottom"},
         [](int i) {
             CanvasWholefigtreeer page(canvasRecord(), true);  // the titles of a grid
             page.writesetting();
             chooseItem(page.comboBox_titleva, i);
             return suptitleOf(page);
         }},
    });
}
