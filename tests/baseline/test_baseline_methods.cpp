// Every method against the reference library's results: one table over all fixture cases.
#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>

#include "baseline/families.h"
#include "fixtures.h"

using namespace tvn::baseline;
using tvn::Dict;
using namespace tvn::baseline::testing;

namespace {

// One tally is passed through all six family files. A case that reaches the checks adds one to
// either passed or failed, while a table entry without a function adds its whole number of cases
// to skipped.
struct Tally {
    int passed = 0, failed = 0, skipped = 0;
};

// Checks every case of one family file; returns the methods without an implementation.
void runFamily(const QString &file, Tally &tally, std::set<std::string> &missing)
{
    const QJsonObject fixture = loadFixture(file);
    // ASSERT macros return from the enclosing function, which must be void, so the results leave
    // through the reference parameters. A file that fails here ends its own run, and the caller
    // still goes on to the next family.
    ASSERT_FALSE(fixture.isEmpty()) << file.toStdString();
    const auto sigs = loadSignals(fixture);
    const std::string family = fixture.value("family").toString().toStdString();
    for (const auto &mv : fixture.value("methods").toArray()) {
        const QJsonObject m = mv.toObject();
        const std::string name = m.value("method").toString().toStdString();
        const MethodEntry *entry = findMethod(family, name);
        // findMethod gives a null pointer for an unknown pair, so this has to stop the function
        // before entry is dereferenced. The remaining methods of this family are then not run.
        ASSERT_NE(entry, nullptr) << family << "/" << name << " is missing from the table";
        EXPECT_TRUE(entry->takesXData);
        // Skipping is not a silent pass: the name put into missing makes the last check of
        // MatchReferenceResults fail.
        if (!entry->fn) {
            missing.insert(family + "/" + name);
            tally.skipped += m.value("cases").toArray().size();
            continue;
        }
        for (const auto &cv : m.value("cases").toArray()) {
            const QJsonObject c = cv.toObject();
            const std::string id = c.value("id").toString().toStdString();
            const Signal &s = sigs.at(c.value("signal").toString().toStdString());
            const Dict params = toParams(c.value("params").toObject());
            const bool ok = c.value("ok").toBool();
            // An empty string stands for "nothing was thrown", so the branches below rely on
            // BaselineError carrying a text. ShortOrFlatDataFailsCleanly checks that for the
            // degenerate inputs.
            std::string error;
            FitResult r;
            try {
                r = fitBaseline(*entry, s.y, s.x, params);
            } catch (const BaselineError &e) {
                error = e.what();
            }
            // For a case the reference could not fit, any BaselineError counts as agreement. The
            // reference's text is printed as a hint and not compared with the message thrown here.
            if (!ok) {
                if (error.empty()) {
                    ++tally.failed;
                    ADD_FAILURE() << id << ": expected a failure ("
                                  << c.value("error").toObject().value("text").toString().toStdString() << ")";
                } else {
                    ++tally.passed;
                }
                continue;
            }
            if (!error.empty()) {
                ++tally.failed;
                ADD_FAILURE() << id << ": failed with '" << error << "'";
                continue;
            }
            // The size has to match before the baseline is indexed alongside the signal further
            // down.
            if (r.baseline.size() != s.y.size()) {
                ++tally.failed;
                ADD_FAILURE() << id << ": baseline has " << r.baseline.size() << " samples";
                continue;
            }
            const auto [lo, hi] = std::minmax_element(s.y.begin(), s.y.end());
            // Used for the slack of the discrete check below: a signal running from 0 to 200 lets
            // the baseline lie up to 0.05 * 200 = 10 above a sample and still count as below it.
            const double range = *hi - *lo;
            const QJsonObject tol = c.value("tolerance").toObject();
            const bool discrete = tol.value("class").toString() == "discrete";
            const std::vector<double> ref = toVector(c.value("baseline"));
            const double worst = maxDeviation(r.baseline, ref, s.y);
            // Tested on its own so that the verdict does not depend on how maxDeviation treats a
            // NaN.
            const bool finite =
                std::all_of(r.baseline.begin(), r.baseline.end(), [](double v) { return std::isfinite(v); });
            if (discrete) {
                // unstable under 1e-12 input changes: only the properties are binding
                const bool below = std::count_if(s.y.begin(), s.y.end(), [&, i = std::size_t(0)](double) mutable {
                                       const bool b = r.baseline[i] <= s.y[i] + 0.05 * range;
                                       ++i;
                                       return b;
                                   }) > std::ptrdiff_t(s.y.size() / 2);
                // The deviation is a fraction of the signal's range, so 0.2 merely rules out a
                // baseline that went somewhere else entirely. The case's own atol_rel is not
                // consulted on this path.
                if (finite && below && worst < 0.2) {
                    ++tally.passed;
                } else {
                    ++tally.failed;
                    ADD_FAILURE() << id << ": unstable case out of bounds (max deviation " << worst << ")";
                }
                continue;
            }
            // cases without a tolerance of their own are direct computations
            const double atol = tol.value("atol_rel").toDouble(1e-8);
            // The bound is inclusive, and it is the baseline alone that decides.
            if (finite && worst <= atol) {
                ++tally.passed;
            } else {
                ++tally.failed;
                // Iterations and half window are printed to help trace a deviation, not compared.
                // A -1 on the reference side means that the fixture holds no such number for the
                // case.
                const QJsonObject det = c.value("details").toObject();
                ADD_FAILURE() << id << ": max deviation " << worst << " of the range (allowed " << atol
                              << "); iterations " << r.iterations << " vs reference "
                              << det.value("iterations").toInt(-1) << ", half window " << r.halfWindow << " vs "
                              << det.value("half_window").toInt(-1);
            }
        }
    }
}

}  // namespace

