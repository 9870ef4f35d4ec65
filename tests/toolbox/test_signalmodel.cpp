// The toolbox document model: event records, numbering, trace windows as views, resets, the
// header table and the result tables built from the events.
#include <gtest/gtest.h>

#include <cmath>

#include "base/errors.h"
#include "fixtures.h"

using namespace tvn;
using namespace tvn::toolbox;
using tvn::testing::rampTrace;
using tvn::testing::smallModel;
using tvn::testing::stageTable;

// Checks that events, trace, time axis, fit and result tables of the document model stay
// consistent as they are edited. SignalArray records are shared handles, so a change made through
// one shows in the model and in the clones that hold it. SignalModel keeps events in insertion
// order, and its methods for the current event depend on setCurrentindex. Trace windows come from
// an event's bounds widened by baseindex and clamped to the trace, and the fit is a separate layer
// over the trace that the resets put back. A rate must be set before a trace, or no time axis is
// made.
TEST(SignalArray, AccessorsAndCheckedConversion)
{
    Dict d;
    d.insert("startindex", 100);
    d.insert("stopindex", 250);
    d.insert("name", 0);
    // An invalid QVariant stands for an event without a result table, which is why stepsize() is 0
    // below.
    d.insert("signal", QVariant());
    d.insert("checked", false);
    SignalArray ev = SignalArray::fromDict(d);
    EXPECT_EQ(ev.startindex(), 100);
    EXPECT_EQ(ev.stopindex(), 250);
    EXPECT_EQ(ev.checked(), 0);
    EXPECT_EQ(ev.stepsize(), 0);
    // The order is name, start, stop, checked; buildinfotable() gives the same four columns, one
    // row for each event.
    EXPECT_EQ(ev.get_infotable(), (std::array<std::int64_t, 4>{0, 100, 250, 0}));

    ev.setChecked(QVariant(true));
    EXPECT_EQ(ev.checked(), 1);
    // The flag is an integer, so a fraction is cut off: 2.7 becomes 2, not 3.
    ev.setChecked(QVariant(2.7));
    EXPECT_EQ(ev.checked(), 2);
    EXPECT_THROW(ev.setChecked(QVariant("x")), ValueError);
    EXPECT_THROW(ev.setChecked(QVariant()), TypeError);
    EXPECT_EQ(ev.checked(), 2) << "a refused value leaves the flag";

    // Records are shared: a copy of the handle sees the change.
    SignalArray same = ev;
    same.setStopindex(260);
    EXPECT_EQ(ev.stopindex(), 260);
    // The step size is read from the attached table, here its stage count of 3, so it changes with
    // setSignal().
    ev.setSignal(stageTable(0, {1, 2, 3}, 3, 10));
    EXPECT_EQ(ev.stepsize(), 3);

    d.remove("name");
    EXPECT_THROW(SignalArray::fromDict(d), KeyError);
}

