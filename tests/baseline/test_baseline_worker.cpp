// The baseline worker: segmenting, its single result emission (also on every failure) and the
// thread hand-over.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <cmath>

#include "baseline/families.h"
#include "baseline_worker/tvnbaseline.h"
#include "fixtures.h"

using namespace tvn::baseline_worker;

using tvn::Dict;
using tvn::baseline_worker::Tvnbaseline;
using namespace tvn::baseline::testing;

namespace {

// Turns a fixture's JSON parameters into the typed record the worker takes. JSON has one number
// type, so whole numbers are stored as qlonglong and the rest as double: 100000 and 100000.0 both
// become the integer 100000, while 0.01 stays 0.01.
Dict recordOf(const QJsonObject &params)
{
    Dict d;
    for (auto it = params.begin(); it != params.end(); ++it) {
        const QJsonValue v = it.value();
        // A null keeps its key with an invalid QVariant, so the worker sees a parameter given as
        // null and not one left out.
        if (v.isNull())
            d.insert(it.key(), QVariant());
        else if (v.isBool())
            d.insert(it.key(), v.toBool());
        else if (v.isString())
            d.insert(it.key(), v.toString());
        else if (v.toDouble() == std::floor(v.toDouble()))
            d.insert(it.key(), qlonglong(v.toDouble()));
        else
            d.insert(it.key(), v.toDouble());
    }
    return d;
}

// Calls run() directly, so the fit happens on the calling thread and the signal has arrived by the
// time run() returns. The signal's one argument is a list: a success flag, then the baseline or an
// error text. With no emission the list comes back empty, so callers check its size or use
// value(0) before indexing.
QVariantList runOnce(Tvnbaseline &w)
{
    // The spy has to be connected before run(), or the emission would be missed.
    QSignalSpy spy(&w, &Tvnbaseline::resultsignal);
    w.run();
    EXPECT_EQ(spy.count(), 1);
    return spy.isEmpty() ? QVariantList() : spy.first().first().toList();
}

// A rising line with a step of 0.5 on every seventh sample, so the data are not a plain line a fit
// could follow exactly: v[0] is 1.5, v[1] is 1.01 and v[7] is 1.57.
std::vector<double> ramp(std::size_t n)
{
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = 1.0 + 0.01 * double(i) + (i % 7 == 0 ? 0.5 : 0.0);
    return v;
}

}  // namespace

TEST(BaselineWorker, SegmentedFitsMatchReference)
{
    const QJsonObject fixture = loadFixture("worker_segmented.json");
    ASSERT_FALSE(fixture.isEmpty());
    const auto sigs = loadSignals(fixture);
    int checked = 0;
    for (const auto &cv : fixture.value("cases").toArray()) {
        const QJsonObject c = cv.toObject();
        const std::string family = c.value("family").toString().toStdString();
        const std::string method = c.value("method").toString().toStdString();
        const auto *entry = tvn::baseline::findMethod(family, method);
        ASSERT_NE(entry, nullptr);
        // A listed method may have no function behind it. Such cases are passed over and not
        // counted in checked.
        if (!entry->fn)
            continue;
        const Signal &s = sigs.at(c.value("signal").toString().toStdString());
        Dict record = recordOf(c.value("params").toObject());
        // The record's "method" holds the family and its "func" the method name, unlike the
        // fixture's own keys. They go in after the parameters, so they win over a parameter of the
        // same name.
        record.insert("segment", qlonglong(c.value("segment").toInt()));
        record.insert("method", QString::fromStdString(family));
        record.insert("func", QString::fromStdString(method));
        Tvnbaseline w(s.x, s.y, record);
        const QVariantList result = runOnce(w);
        ASSERT_EQ(result.size(), 2);
        ASSERT_TRUE(result[0].toBool()) << result[1].toString().toStdString();
        const auto got = result[1].value<QList<double>>();
        const auto ref = toVector(c.value("baseline"));
        ASSERT_EQ(std::size_t(got.size()), ref.size());
        EXPECT_LE(maxDeviation(got, ref, s.y), 1e-6)
            << family << "/" << method << " segment " << c.value("segment").toInt();
        // Once the fit has run, the three keys that steer the worker are expected to be gone,
        // leaving only the method's own parameters in parm().
        EXPECT_FALSE(w.parm()->contains("segment") || w.parm()->contains("method") || w.parm()->contains("func"));
        ++checked;
    }
    // Keeps the test from passing with nothing compared, should the fixture shrink or most methods
    // lack a function.
    EXPECT_GE(checked, 10);
}