TEST(BaselineMethods, MatchReferenceResults)
{
    Tally tally;
    std::set<std::string> missing;
    for (const char *file :
         {"poly.json", "whittaker.json", "morphological.json", "spline.json", "smooth.json", "classification.json"})
        runFamily(QString::fromLatin1(file), tally, missing);
    std::ostringstream os;
    for (const auto &m : missing)
        os << " " << m;
    std::cout << "fixture cases: " << tally.passed << " passed, " << tally.failed << " failed, " << tally.skipped
              << " skipped (not built:" << os.str() << ")\n";
    // Failed cases have already been reported one by one through ADD_FAILURE, so the failed count
    // needs no check of its own. This one catches a run in which no case was compared
    // successfully, for instance because the method lists were empty.
    EXPECT_GT(tally.passed, 0);
    EXPECT_TRUE(missing.empty()) << "methods without an implementation:" << os.str();
}

TEST(BaselineMethods, TableOrder)
{
    const auto &f = methodFamilies();
    std::vector<std::string> keys;
    std::size_t total = 0;
    for (const auto &fam : f) {
        keys.push_back(fam.key);
        total += fam.methods.size();
    }
    // The order matters as well as the set of keys, since the checks below reach a family by its
    // position.
    EXPECT_EQ(keys,
              (std::vector<std::string>{"poly", "whittaker", "morphological", "spline", "smooth", "classification"}));
    // Adding or removing a method changes this total, so the number has to be updated along with
    // the table.
    EXPECT_EQ(total, 49u);
    // Index 3 is the spline family, as fixed by the key order above.
    EXPECT_EQ(f[3].methods.front().name, "mixture_model");
    EXPECT_EQ(f[3].methods.back().name, "pspline_derpsalsa");
    // An unknown family must give a null pointer, not an exception or a neighbouring entry.
    EXPECT_EQ(findMethod("misc", "beads"), nullptr);
}