TEST(SignalModel, NewModelAndViews)
{
    SignalModel m;
    EXPECT_EQ(m.size(), 0);
    EXPECT_TRUE(m.get_checked_list().isEmpty());
    // With nothing checked or filtered these return a null pointer rather than an empty model, so
    // callers must test the result before using it.
    EXPECT_EQ(m.get_checked_signals(), nullptr);
    EXPECT_EQ(m.filtered_signals(), nullptr);
    EXPECT_EQ(m.get_filtered_datalist(), nullptr);
    const Dict info = m.spectrumpickforminfo();
    EXPECT_EQ(info.keys(), (QList<QString>{"fs", "fitmode", "fitparm", "filename"}));
    EXPECT_TRUE(isNone(info.at("fs")));
    EXPECT_EQ(info.at("fitmode").toString(), "manual");
    EXPECT_EQ(info.at("filename").toString(), "");
    m.setFileredlist(std::make_shared<QStringList>());
    EXPECT_EQ(m.filtered_signals(), nullptr) << "an empty filter is no filter";

    auto model = smallModel(3);
    model->event("signal1").setChecked(true);
    EXPECT_EQ(model->get_checked_list(), QStringList{"signal1"});
    // The checked view is a new model holding just the checked events. The trace buffer and the
    // event records are shared with the source, while the result table starts out null.
    auto checked = model->get_checked_signals();
    ASSERT_TRUE(checked);
    EXPECT_EQ(checked->datalist(), QStringList{"signal1"});
    EXPECT_EQ(checked->rawdata().buffer(), model->rawdata().buffer()) << "clones share the trace";
    EXPECT_EQ(checked->attrinfo, model->attrinfo);
    EXPECT_EQ(checked->event("signal1").data(), model->event("signal1").data());
    EXPECT_EQ(checked->baseindex, 200);
    EXPECT_EQ(checked->resulttable, nullptr);

    // The filter's own order decides the order of the events, not the order in which the model
    // holds them.
    model->setFileredlist(std::make_shared<QStringList>(QStringList{"signal2", "signal0"}));
    auto filtered = model->filtered_signals();
    EXPECT_EQ(filtered->datalist(), (QStringList{"signal2", "signal0"}));
    // An unknown key is accepted when the filter is set and raises KeyError only when the filtered
    // model is built.
    model->setFileredlist(std::make_shared<QStringList>(QStringList{"signal7"}));
    EXPECT_THROW(model->filtered_signals(), KeyError);
}

TEST(SignalModel, HeaderTable)
{
    SignalModel m;
    const auto ht = m.buildhtinfo();
    // Four rows by seventeen columns: names, the text "None", units and types, under the letters A
    // to Q.
    ASSERT_EQ(ht->shape(), (std::pair<qsizetype, qsizetype>{4, 17}));
    EXPECT_EQ(ht->columnLabel(0).toString(), "A");
    EXPECT_EQ(ht->columnLabel(16).toString(), "Q");
    const QString units[17] = {"pA", "pA", "pA", "",   "pA", "", "ms", "pC", "pA",
                               "ms", "ms", "ms", "ms", "",   "", "",   ""};
    for (int c = 0; c < 17; ++c) {
        EXPECT_EQ(ht->at(0, c).toString(), resultColumns()[c]);
        EXPECT_EQ(ht->at(1, c).toString(), "None");
        EXPECT_EQ(ht->at(2, c).toString(), units[c]) << c;
        EXPECT_EQ(ht->at(3, c).toString(), c == 16 ? "bool" : "float64");
    }
    // The charge unit in column 7 is derived from the current unit by putting C in place of its A:
    // "nA" gives "nC", and an empty unit leaves a bare "C".
    m.unit = "nA";
    EXPECT_EQ(m.basehead()[7].second, "nC");
    EXPECT_EQ(m.basehead()[0].second, "nA");
    m.unit = "";
    EXPECT_EQ(m.basehead()[7].second, "C") << "an empty unit must not make the header fail";
    const auto [names, types] = m.infohead();
    EXPECT_EQ(names, resultColumns());
    EXPECT_EQ(types.size(), 17);
    EXPECT_EQ(types.last(), "bool");
}