TEST(BaselineWorker, SplitsIntoPiecesWithTheRemainderLast)
{
    struct Case {
        std::size_t n;
        qlonglong segment;
        std::vector<std::size_t> sizes;  // empty: one call on the whole trace
    };
    // The sizes follow one rule: a piece is cut off while more than two segments remain, and the
    // last piece takes what is left. With n = 10 and segment 3, 10 and then 7 exceed 6, so two
    // pieces of 3 go and 4 stay. With n = 12 and segment 6 nothing exceeds 12, so there is no
    // split, as for a zero or negative segment.
    const std::vector<Case> cases = {
        {10, 3, {3, 3, 4}},
        {12, 3, {3, 3, 6}},
        {13, 6, {6, 7}},
        {12, 6, {}},
        {12, 0, {}},
        {12, -4, {}},
        {1200000, 500000, {500000, 700000}},
    };
    for (const auto &c : cases) {
        std::vector<double> x(c.n), y = ramp(c.n);
        for (std::size_t i = 0; i < c.n; ++i)
            x[i] = double(i) / 1000.0;
        Dict record{{"segment", c.segment}, {"method", QString("poly")}, {"func", QString("poly")}, {"poly_order", 1}};
        Tvnbaseline w(x, y, record);
        const QVariantList result = runOnce(w);
        ASSERT_TRUE(result.value(0).toBool()) << result.value(1).toString().toStdString();
        EXPECT_EQ(std::size_t(result[1].value<QList<double>>().size()), c.n);
        // Read after the fit, the pieces show how run() divided the trace; both lists are empty
        // when it made one call on the whole of it.
        const auto [xs, ys] = w.splitgroup();
        std::vector<std::size_t> sizes;
        for (std::size_t k = 0; k < ys.size(); ++k) {
            sizes.push_back(ys[k].size());
            EXPECT_EQ(xs[k].size(), ys[k].size());
        }
        EXPECT_EQ(sizes, c.sizes) << "n=" << c.n << " segment=" << c.segment;
        // back() needs a non-empty list. The x values are all distinct, so this comparison pins
        // where the last piece starts: for n = 10 with 4 samples in it, at x[6] = 0.006.
        if (!ys.empty()) {
            EXPECT_EQ(xs.back().front(), x[c.n - ys.back().size()]);
        }
    }
}

TEST(BaselineWorker, EmitsOneFailureForEveryBadRecord)
{
    const auto y = ramp(50);
    std::vector<double> x(50);
    for (std::size_t i = 0; i < 50; ++i)
        x[i] = double(i);
    // A record of nullopt stands for a worker given none at all, which differs from a record that
    // lacks a key.
    struct Case {
        const char *what;
        std::optional<Dict> record;
        std::vector<double> y;
    };
    const Dict good{{"segment", 0}, {"method", QString("whittaker")}, {"func", QString("asls")}};
    // Both helpers work on a copy of good, so each case departs from a valid record in a single
    // entry.
    auto with = [&](const QString &key, const QVariant &value) {
        Dict d = good;
        d.insert(key, value);
        return d;
    };
    auto without = [&](const QString &key) {
        Dict d = good;
        d.remove(key);
        return d;
    };
    std::vector<double> withNan = y;
    withNan[3] = std::nan("");
    const std::vector<Case> cases = {
        {"no record", std::nullopt, y},
        {"no segment", without("segment"), y},
        {"no family", without("method"), y},
        {"no method", without("func"), y},
        {"unknown family", with("method", "nope"), y},
        {"unknown method", with("func", "nope"), y},
        {"segment as text", with("segment", "big"), y},
        {"p out of range", with("p", 0.0), y},
        {"undeclared key", with("half_window", 3), y},
        {"wrong value kind", with("lam", "large"), y},
        {"too short data", good, {1.0, 2.0}},
        {"NaN in data", good, withNan},
    };
    for (const auto &c : cases) {
        Tvnbaseline w(x, c.y, c.record);
        // runOnce also checks that exactly one report came, so a bad record may neither stay
        // silent nor report twice.
        const QVariantList result = runOnce(w);
        ASSERT_EQ(result.size(), 2) << c.what;
        EXPECT_FALSE(result[0].toBool()) << c.what;
        EXPECT_FALSE(result[1].toString().isEmpty()) << c.what;
    }
}

