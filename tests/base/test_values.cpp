/*
 * Checks the Python-like dictionaries, value equality, text forms and array sums against two kinds
 * of reference. The container tests compare with literals or a plain list updated alongside. Most
 * of the text and sum tests hand numbers to a Python process, read back one line per value or
 * array length, and compare by position, so both sides must keep the same order. Those tests name
 * their required Python modules before anything else. The generators have fixed seeds, and no
 * state is shared between tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <QDateTime>

#include "base/arraysum.h"
#include "base/dict.h"
#include "base/ordereddict.h"
#include "base/pyrepr.h"
#include "oracle.h"

using tvn::Dict;
using tvn::OrderedDict;

TEST(OrderedDict, FollowsPythonDictOrder)
{
    OrderedDict<QString, int> d;
    d.insert("k1", 1);
    d.insert("k2", 2);
    d.insert("k3", 3);
    d.insert("k1", 10);  // reassign keeps the place
    EXPECT_EQ(d.keys(), (QList<QString>{"k1", "k2", "k3"}));
    EXPECT_EQ(d.at("k1"), 10);
    EXPECT_TRUE(d.remove("k1"));
    d.insert("k1", 11);  // re-insert after delete goes last
    EXPECT_EQ(d.keys(), (QList<QString>{"k2", "k3", "k1"}));
    EXPECT_EQ(d.values(), (QList<int>{2, 3, 11}));
    EXPECT_FALSE(d.remove("nope"));
    EXPECT_THROW(d.at("nope"), tvn::KeyError);
    EXPECT_THROW(d.take("nope"), tvn::KeyError);
    EXPECT_EQ(d.take("k2"), 2);
    // Positions close up after a removal: with k1 removed and re-inserted and k2 taken, the order
    // is k3, k1, so k1 sits at index 1.
    EXPECT_EQ(d.firstKey(), "k3");
    EXPECT_EQ(d.indexOf("k1"), 1);
}

TEST(OrderedDict, ManyRemovalsKeepOrderAndLookups)
{
    // Enough deletions to trigger compaction; order and lookups must survive it.
    OrderedDict<int, int> d;
    for (int i = 0; i < 1000; ++i)
        d.insert(i, i * 2);
    // Takes out 0, 3, ..., 999, which is 334 of the 1000 keys and leaves 666.
    for (int i = 0; i < 1000; i += 3)
        d.remove(i);
    // Ten of the removed keys come back with negated values, so a stale entry would show: key 3
    // held 6 before and must now read -3.
    for (int i = 0; i < 30; i += 3)
        d.insert(i, -i);
    // Builds the expected order by hand: the 666 untouched keys in their first order, then the ten
    // re-inserted ones, 676 in all.
    QList<int> expect;
    for (int i = 0; i < 1000; ++i)
        if (i % 3)
            expect << i;
    for (int i = 0; i < 30; i += 3)
        expect << i;
    EXPECT_EQ(d.keys(), expect);
    for (int k : expect)
        EXPECT_EQ(d.at(k), k % 3 ? k * 2 : -k);
    EXPECT_EQ(d.size(), expect.size());
    // Counts by iterator as well as by size(), because a walk that stopped on removed entries
    // would count more than the 676 live ones.
    int n = 0;
    for (auto it = d.begin(); it != d.end(); ++it)
        ++n;
    EXPECT_EQ(n, expect.size());
}

// Small dictionaries are searched in order and large ones hashed: random inserts, removals and
// reinserts around the size where the index is built must behave like a plain ordered list.
TEST(OrderedDict, SmallAndIndexedFormsAgreeWithAnOrderedList)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        OrderedDict<QString, int> d;
        std::vector<std::pair<QString, int>> ref;
        // Each round draws from 2 to 25 distinct keys, so some rounds stay small and others grow.
        // With 300 operations on so few keys, the same key is removed and re-inserted many times.
        const int keys = 2 + int(rng() % 24);
        for (int op = 0; op < 300; ++op) {
            const QString k = QStringLiteral("k%1").arg(rng() % keys);
            // Looks the key up in the reference before either side changes; the iterator then says
            // both what remove() must return and which entry to update.
            auto at = std::find_if(ref.begin(), ref.end(), [&](const auto &p) { return p.first == k; });
            // About one operation in three is a removal, so the dictionary tends to fill up but
            // keeps getting gaps.
            if (rng() % 3 == 0) {
                EXPECT_EQ(d.remove(k), at != ref.end());
                if (at != ref.end())
                    ref.erase(at);
            } else {
                // The operation number serves as the value, so no two inserts in a round store the
                // same one and a missed overwrite shows up in the final comparison.
                d.insert(k, op);
                if (at != ref.end())
                    at->second = op;
                else
                    ref.emplace_back(k, op);
            }
            ASSERT_EQ(d.size(), qsizetype(ref.size()));
        }
        QList<QString> order;
        for (const auto &[k, v] : ref) {
            order << k;
            ASSERT_TRUE(d.contains(k));
            EXPECT_EQ(d.at(k), v);
        }
        EXPECT_EQ(d.keys(), order);
        EXPECT_FALSE(d.contains(QStringLiteral("absent")));
        d.clear();
        EXPECT_TRUE(d.isEmpty());
        // A key that was present before clear() must no longer be found, and find() reports that
        // with a null pointer where at() throws. value(0) is used because the list may be empty
        // after a round, which operator[] does not allow.
        EXPECT_EQ(d.find(order.value(0)), nullptr);
    }
}

TEST(Dict, PythonEqualityAndNesting)
{
    // The two dictionaries differ in key order and in numeric types, at the top level and inside
    // the nested list, yet must compare equal.
    Dict a{{"x", 1}, {"y", QVariantList{1.0, "t"}}};
    Dict b{{"y", QVariantList{true, "t"}}, {"x", 1.0}};
    EXPECT_TRUE(a == b);  // 1 == 1.0 == True, order ignored
    Dict c{{"x", "1"}, {"y", QVariantList{1, "t"}}};
    EXPECT_FALSE(a == c);  // "1" != 1

    // Wraps a dictionary in a QVariant, stores it in another and wraps that too, so equality is
    // checked after two conversions.
    Dict outer;
    outer.insert("inner", a.toVariant());
    const QVariant v = outer.toVariant();
    ASSERT_TRUE(Dict::isDict(v));
    EXPECT_TRUE(v.value<Dict>().dict("inner") == b);
    EXPECT_TRUE(tvn::pyEqual(QVariant(), QVariant()));
    // None equals only None here, not zero; NaN, as in Python, does not even equal itself.
    EXPECT_FALSE(tvn::pyEqual(QVariant(), 0));
    EXPECT_FALSE(tvn::pyEqual(std::nan(""), std::nan("")));
    EXPECT_TRUE(tvn::pyEqual(2, 2.0));
    EXPECT_FALSE(tvn::pyEqual(2, 2.5));
    // Values keep their kinds: an int stays an int inside the dict.
    EXPECT_EQ(tvn::pyKind(a.at("x")), tvn::PyKind::Int);
}

TEST(PyRepr, ValueForms)
{
    // Pairs a value with its expected repr() and str() texts. The two differ for bare strings and
    // timestamps; a string inside a list keeps its quotes in both.
    struct Case {
        QVariant value;
        const char *repr;
        const char *str;
    };
    Dict d{{"k", 1.0}, {"b", true}};
    const Case cases[] = {
        {QVariant(), "None", "None"},
        {true, "True", "True"},
        {false, "False", "False"},
        {qlonglong(-42), "-42", "-42"},
        {1.0, "1.0", "1.0"},
        {"it's", "\"it's\"", "it's"},
        {"a\nb", "'a\\nb'", "a\nb"},
        {QVariantList{1, 2.5, "x", QVariant()}, "[1, 2.5, 'x', None]", "[1, 2.5, 'x', None]"},
        {d.toVariant(), "{'k': 1.0, 'b': True}", "{'k': 1.0, 'b': True}"},
        {QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC), "Timestamp('2024-01-02 03:04:05')",
         "2024-01-02 03:04:05"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(tvn::pyRepr(c.value).toStdString(), c.repr);
        EXPECT_EQ(tvn::pyStr(c.value).toStdString(), c.str);
    }
    // The limit is 20 characters: 26 letters are cut after "t", while 0.30000000000000004 has 19
    // and stays whole.
    EXPECT_EQ(tvn::pyU20("abcdefghijklmnopqrstuvwxyz"), "abcdefghijklmnopqrst");
    EXPECT_EQ(tvn::pyU20(0.1 + 0.2), "0.30000000000000004");
    // The emoji is one code point but two UTF-16 units in a QString. A cut to 2 must keep it and
    // the "x", so the count goes by code points and never splits a surrogate pair.
    EXPECT_EQ(tvn::pyCut(QString::fromUtf8("\xF0\x9F\x98\x80xyz"), 2), QString::fromUtf8("\xF0\x9F\x98\x80x"));
}

TEST(PyRepr, FloatReprMatchesPython)
{
    TVN_REQUIRE_PYTHON_MODULES("struct");
    // Covers both signs of zero, the points where Python changes to exponent form (1e15 and 1e-4
    // are written out, 1e16 and 1e-05 are not), subnormals, the largest double and the non-finite
    // values.
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1.0,
                                  0.1,
                                  1e-05,
                                  1e-4,
                                  123456.789,
                                  1e16,
                                  1e15,
                                  1.5e17,
                                  1e22,
                                  1e-320,
                                  5e-324,
                                  1.7976931348623157e308,
                                  2.5,
                                  100.0,
                                  1234567890123456.0,
                                  0.30000000000000004,
                                  -3.25e-7,
                                  9.999999999999999e15,
                                  std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity()};
    std::mt19937_64 rng(7);
    for (int i = 0; i < 400; ++i) {
        // Random bit patterns reach the whole exponent range, which random decimal numbers would
        // not. Patterns that decode to NaN or infinity are dropped, since the list above already
        // has them.
        uint64_t bits = rng();
        double x;
        std::memcpy(&x, &bits, sizeof x);
        if (std::isfinite(x))
            values.push_back(x);
        // Adds ordinary short decimals, an integer below 100000 divided by a power of ten up to
        // 1e11.
        values.push_back(double(rng() % 100000) / std::pow(10.0, double(rng() % 12)));
    }
    QByteArray input;
    for (double x : values) {
        uint64_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        // Sends the bits in hexadecimal, 1.0 as 3ff0000000000000, so that no decimal conversion on
        // the way can change the value under test.
        input += QByteArray::number(qulonglong(bits), 16) + '\n';
    }
    const auto res =
        tvn::testing::runPython("import sys, struct\n"
                                "for line in sys.stdin:\n"
                                "    print(repr(struct.unpack('<d', struct.pack('<Q', int(line, 16)))[0]))\n",
                                {}, input);
    ASSERT_TRUE(res.ok()) << res.err.toStdString();
    // The output ends with a newline, and skipping empty parts drops the blank piece after it.
    const QStringList expected = res.out.split('\n', Qt::SkipEmptyParts);
    // Must stop the test on a mismatch, because the loop below indexes the expected lines by value
    // position.
    ASSERT_EQ(expected.size(), qsizetype(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(tvn::pyFloatRepr(values[i]).toStdString(), expected[qsizetype(i)].toStdString());
}

// A single-precision value shows as numpy prints it: its own shortest digits, laid out by its
// value (1e-4 as a float32 lies just below 1e-4 and reads "1e-04").
TEST(PyRepr, Float32MatchesNumpy)
{
    TVN_REQUIRE_PYTHON_MODULES("numpy");
    // Includes 2^24 (16777216), beyond which a float32 no longer holds every integer, and the
    // smallest normal and subnormal values.
    std::vector<float> values = {0.1f,
                                 0.3f,
                                 1.0f,
                                 0.0f,
                                 -0.0f,
                                 1e-4f,
                                 1e-5f,
                                 2e-4f,
                                 123456789.0f,
                                 16777216.0f,
                                 99999999.0f,
                                 1e16f,
                                 9.9e15f,
                                 3.4e38f,
                                 -2.5f,
                                 1.17549435e-38f,
                                 1.4e-45f,
                                 std::numeric_limits<float>::quiet_NaN(),
                                 std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity()};
    std::mt19937 rng(11);
    for (int i = 0; i < 400; ++i) {
        uint32_t bits = rng();
        float x;
        std::memcpy(&x, &bits, sizeof x);
        if (std::isfinite(x))
            values.push_back(x);
        values.push_back(float(rng() % 100000) / float(std::pow(10.0, double(rng() % 9))));
    }
    QByteArray input;
    for (float x : values) {
        uint32_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        input += QByteArray::number(bits, 16) + '\n';
    }
    // numpy reinterprets the 32 bits as a float32 and prints the single element; printing the
    // array would add brackets.
    const auto res =
        tvn::testing::runPython("import sys, numpy as np\n"
                                "for line in sys.stdin:\n"
                                "    print(str(np.array([int(line, 16)], np.uint32).view(np.float32)[0]))\n",
                                {}, input);
    ASSERT_TRUE(res.ok()) << res.err.toStdString();
    const QStringList expected = res.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(expected.size(), qsizetype(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(tvn::npFloat32Str(values[i]).toStdString(), expected[qsizetype(i)].toStdString()) << values[i];
}

TEST(PyRepr, U20MatchesNumpy)
{
    TVN_REQUIRE_PYTHON_MODULES("numpy");
    // The cells of a numpy "U20" array made from Python values.
    const QVariantList values = {1.0,
                                 0.1,
                                 1e-05,
                                 123456.789,
                                 1e16,
                                 std::nan(""),
                                 -0.0,
                                 qlonglong(7),
                                 true,
                                 QVariant(),
                                 "abcdefghijklmnopqrstuvwxyz",
                                 "float64",
                                 2.5e-300,
                                 1234567890.123456789};
    // The Python list repeats the C++ list above in the same order, so a value added to one must
    // be added to the other. The extra 'x' makes each array a string array of two cells, of which
    // the first is printed.
    const auto res =
        tvn::testing::runPython("import numpy as np\n"
                                "vals = [1.0, 0.1, 1e-05, 123456.789, 1e16, float('nan'), -0.0, 7, True, None,\n"
                                "        'abcdefghijklmnopqrstuvwxyz', 'float64', 2.5e-300, 1234567890.123456789]\n"
                                "for v in vals:\n"
                                "    print(np.array([v, 'x'], dtype='U20')[0])\n");
    ASSERT_TRUE(res.ok()) << res.err.toStdString();
    const QStringList expected = res.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(expected.size(), values.size());
    for (qsizetype i = 0; i < values.size(); ++i)
        EXPECT_EQ(tvn::pyU20(values[i]), expected[i]) << i;
}

TEST(ArraySum, EqualsTheArrayLibrarysSumsToTheBit)
{
    TVN_REQUIRE_PYTHON_MODULES("numpy");
    // Values over twenty binary orders of magnitude, so that every change of summation order
    // shows; the same numbers on both sides (exact integer steps, one rounded division, powers
    // of two). Lengths around the pairwise blocks (8, 128) and the runs of 8192, and long ones
    // summed in parallel.
    const std::vector<std::size_t> lengths = {0, 1, 7, 8, 9, 127, 128, 129, 1000, 8192, 8193, 20000, 100003, 1000000};
    // The remainder is made signed before 5003 is subtracted, giving steps from -5003 to 5003. For
    // i = 1 that is 7919 - 5003 = 2916, then 2916 / 7 * 2^-9, about 0.814.
    const auto values = [](std::size_t n) {
        std::vector<double> v(n);
        for (std::size_t i = 0; i < n; ++i)
            v[i] = double(long(i * 7919 % 10007) - 5003) / 7.0 * std::ldexp(1.0, int(i % 21) - 10);
        return v;
    };
    QStringList args;
    for (const std::size_t n : lengths)
        args << QString::number(n);
    // Prints three sums per length: the values, their squares and their squared distances from the
    // mean. The mean of an empty array is set to 0, as on the C++ side.
    const auto res = tvn::testing::runPython("import sys\n"
                                             "import numpy as np\n"
                                             "for n in map(int, sys.argv[1:]):\n"
                                             "    i = np.arange(n)\n"
                                             "    a = ((i * 7919) % 10007 - 5003) / 7.0 * np.ldexp(1.0, i % 21 - 10)\n"
                                             "    m = a.mean() if n else 0.0\n"
                                             "    print(float(a.sum()).hex(), float((a * a).sum()).hex(),\n"
                                             "          float(((a - m) ** 2).sum()).hex())\n",
                                             args);
    ASSERT_TRUE(res.ok()) << res.err.toStdString();
    const QStringList lines = res.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), qsizetype(lengths.size()));
    const auto hex = [](double v) {
        char b[40];
        std::snprintf(b, sizeof b, "%a", v);
        return std::string(b);
    };
    // strtod reads hexadecimal floats exactly, so the bits Python printed survive the trip.
    const auto pyHex = [](const QString &t) { return std::strtod(t.toStdString().c_str(), nullptr); };
    for (std::size_t k = 0; k < lengths.size(); ++k) {
        const std::vector<double> v = values(lengths[k]);
        const QStringList want = lines[qsizetype(k)].split(' ');
        ASSERT_EQ(want.size(), 3);
        const double sum = tvn::arraySum(v);
        // The mean reuses the sum just computed, so an error in the first sum also shows in the
        // third.
        const double mean = v.empty() ? 0.0 : sum / double(v.size());
        const double got[3] = {sum, tvn::arraySum(v, [](double x) { return x * x; }),
                               tvn::arraySum(v, [mean](double x) { return (x - mean) * (x - mean); })};
        // Python's text is parsed and printed again with %a, since the two languages may write the
        // same number differently (1.5 as 0x1.8000000000000p+0 or 0x1.8p+0). Comparing text also
        // tells 0.0 from -0.0.
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(hex(got[j]), hex(pyHex(want[j]))) << "length " << lengths[k] << ", sum " << j;
    }
}