TEST(SignalModel, EventNumbering)
{
    SignalModel m;
    EXPECT_EQ(m.addsignal(SignalArray::make(1, 2, 0)), "signal0");
    m.addsignal(SignalArray::make(1, 2, 0));
    SignalArray third = SignalArray::make(1, 2, 0);
    EXPECT_EQ(m.addsignal(third), "signal2");
    EXPECT_EQ(third.name(), 2) << "the caller's record gets the number";

    // The next number follows the last event's key, not the count: with signal0 and signal2 left,
    // the count would give signal2 again, which is taken.
    m.setCurrentindex("signal1");
    m.deletesignal();
    EXPECT_EQ(m.addsignal(SignalArray::make(1, 2, 0)), "signal3") << "the gap stays";
    // Deleting does not move the current key, so a caller must choose another event before asking
    // for the current one. With signal2 last again, number 3 is free.
    m.setCurrentindex("signal3");
    m.deletesignal();
    EXPECT_THROW(m.currentsignal(), KeyError) << "the deleted key stays current";
    EXPECT_EQ(m.addsignal(SignalArray::make(1, 2, 0)), "signal3") << "the last number is reused";

    // Insertion order not ascending: the next number is taken, so the highest + 1 is used.
    SignalModel n;
    n.putEvent("signal5", SignalArray::make(5, 6, 5));
    n.putEvent("signal4", SignalArray::make(4, 5, 4));
    EXPECT_EQ(n.addsignal(SignalArray::make(7, 8, 0)), "signal6");
    EXPECT_EQ(n.event("signal5").startindex(), 5);

    // The last key now has no number to count on from. The add is refused before anything is
    // stored, so the size stays at 4: signal5, signal4, signal6 and signalx.
    n.putEvent("signalx", SignalArray::make(1, 2, 0));
    EXPECT_THROW(n.addsignal(SignalArray::make(1, 2, 0)), ValueError);
    EXPECT_EQ(n.size(), 4);
}

TEST(SignalModel, TimeAxisAndDuration)
{
    SignalModel m;
    m.setFs(1000);
    m.setRawdata(rampTrace(5));
    const auto t = m.rawtime().span<double>();
    const std::vector<double> expected{0, 0.001, 0.002, 0.003, 0.004};
    EXPECT_EQ(std::vector<double>(t.begin(), t.end()), expected);
    EXPECT_EQ(m.datasize(), 5);
    // Five samples at 1000 Hz last 5 / 1000 s. Durations below one second are given in ms, and
    // exactly 1000 samples switch to s.
    EXPECT_EQ(m.dataduration(), "5.00 ms");
    struct Case {
        std::int64_t n;
        const char *text;
    };
    for (const Case &c : {Case{999, "999.00 ms"}, Case{1000, "1.00 s"}, Case{0, "0.00 ms"}}) {
        m.setRawdata(rampTrace(c.n));
        EXPECT_EQ(m.dataduration(), c.text);
    }
    // fs() reports the rate cut to a whole number, but the time axis divides by the full 500.7;
    // using fs() for times would make them drift from the axis.
    m.setFs(500.7);
    EXPECT_EQ(m.fs(), 500);
    m.setRawdata(rampTrace(3));
    EXPECT_DOUBLE_EQ(m.rawtime().span<double>()[1], 1 / 500.7);
    EXPECT_EQ(m.rawtime().span<double>()[2], 2 / 500.7);

    SignalModel none;
    EXPECT_THROW(none.setRawdata(rampTrace(3)), ValueError);
    EXPECT_EQ(none.rawdata().size(), 3) << "the samples are stored before the rate is missed";
    // A rate of 0.5 cut to a whole number is 0, for which no duration exists, so the call raises
    // an error.
    none.setFs(0.5);
    EXPECT_THROW(none.dataduration(), ValueError);
}

