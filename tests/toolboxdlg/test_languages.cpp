// The toolbox's parameter dialogs answer the same record in English and in Chinese: each choice is
// made from the keyboard on the dialog's own box; an input is the item's place, every other choice
// the name the analysis takes.
#include <gtest/gtest.h>

#include "bothlanguages.h"
#include "toolboxdlg/exportdialogs.h"
#include "toolboxdlg/extractdialog.h"
#include "toolboxdlg/spectraldialogs.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QStyle>
#include <QStyleOptionComboBox>

using namespace tvn;
using namespace tvn::toolboxdlg;
using namespace tvn::toolboxdlg::optionboxes;
using namespace tvn::testing;

namespace {

// Builds the row for a dialog's input box: item i must put the number i under "input", so 5 items
// expect 0, 1, 2, 3, 4. The dialog type must offer a constructor taking a parent and a path, a
// comboBox_input and getparm().
template <class Dialog> ChoiceRow inputRow(const char *name, int items)
{
    QVariantList places;
    for (int i = 0; i < items; ++i)
        places << qlonglong(i);
    return {name, "input", places, [](int i) {
                // A new dialog for each item, so no earlier choice carries over.
                Dialog d(nullptr, "/wf");
                chooseItem(d.comboBox_input, i);
                return d.getparm();
            }};
}

}  // namespace

TEST(ToolboxDialogsInBothLanguages, SameChoiceSameRecord)
{
    // In each row the expected values stand in the order of the box's items: the value at place i
    // is what choosing item i must give. Reordering a box means reordering its list here.
    expectSameRecordsInBothLanguages({
        inputRow<SpectrumoptionsEditerDialog>("PSD, input", 5),
        inputRow<STFTwholefigtreeerDialog>("STFT, input", 5),
        inputRow<SuperletswholefigtreeerDialog>("Superlets, input", 5),
        inputRow<RCplotwholefigtreeerDialog>("RCplot, input", 5),
        inputRow<ExportTableDialog>("export table, input", 4),
        inputRow<ExportRawdataDialog>("export trace, input", 4),
        {"PSD, file type",
         "suffix",
         {".mat", ".npy", ".csv", ".txt", ".xlsx"},
         [](int i) {
             SpectrumoptionsEditerDialog d(nullptr, "/wf");
             chooseItem(d.comboBox_suffix, i);
             return d.getparm();
         }},
        {"PSD, detrend",
         "spectrumoptions/detrend",
         {"constant", "linear"},
         [](int i) {
             SpectrumoptionsEditerDialog d(nullptr, "/wf");
             chooseItem(d.comboBox_detrend, i);
             return d.getparm();
         }},
        {"PSD, scaling",
         "spectrumoptions/scaling",
         {"density", "spectrum"},
         [](int i) {
             // In this dialog the member comboBox holds the scaling; in the trace export below,
             // the same name is the file type.
             SpectrumoptionsEditerDialog d(nullptr, "/wf");
             chooseItem(d.comboBox, i);
             return d.getparm();
         }},
        {"STFT, detrend",
         "stftparm/detrend",
         {"constant", "linear", false},
         [](int i) {
             // The third choice is the boolean false, not a text.
             STFTwholefigtreeerDialog d(nullptr, "/wf");
             chooseItem(d.comboBox_detrend, i);
             return d.getparm();
         }},
        {"Superlets, file type",
         "suffix",
         {".mat", ".csv", ".npy", ".xlsx"},
         [](int i) {
             // The file types come in a different order than in the PSD dialog, where .npy
             // precedes .csv, so the lists cannot be shared.
             SuperletswholefigtreeerDialog d(nullptr, "/wf");
             chooseItem(d.comboBox_suffix, i);
             return d.getparm();
         }},
        {"RCplot, pixels",
         "plotparm/pixel",
         {"0", "128", "256", "512", "1024", "2048", "4096"},
         [](int i) {
             // The pixel counts are chosen in comboBox_window and reach the record as text, "0"
             // included.
             RCplotwholefigtreeerDialog d(nullptr, "/wf");
             chooseItem(d.comboBox_window, i);
             return d.getparm();
         }},
        {"export trace, file type",
         "suffix",
         {".mat", ".csv", ".txt", ".npy"},
         [](int i) {
             ExportRawdataDialog d(nullptr, "/wf");
             chooseItem(d.comboBox, i);
             return d.getparm();
         }},
        {"event extraction, direction",
         "is_up",
         {false, true},
         [](int i) {
             // The direction is a bool taken from the item's place: 0 gives false, 1 gives true.
             Extractdialog d(nullptr, std::nullopt, std::pair{100.0, 80.0});
             chooseItem(d.findChild<QComboBox *>("comboBox_signalDirection"), i);
             return d.getInput();
         }},
    });
}

// Each model name shows whole in the model box once chosen and in its open list, in both
// languages, for both openers: a box held to 100 pixels cut "singleStepOriginal" to
// "singleStepOri…".
TEST(ToolboxDialogsInBothLanguages, TheModelBoxShowsEveryNameWhole)
{
    // Collects the names that do not fit instead of failing at the first, so one run lists them
    // all for a language; an empty list means success.
    const auto clipped = [] {
        QStringList cut;
        for (const Extractdialog::Opener opener :
             {Extractdialog::Opener::Toolbox, Extractdialog::Opener::RecordingWindow}) {
            Extractdialog d(nullptr, std::nullopt, std::nullopt, opener);
            QComboBox *box = d.findChild<QComboBox *>("comboBox_model");
            for (int i = 0; i < box->count(); ++i) {
                // The choice comes first because the measurements below use the box's current
                // text.
                chooseItem(box, i);
                QStyleOptionComboBox opt;
                // initFrom copies only what widgets have in common, such as rectangle, font and
                // state; the text must be set separately.
                opt.initFrom(box);
                opt.currentText = box->currentText();
                // The edit field is the part of the box left for text, without frame and arrow, so
                // the width of the whole box would be too generous a measure.
                const QRect field =
                    box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box);
                const int text = box->fontMetrics().horizontalAdvance(box->currentText());
                // Equal widths pass: a name of 110 pixels fits a field of 110 but is reported for
                // one of 109.
                if (field.width() < text)
                    cut << QStringLiteral("box: %1 (%2 of %3 px)").arg(box->currentText()).arg(field.width()).arg(text);
                // The open list is measured with its own font and its viewport, which leaves out
                // frame and scroll bar.
                const int listed = box->view()->fontMetrics().horizontalAdvance(box->itemText(i));
                if (box->view()->viewport()->width() < listed)
                    cut << QStringLiteral("list: %1").arg(box->itemText(i));
            }
        }
        return cut;
    };
    // The same check runs once per language, and the results come back with English first.
    const auto [english, chinese] = inBothLanguages(clipped);
    EXPECT_TRUE(english.isEmpty()) << english.join("\n").toStdString();
    EXPECT_TRUE(chinese.isEmpty()) << chinese.join("\n").toStdString();
}
