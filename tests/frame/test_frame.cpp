/*
 * Checks the column, index and frame containers by building small inputs whose results can be
 * worked out by hand, and long ones that are compared with a slower or simpler reference. The
 * references are pandas itself, run in a Python process, a plain scan or loop written in the test,
 * or a second route through the same classes, such as take() against filter(). Inputs are often
 * arithmetic functions of the row number, so a misplaced cell shows up as a wrong value. The tests
 * share nothing but the NaN constant, while the buffer tests also depend on the process-wide store
 * of freed cell memory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>

#include <QDateTime>

#include "base/dict.h"
#include "base/errors.h"
#include "base/executor.h"
#include "base/pyrepr.h"
#include "frame/frame.h"
#include "oracle.h"

using namespace tvn;

namespace {
// NaN is unequal to itself, so the tests look at such cells with std::isnan, with Column::equals
// or as bytes, and not with a plain EXPECT_EQ on doubles.
const double NaN = std::nan("");
}

// Copies share one storage until a mutable access. That access must separate the column being
// written before the write lands, or the other holder would see the new value.
TEST(Column, CopyOnWriteIsolatesCopies)
{
    Column a = Column::fromDoubles({1.0, 2.0, 3.0});
    Column b = a;
    EXPECT_TRUE(a.sharesStorageWith(b));
    // Asking for the mutable span is what detaches b: the 9.0 goes into b's own cells and a keeps
    // 1.0.
    b.mutableDoubles()[0] = 9.0;
    EXPECT_FALSE(a.sharesStorageWith(b));
    EXPECT_EQ(a.doubles()[0], 1.0);
    EXPECT_EQ(b.doubles()[0], 9.0);

    // A frame copy shares every column until one side writes; then only that column separates.
    Frame f({Column::fromInt64({1, 2}), Column::fromStrings({"x", "y"})}, QVariantList{"A", "B"});
    Frame g = f.copy();
    EXPECT_TRUE(g.column(0).sharesStorageWith(f.column(qsizetype(0))));
    // Writing text into an object column needs no change of type, so this step covers plain
    // separation. The next one covers separation together with a change of dtype.
    g.setAt(1, 1, "changed");
    g.setAt(0, 0, 2.5);  // upcasts the copy's int column to float64 only
    EXPECT_EQ(f.at(1, 1).toString(), "y");
    EXPECT_EQ(f.column(qsizetype(0)).dtype(), DType::Int64);
    EXPECT_EQ(g.column(qsizetype(0)).dtype(), DType::Float64);
    EXPECT_EQ(g.at(1, 1).toString(), "changed");
    // Reading through a const frame never detaches.
    const Frame &cf = f;
    // h is a second holder of f's columns, so a detach caused by the read below would be visible
    // as lost sharing.
    Frame h = f;
    (void)cf.column(qsizetype(1)).objects();
    EXPECT_TRUE(h.column(1).sharesStorageWith(cf.column(qsizetype(1))));
}

// The typed spans are direct views of the cells and do no conversion. Asking an int64 column for
// doubles or objects must throw, since its cells would otherwise be read as another type.
TEST(Column, RawSpansRefuseOtherTypes)
{
    Column c = Column::fromInt64({1, 2});
    EXPECT_EQ(c.int64s().size(), 2u);
    EXPECT_THROW(c.doubles(), TypeError);
    EXPECT_THROW(c.mutableObjects(), TypeError);
}

// Setting one cell may change the dtype of the whole column. The value decides: 2.0 is a whole
// number and leaves {1, 2} as int64, 2.5 turns it into float64, and a bool or a text turns it into
// object.
TEST(Column, SetUpcastsLikePandas)
{
    struct Case {
        QVariantList start;
        QVariant value;
        const char *dtype;
    };
    // A missing value makes an int64 column float64, where NaN can stand for it, but makes a bool
    // column object. Bools and numbers do not mix in either direction: true into floats and 1 into
    // bools both give object.
    const Case cases[] = {
        {{1, 2}, 2.0, "int64"},          {{1, 2}, 2.5, "float64"},   {{1, 2}, NaN, "float64"},
        {{1, 2}, QVariant(), "float64"}, {{1, 2}, true, "object"},   {{1, 2}, "x", "object"},
        {{1.5, 2.0}, true, "object"},    {{1.5, 2.0}, 3, "float64"}, {{true, false}, 1, "object"},
        {{true}, QVariant(), "object"},  {{"a"}, 1, "object"},
    };
    for (const Case &c : cases) {
        // A fresh column is built for each case, because set() can change the dtype and a reused
        // column would carry it into the next case.
        Column col = Column::fromValues(c.start);
        col.set(0, c.value);
        EXPECT_EQ(col.dtypeName().toStdString(), c.dtype)
            << pyRepr(c.start).toStdString() << " <- " << pyRepr(c.value).toStdString();
    }
    // A category column accepts only values among its categories and is not widened to object.
    // After the refused "zzz" the column must still take "b".
    Column cat = Column::fromStrings({"a", "b"}).astype(DType::Category);
    EXPECT_THROW(cat.set(0, "zzz"), TypeError);
    cat.set(0, "b");
    EXPECT_EQ(cat.at(0).toString(), "b");
}

// Conversions that cannot keep a value must throw and not write a substitute. NaN has no int64
// form, so the first conversion is refused although 1.0 alone would fit.
TEST(Column, AstypeErrors)
{
    EXPECT_THROW(Column::fromValues({1.0, NaN}).astype(DType::Int64), ValueError);
    // "1" parses and "x" does not, so the message has to quote the cell that failed and not the
    // first cell of the column.
    try {
        Column::fromValues({"1", "x"}).astype(DType::Float64);
        FAIL();
    } catch (const ValueError &e) {
        EXPECT_EQ(e.message(), "could not convert string to float: 'x'");
    }
    // Text is parsed as Python's float() does: the space before 2.5 is skipped and "nan" becomes a
    // real NaN, not an error.
    const Column f = Column::fromValues({"1", " 2.5", "nan"}).astype(DType::Float64);
    EXPECT_EQ(f.doubles()[1], 2.5);
    EXPECT_TRUE(std::isnan(f.doubles()[2]));
    // Array element types outside the frame's six kinds are refused, not stored in a wrong vector.
    try {
        f.astype(DType::Int32);
        FAIL();
    } catch (const TypeError &e) {
        EXPECT_EQ(e.message(),
                  "a data frame column cannot hold int32 values; convert them to int64, float64 or bool first");
    }
    // The constructor that takes a dtype and a length applies the same limit as astype(), so an
    // unsupported type cannot get in that way either.
    EXPECT_THROW(Column(DType::Float32, 3), TypeError);
}

// Row -1 in a take means a missing row, so the result needs a dtype that can hold one. An int64
// column becomes float64 and a bool column becomes object, while concat() picks the common dtype
// of its parts.
TEST(Column, TakeWithMissingPromotes)
{
    const qsizetype rows[] = {1, -1};
    EXPECT_EQ(Column::fromInt64({1, 2}).take(rows).dtype(), DType::Float64);
    EXPECT_EQ(Column::fromBools({1, 0}).take(rows).dtype(), DType::Object);
    // int64 with float64 meets in float64, but int64 with bool goes to object, so that true is not
    // turned into 1.
    const Column parts[] = {Column::fromInt64({1}), Column::fromDoubles({2.5})};
    EXPECT_EQ(Column::concat(parts).dtype(), DType::Float64);
    const Column mixed[] = {Column::fromInt64({1}), Column::fromBools({1})};
    EXPECT_EQ(Column::concat(mixed).dtype(), DType::Object);
}

// Follows one frame through a chain of edits, so each expectation depends on the steps before it.
// Refused edits must leave the frame as it was, which the later label and dtype checks would
// reveal.
TEST(Frame, ColumnEditing)
{
    Frame f({Column::fromDoubles({1, 2, 3})}, QVariantList{"A"});
    EXPECT_EQ(f.index().size(), 3);
    EXPECT_TRUE(f.index().isRange());
    // Position 0 puts the new column in front, giving B, A. The frame has three rows, and the
    // inserted column must have three as well.
    f.insert(0, "B", Column::fromInt64({4, 5, 6}));
    EXPECT_EQ(f.columnLabels(), (QVariantList{"B", "A"}));
    try {
        f.insert(1, "A", Column::fromInt64({1, 2, 3}));
        FAIL();
    } catch (const ValueError &e) {
        EXPECT_EQ(e.message(), "cannot insert A, already exists");
    }
    // The label C is still free and position 1 is valid, so the length, two cells against three
    // rows, is the only reason left to refuse.
    EXPECT_THROW(f.insert(1, "C", Column::fromInt64({1, 2})), ValueError);
    // A label not yet in the frame is appended at the end. The dtypes then read B int64, A float64
    // and C object, which also shows that neither refused insert left a column behind.
    f.setColumn("C", Column::fromStrings({"x", "y", "z"}));
    EXPECT_EQ(f.dtypeNames(), (QStringList{"int64", "float64", "object"}));
    // select() returns the columns in the order asked for, here C before B, and not in the order
    // of the frame.
    const Frame s = f.select({"C", "B"});
    EXPECT_EQ(s.columnLabels(), (QVariantList{"C", "B"}));
    EXPECT_THROW(f.select({"Q"}), KeyError);
    f.drop({"B"});
    EXPECT_EQ(f.columnLabels(), (QVariantList{"A", "C"}));
    try {
        f.drop({"Q"});
        FAIL();
    } catch (const KeyError &e) {
        EXPECT_EQ(e.message(), "['Q'] not found in axis");
    }
    f.renameColumns({{"A", "Z"}});
    EXPECT_EQ(f.columnLabels(), (QVariantList{"Z", "C"}));
    // Two columns are left at this point, so a list with a single label cannot name them all and
    // is refused.
    EXPECT_THROW(f.setColumns(QVariantList{"only one"}), ValueError);

    // An empty frame takes its rows from its first column.
    Frame e;
    // With no columns yet there is no row count to match, so the two cells set the height to 2
    // where a filled frame would have refused a different length.
    e.setColumn("x", Column::fromInt64({1, 2}));
    EXPECT_EQ(e.rowCount(), 2);
}

// Moving the index into the columns has to find a label for each level. The cases go from one
// unnamed level, through a taken default name, to several levels with only some of them named.
TEST(Frame, ResetIndexNames)
{
    Frame f({Column::fromDoubles({1, 2, 3})}, QVariantList{"v"});
    const qsizetype rows[] = {2, 0};
    // Taking rows 2 and 0 keeps their old labels, so the index is now {2, 0} and no longer counts
    // up from zero.
    Frame t = f.takeRows(rows);
    EXPECT_EQ(t.index().toList(), (QVariantList{2, 0}));
    // With false the old labels are kept as the first column and the result gets a new index 0, 1.
    // Row 0 of that column therefore holds 2.
    Frame kept = t.reset_index(false);
    EXPECT_EQ(kept.columnLabels(), (QVariantList{"index", "v"}));
    EXPECT_EQ(kept.at(0, 0).toLongLong(), 2);
    EXPECT_EQ(kept.index().toList(), (QVariantList{0, 1}));
    // "index" taken: the level is named level_0.
    Frame g({Column::fromDoubles({1})}, QVariantList{"index"});
    EXPECT_EQ(g.reset_index(false).columnLabels(), (QVariantList{"level_0", "index"}));
    // Two unnamed levels give level_0, level_1; named levels keep their names.
    Frame m({Column::fromDoubles({1, 2})}, QVariantList{"v"},
            Index::multi({Column::fromStrings({"a", "b"}), Column::fromInt64({1, 2})}));
    EXPECT_EQ(m.reset_index(false).columnLabels(), (QVariantList{"level_0", "level_1", "v"}));
    // The index is edited as a separate object and then put back with setIndex(). The null name
    // leaves the second level unnamed, so it still falls back to level_1.
    Index named = m.index();
    named.setNames({"g", QVariant()});
    m.setIndex(named);
    EXPECT_EQ(m.reset_index(false).columnLabels(), (QVariantList{"g", "level_1", "v"}));
    // resetIndex() works on t itself and adds no column, in contrast to reset_index(), whose
    // result is returned.
    t.resetIndex();
    EXPECT_TRUE(t.index().isRange());
}

// With several levels a column label is a list with one entry per level, and a lookup has to match
// all of them. Both columns share "I", so only the second entry tells "std" at position 1 from
// "mean" at position 0.
TEST(Frame, MultiLevelColumns)
{
    Frame f({Column::fromDoubles({1}), Column::fromDoubles({2})}, Index::fromTuples({{"I", "mean"}, {"I", "std"}}));
    EXPECT_EQ(f.columns().nlevels(), 2);
    EXPECT_EQ(f.columnPosition(QVariantList{"I", "std"}), 1);
    EXPECT_EQ(f.columnLabel(0).toList(), (QVariantList{"I", "mean"}));
}

TEST(Frame, ToNumpyAndFixedWidthText)
{
    // int64 beside bool has no common numeric type here, so the array falls back to objects.
    Frame mixed({Column::fromInt64({1}), Column::fromBools({1})}, QVariantList{"a", "b"});
    EXPECT_EQ(mixed.toNumpy().dtype(), DType::Object);
    // int64 beside float64 becomes float64 for the whole array: the 2 in row 1 of column a is read
    // back as 2.0 and the NaN beside it survives.
    Frame num({Column::fromInt64({1, 2}), Column::fromDoubles({2.5, NaN})}, QVariantList{"a", "b"});
    const Array2D arr = num.toNumpy();
    EXPECT_EQ(arr.dtype(), DType::Float64);
    EXPECT_EQ(arr.at(1, 0).toDouble(), 2.0);
    EXPECT_TRUE(std::isnan(arr.at(1, 1).toDouble()));

    // One object column holds a text, a float, a missing value and a small float. The text is cut
    // to its first 20 characters, and the others are written as Python prints them, so 1e-5 gives
    // 1e-05.
    Frame names({Column::fromValues({"a very long column name here", 1.0, QVariant(), 1e-5})}, QVariantList{0});
    const Frame u = names.toFixedWidthText(20);
    EXPECT_EQ(u.at(0, 0).toString(), "a very long column n");
    EXPECT_EQ(u.at(1, 0).toString(), "1.0");
    EXPECT_EQ(u.at(2, 0).toString(), "None");
    EXPECT_EQ(u.at(3, 0).toString(), "1e-05");
}

// Inference, printing of dtypes and to_numpy checked against pandas itself.
TEST(FrameOracle, InferenceAndInterleavingMatchPandas)
{
    TVN_REQUIRE_PYTHON_MODULES("pandas");
    // The time is fixed in UTC, so the value does not depend on the time zone of the machine
    // running the test.
    const QDateTime t0(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC);
    // Entry i here and entry i of the Python texts below must describe the same list, because the
    // results are matched by position alone. A case added to one has to be added to the other at
    // the same place.
    const QList<QVariantList> lists = {
        {},         {QVariant()}, {true, QVariant()}, {1, QVariant()}, {1, 2.5},         {true, 1}, {1, "a"},
        {NaN, "a"}, {1, 2},       {true, false},      {1.0, NaN},      {t0, QVariant()},
    };
    const char *python[] = {
        "[]",       "[None]",        "[True, None]",  "[1, None]",
        "[1, 2.5]", "[True, 1]",     "[1, 'a']",      "[np.nan, 'a']",
        "[1, 2]",   "[True, False]", "[1.0, np.nan]", "[pd.Timestamp('2020-01-01'), None]",
    };
    QString code = "import warnings; warnings.simplefilter('ignore')\nimport numpy as np, pandas as pd\n";
    for (const char *p : python)
        code += QString("print(pd.Series(%1).dtype)\n").arg(p);
    // Interleaved dtype of two-column frames (to_numpy).
    const char *pairs[] = {"[1],[True]", "[1],[2.5]", "[True],[False]",
                           "[1],[2]",    "[1],['x']", "[pd.Timestamp('2020')],[1.0]"};
    // Each pair such as "[1],[True]" is unpacked by Python into a and b, one list for each column
    // of the frame.
    for (const char *p : pairs)
        code += QString("a,b=%1\nprint(pd.DataFrame({'a':a,'b':b}).to_numpy().dtype)\n").arg(p);
    const auto res = tvn::testing::runPython(code);
    ASSERT_TRUE(res.ok()) << res.err.toStdString();
    // The script prints one dtype per line, and dropping empty parts removes the one after the
    // final newline.
    const QStringList out = res.out.split('\n', Qt::SkipEmptyParts);
    // The 6 is the number of column pairs. The count is asserted because the loops below index
    // into the output and would read past its end if the script printed fewer lines.
    ASSERT_EQ(out.size(), lists.size() + 6);
    for (qsizetype i = 0; i < lists.size(); ++i)
        EXPECT_EQ(Column::fromValues(lists[i]).dtypeName(), out[i]) << python[i];
    // Same order as the Python pairs above. Their answers come after those of the lists, so with
    // 12 lists frame 0 is compared with out[12].
    const QList<std::pair<QVariantList, QVariantList>> frames = {{{1}, {true}}, {{1}, {2.5}}, {{true}, {false}},
                                                                 {{1}, {2}},    {{1}, {"x"}}, {{t0}, {1.0}}};
    for (qsizetype i = 0; i < frames.size(); ++i) {
        Frame f({Column::fromValues(frames[i].first), Column::fromValues(frames[i].second)}, QVariantList{"a", "b"});
        const QString expected = out[lists.size() + i] == "datetime64[ns]" ? "datetime64[ns]" : out[lists.size() + i];
        EXPECT_EQ(dtypeName(f.interleavedType()), expected) << pairs[i];
    }
}

TEST(FrameOracle, PrintingMatchesPandas)
{
    TVN_REQUIRE_PYTHON_MODULES("pandas");
    // Each frame stands beside the Python expression that builds the same one. The floats run from
    // 1e-7 to 1e17, so both the digits kept and the switch to exponent notation are compared.
    const QList<std::pair<Frame, QString>> cases = {
        {Frame({Column::fromValues({0.5, 1.0, NaN}), Column::fromInt64({1, 2, 3}),
                Column::fromValues({"a", "bb", QVariant()})},
               QVariantList{"A", "B", "C"}),
         "pd.DataFrame({'A': [0.5, 1.0, np.nan], 'B': [1, 2, 3], 'C': ['a', 'bb', None]})"},
        {Frame({Column::fromDoubles({1.123456789, 100.5, 2.25})}, QVariantList{"A"}),
         "pd.DataFrame({'A': [1.123456789, 100.5, 2.25]})"},
        {Frame({Column::fromDoubles({1e-5, 1.0})}, QVariantList{"A"}), "pd.DataFrame({'A': [1e-5, 1.0]})"},
        {Frame({Column::fromDoubles({1e-7, 1.0})}, QVariantList{"A"}), "pd.DataFrame({'A': [1e-7, 1.0]})"},
        {Frame({Column::fromDoubles({1e17, 1.0})}, QVariantList{"A"}), "pd.DataFrame({'A': [1e17, 1.0]})"},
        {Frame({Column::fromDoubles({1234567.5, 1.0})}, QVariantList{"A"}), "pd.DataFrame({'A': [1234567.5, 1.0]})"},
        {Frame({Column::fromBools({1, 0})}, QVariantList{"A"}, Index::fromStrings({"x", "yy"})),
         "pd.DataFrame({'A': [True, False]}, index=['x', 'yy'])"},
    };
    // A printed frame spans several lines, so the outputs cannot be told apart by newlines. A line
    // of @@ follows each frame, and the series comes last without one.
    QString code = "import numpy as np, pandas as pd\n";
    for (const auto &c : cases)
        code += QString("print(repr(%1)); print('@@')\n").arg(c.second);
    code += "print(repr(pd.Series([1.0, np.nan, 3.0], name='B')))\n";
    const auto res = tvn::testing::runPython(code);
    ASSERT_TRUE(res.ok()) << res.err.toStdString();
    // Splitting at the marker leaves each text with its own final newline, hence the newline added
    // to toString() below. Seven frames and one series give eight parts.
    const QStringList expected = res.out.split("@@\n");
    ASSERT_EQ(expected.size(), cases.size() + 1);
    for (qsizetype i = 0; i < cases.size(); ++i)
        EXPECT_EQ(cases[i].first.toString().toStdString() + "\n", expected[i].toStdString())
            << cases[i].second.toStdString();
    // The default Index() has to print as the labels 0, 1, 2 that pandas gives a series without an
    // index, or the texts would differ.
    const Series s(Column::fromDoubles({1.0, NaN, 3.0}), Index(), "B");
    EXPECT_EQ(s.toString().toStdString() + "\n", expected.last().toStdString());
}

TEST(Index, LookupsOnLongIndexesFollowPythonEquality)
{
    // Long enough for the hashed lookup; results must equal a plain scan.
    QVariantList labels;
    // Three kinds of label take turns: position 3 holds the text t3, position 4 the integer 4 and
    // position 5 the float 5.5.
    for (int i = 0; i < 200; ++i)
        labels << (i % 3 == 0   ? QVariant(QString("t%1").arg(i))
                   : i % 3 == 1 ? QVariant(qlonglong(i))
                                : QVariant(i + 0.5));
    Index idx = Index::fromValues(labels);
    EXPECT_EQ(idx.indexOf("t3"), 3);
    EXPECT_EQ(idx.indexOf(4.0), 4);  // 4 == 4.0
    EXPECT_EQ(idx.indexOf(5.5), 5);
    // A text never equals a number in Python, so "4" must not find the integer 4 at position 4.
    EXPECT_EQ(idx.indexOf("4"), -1);
    EXPECT_EQ(idx.indexOf(QVariant()), -1);
    EXPECT_TRUE(idx.isUnique());
    // Position 7 held the integer 7. Overwriting it removes the only 7 and makes t3 occur twice,
    // at 3 and 7. A table left over from the earlier lookups would get both answers wrong.
    idx.set(7, "t3");  // a duplicate: the lookup table must follow the change
    EXPECT_EQ(idx.indexOf(7), -1);
    EXPECT_EQ(idx.positionsOf("t3"), (std::vector<qsizetype>{3, 7}));
    EXPECT_FALSE(idx.isUnique());
    Index copy = idx;
    EXPECT_EQ(copy.indexOf("t3"), 3);

    std::vector<int64_t> ints(100);
    // The labels fall from 1000 to 901, so 999 sits at position 1 and 901 at position 99.
    for (int i = 0; i < 100; ++i)
        ints[size_t(i)] = 1000 - i;
    Index numbers(Column::fromInt64(ints));
    // In Python true equals 1, and 1 is not among these labels, so the lookup must come back empty
    // and not match by some other conversion.
    EXPECT_EQ(numbers.indexOf(true), -1);
    EXPECT_EQ(numbers.indexOf(999), 1);
    EXPECT_EQ(numbers.indexOf(QVariant(999.0)), 1);
    EXPECT_EQ(numbers.positionsOf(901), (std::vector<qsizetype>{99}));

    // A range index holds 5, 7, 9 and so on, so a position follows from arithmetic: (7 - 5) / 2 is
    // 1, while 8 falls between two labels. Positions 3 and 1 hold 11 and 7.
    const Index range = Index::range(5, 105, 2);
    EXPECT_EQ(range.indexOf(7), 1);
    EXPECT_EQ(range.indexOf(8), -1);
    const qsizetype pick[] = {3, 1};
    EXPECT_EQ(range.take(pick).toList(), (QVariantList{11, 7}));
}

TEST(Index, HashedLookupsAgreeWithAScan)
{
    // Each index is long enough to be hashed; every probe must give the first position a plain
    // Python-equality scan gives (the table keys ints, floats by their bits and texts apart).
    auto firstEqual = [](const Index &idx, const QVariant &label) {
        // This scan is the reference. It goes from the front and stops at the first match, so with
        // duplicate labels the hashed lookup has to return the lowest position too.
        for (qsizetype i = 0; i < idx.size(); ++i)
            if (pyEqual(idx.at(i), label))
                return i;
        return qsizetype(-1);
    };
    std::vector<int64_t> ints;
    std::vector<double> floats;
    std::vector<QVariant> objects;
    for (int i = 0; i < 40; ++i) {
        // The values lie between -11 and 11, so 40 rows must repeat some of them: rows 0 and 23
        // both hold -11, and the lookup has to answer 0.
        ints.push_back((i * 7) % 23 - 11);  // duplicates and negatives
        // Minus zero differs from zero in its bits but equals it. The probes 0 and -0.0 must both
        // find row 2, which a table keyed on raw bits misses unless zeros are brought to one form.
        floats.push_back(i % 5 == 0 ? NaN : i % 5 == 1 ? i * 0.5 : i % 5 == 2 ? -0.0 : double(i));
        // Bools stand among integers on purpose. Row 1 holds the integer 1 and row 3 holds true,
        // and as the two are equal in Python, the probe true has to find row 1.
        objects.push_back(i % 4 == 0   ? QVariant(QString("k%1").arg(i % 12))
                          : i % 4 == 1 ? QVariant(qlonglong(i))
                          : i % 4 == 2 ? QVariant(i + 0.25)
                                       : QVariant(i == 3));
    }
    floats.push_back(std::numeric_limits<double>::infinity());
    objects.push_back(QVariant());
    // Dense labels (and the short int list above) get a direct table of positions, multiples of
    // 2^20 the hashed one; the probes include keys just outside the dense span.
    std::vector<int64_t> dense, strided;
    // dense runs from -100 to 199 without gaps, so label v sits at position v + 100. In strided
    // the labels are 2^20 apart and share their low 20 bits.
    for (int64_t i = 0; i < 300; ++i) {
        dense.push_back(i - 100);
        strided.push_back(i << 20);
    }
    const Index indexes[] = {Index(Column::fromInt64(ints)), Index(Column::fromDoubles(floats)),
                             Index(Column::fromObjects(objects)), Index(Column::fromInt64(dense)),
                             Index(Column::fromInt64(strided))};
    // The same probes go to every index, whatever its dtype, so texts, bools and missing values
    // are also looked up in number columns. The last probe is one above a strided label and must
    // not match it.
    const QVariantList probes = {0,
                                 qlonglong(-11),
                                 11,
                                 qlonglong(1) << 40,
                                 1.0,
                                 0.5,
                                 -0.0,
                                 2.25,
                                 7.0,
                                 NaN,
                                 true,
                                 false,
                                 "k0",
                                 "k4",
                                 QString("1"),
                                 QVariant(),
                                 3.5,
                                 std::numeric_limits<double>::infinity(),
                                 38.25,
                                 "k11",
                                 -100,
                                 199,
                                 200,
                                 1024 + 5,
                                 1024 - 100,
                                 qlonglong(299) << 20,
                                 qlonglong(300) << 20,
                                 qlonglong(7) << 20 | 1};
    for (const Index &idx : indexes)
        for (const QVariant &probe : probes)
            EXPECT_EQ(idx.indexOf(probe), firstEqual(idx, probe))
                << dtypeName(idx.dtype()).toStdString() << " " << pyRepr(probe).toStdString();
    // A copy shares the built table and gives the same answers.
    for (const Index &idx : indexes) {
        // The loop above has already looked up labels in each index, so the copy is made after the
        // table exists. The expected answers still come from a scan of the original.
        const Index copy = idx;
        for (const QVariant &probe : probes)
            EXPECT_EQ(copy.indexOf(probe), firstEqual(idx, probe));
    }
}

TEST(Column, LongTakesAndFiltersMatchAPlainLoop)
{
    // Above a few million cells the kernels split the work over threads.
    constexpr qsizetype n = 3'000'001;
    // Both columns are functions of the row number, i * 0.5 and i * 3, so any cell tells which row
    // it came from.
    ColumnVector<double> x(n);
    ColumnVector<int64_t> y(n);
    for (qsizetype i = 0; i < n; ++i) {
        x[size_t(i)] = double(i) * 0.5;
        y[size_t(i)] = i * 3;
    }
    const Frame f({Column::fromDoubles(std::move(x)), Column::fromInt64(std::move(y))}, QVariantList{"x", "y"});

    // 7919 shares no factor with n, so the products modulo n visit each row exactly once in a
    // scattered order. This defeats shortcuts meant for neighbouring rows.
    std::vector<qsizetype> rows(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i)
        rows[size_t(i)] = (i * 7919) % n;
    const Frame t = f.takeRows(rows);
    ASSERT_EQ(t.rowCount(), n);
    // The results are gathered in one flag, and only every 997th row is looked at, which keeps the
    // check short on three million rows. The index labels must have moved together with the cells.
    bool same = true;
    for (qsizetype i = 0; i < n; i += 997)
        same = same && t.column(0).doubles()[size_t(i)] == rows[size_t(i)] * 0.5 &&
               t.column(1).int64s()[size_t(i)] == rows[size_t(i)] * 3 &&
               t.index().at(i).toLongLong() == rows[size_t(i)];
    EXPECT_TRUE(same);

    // One -1 is enough to turn the whole int64 result into float64, including the parts that other
    // threads fill. The neighbour at n - 6 shows that only the marked row became NaN.
    rows[size_t(n - 5)] = -1;  // a missing row far into the last chunk
    const Column withMissing = f.column(1).take(rows);
    EXPECT_EQ(withMissing.dtype(), DType::Float64);
    EXPECT_TRUE(std::isnan(withMissing.doubles()[size_t(n - 5)]));
    EXPECT_EQ(withMissing.doubles()[size_t(n - 6)], double(rows[size_t(n - 6)] * 3));
    // Two bad rows, with n placed before -2. The message has to name n, whichever thread meets its
    // bad row first. The -1 still at n - 5 marks a missing row and is not what gets reported.
    rows[size_t(n - 7)] = n;
    rows[size_t(n - 3)] = -2;
    try {
        (void)f.takeRows(rows);
        ADD_FAILURE() << "no IndexError";
    } catch (const IndexError &e) {
        EXPECT_EQ(e.message(), QString("index %1 is out of bounds for axis 0 with size %1").arg(n));
    }

    // Masks: scattered, empty chunks at both ends, one unbroken run (the range index stays a
    // range), nothing and everything.
    auto check = [&](const std::vector<uint8_t> &mask, bool range) {
        // The kept rows are listed by a plain loop and compared with the filtered frame in full,
        // cells and index labels alike.
        const Frame g = f.filterRows(mask);
        std::vector<qsizetype> kept;
        for (qsizetype i = 0; i < n; ++i)
            if (mask[size_t(i)])
                kept.push_back(i);
        // The count is asserted since the loop below reads g by the positions in kept. A failure
        // leaves only this lambda, so the remaining masks are still checked.
        ASSERT_EQ(g.rowCount(), qsizetype(kept.size()));
        EXPECT_EQ(g.index().isRange(), range);
        bool ok = true;
        for (size_t k = 0; k < kept.size(); ++k)
            ok = ok && g.column(0).doubles()[k] == kept[k] * 0.5 && g.column(1).int64s()[k] == kept[k] * 3 &&
                 g.index().at(qsizetype(k)).toLongLong() == kept[k];
        EXPECT_TRUE(ok);
    };
    std::vector<uint8_t> mask(size_t(n), 0);
    // The multiplier leaves 5 when divided by 7, so within each seven rows those at offsets 0, 3
    // and 6 are kept. No run is longer than two rows.
    for (qsizetype i = 0; i < n; ++i)
        mask[size_t(i)] = (i * 2654435761u) % 7 < 3;
    check(mask, false);
    std::fill(mask.begin(), mask.end(), 0);
    // Seven rows around the middle, three apart. All chunks away from the middle keep nothing and
    // must add nothing to the output positions.
    for (qsizetype i = n / 2 - 10; i < n / 2 + 10; i += 3)
        mask[size_t(i)] = 1;
    check(mask, false);
    std::fill(mask.begin(), mask.end(), 0);
    // One run of 1.6 million rows that begins and ends inside the column. Its labels still count
    // up by one, so the index can stay a range.
    std::fill(mask.begin() + 1'000'000, mask.begin() + 2'600'000, 1);
    check(mask, true);
    // A single row after a gap is enough to break the run, so the index must now hold its labels
    // one by one.
    mask[size_t(n - 1)] = 1;
    check(mask, false);
    check(std::vector<uint8_t>(size_t(n), 0), true);
    check(std::vector<uint8_t>(size_t(n), 1), true);
}

TEST(Frame, MasksOfEveryShapeKeepTheirRows)
{
    // Kept rows in long runs are copied run by run and scattered ones one by one, on one thread
    // for a short frame and on several for a long one; runs cross the 64-cell words the mask is
    // read in, and any nonzero cell is kept.
    for (const qsizetype n : {qsizetype(1003), qsizetype(400'009)}) {
        SCOPED_TRACE(n);
        ColumnVector<double> x(n);
        ColumnVector<int64_t> y(n);
        ColumnVector<uint8_t> b(n);
        ColumnVector<int32_t> codes(n);
        ColumnVector<int64_t> labels(n);
        std::vector<QVariant> objects(static_cast<size_t>(n));
        // Every kind of column gets missing or irregular cells: NaN in x, code -1 for no category,
        // and null objects. The labels count down from n, so they cannot pass for the ranged
        // index.
        for (qsizetype i = 0; i < n; ++i) {
            x[size_t(i)] = i % 11 == 0 ? NaN : double(i) * 0.5;
            y[size_t(i)] = i * 3;
            b[size_t(i)] = i % 3 == 0;
            codes[size_t(i)] = int32_t(i % 4) - 1;
            labels[size_t(i)] = n - i;
            objects[size_t(i)] = i % 5 == 0 ? QVariant() : QVariant(QString::number(i));
        }
        const std::vector<Column> columns{Column::fromDoubles(std::move(x)), Column::fromInt64(std::move(y)),
                                          Column::fromBools(std::move(b)),
                                          Column::fromCategories(std::move(codes), Column::fromValues({"a", "b", "c"})),
                                          Column::fromObjects(std::move(objects))};
        const QVariantList names{"x", "y", "b", "c", "o"};
        // The range starts at 10 with step 3, so both have to carry over to the result. For n =
        // 1003 the mask "one run" starts at row 334, whose label is 10 + 3 * 334 = 1012.
        const Frame ranged(columns, names, Index::range(10, 10 + 3 * n, 3));
        const Frame labelled(columns, names, Index(Column::fromInt64(std::move(labels)), "k"));

        struct Case {
            const char *name;
            std::function<uint8_t(qsizetype)> keep;
        };
        // Each function returns the mask byte for a row. The bytes 2 and 255 are there to catch
        // code that adds the mask up or compares it with 1 to count the kept rows.
        const std::vector<Case> cases = {
            {"runs of 700", [](qsizetype i) { return uint8_t((i / 700) % 3 == 1); }},
            {"runs across words, kept as 2", [](qsizetype i) { return uint8_t(i % 97 >= 40 ? 2 : 0); }},
            {"scattered, kept as 255",
             [](qsizetype i) { return uint8_t((uint64_t(i) * 2654435761u) % 7 < 3 ? 255 : 0); }},
            {"runs of three", [](qsizetype i) { return uint8_t(i % 9 < 3); }},
            {"one run", [n](qsizetype i) { return uint8_t(i >= n / 3 && i < n / 2); }},
            {"first row and the last 99", [n](qsizetype i) { return uint8_t(i == 0 || i > n - 100); }},
            {"last row alone", [n](qsizetype i) { return uint8_t(i == n - 1); }},
            {"nothing", [](qsizetype) { return uint8_t(0); }},
            {"everything", [](qsizetype) { return uint8_t(1); }},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            std::vector<uint8_t> mask(static_cast<size_t>(n));
            std::vector<qsizetype> kept;
            for (qsizetype i = 0; i < n; ++i) {
                mask[size_t(i)] = c.keep(i);
                if (mask[size_t(i)])
                    kept.push_back(i);
            }
            // Whether the rows form one run is computed and not written into the case, as it
            // depends on n. "runs of 700" keeps rows 700 to 1002 for n = 1003, a single run, but
            // many runs for the long frame.
            const bool oneRun = kept.empty() || kept.back() - kept.front() + 1 == qsizetype(kept.size());
            for (const Frame *f : {&ranged, &labelled}) {
                const Frame g = f->filterRows(mask);
                ASSERT_EQ(g.rowCount(), qsizetype(kept.size()));
                for (qsizetype k = 0; k < f->columnCount(); ++k) {
                    SCOPED_TRACE(names[k].toString().toStdString());
                    // take() with the list of kept rows is the reference for both filters, the one
                    // of the frame and the one of the single column. It reads no mask, so a fault
                    // in reading the mask cannot hide in both.
                    const Column expected = f->column(k).take(kept);
                    EXPECT_EQ(g.column(k).dtype(), expected.dtype());
                    EXPECT_TRUE(g.column(k).equals(expected));
                    EXPECT_TRUE(f->column(k).filter(mask).equals(expected));
                }
                // Only the ranged frame can keep a range index, and only if its kept rows are
                // unbroken. No rows at all count as unbroken too.
                EXPECT_EQ(g.index().isRange(), f == &ranged && oneRun);
                EXPECT_EQ(g.index().name(), f->index().name());
                bool same = true;
                for (size_t k = 0; k < kept.size(); ++k)
                    same = same && g.index().at(qsizetype(k)) == f->index().at(kept[k]);
                EXPECT_TRUE(same);
            }
        }
    }
}

TEST(Frame, ManyColumnsOfOneWidthFilterInTheirOwnOrder)
{
    // Columns of one cell width are copied four at a time in one walk over the mask: seven 8-byte
    // columns (a batch of four and one of three) and two each of 1 and 4 bytes keep their own
    // cells, also when the chunks of a long mask alternate between runs and scattered cells.
    for (const qsizetype n : {qsizetype(1003), qsizetype(400'009)}) {
        SCOPED_TRACE(n);
        std::vector<Column> columns;
        QVariantList names;
        // The last digit of a cell is its column number: row 12 of column 3 holds 123. Cells that
        // land in the wrong column of a batch are therefore noticed.
        for (int c = 0; c < 7; ++c) {
            ColumnVector<int64_t> v(n);
            for (qsizetype i = 0; i < n; ++i)
                v[size_t(i)] = i * 10 + c;
            // The seven columns differ in dtype but all have 8-byte cells, so they fall into the
            // same width group. Each must still come back with its own dtype.
            columns.push_back(c == 6  ? Column::fromDateTimes(std::move(v))
                              : c % 2 ? Column::fromInt64(std::move(v))
                                      : Column::fromInt64(v).astype(DType::Float64));
        }
        // Shifting the pattern by c makes the two columns of each width differ, so swapping them
        // would be caught.
        for (int c = 0; c < 2; ++c) {
            ColumnVector<uint8_t> b(n);
            ColumnVector<int32_t> codes(n);
            for (qsizetype i = 0; i < n; ++i) {
                b[size_t(i)] = (i + c) % 3 == 0;
                codes[size_t(i)] = int32_t((i + c) % 3);
            }
            columns.push_back(Column::fromBools(std::move(b)));
            columns.push_back(Column::fromCategories(std::move(codes), Column::fromValues({"x", "y", "z"})));
        }
        for (size_t c = 0; c < columns.size(); ++c)
            names << QString("c%1").arg(c);
        const Frame f(columns, names);
        // The mixed masks change their shape in the middle, so some chunks favour copying runs and
        // others copying single cells. The output position has to stay right across that change.
        const std::vector<std::pair<const char *, std::function<bool(qsizetype)>>> masks = {
            {"scattered", [](qsizetype i) { return (uint64_t(i) * 2654435761u) % 7 < 3; }},
            {"runs, then scattered", [n](qsizetype i) { return i < n / 2 ? (i / 500) % 2 == 0 : i % 3 == 1; }},
            {"scattered, then runs", [n](qsizetype i) { return i < n / 2 ? i % 5 < 2 : (i / 700) % 3 == 0; }},
        };
        for (const auto &[name, keep] : masks) {
            SCOPED_TRACE(name);
            std::vector<uint8_t> mask(static_cast<size_t>(n));
            std::vector<qsizetype> kept;
            // The assignment inside the condition is intended: it stores the mask byte and tests
            // it in one step.
            for (qsizetype i = 0; i < n; ++i)
                if ((mask[size_t(i)] = keep(i)))
                    kept.push_back(i);
            const Frame g = f.filterRows(mask);
            ASSERT_EQ(g.rowCount(), qsizetype(kept.size()));
            for (qsizetype c = 0; c < f.columnCount(); ++c) {
                SCOPED_TRACE(c);
                EXPECT_EQ(g.column(c).dtype(), f.column(c).dtype());
                EXPECT_TRUE(g.column(c).equals(f.column(c).take(kept)));
            }
        }
    }
}

TEST(ColumnBuffer, AFreedLongBufferIsTakenAgainByOneColumnOnly)
{
    constexpr std::size_t n = (std::size_t(40) << 20) / sizeof(double);
    // Only the address is remembered. It is compared after its buffer is gone and never read
    // through.
    const double *freed = nullptr;
    {
        // The inner scope ends the life of a, so its 40 MB buffer is given back before b and c are
        // made.
        const ColumnVector<double> a = uninitialisedCells<double>(n);
        freed = a.data();
    }
    // two of that size at once: one gets the freed buffer (no fresh pages), the other a new one
    const ColumnVector<double> b = uninitialisedCells<double>(n), c = uninitialisedCells<double>(n);
    // Both buffers are alive, so they must not overlap even though one freed buffer would suit
    // either of them. Which of the two receives it is left open.
    EXPECT_NE(b.data(), c.data());
    EXPECT_TRUE(b.data() == freed || c.data() == freed);

    // Threads making and freeing buffers of one size at once never share one.
    constexpr std::size_t cells = (std::size_t(34) << 20) / sizeof(std::uint64_t);
    // Several workers add to this counter at the same time, hence the atomic.
    std::atomic<int> wrong{0};
    // Later rounds can be served from buffers freed in earlier ones, so reuse between threads is
    // covered as well as the first allocation.
    for (int round = 0; round < 3; ++round)
        parallelFor(8, 1, [&](std::size_t b, std::size_t e) {
            for (std::size_t k = b; k < e; ++k) {
                // Each worker fills its buffer with its own number, yields so that others can run,
                // then counts. If two held the same memory, one would find cells with the other's
                // number and the count would fall short.
                ColumnVector<std::uint64_t> v = uninitialisedCells<std::uint64_t>(cells);
                std::fill(v.begin(), v.end(), k);
                std::this_thread::yield();
                wrong += int(std::count(v.begin(), v.end(), k) != std::ptrdiff_t(cells));
            }
        });
    EXPECT_EQ(wrong.load(), 0);
}

TEST(ColumnBuffer, BuffersOfOtherSizesAreBuiltOfKeptPagesAndStaySeparate)
{
    // Freed buffers of several sizes become the pages of longer and shorter ones, a buffer taken
    // in part keeping its rest, and one built of moved pieces moves again; every live buffer keeps
    // its own cells throughout.
    constexpr std::size_t mb = (std::size_t(1) << 20) / sizeof(std::uint64_t);
    // uninitialisedCells() gives memory with any content, so every cell is written before holds()
    // reads it.
    auto filled = [](std::size_t cells, std::uint64_t value) {
        ColumnVector<std::uint64_t> v = uninitialisedCells<std::uint64_t>(cells);
        std::fill(v.begin(), v.end(), value);
        return v;
    };
    auto holds = [](const ColumnVector<std::uint64_t> &v, std::uint64_t value) {
        return std::count(v.begin(), v.end(), value) == std::ptrdiff_t(v.size());
    };
    std::vector<ColumnVector<std::uint64_t>> live;
    std::vector<std::uint64_t> values;
    // The sizes rise and fall so that freed buffers are both too short and too long for the next
    // request. 10 * mb + 3 and 8 * mb - 1 add lengths that are not whole megabytes.
    const std::size_t sizes[] = {6 * mb, 10 * mb + 3, 40 * mb, 50 * mb, 20 * mb, 4 * mb, 70 * mb, 8 * mb - 1, 30 * mb};
    std::uint64_t next = 1;
    for (int round = 0; round < 3; ++round)
        for (const std::size_t cells : sizes) {
            // Each buffer gets a number used only once, so a cell shared with another live or
            // earlier buffer would show a foreign value.
            live.push_back(filled(cells, next));
            values.push_back(next++);
            // At most three buffers stay alive. Both lists drop their first entry together, which
            // keeps values[k] the number belonging to live[k].
            if (live.size() > 3) {  // the oldest go back to be built into the next
                live.erase(live.begin());
                values.erase(values.begin());
            }
            // All live buffers are checked after each new one, not only the newest, because damage
            // would appear in the buffers that were already there.
            for (std::size_t k = 0; k < live.size(); ++k)
                ASSERT_TRUE(holds(live[k], values[k])) << "buffer of " << live[k].size() << " cells";
        }
    // Freeing everything first puts the pages into the store. Without any kept bytes the last
    // check would hold trivially, which is why the amount is asserted to be above zero.
    live.clear();
    const std::size_t keptBefore = detail::keptCellBytes();
    ASSERT_GT(keptBefore, std::size_t(0));
    // The request is 5 MB larger than all that is kept, so it needs every kept page and some new
    // memory besides. That is why the store must be empty afterwards.
    const ColumnVector<std::uint64_t> longer = filled(keptBefore / sizeof(std::uint64_t) + 5 * mb, 7);
    EXPECT_EQ(detail::keptCellBytes(), std::size_t(0));  // every kept page went into it
    EXPECT_TRUE(holds(longer, 7));
}

TEST(Column, TakesOfManyColumnsMatchOneColumnAtATime)
{
    // Columns of every cell width and object cells taken at once, with and without missing rows,
    // short (one thread) and long (pieces of rows on several threads).
    for (const qsizetype n : {qsizetype(7), qsizetype(200'003)}) {
        ColumnVector<double> x = uninitialisedCells<double>(std::size_t(n));
        ColumnVector<int64_t> y = uninitialisedCells<int64_t>(std::size_t(n)),
                              when = uninitialisedCells<int64_t>(std::size_t(n));
        ColumnVector<uint8_t> flag = uninitialisedCells<uint8_t>(std::size_t(n));
        ColumnVector<int32_t> code = uninitialisedCells<int32_t>(std::size_t(n));
        std::vector<QVariant> objects(static_cast<std::size_t>(n));
        // The loop writes each cell of the uninitialised buffers. The codes include -1, so missing
        // categories are already present before any row is marked missing.
        for (qsizetype i = 0; i < n; ++i) {
            x[size_t(i)] = double(i) * 0.25;
            y[size_t(i)] = i * 5;
            when[size_t(i)] = i * 1'000'000'000;
            flag[size_t(i)] = uint8_t(i % 3 == 0);
            code[size_t(i)] = int32_t(i % 4 == 1 ? -1 : i % 3);
            objects[size_t(i)] = QString::number(i);
        }
        const std::vector<Column> columns = {
            Column::fromDoubles(std::move(x)),
            Column::fromInt64(std::move(y)),
            Column::fromDateTimes(std::move(when)),
            Column::fromBools(std::move(flag)),
            Column::fromCategories(std::move(code), Column::fromStrings({"a", "b", "c"})),
            Column::fromObjects(std::move(objects))};
        // The rows are a scattered order that uses each row once: for n = 7 they are 3, 5, 0, 2,
        // 4, 6, 1.
        std::vector<qsizetype> rows(static_cast<std::size_t>(n));
        for (qsizetype i = 0; i < n; ++i)
            rows[size_t(i)] = (i * 7919 + 3) % n;
        // The pass without missing rows has to come first, since the other one overwrites two
        // entries of rows and they are not restored.
        for (const bool missing : {false, true}) {
            if (missing)
                rows[size_t(n - 2)] = rows[0] = -1;
            // The bounds describe the current content of rows, so they are computed after the -1
            // entries are set. One result serves the joint take and all the single ones.
            const Column::RowBounds bounds = Column::rowBounds(rows);
            const std::vector<Column> taken = Column::take(columns, rows, bounds);
            ASSERT_EQ(taken.size(), columns.size());
            for (std::size_t c = 0; c < columns.size(); ++c) {
                const Column one = columns[c].take(rows, bounds);
                EXPECT_EQ(taken[c].dtype(), one.dtype()) << "column " << c << (missing ? " with missing" : "");
                EXPECT_TRUE(taken[c].equals(one)) << "column " << c << (missing ? " with missing" : "");
            }
        }
        // Row n is one past the end. The bounds are computed again, since the earlier ones do not
        // know of this entry.
        rows[size_t(n / 2)] = n;
        EXPECT_THROW((void)Column::take(columns, rows, Column::rowBounds(rows)), IndexError);
    }
}

// withoutRows() and withRowsAt() are checked as inverses: the first must equal a filter with the
// opposite mask, and the second must rebuild the original columns from what was kept and what was
// removed.
TEST(Column, RowSplicesEqualAFilterAndPutTheRowsBack)
{
    // Long enough that the pieces run on several threads and cross piece borders (2^18 rows), and
    // that the fixed-width cells (29 bytes a row) are written around the caches.
    constexpr qsizetype n = 1'200'007;
    ColumnVector<double> x(n);
    ColumnVector<int64_t> y(n), t(n);
    ColumnVector<uint8_t> b(n);
    ColumnVector<int32_t> codes(n);
    for (qsizetype i = 0; i < n; ++i) {
        x[size_t(i)] = i % 11 == 0 ? NaN : double(i) * 0.25;
        y[size_t(i)] = i * 3;
        t[size_t(i)] = i % 13 == 0 ? Column::kNaT : i;
        b[size_t(i)] = i % 3 == 0;
        codes[size_t(i)] = int32_t(i % 4) - 1;
    }
    std::vector<QVariant> objects(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i)
        objects[size_t(i)] = i % 5 == 0 ? QVariant() : QVariant(QString::number(i));
    const std::vector<Column> columns{Column::fromDoubles(std::move(x)),
                                      Column::fromInt64(std::move(y)),
                                      Column::fromDateTimes(std::move(t)),
                                      Column::fromBools(std::move(b)),
                                      Column::fromCategories(std::move(codes), Column::fromValues({"a", "b", "c"})),
                                      Column::fromObjects(std::move(objects))};

    struct Case {
        const char *name;
        // Row numbers in rising order without repeats, as both splices require.
        std::vector<qsizetype> removed;
    };
    std::vector<qsizetype> scattered, runs;
    for (qsizetype i = 7; i < n; i += 1009)
        scattered.push_back(i);
    // Six removed rows around each border, for example 262141 to 262146. The pieces on both sides
    // then lose rows, and the output offset of the second depends on the count in the first.
    for (qsizetype border : {qsizetype(1) << 18, qsizetype(2) << 18})
        for (qsizetype i = border - 3; i < border + 3; ++i)
            runs.push_back(i);
    // Removing every row leaves empty columns, so putting the rows back has to build everything
    // from the removed cells.
    std::vector<qsizetype> every(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i)
        every[size_t(i)] = i;
    const std::vector<Case> cases = {
        {"none", {}},
        {"first and last", {0, n - 1}},
        {"scattered", scattered},
        {"runs across piece borders", runs},
        {"every row", every},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> mask(size_t(n), 1);
        for (qsizetype r : c.removed)
            mask[size_t(r)] = 0;
        const std::vector<Column> kept = Column::withoutRows(columns, c.removed);
        ASSERT_EQ(kept.size(), columns.size());
        std::vector<Column> removedCells;
        for (size_t k = 0; k < columns.size(); ++k) {
            SCOPED_TRACE(columns[k].dtypeName().toStdString());
            const Column expected = columns[k].filter(mask);
            EXPECT_EQ(kept[k].dtype(), expected.dtype());
            EXPECT_TRUE(kept[k].equals(expected));
            // The removed cells are taken from the original in the order of c.removed, so cell j
            // belongs to row c.removed[j] when it is put back.
            removedCells.push_back(columns[k].take(c.removed));
        }
        const std::vector<Column> back = Column::withRowsAt(kept, c.removed, removedCells);
        for (size_t k = 0; k < columns.size(); ++k) {
            SCOPED_TRACE(columns[k].dtypeName().toStdString());
            EXPECT_EQ(back[k].dtype(), columns[k].dtype());
            EXPECT_TRUE(back[k].equals(columns[k]));
        }
    }
    // NaN payloads come through bit for bit
    EXPECT_EQ(std::memcmp(Column::withoutRows(std::vector<Column>{columns[0]}, scattered)[0].doubles().data(),
                          columns[0]
                              .filter([&] {
                                  // The comparison is made on bytes because any NaN could pass for
                                  // another under equals(). The mask is built again here, as the
                                  // one in the loop belongs to a single case.
                                  std::vector<uint8_t> m(size_t(n), 1);
                                  for (qsizetype r : scattered)
                                      m[size_t(r)] = 0;
                                  return m;
                              }())
                              .doubles()
                              .data(),
                          size_t(n - qsizetype(scattered.size())) * sizeof(double)),
              0);

    // Put back into another dtype: the common type, as a concatenation
    const std::vector<Column> mixed =
        Column::withRowsAt(std::vector<Column>{Column::fromValues({1, 2, 3})}, std::vector<qsizetype>{0, 2},
                           std::vector<Column>{Column::fromValues({0.5, 1.5})});
    // The positions count rows of the result, not of the kept column: 0.5 goes to row 0 and 1.5 to
    // row 2, and the kept 1, 2, 3 fill rows 1, 3 and 4 as floats.
    EXPECT_EQ(mixed[0].dtype(), DType::Float64);
    EXPECT_EQ(mixed[0].toList(), (QVariantList{0.5, 1.0, 1.5, 2.0, 3.0}));

    // Rows out of order or outside the column are refused
    for (const std::vector<qsizetype> &bad : {std::vector<qsizetype>{3, 2}, std::vector<qsizetype>{1, 1},
                                              std::vector<qsizetype>{-1}, std::vector<qsizetype>{n}}) {
        // The four lists are a falling pair, a repeated row, a negative row and the row just past
        // the end. Here -1 is an error and not a missing row as in take().
        EXPECT_THROW((void)Column::withoutRows(columns, bad), IndexError);
    }
    // One kept row and one added row make two, so position 5 lies outside the result.
    EXPECT_THROW((void)Column::withRowsAt(std::vector<Column>{Column::fromValues({1.0})}, std::vector<qsizetype>{5},
                                          std::vector<Column>{Column::fromValues({2.0})}),
                 IndexError);
}