// The time axis is what the last trace set with a rate made of it: a set that failed for want of
// a rate leaves the axis as it was (none here), and a rate set afterwards changes no time until
// the trace is set again. The whole axis and a window of it always agree.
TEST(SignalModel, TheTimeAxisComesOnlyFromATraceSetWithARate)
{
    const auto times = [](const NdArray &t) {
        const auto s = t.span<double>();
        return std::vector<double>(s.begin(), s.end());
    };
    SignalModel none;
    EXPECT_THROW(none.setRawdata(rampTrace(3)), ValueError);
    EXPECT_TRUE(none.rawtime().isNull()) << "no axis at a rate of 1 Hz after the failure";
    // Window and single-time lookups depend on the stored axis, so they fail as well instead of
    // falling back to the rate.
    EXPECT_THROW(none.getrawtime(0, 3), ValueError);
    EXPECT_THROW(none.timeAt(1), ValueError);
    none.setFs(1000);
    EXPECT_TRUE(none.rawtime().isNull()) << "the rate alone builds no axis";
    EXPECT_THROW(none.getrawtime(0, 3), ValueError);
    none.setRawdata(rampTrace(3));
    EXPECT_EQ(times(none.rawtime()), (std::vector<double>{0, 0.001, 0.002}));

    SignalModel m;
    m.setFs(1000);
    m.setRawdata(rampTrace(4));
    m.setFs(500);
    EXPECT_EQ(times(m.rawtime()), (std::vector<double>{0, 0.001, 0.002, 0.003}));
    // The arguments are event bounds, not the window itself: widened by 200 samples on both sides
    // and clamped, 1 to 2 covers all four samples.
    EXPECT_EQ(times(m.getrawtime(1, 2)), (std::vector<double>{0, 0.001, 0.002, 0.003}));
    EXPECT_EQ(m.timeAt(3), 0.003);
    // a clone is given the rate and the trace, so its axis is theirs
    EXPECT_EQ(times(m.clone()->rawtime()), (std::vector<double>{0, 0.002, 0.004, 0.006}));
    // Setting the trace again is what brings the 500 Hz rate into the axis, so the spacing goes
    // from 0.001 to 0.002 s.
    m.setRawdata(rampTrace(3));
    EXPECT_EQ(times(m.getrawtime(0, 3)), (std::vector<double>{0, 0.002, 0.004}));
}

TEST(SignalModel, EventWindowsAreClampedViews)
{
    struct Case {
        std::int64_t s, e;
        std::array<std::int64_t, 2> window;
    };
    auto m = smallModel(0);
    // With 900 samples and a baseindex of 200, an event from 300 to 400 gives 100 to 600. An event
    // from 800 to 850 would end at 1050 and is cut to 900. For 2000 to 100 the start is cut to 900
    // and the stop, 300, is raised to it, so the window is empty rather than negative.
    const std::vector<Case> cases{{300, 400, {100, 600}}, {50, 120, {0, 320}},    {800, 850, {600, 900}},
                                  {-500, 40, {0, 240}},   {950, 990, {750, 900}}, {400, 100, {200, 300}},
                                  {2000, 100, {900, 900}}};
    for (const Case &c : cases) {
        m->putEvent("signal0", SignalArray::make(c.s, c.e, 0));
        m->setCurrentindex("signal0");
        EXPECT_EQ(m->sliceindex(), c.window) << c.s << " " << c.e;
        EXPECT_EQ(m->currentrawdata().size(), c.window[1] - c.window[0]);
        EXPECT_EQ(m->currentrawtime().size(), c.window[1] - c.window[0]);
    }
    m->putEvent("signal0", SignalArray::make(300, 400, 0));
    EXPECT_EQ(m->currentrawdata().value(0), 50.0) << "window starts at sample 100";
    EXPECT_DOUBLE_EQ(m->currentrawtime().value(0), 0.1);

    // A window is a copy of the fit's values: only the setters change the fit.
    NdArray view = m->currentfitdata();
    EXPECT_EQ(view.value(3), m->fitdata().value(103));
    // Writing through mutableSpan() must detach the view from the buffer it shares; otherwise the
    // model's fit would change without a setter.
    view.mutableSpan<double>()[3] = -1;
    EXPECT_NE(m->fitdata().value(103), -1);
    // The window from 100 to 600 needs exactly 500 values. Samples 99 and 600 lie just outside and
    // must keep the ramp's 49.5 and 300.
    std::vector<double> levels(500, 7.0);
    m->setCurrentfitdata(levels);
    EXPECT_EQ(m->fitdata().value(99), 49.5);
    EXPECT_EQ(m->fitdata().value(100), 7);
    EXPECT_EQ(m->fitdata().value(599), 7);
    EXPECT_EQ(m->fitdata().value(600), 300);
    // The length is checked before any value is written, so a list of 499 leaves the fit whole.
    levels.pop_back();
    EXPECT_THROW(m->setCurrentfitdata(levels), ValueError);
    EXPECT_EQ(m->fitdata().value(100), 7);
    m->baseindex = 0;
    EXPECT_EQ(m->sliceindex(), (std::array<std::int64_t, 2>{300, 400}));

    // Unlike event windows, explicit bounds are not clamped: 910 lies past the 900 samples and is
    // refused. The stop is exclusive, so 10 to 12 takes two values.
    EXPECT_THROW(m->updatefitdata(890, 910, std::vector<double>(20, 1.0)), IndexError);
    m->updatefitdata(10, 12, std::vector<double>{3, 4});
    EXPECT_EQ(m->fitdata().value(11), 4);
}

