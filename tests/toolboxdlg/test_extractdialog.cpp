// The extraction parameter dialog, offscreen: the record it returns for its opening state and
// for changed widgets, what it shows for each model, and that its records are ones the
// extraction engine accepts.
#include <cmath>
#include <limits>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QTranslator>
#include <gtest/gtest.h>

#include "drive.h"
#include "toolbox/signalextraction.h"
#include "toolboxdlg/extractdialog.h"
#include "toolboxdlg/toolboxdialogs.h"

using namespace tvn;
using namespace tvn::toolboxdlg;

namespace {

// Finds a child of the dialog by type and object name. ASSERT_NE works only in functions returning
// void, so a miss is recorded as a non-fatal failure carrying the name, and the null pointer goes
// back to the caller.
template <class W> W *widget(QWidget &dialog, const char *name)
{
    W *w = dialog.findChild<W *>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// What the record holds under "timethrehold" while the ignore-time box stays at its opening 0.0;
// setting the box to 0.5 gives 0.5.
constexpr double kMinusInf = -std::numeric_limits<double>::infinity();

// The record an untouched dialog must return when it is given neither a stored record nor levels.
// Counts are inserted as qlonglong and levels as double because the kind of a value is checked as
// well as its size. A changed opening value in the dialog has to be changed here too.
Dict defaultRecord()
{
    Dict pre;
    pre.insert("waveletChecked", true);
    pre.insert("filterChecked", false);
    pre.insert("filterNum", QStringLiteral("100 Hz"));
    pre.insert("savgolfilterchecked", true);
    pre.insert("window_length", qlonglong(21));
    pre.insert("polyorder", qlonglong(3));
    Dict d;
    d.insert("model", QStringLiteral("singleStepOriginal"));
    d.insert("initialTime", qlonglong(0));
    d.insert("stepThrehold", 0.0);
    d.insert("baseLine", 0.0);
    d.insert("fluctuation", 10.0);
    d.insert("fluctuation2", 0.0);
    d.insert("end_th", 2.0);
    d.insert("base_num", qlonglong(500));
    d.insert("end_num", qlonglong(100));
    d.insert("is_up", false);
    d.insert("clusterNum", qlonglong(2));
    d.insert("kernelSize", qlonglong(51));
    d.insert("sigma", qlonglong(3));
    d.insert("timethrehold", kMinusInf);
    // The prefilter settings form a record of their own, stored as one variant and read back with
    // dict("prepareParm").
    d.insert("prepareParm", pre.toVariant());
    return d;
}

}  // namespace

TEST(Extractdialog, OpeningRecordKeysTypesAndLook)
{
    Extractdialog d;
    const Dict r = d.getInput();
    const Dict expected = defaultRecord();
    // The two key lists are compared before the whole records, so a missing or extra key shows up
    // by itself and not only as an inequality of two large records.
    EXPECT_EQ(r.keys(), expected.keys());
    EXPECT_EQ(r.dict("prepareParm").keys(), expected.dict("prepareParm").keys());
    EXPECT_EQ(r, expected);
    // types matter to the engine's reader: counts are integers, levels decimals
    EXPECT_EQ(pyKind(r.value("base_num")), PyKind::Int);
    EXPECT_EQ(pyKind(r.value("baseLine")), PyKind::Float);
    EXPECT_EQ(pyKind(r.value("is_up")), PyKind::Bool);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Vazizude Analysis"));
    EXPECT_EQ(d.size(), QSize(350, 450));
    // The dialog is never shown here, so isVisible() would be false for all its children;
    // isHidden() tells whether the frame itself was hidden.
    EXPECT_TRUE(widget<QFrame>(d, "frameS3")->isHidden());
    EXPECT_FALSE(widget<QCheckBox>(d, "checkBox_resampling")->isEnabled());
    EXPECT_EQ(widget<QComboBox>(d, "comboBox_model")->count(), 10);
    EXPECT_EQ(widget<QComboBox>(d, "comboBox_filterNum")->count(), 5);
}

TEST(Extractdialog, ChangedWidgetsReachTheRecord)
{
    // One change to a fresh dialog and the single value it must produce. The key is looked up at
    // the top of the record, or inside "prepareParm" when inPrefilter is set.
    struct Case {
        const char *what;
        std::function<void(QWidget &)> change;
        const char *key;
        QVariant expected;
        bool inPrefilter = false;
    };
    // An even window length goes into the record as the next odd number: 20 gives 21 and 100 gives
    // 101, while 33 stays 33. The polynomial order is passed on as entered, so 50 arrives although
    // the window is still at its opening 21.
    const std::vector<Case> cases{
        {"upward", [](QWidget &d) { widget<QComboBox>(d, "comboBox_signalDirection")->setCurrentIndex(1); }, "is_up",
         true},
        {"ignore time", [](QWidget &d) { widget<QDoubleSpinBox>(d, "doubleSpinBox_ignortime")->setValue(0.5); },
         "timethrehold", 0.5},
        {"model", [](QWidget &d) { widget<QComboBox>(d, "comboBox_model")->setCurrentIndex(7); }, "model",
         QStringLiteral("multistepKmeans")},
        {"cut-off", [](QWidget &d) { widget<QComboBox>(d, "comboBox_filterNum")->setCurrentIndex(4); }, "filterNum",
         QStringLiteral("5k Hz"), true},
        {"even window", [](QWidget &d) { widget<QSpinBox>(d, "sf_wl")->setValue(20); }, "window_length", qlonglong(21),
         true},
        {"even window at the top", [](QWidget &d) { widget<QSpinBox>(d, "sf_wl")->setValue(100); }, "window_length",
         qlonglong(101), true},
        {"odd window", [](QWidget &d) { widget<QSpinBox>(d, "sf_wl")->setValue(33); }, "window_length", qlonglong(33),
         true},
        {"order not checked", [](QWidget &d) { widget<QSpinBox>(d, "sf_po")->setValue(50); }, "polyorder",
         qlonglong(50), true},
    };
    for (const Case &c : cases) {
        // A new dialog for each case keeps one change from leaking into the next.
        Extractdialog d;
        c.change(d);
        const Dict r = d.getInput();
        const QVariant got = c.inPrefilter ? r.dict("prepareParm").value(c.key) : r.value(c.key);
        EXPECT_TRUE(pyEqual(got, c.expected)) << c.what << ": " << got.toString().toStdString();
    }
}

TEST(Extractdialog, StoredRecordComesBackWholeAndWinsOverLevels)
{
    // Declared outside the block so that the first dialog is gone before the second is built; what
    // the second shows can then come only from the record.
    Dict stored;
    {
        Extractdialog d;
        // Model 6 is one of those that show the advanced frame, which is why the restored dialog
        // is expected at height 600 below.
        widget<QComboBox>(d, "comboBox_model")->setCurrentIndex(6);
        // The spin box rounds to its own number of decimals on setValue. The record is read after
        // that, so rounding cannot upset the later comparison.
        widget<QDoubleSpinBox>(d, "doubleSpinBox_baseline")->setValue(-90.1234);
        widget<QDoubleSpinBox>(d, "doubleSpinBox_Threhold")->setValue(-60.5);
        widget<QComboBox>(d, "comboBox_signalDirection")->setCurrentIndex(1);
        widget<QComboBox>(d, "comboBox_filterNum")->setCurrentText("5k Hz");
        widget<QCheckBox>(d, "checkBox_isFilter")->setChecked(true);
        widget<QCheckBox>(d, "checkBox_wavelets")->setChecked(false);
        widget<QSpinBox>(d, "spinBox_BaseNum")->setValue(321);
        widget<QSpinBox>(d, "spinBox_Sigma")->setValue(7);
        // An odd length, so it reaches the record unchanged.
        widget<QSpinBox>(d, "sf_wl")->setValue(9);
        stored = d.getInput();
    }
    // The ignore time was left alone above. The check on the restored box needs this: a record
    // holding minus infinity must come back as 0.0 in the box.
    ASSERT_EQ(stored.value("timethrehold").toDouble(), kMinusInf);
    // The levels 1.0 and 2.0 differ from the stored -90.1234 and -60.5, so the equality below
    // fails if they take precedence over the record.
    Extractdialog again(nullptr, stored, std::pair{1.0, 2.0});
    EXPECT_EQ(again.getInput(), stored);
    EXPECT_EQ(widget<QComboBox>(again, "comboBox_signalDirection")->currentText(), QStringLiteral("Upward"));
    // The box shows 0.0 for the stored minus infinity, and getInput turns that 0.0 back into minus
    // infinity, so the round trip is exact.
    EXPECT_EQ(widget<QDoubleSpinBox>(again, "doubleSpinBox_ignortime")->value(), 0.0);
    EXPECT_EQ(again.size(), QSize(350, 600));

    // With no stored record the pair fills the boxes: the first number becomes the baseline, the
    // second the step level.
    Extractdialog levels(nullptr, std::nullopt, std::pair{-90.0, -60.0});
    EXPECT_EQ(levels.getInput().value("baseLine").toDouble(), -90.0);
    EXPECT_EQ(levels.getInput().value("stepThrehold").toDouble(), -60.0);

    // a record naming a model the box does not list keeps a model rather than none
    Dict odd = stored;
    // The rest of the record stays valid, and its own model was the one at index 6, so
    // singleStepOriginal can only come from the fallback for an unknown name.
    odd.insert("model", QStringLiteral("nosuchmodel"));
    Extractdialog oddDialog(nullptr, odd);
    EXPECT_EQ(oddDialog.getInput().value("model").toString(), QStringLiteral("singleStepOriginal"));
}

TEST(Extractdialog, EachModelShowsAndEnablesItsWidgets)
{
    // frame shown; Baseline, Threhold, fluctuation, fluctuation2, ignore time, ClusterNum,
    // Kernel Size, sigma, BaseLineNum, StopNum, StopDiff (from the opening state)
    struct Case {
        int model;
        bool advanced;
        const char *enabled;  // one letter per widget above: 1 on, 0 off
    };
    // Reading one row: model 8 has "00000001000", whose only 1 is the eighth letter, so
    // spinBox_Sigma alone is enabled. Model 3 has eleven ones and enables the whole set.
    const std::vector<Case> cases{
        {0, false, "11100111111"}, {2, false, "11100111111"}, {3, false, "11111111111"}, {5, false, "00100111111"},
        {6, true, "11100000111"},  {7, true, "11100110000"},  {8, true, "00000001000"},  {9, false, "11100111111"},
    };
    // The order must match the letters in the table, since position i of both is compared; a
    // widget added here needs a letter in each row and a higher loop bound.
    const char *names[] = {
        "doubleSpinBox_baseline",  "doubleSpinBox_Threhold", "doubleSpinBox_fluctuation", "doubleSpinBox_fluctuation2",
        "doubleSpinBox_ignortime", "spinBox_ClusterNum",     "spinBox_KernelSize",        "spinBox_Sigma",
        "spinBox_BaseNum",         "spinBox_StopNum",        "doubleSpinBox_StopDiff"};
    for (const Case &c : cases) {
        // The ignore-time state can depend on the model chosen before, so each row starts from a
        // new dialog.
        Extractdialog d;
        widget<QComboBox>(d, "comboBox_model")->setCurrentIndex(c.model);
        EXPECT_EQ(!widget<QFrame>(d, "frameS3")->isHidden(), c.advanced) << c.model;
        EXPECT_EQ(d.size(), c.advanced ? QSize(350, 600) : QSize(350, 450)) << c.model;
        for (int i = 0; i < 11; ++i)
            EXPECT_EQ(d.findChild<QWidget *>(names[i])->isEnabled(), c.enabled[i] == '1')
                << "model " << c.model << " " << names[i];
    }
    // single-step models keep the ignore-time state the previous model left
    Extractdialog d;
    auto *model = widget<QComboBox>(d, "comboBox_model");
    auto *ignore = widget<QDoubleSpinBox>(d, "doubleSpinBox_ignortime");
    // Model 3 turns the ignore time on, and going back to model 0 leaves it on, although the table
    // has it off for model 0 reached from the opening state.
    model->setCurrentIndex(3);
    model->setCurrentIndex(0);
    EXPECT_TRUE(ignore->isEnabled());
    // The same way back, now through model 5, which turns the box off; model 0 again leaves it as
    // found.
    model->setCurrentIndex(5);
    model->setCurrentIndex(0);
    EXPECT_FALSE(ignore->isEnabled());
}

TEST(Extractdialog, EveryModelsOpeningRecordPassesTheEngineReader)
{
    std::vector<double> trace(2000, 100.0);
    for (int i = 800; i < 900; ++i)
        trace[std::size_t(i)] = 60.0;
    for (int model = 0; model < 10; ++model) {
        // The levels 100 and 80 take the place of the opening 0.0 for both boxes.
        Extractdialog d(nullptr, std::nullopt, std::pair{100.0, 80.0});
        d.findChild<QComboBox *>("comboBox_model")->setCurrentIndex(model);
        Dict record = d.getInput();
        // The value can stay empty because the number of samples, 2000, is handed to fromRecord as
        // a separate argument.
        record.insert("data", QVariant());  // the runner adds the trace, its rate and unit
        record.insert("fs", qlonglong(10000));
        record.insert("unit", QStringLiteral("pA"));
        // A rejected record becomes a failure naming its model, and the loop goes on, so one run
        // reports all the models the reader refuses.
        try {
            const toolbox::ExtractParams p = toolbox::ExtractParams::fromRecord(record, trace.size());
            // modeltext and the model box share their order, so the same index serves for both.
            EXPECT_EQ(p.model, d.modeltext.at(model));
            EXPECT_EQ(p.timethrehold, kMinusInf);
            EXPECT_EQ(p.prepareparm.window_length, 21);
        } catch (const Error &e) {
            ADD_FAILURE() << d.modeltext.at(model).toStdString() << ": " << e.message().toStdString();
        }
    }
}

TEST(Extractdialog, GetValueAndTheHook)
{
    Extractdialog d;
    // The answer is set up before the call, because getValue returns only once the dialog has been
    // answered. Rejecting yields no record; accepting the same dialog afterwards still yields the
    // full opening one.
    drive::rejectNext();
    EXPECT_FALSE(d.getValue().has_value());
    drive::acceptNext();
    EXPECT_EQ(d.getValue(), std::optional<Dict>(defaultRecord()));

    // the hook: a stored record wins over the levels; levels alone preset the two boxes
    Dict stored = defaultRecord();
    // A model other than the opening one, so the returned record can be told from a default one.
    stored.insert("model", QStringLiteral("IDMS"));
    Dict initial;
    initial.insert("tempparm", stored.toVariant());
    initial.insert("initlevel", QVariantList{5.0, 4.0});
    drive::acceptNext();
    EXPECT_EQ(toolboxdlg::runExtractDialog(nullptr, initial), std::optional<Dict>(stored));
    // Without the stored record the levels 5.0 and 4.0 take effect.
    initial.remove("tempparm");
    drive::acceptNext();
    const auto r = toolboxdlg::runExtractDialog(nullptr, initial);
    // Stops the test here when no record came back, since the next lines dereference it.
    ASSERT_TRUE(r);
    EXPECT_EQ(r->value("baseLine").toDouble(), 5.0);
    EXPECT_EQ(r->value("stepThrehold").toDouble(), 4.0);
    drive::rejectNext();
    EXPECT_FALSE(toolboxdlg::runExtractDialog(nullptr, {}).has_value());
    // Levels must come as a pair. No answer is set up for this call, as the list of one number has
    // to be refused before a dialog waits for input.
    initial.insert("initlevel", QVariantList{1.0});
    EXPECT_THROW(toolboxdlg::runExtractDialog(nullptr, initial), ValueError);
}

// Opened from a recording window the dialog asks which samples to analyse and offers the manual
// cutting; the toolbox's own dialog keeps its ten models and a record without the range.
TEST(Extractdialog, FromARecordingWindowItOffersTheRangeAndTheManualModel)
{
    Extractdialog toolbox;
    EXPECT_FALSE(toolbox.getInput().contains("spanchoiceform"));
    EXPECT_FALSE(toolbox.modeltext.contains("manual"));
    EXPECT_EQ(toolbox.findChild<QRadioButton *>("radioButton_betweenCursors"), nullptr);

    Extractdialog d(nullptr, std::nullopt, std::pair{5.0, 4.0}, Extractdialog::Opener::RecordingWindow);
    auto *model = widget<QComboBox>(d, "comboBox_model");
    // The manual model is appended after the ten others, so indexes 0 to 9 mean the same for both
    // openers.
    ASSERT_EQ(model->count(), 11);
    EXPECT_EQ(model->itemText(9), "cutsignal");
    EXPECT_EQ(model->itemText(10), "manual");
    auto *between = widget<QRadioButton>(d, "radioButton_betweenCursors");
    auto *whole = widget<QRadioButton>(d, "radioButton_wholeTrace");
    // The widget helper only records a missing child and returns null, so the test must stop here
    // before the buttons are used.
    ASSERT_TRUE(between && whole);
    EXPECT_TRUE(whole->isChecked());
    // With the full trace chosen "spanchoiceform" is false; choosing the cursors makes it true.
    Dict r = d.getInput();
    EXPECT_EQ(r.value("spanchoiceform"), false);
    EXPECT_EQ(r.value("baseLine").toDouble(), 5.0);
    between->setChecked(true);
    model->setCurrentIndex(10);
    r = d.getInput();
    EXPECT_EQ(r.value("spanchoiceform"), true);
    EXPECT_EQ(r.value("model"), "manual");
    // the manual cutting reads the same levels as the single-step models
    EXPECT_TRUE(widget<QDoubleSpinBox>(d, "doubleSpinBox_baseline")->isEnabled());
    EXPECT_TRUE(widget<QDoubleSpinBox>(d, "doubleSpinBox_Threhold")->isEnabled());

    // the remembered record of a run brings both back
    Extractdialog again(nullptr, r, std::nullopt, Extractdialog::Opener::RecordingWindow);
    EXPECT_EQ(again.getInput(), r);
    EXPECT_TRUE(widget<QRadioButton>(again, "radioButton_betweenCursors")->isChecked());
    // Only the range is flipped; together with the check above, both values are shown to select
    // their button.
    r.insert("spanchoiceform", false);
    Extractdialog third(nullptr, r, std::nullopt, Extractdialog::Opener::RecordingWindow);
    EXPECT_TRUE(widget<QRadioButton>(third, "radioButton_wholeTrace")->isChecked());
}

// Under Chinese the form and the range choice, which have no catalogue entries, read in English,
// and the record keeps its values: the direction comes from the item's place, the model names stay
// the engine's.
TEST(Extractdialog, ReadsTheSameUnderChineseWithTheSameRecord)
{
    QTranslator zh;
    // A catalogue that failed to load would leave the texts in English and let the checks below
    // pass for nothing, so the test ends here in that case.
    ASSERT_TRUE(zh.load(QStringLiteral(":/lang/zh-CN.qm")));
    QCoreApplication::installTranslator(&zh);
    {
        // Built after the translator is installed, so texts set in the constructor pass through
        // the Chinese catalogue.
        Extractdialog d(nullptr, std::nullopt, std::nullopt, Extractdialog::Opener::RecordingWindow);
        const std::vector<std::pair<const char *, const char *>> labels = {
            {"label", "Preprocessing"},         {"label_7", "General Setup"},   {"label_11", "Advanced"},
            {"label_model", "Model"},           {"label_baseline", "Baseline"}, {"label_threhold", "Threhold"},
            {"label_direction", "Direction"},   {"label_range", "Data Range"},  {"label_stopdiff", "StopDiff"},
            {"label_kernelsize", "Kernel Size"}};
        for (const auto &[name, text] : labels)
            EXPECT_EQ(widget<QLabel>(d, name)->text().toStdString(), text) << name;
        EXPECT_EQ(widget<QCheckBox>(d, "checkBox_isFilter")->text().toStdString(), "LowPass Filter");
        EXPECT_EQ(widget<QRadioButton>(d, "radioButton_betweenCursors")->text().toStdString(), "In Cursor");
        EXPECT_EQ(widget<QRadioButton>(d, "radioButton_wholeTrace")->text().toStdString(), "Full Trace");
        auto *direction = widget<QComboBox>(d, "comboBox_signalDirection");
        EXPECT_EQ(direction->itemText(1).toStdString(), "Upward");
        // Chosen by index and not by text: place 1 must give is_up true whatever language the item
        // is shown in.
        direction->setCurrentIndex(1);
        const Dict r = d.getInput();
        EXPECT_EQ(r.value("is_up"), true);
        EXPECT_EQ(r.value("model"), "singleStepOriginal");
    }
    // A translator acts on the whole application. It is taken out after the dialog's block has
    // ended, so that later tests start without it.
    QCoreApplication::removeTranslator(&zh);
}