// Every built method on degenerate inputs: a clear error or a finite baseline, never a crash.
TEST(BaselineMethods, ShortOrFlatDataFailsCleanly)
{
    struct Input {
        const char *what;
        Vec y;
    };
    // The first four are shorter than a typical window or polynomial needs, the flat one has a
    // range of zero, and the ramp has 11 samples and no peak.
    const std::vector<Input> inputs = {
        {"empty", {}},
        {"one sample", {1.0}},
        {"two samples", {1.0, 2.0}},
        {"three samples", {1.0, 3.0, 2.0}},
        {"flat", Vec(40, 5.0)},
        {"short ramp", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    for (const auto &family : methodFamilies()) {
        for (const auto &method : family.methods) {
            if (!method.fn)
                continue;
            for (const auto &in : inputs) {
                Vec x(in.y.size());
                for (std::size_t i = 0; i < x.size(); ++i)
                    x[i] = double(i) * 1e-3;
                // Both outcomes are accepted, with the default parameters from an empty Dict. An
                // exception of another type escapes and fails the test.
                try {
                    const FitResult r = fitBaseline(method, in.y, x, Dict{});
                    // A wrong length ends the whole test, so the methods and inputs after it are
                    // not tried.
                    ASSERT_EQ(r.baseline.size(), in.y.size()) << method.name << ", " << in.what;
                    for (double v : r.baseline)
                        EXPECT_TRUE(std::isfinite(v)) << method.name << ", " << in.what;
                } catch (const BaselineError &e) {
                    EXPECT_FALSE(std::string(e.what()).empty());
                }
            }
        }
    }
}

// Keys and values the methods refuse, and the loose keys the dialog sends that must pass.
TEST(BaselineMethods, ParameterChecks)
{
    // A sloping line with one peak of height 3 at sample 150 and a small ripple: there y is 5 +
    // 1.5 + 3 = 9.5, give or take 0.05. The data is ordinary, so that a refusal comes from the
    // parameters.
    Vec x(300), y(300);
    for (std::size_t i = 0; i < y.size(); ++i) {
        x[i] = double(i) * 1e-3;
        y[i] = 5 + 0.01 * double(i) + 3 * std::exp(-std::pow((double(i) - 150) / 8, 2)) + 0.05 * std::sin(double(i));
    }
    // The flag ok says whether the fit must return; false means that it must throw a
    // BaselineError.
    struct Case {
        const char *family, *method;
        Dict params;
        bool ok;
    };
    // Whether an undeclared key such as foo passes depends on the method and its other keys: jbcd
    // and mpspline refuse it when half_window is a null QVariant, while ipsa takes it alongside a
    // half window of 5.
    const std::vector<Case> cases = {
        // no loose keywords: an undeclared key is an error
        {"spline", "corner_cutting", {{"lam", qlonglong(100)}}, false},
        {"spline", "corner_cutting", {{"max_iter", qlonglong(3)}}, true},
        // the window search keys of the dialog are accepted with or without a given half window
        {"morphological",
         "jbcd",
         {{"half_window", qlonglong(10)}, {"increment", qlonglong(1)}, {"max_hits", qlonglong(3)}},
         true},
        {"morphological",
         "jbcd",
         {{"half_window", QVariant()}, {"increment", qlonglong(2)}, {"max_hits", qlonglong(1)}},
         true},
        {"morphological", "jbcd", {{"half_window", QVariant()}, {"foo", qlonglong(1)}}, false},
        {"morphological", "jbcd", {{"diff_order", qlonglong(0)}}, false},
        {"morphological", "mpspline", {{"p", 1.5}}, false},
        {"morphological", "mpspline", {{"lam_smooth", 0.0}}, false},
        {"morphological", "mpspline", {{"weights", QString("ones")}}, false},
        {"morphological", "mpspline", {{"half_window", QVariant()}, {"foo", qlonglong(1)}}, false},
        {"morphological",
         "mpspline",
         {{"half_window", qlonglong(10)}, {"increment", qlonglong(1)}, {"max_hits", qlonglong(3)}},
         true},
        {"smooth", "ipsa", {{"half_window", qlonglong(0)}}, false},
        {"smooth", "ipsa", {{"original_criteria", true}}, false},
        {"smooth", "ipsa", {{"half_window", qlonglong(5)}, {"foo", qlonglong(1)}}, true},
        {"smooth", "swima", {{"smooth_half_window", qlonglong(0)}, {"foo", qlonglong(1)}}, true},
        {"smooth", "swima", {{"max_half_window", qlonglong(1000)}, {"min_half_window", qlonglong(0)}}, true},
        {"smooth", "ria", {{"side", QString("middle")}}, false},
        {"smooth", "ria", {{"side", QString("right")}, {"width_scale", 0.3}}, true},
        {"smooth", "ria", {{"width_scale", 0.001}}, false},  // no sample added: no peak to recover
        {"smooth", "ria", {{"half_window", qlonglong(-1)}}, false},
    };
    for (const auto &c : cases) {
        const MethodEntry *entry = findMethod(c.family, c.method);
        ASSERT_TRUE(entry && entry->fn) << c.method;
        std::string error;
        try {
            const FitResult r = fitBaseline(*entry, y, x, c.params);
            EXPECT_EQ(r.baseline.size(), y.size()) << c.method;
        } catch (const BaselineError &e) {
            error = e.what();
        }
        // Compares in both directions, so a wrongly accepted value fails just like a wrongly
        // refused one. The message is printed but not checked, which means a refusal for a
        // different reason would also pass.
        EXPECT_EQ(error.empty(), c.ok) << c.method << ": " << error;
    }
}