TEST(SignalModel, FloatTracesStayFloat)
{
    auto m = smallModel(1, DType::Float32);
    m->setCurrentindex("signal0");
    EXPECT_EQ(m->currentrawdata().dtype(), DType::Float32);
    // Reading a window of the trace copies no samples; it points into the trace's own buffer.
    EXPECT_EQ(m->currentrawdata().buffer(), m->rawdata().buffer());
    m->resetfitdata();
    EXPECT_EQ(m->fitdata().dtype(), DType::Float32);
    EXPECT_EQ(m->fitdata().heldBytes(m->rawdata()), 0u) << "the reset fit is the trace itself";
    const double raw200 = m->rawdata().value(200);
    // writes are kept as the float32 copy held them and never reach the trace
    m->setCurrentfitdata(std::vector<double>(m->currentfitdata().size(), 0.1));
    EXPECT_EQ(m->fitdata().value(200), double(0.1f));
    EXPECT_EQ(m->currentfitdata().dtype(), DType::Float32);
    EXPECT_EQ(m->rawdata().value(200), raw200);
}

TEST(SignalModel, Resets)
{
    auto m = smallModel(3);
    for (int k = 0; k < 2; ++k)
        m->event(eventKey(k)).setSignal(stageTable(k, {2}, 1, 300 + 100 * k));
    EXPECT_EQ(m->resultsize(), 2);
    EXPECT_EQ(m->size(), 3);
    m->setCurrentindex("signal0");
    m->setCurrentfitdata(std::vector<double>(m->currentfitdata().size(), 0.0));

    // In this fit mode resetsignal() does nothing and returns no value, so the table and the
    // zeroed fit remain.
    m->setFitmode("singleStepAdept2");
    EXPECT_EQ(m->resetsignal(), std::nullopt);
    EXPECT_TRUE(m->currentTable());
    EXPECT_EQ(m->fitdata().value(200), 0);

    // In manual mode the same call drops the current event's table and copies the trace back into
    // its window of the fit, then returns true.
    m->setFitmode("manual");
    EXPECT_EQ(m->resetsignal(), true);
    EXPECT_EQ(m->currentTable(), nullptr);
    EXPECT_EQ(m->fitdata().value(200), m->rawdata().value(200));

    m->resetyallsignal();
    EXPECT_EQ(m->resultsize(), 0);
    EXPECT_EQ(m->fitdata().heldBytes(m->rawdata()), 0u);
    for (std::int64_t i = 0; i < 900; i += 97)
        EXPECT_EQ(m->fitdata().value(i), m->rawdata().value(i));

    // After the reset the event has no table, so its record carries neither fit nor result, though
    // the raw window is still given.
    const auto s = m->readsignal("signal1");
    EXPECT_TRUE(s.fitdata.isNull());
    EXPECT_EQ(s.fitresult, nullptr);
    EXPECT_EQ(s.rawdata.size(), 450);
    EXPECT_THROW(m->readsignal("signal9"), KeyError);
    EXPECT_EQ(m->colnames(), resultColumns());
    m->setFitmode("threshold");
    EXPECT_EQ(m->colnames(), resultColumns()) << "row 0 of the header table";
}