TEST(BaselineWorker, DeliversFromItsThread)
{
    const auto y = ramp(2000);
    std::vector<double> x(y.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = double(i) * 1e-4;
    // 2000 samples with segment 500 split into 500, 500 and 1000, yet the result must come back as
    // one baseline of 2000 values.
    Dict record{
        {"segment", 500}, {"method", QString("whittaker")}, {"func", QString("asls")}, {"lam", 100000}, {"p", 0.01}};
    auto *w = new Tvnbaseline(x, y, record);
    QThread thread;
    w->moveToThread(&thread);
    // The worker already lives in the new thread, so its started signal makes run() execute there
    // and not on the test's thread.
    QObject::connect(&thread, &QThread::started, w, &Tvnbaseline::run);
    // The worker is deleted as its thread ends. After thread.wait() it must not be touched, which
    // is why the checks below read the spy.
    QObject::connect(&thread, &QThread::finished, w, &QObject::deleteLater);
    QSignalSpy spy(w, &Tvnbaseline::resultsignal);
    thread.start();
    ASSERT_TRUE(spy.wait(10000));
    // The thread's event loop goes on after run() returns, so it has to be told to quit before
    // wait() can return.
    thread.quit();
    thread.wait();
    const QVariantList result = spy.first().first().toList();
    ASSERT_TRUE(result[0].toBool()) << result[1].toString().toStdString();
    EXPECT_EQ(result[1].value<QList<double>>().size(), qsizetype(y.size()));
}

TEST(BaselineWorker, StartedFitReportsOnceOnItsOwnThread)
{
    const auto y = ramp(20000);
    std::vector<double> x(y.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = double(i) * 1e-4;
    const Dict record{
        {"segment", 500}, {"method", QString("whittaker")}, {"func", QString("asls")}, {"lam", 100000}, {"p", 0.01}};

    // The reference: the same data and record fitted synchronously, against which the started fit
    // is compared value for value.
    Tvnbaseline here(x, y, record);
    const QVariantList expected = runOnce(here);
    ASSERT_TRUE(expected.value(0).toBool());

    Tvnbaseline started(x, y, record);
    QSignalSpy spy(&started, &Tvnbaseline::resultsignal);
    QThread *deliveredOn = nullptr;
    // With no receiver object given, the lambda runs on whichever thread emits the signal, so it
    // records where the report was really sent from.
    QObject::connect(&started, &Tvnbaseline::resultsignal, [&] { deliveredOn = QThread::currentThread(); });
    QSignalSpy progress(started.start(), &tvn::Job::progressChanged);
    ASSERT_TRUE(spy.wait(10000));
    // Lets a second report still waiting in the event queue arrive, so that the count below would
    // show it.
    QCoreApplication::processEvents();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(deliveredOn, QThread::currentThread());
    EXPECT_EQ(spy.first().first().toList(), expected);  // the same numbers as on the calling thread
    EXPECT_EQ(started.nums(), 500);
    EXPECT_EQ(*started.parm(), *here.parm());
    EXPECT_EQ(progress.last().first().toInt(), 100);
    EXPECT_EQ(started.job(), nullptr);

    // Cancelled between pieces: one report that says so.
    const auto longY = ramp(400000);
    // 400000 samples with segment 500 make 799 pieces, which leaves many gaps between pieces where
    // the cancellation can take hold.
    Tvnbaseline cancelled({}, longY, record);
    QSignalSpy cancelSpy(&cancelled, &Tvnbaseline::resultsignal);
    cancelled.start();
    cancelled.cancel();
    ASSERT_TRUE(cancelSpy.wait(10000));
    QCoreApplication::processEvents();
    ASSERT_EQ(cancelSpy.count(), 1);
    EXPECT_EQ(cancelSpy.first().first().toList(), (QVariantList{false, QStringLiteral("the job was cancelled")}));

    // A worker that goes while its fit runs takes the fit down with it, without a report.
    auto *gone = new Tvnbaseline({}, longY, record);
    QSignalSpy goneSpy(gone, &Tvnbaseline::resultsignal);
    gone->start();
    delete gone;
    // Runs the event loop for a while, so a report sent late by the deleted worker's fit would
    // reach the spy.
    QTest::qWait(50);
    EXPECT_EQ(goneSpy.count(), 0);
}

TEST(BaselineWorker, ListsTheFamiliesInOrder)
{
    const auto f = Tvnbaseline::funcs();
    // The expected order is not alphabetical: the keys must come back in the order the families
    // are listed in.
    EXPECT_EQ(f.keys(), (QList<QString>{"poly", "whittaker", "morphological", "spline", "smooth", "classification"}));
    EXPECT_EQ(f.at("smooth"), (QStringList{"noise_median", "snip", "swima", "ipsa", "ria"}));
    // The lists of methods need neither data nor a record, so a default-built worker can give
    // them.
    Tvnbaseline w;
    EXPECT_EQ(w.misc_baseline(), QStringList{"beads"});
    EXPECT_EQ(w.spline_baseline().size(), 12);
}