TEST(SignalModel, ResultTables)
{
    auto m = smallModel(3);
    m->event("signal0").setSignal(stageTable(0, {5, 2, 3}, 2, 300));
    m->event("signal2").setSignal(stageTable(2, {4}, 1, 500, {1}));
    // Tables are joined in event order, three rows and then one, and signal1 without a table is
    // skipped. The row index is renumbered from 0 to 3 across the join.
    const Frame all = m->builtresult(0);
    ASSERT_EQ(all.rowCount(), 4);
    EXPECT_EQ(all.columnLabels().size(), 17);
    EXPECT_EQ(all.at(3, 13).toDouble(), 2) << "event 0 then event 2";
    EXPECT_EQ(all.index().at(3).toLongLong(), 3);
    EXPECT_EQ(m->builtresult(5).rowCount(), 4) << "other values take all events";

    EXPECT_THROW(m->builtresult(1), ValueError) << "no filter";
    // Selection 1 joins in the filter's order, so the rows of signal2 now come first.
    m->setFileredlist(std::make_shared<QStringList>(QStringList{"signal2", "signal0"}));
    EXPECT_EQ(m->builtresult(1).at(0, 13).toDouble(), 2);
    EXPECT_THROW(m->builtresult(2), ValueError) << "nothing checked";
    m->event("signal0").setChecked(true);
    EXPECT_EQ(m->builtresult(2).rowCount(), 3);
    // Marked rows are picked one by one from the tables, whatever is checked; just the row of
    // signal2 was built with a mark.
    EXPECT_EQ(m->getmarkedSig().rowCount(), 1);

    const Frame info = m->buildinfotable();
    EXPECT_EQ(info.rowCount(), 3);
    EXPECT_EQ(info.at(0, 3).toLongLong(), 1);
    EXPECT_EQ(info.at(2, 1).toLongLong(), 500);
    EXPECT_EQ(SignalModel().buildinfotable().shape(), (std::pair<qsizetype, qsizetype>{0, 4}));

    // A changed join result changes no event.
    Frame copy = m->builtresult(0);
    copy.setAt(0, 0, 99.0);
    EXPECT_EQ(m->event("signal0").signal()->at(0, 0).toDouble(), 1.5);
}

TEST(SignalModel, StageMasks)
{
    auto m = std::make_unique<SignalModel>();
    m->setFs(10000);
    m->setRawdata(rampTrace(2000));
    // At 10 kHz sample 500 lies at 0.05 s, which is the 50 ms start given to the tables below. The
    // window runs from sample 300 to 720.
    m->putEvent("signal0", SignalArray::make(500, 520, 0));
    m->setCurrentindex("signal0");
    EXPECT_EQ(m->stepslice(), std::nullopt);

    m->event("signal0").setSignal(stageTable(0, {2}, 1, 50));
    // The first mask is the open level before the event, the others are one per stage. A stage of
    // 2 ms is 20 samples at 10 kHz, and the open level takes 100 samples, or 10 ms.
    auto masks = *m->stepslice();
    ASSERT_EQ(masks.size(), 2u);
    const auto t = m->currentrawtime().span<double>();
    auto count = [](const std::vector<std::uint8_t> &v) { return std::count(v.begin(), v.end(), 1); };
    EXPECT_EQ(count(masks[0]), 100);
    EXPECT_EQ(count(masks[1]), 20);
    // The sample exactly on the step belongs to the open level, not to the stage, so no sample is
    // counted in both masks.
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i] == 0.05) {
            EXPECT_TRUE(masks[0][i]);
            EXPECT_FALSE(masks[1][i]);
        }

    // With several stages the first row describes the open level and gives no stage mask: of 5, 2
    // and 3 ms, the last two become 20 and 30 samples.
    m->event("signal0").setSignal(stageTable(0, {5, 2, 3}, 2, 50));
    masks = *m->stepslice();
    ASSERT_EQ(masks.size(), 3u);
    EXPECT_EQ(count(masks[1]), 20);
    EXPECT_EQ(count(masks[2]), 30);

    // A stage count of zero or NaN must not be used as a number of masks; only the open level's
    // mask is left.
    for (double stages : {0.0, std::nan("")}) {
        m->event("signal0").setSignal(stageTable(0, {5, 2}, stages, 50));
        EXPECT_EQ(m->stepslice()->size(), 1u);
    }
}
