/*
 * Checks how a table of typed columns gets its letter keys, its four header rows (Name, Label,
 * Unit, dtype) and its attribute dictionary, and how these survive edits, copies and export. In
 * the sheet tests, in-memory values pass through SheetData into a Sheetgrid, which is then read
 * back whole, by subscript, or as single column records. Much of the checking concerns sharing:
 * which results write through to the sheet and which are independent copies. The export tests
 * write into a temporary directory and compare the file with fixed text or with what pandas writes
 * for the same values. The tests share only constants and helper functions, so they can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include "base/errors.h"
#include "core/sheetgrid.h"
#include "oracle.h"

using namespace tvn;

namespace {

// NaN never compares equal, not even to itself, so the tests look for it with std::isnan or by a
// changed row count, not with EXPECT_EQ.
const double NaN = std::nan("");

// Each inner list is one column, not one row. The column type follows from the values, so 1.0 and
// 1 are not interchangeable here: {1.0, 2.0} gives float64, {1, 2} gives int64 and text gives
// object.
Frame makeFrame(const QVariantList &labels, const QList<QVariantList> &columns, Index index = Index())
{
    std::vector<Column> cols;
    for (const QVariantList &c : columns)
        cols.push_back(Column::fromValues(c));
    return Frame(std::move(cols), labels, std::move(index));
}

// A sheet with keys A, B, C named x, y, z.
Sheetgrid abcSheet()
{
    // The three columns deliberately differ in type (float64, int64, object), and tests rely on
    // the first cell being the double 1.0.
    return Sheetgrid(SheetData(makeFrame({"x", "y", "z"}, {{1.0, 2.0, 3.0}, {1, 2, 3}, {"a", "b", "c"}})));
}

// Only Error and its subclasses are turned into text; another exception type passes through and
// fails the test. The marker returned when nothing is thrown makes a missing error show up as a
// readable mismatch.
template <typename Fn> QString errorText(Fn fn)
{
    try {
        fn();
    } catch (const Error &e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

}  // namespace

TEST(ColumnKeys, SequenceBoundaries)
{
    // The boundaries are where the keys grow by a letter. There are 26 one-letter keys, 26 * 26 =
    // 676 two-letter keys (702 in total) and 17576 three-letter keys (18278 in total), so keys 27,
    // 703 and 18279 are AA, AAA and AAAA. A negative count gives an empty list, like zero.
    struct Case {
        qint64 num;
        qsizetype count;
        const char *last;
    };
    const Case cases[] = {{0, 0, ""},       {-3, 0, ""},       {1, 1, "A"},           {26, 26, "Z"},
                          {27, 27, "AA"},   {28, 28, "AB"},    {52, 52, "AZ"},        {53, 53, "BA"},
                          {702, 702, "ZZ"}, {703, 703, "AAA"}, {18278, 18278, "ZZZ"}, {18279, 18279, "AAAA"}};
    for (const Case &c : cases) {
        const QStringList keys = iter_all_strings(c.num).toList();
        // This has to be an ASSERT: with a wrong size, calling last() on an empty list below would
        // be invalid.
        ASSERT_EQ(keys.size(), c.count) << c.num;
        if (c.count) {
            EXPECT_EQ(keys.last().toStdString(), c.last) << c.num;
        }
    }
    // Asking for more keys never changes the earlier ones; keyAt agrees with the sequence.
    const QStringList many = iter_all_strings(18279).toList();
    EXPECT_EQ(many.mid(0, 703), iter_all_strings(703).toList());
    // keyAt counts from zero, so position 25 is Z, 26 is AA, 701 is ZZ and 702 is AAA, one less
    // than the counts in the table above.
    for (qsizetype i : {0, 25, 26, 51, 701, 702, 18277, 18278})
        EXPECT_EQ(iter_all_strings::keyAt(i), many[i]);
    // A range-for walks the lazy sequence once.
    QStringList walked;
    for (const QString &k : iter_all_strings(3))
        walked << k;
    EXPECT_EQ(walked, (QStringList{"A", "B", "C"}));
}

TEST(ColumnKeys, NumberedNames)
{
    geneItem folders;
    for (int i = 1; i <= 9; ++i)
        EXPECT_EQ(folders.next(), QStringLiteral("Folder%1").arg(i));
    // The number is not padded, so the tenth name simply gets one character longer.
    EXPECT_EQ(folders.next(), "Folder10");
    // Each generator has its own counter: this one starts at 1 although the other has already
    // reached 10.
    geneItem sheets("Sheet");
    EXPECT_EQ(sheets.next(), "Sheet1");
    EXPECT_EQ(sheets.next(), "Sheet2");
}

TEST(SheetRecord, EmptySheet)
{
    Sheetgrid s;
    EXPECT_FALSE(s.hasData());
    EXPECT_FALSE(s.hasHeader());
    EXPECT_EQ(s.sheetname(), "Sheet1");
    EXPECT_EQ(s.attrinfo().keys(), (QList<QString>{"filename", "model", "comments"}));
    EXPECT_EQ(s.attrinfo().at("model").toString(), "customized");
    EXPECT_FALSE(s.fitdata.has_value());
    // Header information without data is ignored.
    Sheetgrid h(SheetData(), HeaderData(QList<QVariantList>{{"a"}, {"b"}, {"c"}, {"d"}}));
    // Four header rows would be acceptable in themselves, but with no columns to describe they are
    // dropped without an error.
    EXPECT_FALSE(h.hasHeader());
    // The third argument is the attribute dictionary. A value of another type is rejected in the
    // constructor instead of being replaced by the defaults.
    EXPECT_THROW(Sheetgrid(SheetData(), HeaderData(), QVariant(5)), TypeError);
    // An empty name is stored as given; the default "Sheet1" is not put back.
    s.setSheetname("");
    EXPECT_EQ(s.sheetname(), "");
}

TEST(SheetRecord, BuildsKeysNamesAndDefaultHeader)
{
    std::vector<double> cells(40, 1.5);
    // 40 equal cells fill 10 rows by 4 columns, so the result does not depend on whether the cells
    // are read by row or by column. With no labels to take, the names are generated as col0 to
    // col3.
    Sheetgrid arr(SheetData::fromArray(10, 4, cells));
    EXPECT_EQ(arr.columns(), (QStringList{"A", "B", "C", "D"}));
    EXPECT_EQ(arr.dataindex().size(), 10);
    EXPECT_EQ(arr.names(), (QVariantList{"col0", "col1", "col2", "col3"}));
    EXPECT_EQ(arr.xylabel(), (QVariantList{"None", "None", "None", "None"}));
    EXPECT_EQ(arr.units(), (QVariantList{"", "", "", ""}));
    EXPECT_EQ(arr.dtypes(), (QVariantList{"float64", "float64", "float64", "float64"}));
    EXPECT_EQ(arr.htinfo().index().toList(), (QVariantList{"Name", "Label", "Unit", "dtype"}));
    // Header columns are object columns even when the data below is numeric, because a header cell
    // may hold text or a number.
    EXPECT_EQ(arr.htinfo().column(qsizetype(0)).dtype(), DType::Object);

    // A frame with a date index: row labels renumbered, its labels become the names.
    const QDateTime t0(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    Frame dated = makeFrame({"time", "current"}, {{1.0, 2.0}, {3, 4}}, Index::fromValues({t0, t0.addDays(1)}));
    // The braces matter: with parentheses, C++ would read this as the declaration of a function d
    // taking a SheetData parameter called dated.
    Sheetgrid d{SheetData(dated)};
    EXPECT_EQ(d.dataindex(), (QVariantList{0, 1}));
    EXPECT_EQ(d.names(), (QVariantList{"time", "current"}));
    EXPECT_EQ(d.dtypes(), (QVariantList{"float64", "int64"}));

    // Integer labels give text names; long names are cut to 20 characters.
    Sheetgrid ints{SheetData(makeFrame({0, 1, 2}, {{1}, {2}, {3}}))};
    EXPECT_EQ(ints.names(), (QVariantList{"0", "1", "2"}));
    // The label has 25 letters, a to y, and the stored name keeps the first 20, a to t.
    Sheetgrid longName{SheetData(makeFrame({"abcdefghijklmnopqrstuvwxy"}, {{1}}))};
    EXPECT_EQ(longName.names(), (QVariantList{"abcdefghijklmnopqrst"}));

    // A dictionary gives generated names, not its keys.
    Sheetgrid dict(SheetData::fromDict(Dict{{"x", QVariantList{1, 2}}, {"y", QVariantList{3, 4}}}));
    EXPECT_EQ(dict.names(), (QVariantList{"col0", "col1"}));

    // An empty list: 0 x 0 with the four labelled header rows.
    Sheetgrid empty(SheetData::fromRows({}));
    EXPECT_EQ(empty.shape(), (std::pair<qsizetype, qsizetype>{0, 0}));
    EXPECT_EQ(empty.htinfo().rowCount(), 4);
    EXPECT_EQ(empty.htinfo().index().toList(), (QVariantList{"Name", "Label", "Unit", "dtype"}));
}

TEST(SheetRecord, MultiLevelLabelsAreFlattenedInTheCallersFrame)
{
    // The frame is handed over as a shared pointer, so the sheet's flattening of the labels is
    // visible through the caller's pointer. The levels are joined by an underscore: ("I", "mean")
    // becomes I_mean. The caller's frame gets these names, not the letter keys.
    auto frame = std::make_shared<Frame>(std::vector<Column>{Column::fromDoubles({1}), Column::fromDoubles({2})},
                                         Index::fromTuples({{"I", "mean"}, {"I", "std"}}));
    Sheetgrid s{SheetData(frame)};
    EXPECT_EQ(s.names(), (QVariantList{"I_mean", "I_std"}));
    EXPECT_EQ(frame->columnLabels(), (QVariantList{"I_mean", "I_std"}));

    // Non-text levels fail and leave the caller's labels as they were.
    auto bad = std::make_shared<Frame>(std::vector<Column>{Column::fromDoubles({1})}, Index::fromTuples({{"I", 1}}));
    EXPECT_THROW(Sheetgrid{SheetData(bad)}, TypeError);
    EXPECT_TRUE(bad->columns().isMulti());
}

TEST(SheetRecord, UnusableHeaderFallsBackSilently)
{
    const Frame data = makeFrame({"p", "q"}, {{1.0}, {2.0}});
    const QList<QList<QVariantList>> unusable = {
        {{"a", "b"}, {"X", "Y"}, {"u", "v"}},                                  // three rows
        {{"a", "b", "c"}, {"X", "Y", "Z"}, {"u", "v", "w"}, {"t", "t", "t"}},  // one column more
    };
    for (const auto &rows : unusable) {
        // A header that does not fit the data raises nothing here. The sheet then gets the same
        // header as if none had been passed: the frame's labels as names and the default "None"
        // labels.
        Sheetgrid s{SheetData(data), HeaderData(rows)};
        EXPECT_EQ(s.names(), (QVariantList{"p", "q"}));
        EXPECT_EQ(s.xylabel(), (QVariantList{"None", "None"}));
    }
    // A usable one is taken as given (cells unchanged, not cut to text).
    Sheetgrid ok{SheetData(data), HeaderData(QList<QVariantList>{{"Time", 7}, {"X", "Y"}, {"s", "pA"}, {"f", "f"}})};
    EXPECT_EQ(ok.names(), (QVariantList{"Time", 7}));
    EXPECT_EQ(ok.htinfo().columnLabels(), (QVariantList{"A", "B"}));
    // buildht is strict where the constructor is lenient: four rows but one column for a
    // two-column sheet raise ValueError instead of falling back to defaults.
    EXPECT_THROW(ok.buildht(HeaderData(QList<QVariantList>{{"a"}, {"b"}, {"c"}, {"d"}})), ValueError);
    EXPECT_EQ(errorText([&] { ok.islegalht(); }), "not the same shape");
}

TEST(SheetRecord, AttrinfoMergeKeepsDefaultsFirst)
{
    Dict given{{"x", 1}, {"filename", "run.dat"}};
    // The given dictionary is laid over the defaults. filename replaces the default value but
    // keeps its place, and the unknown key x goes to the end, whatever order the caller used.
    Sheetgrid s(SheetData(makeFrame({"a"}, {{1}})), HeaderData(), given);
    EXPECT_EQ(s.attrinfo().keys(), (QList<QString>{"filename", "model", "comments", "x"}));
    EXPECT_EQ(s.attrinfo().at("filename").toString(), "run.dat");
    // Setting the attributes merges too: filename is not in this dictionary and keeps run.dat from
    // the construction.
    s.setAttrinfo(Dict{{"comments", "note"}});
    EXPECT_EQ(s.attrinfo().at("filename").toString(), "run.dat");
    EXPECT_EQ(s.attrinfo().at("comments").toString(), "note");
}

TEST(SheetRecord, ResetColumnsAndIndex)
{
    Sheetgrid s = abcSheet();
    const qsizetype order[] = {2, 0, 1};
    // Data and header are two separate tables and must be reordered with the same positions,
    // otherwise the names would describe the wrong columns.
    s.setData(s.data().selectColumns(order));
    s.setHtinfo(s.htinfo().selectColumns(order));
    EXPECT_EQ(s.columns(), (QStringList{"C", "A", "B"}));
    // The letters are given out again by position in both tables. The old column C now stands
    // first and becomes A, while its name z stays with it.
    s.resetcolumns();
    EXPECT_EQ(s.columns(), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(s.htinfo().columnLabels(), (QVariantList{"A", "B", "C"}));
    EXPECT_EQ(s.names(), (QVariantList{"z", "x", "y"}));

    Sheetgrid rows(SheetData(makeFrame({"v"}, {{1, 2, 3, 4, 5}})));
    const qsizetype keep[] = {0, 2, 4};
    // Taking rows 0, 2 and 4 keeps their old labels, so the sheet has gaps in its numbering until
    // resetindex is called.
    rows.setData(rows.data().takeRows(keep));
    rows.resetindex();
    EXPECT_EQ(rows.dataindex(), (QVariantList{0, 1, 2}));
}

TEST(SheetAccess, PropertyWrites)
{
    Sheetgrid s = abcSheet();
    // A bigger frame changes the counts only.
    s.setData(makeFrame({"A", "B", "C"}, {{1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}}));
    EXPECT_EQ(s.rowcount(), 4);
    EXPECT_EQ(s.names(), (QVariantList{"x", "y", "z"}));
    // The dtype row is stored text and is not worked out again by setData. Column A now holds
    // integers but is still described as float64.
    EXPECT_EQ(s.dtypes(), (QVariantList{"float64", "int64", "object"}));

    // The header table write relabels the caller's own table, which the sheet then holds.
    auto table = std::make_shared<Frame>(
        Frame::fromRows({{"n1", "n2", "n3"}, {"X", "Y", "None"}, {"", "", ""}, {"float64", "int64", "object"}}));
    table->setColumns(QVariantList{"A", "B", "C"});
    s.setHtinfo(table);
    EXPECT_EQ(table->index().toList(), (QVariantList{"Name", "Label", "Unit", "dtype"}));
    // Comparing addresses proves that the sheet holds the caller's table itself, so later changes
    // to either one show in the other.
    EXPECT_EQ(&s.htinfo(), table.get());
    auto three = std::make_shared<Frame>(Frame::fromRows({{"a", "b", "c"}, {"a", "b", "c"}, {"a", "b", "c"}}));
    // The table is checked before it is taken over: three rows raise ValueError and the sheet goes
    // on holding the earlier table.
    EXPECT_THROW(s.setHtinfo(three), ValueError);
    EXPECT_EQ(&s.htinfo(), table.get());

    // Whole header rows: a list per column or one value for all; a wrong length changes nothing.
    s.setUnits(QVariantList{"s", "pA", 3});
    EXPECT_EQ(s.units(), (QVariantList{"s", "pA", 3}));
    s.setXylabel("Y");
    EXPECT_EQ(s.xylabel(), (QVariantList{"Y", "Y", "Y"}));
    EXPECT_THROW(s.setNames(QVariantList{"only", "two"}), ValueError);
    EXPECT_EQ(s.names(), (QVariantList{"n1", "n2", "n3"}));
    EXPECT_THROW(s.setColumns({"A", "B"}), ValueError);

    // index() gives the four header row labels first and the data row labels after them, so the
    // first data row is at position 4.
    EXPECT_EQ(s.index().mid(0, 5), (QVariantList{"Name", "Label", "Unit", "dtype", 0}));
}

TEST(SheetAccess, SubscriptAndSharing)
{
    Sheetgrid s = abcSheet();
    SheetItem b = s[QVariant("B")];
    ASSERT_TRUE(b.isColumn());
    EXPECT_EQ(b.column().data().name.toString(), "B");
    // A single key that matches no column gives an empty item instead of an error. The last entry
    // is the size of a list, the number 2, so it is looked up as a number and not as a list.
    for (const QVariant &nothing : {QVariant("Z"), QVariant(1), QVariant(QVariantList{"A", "B"}.size())})
        EXPECT_TRUE(s[nothing].isNone());

    SheetItem ca = s[QVariantList{"C", "A"}];
    ASSERT_TRUE(ca.isSheet());
    EXPECT_EQ(ca.sheet().columns(), (QStringList{"C", "A"}));
    EXPECT_EQ(ca.sheet().names(), (QVariantList{"z", "x"}));
    // A list is stricter than a single key: one unknown entry makes the whole subscript throw,
    // naming that entry.
    EXPECT_EQ(errorText([&] { (void)s[QVariantList{"A", "Q"}]; }), "Q is not existed!");

    // A list subscript shares attrinfo; getitem copies unless _copy is false.
    ca.sheet().attrinfo().insert("shared", true);
    EXPECT_TRUE(s.attrinfo().contains("shared"));
    // The attributes are copied at this moment. The new sheet has the key inserted above, but
    // later inserts on either side stay apart.
    Sheetgrid copied = s.getitem({"A", "B"});
    copied.attrinfo().insert("copied", true);
    EXPECT_FALSE(s.attrinfo().contains("copied"));
    Sheetgrid sharing = s.getitem({"A", "B"}, false);
    sharing.attrinfo().insert("viaGetitem", 1);
    EXPECT_TRUE(s.attrinfo().contains("viaGetitem"));
    // A copied sheet's data is its own.
    copied.data().setAt(0, 0, 99.0);
    EXPECT_EQ(s.data().at(0, 0).toDouble(), 1.0);

    // Empty list: no columns, the source's rows; row labels are kept, not renumbered.
    SheetItem none = s[QVariantList{}];
    ASSERT_TRUE(none.isSheet());
    EXPECT_EQ(none.sheet().shape(), (std::pair<qsizetype, qsizetype>{3, 0}));
    Sheetgrid gaps = abcSheet();
    gaps.data().setIndex(Index::fromValues({0, 2, 5}));
    EXPECT_EQ(gaps[QVariantList{"A"}].sheet().dataindex(), (QVariantList{0, 2, 5}));
}

TEST(SheetAccess, ColumnRecordsWriteThroughToTheHeader)
{
    Sheetgrid s = abcSheet();
    // The record stays tied to the header of the sheet, so setLongname and setUnit change the
    // sheet's own rows. The number 5 is turned into the text "5" on the way.
    TvnSeriers live = s[QVariant("A")].column();
    live.setLongname(5);
    live.setUnit("pA");
    EXPECT_EQ(s.names().first(), "5");
    EXPECT_EQ(s.units().first(), "pA");
    // Writing the record's values or dropping its NaNs never touches the sheet's column.
    live.setData(QVariantList{7, 8});
    EXPECT_EQ(s.rowcount(), 3);
    EXPECT_EQ(s.data().at(0, 0).toDouble(), 1.0);

    s.setxylabel({"A", "C"}, "Y");
    EXPECT_EQ(s.xylabel(), (QVariantList{"Y", "None", "Y"}));
    // Keys and values are paired until the shorter list ends: A gets X, B gets Z, and C keeps the
    // Y written just before.
    s.setxylabel({"A", "B", "C"}, QVariantList{"X", "Z"});
    EXPECT_EQ(s.xylabel(), (QVariantList{"X", "Z", "Y"}));
    EXPECT_THROW(s.setxylabel({"A", "Q"}, "color"), KeyError);
    EXPECT_EQ(s.xylabel().first(), "color");  // written before the bad key was reached
    EXPECT_THROW(s.setxylabel({"A"}, 3), TypeError);

    // getcolitem copies by default: writes no longer reach the sheet.
    TvnSeriers copy = s.getcolitem("B");
    copy.setLongname("other");
    EXPECT_EQ(s.names()[1], "y");
    EXPECT_FALSE(copy.refersToSheet());
    TvnSeriers liveToo = s.getcolitem("B", false);
    liveToo.setLongname("changed");
    EXPECT_EQ(s.names()[1], "changed");
}

TEST(SheetAccess, GetcolitemDropsMissingAndReportsBadKeys)
{
    Sheetgrid s(SheetData(makeFrame({"v", "w"}, {{1.0, NaN, 3.0}, {1, 2, 3}})));
    TvnSeriers r = s.getcolitem("A");
    EXPECT_EQ(r.shape(), 2);
    // Row 1 is dropped from the record only. The remaining rows keep labels 0 and 2, so a value
    // can still be traced back to its row in the sheet.
    EXPECT_EQ(r.data().index.toList(), (QVariantList{0, 2}));
    EXPECT_EQ(s.rowcount(), 3);
    // The second argument asks for a copy and the third for dropping missing values; with the
    // third off, all three rows come back.
    EXPECT_EQ(s.getcolitem("A", true, false).shape(), 3);
    EXPECT_EQ(errorText([&] { s.getcolitem("Q"); }), "Q is not existed!");
    EXPECT_EQ(errorText([&] { s.getcolitem(QVariantList{"A"}); }), "['A'] is not existed!");
    EXPECT_EQ(errorText([&] { s.getitem({"A", 3}); }), "3 is not existed!");
}

TEST(SheetAccess, AddressTranslation)
{
    Sheetgrid s(SheetData(makeFrame({"Time", "Time", "Current"}, {{1}, {2}, {3}})));
    // Two columns are called Time, and the first one from the left wins.
    EXPECT_EQ(s.mapnamettocol("Time"), "A");
    EXPECT_EQ(s.mapnamettocol("Current"), "C");
    EXPECT_EQ(s.mapindextocol(-1), "C");
    EXPECT_EQ(s.mapcoltoname("C").toString(), "Current");
    EXPECT_EQ(s.mapindextotype(0).toString(), "int64");
    EXPECT_THROW(s.mapcoltoindex("Q"), ValueError);
    EXPECT_THROW(s.mapnamettocol("nope"), ValueError);
    // With three columns the valid positions run from -3 to 2, so 3 and -4 are the nearest values
    // outside on either side.
    EXPECT_THROW(s.mapindextocol(3), IndexError);
    EXPECT_THROW(s.mapindextoname(-4), IndexError);

    std::vector<double> wide(27, 0.0);
    Sheetgrid w(SheetData::fromArray(1, 27, wide));
    EXPECT_EQ(w.mapcoltoindex("AA"), 26);
}

TEST(SheetAccess, Yeildname)
{
    Sheetgrid s(SheetData(makeFrame({"Current", "Current_0"}, {{1}, {2}})));
    // Each retry extends the last candidate instead of starting again from the given name: Current
    // is taken, Current_0 is taken too, so the next try is Current_0_1.
    EXPECT_EQ(s.yeildname("Current"), "Current_0_1");
    // No column is named B, but B is the key of the second column, and keys count as taken as
    // well.
    EXPECT_EQ(s.yeildname("B"), "B_0");
    EXPECT_EQ(s.yeildname("free"), "free");
}

TEST(SheetAccess, MaxMinSkipMissingButRecordsDoNot)
{
    Sheetgrid s(SheetData(makeFrame({"a", "b"}, {{1.0, NaN}, {7.0, 3.0}})));
    EXPECT_EQ(s.max().toDouble(), 7.0);
    EXPECT_EQ(s.min().toDouble(), 1.0);
    Sheetgrid one(SheetData(makeFrame({"a"}, {{1.0, NaN, 3.0}})));
    EXPECT_EQ(one.max().toDouble(), 3.0);
    // A record that keeps its NaN returns NaN as its maximum, while the sheet's own max above
    // skips the missing cell and returns 3.
    EXPECT_TRUE(std::isnan(one.getcolitem("A", true, false).max().toDouble()));
    Sheetgrid allNaN(SheetData(makeFrame({"a"}, {{NaN, NaN}})));
    EXPECT_TRUE(std::isnan(allNaN.max().toDouble()));
    Sheetgrid mixed(SheetData(makeFrame({"a", "b"}, {{1.0}, {"t"}})));
    EXPECT_THROW(mixed.max(), TypeError);
    Sheetgrid noCells(SheetData::fromRows({}));
    EXPECT_THROW(noCells.max(), ValueError);
    EXPECT_EQ(TvnSeriers(QVariantList{"b", "a"}).max().toString(), "b");
    EXPECT_THROW(TvnSeriers().max(), ValueError);
}

TEST(SheetAccess, DeepCopyIsolatesEverything)
{
    Sheetgrid s = abcSheet();
    s.fitdata = FitArray::fromFrame(makeFrame({"k"}, {{1.0}}));
    Sheetgrid c = s;  // a deep copy
    // The copy is deep in effect but cheap to make: both sheets use the same column storage until
    // one of them writes, as the next line does.
    EXPECT_TRUE(c.data().column(qsizetype(0)).sharesStorageWith(s.data().column(qsizetype(0))));
    c.data().setAt(0, 0, 42.0);
    c.setNames(QVariantList{"p", "q", "r"});
    c.attrinfo().insert("model", "other");
    c.fitdata = FitArray::fromFrame(makeFrame({"k"}, {{5.0}}));
    EXPECT_EQ(s.data().at(0, 0).toDouble(), 1.0);
    EXPECT_EQ(s.names(), (QVariantList{"x", "y", "z"}));
    EXPECT_EQ(s.attrinfo().at("model").toString(), "customized");
    EXPECT_EQ(s.fitdata->value(0, 0), 1.0);
    s.resetfitdata();
    EXPECT_FALSE(s.fitdata);
    const QString text = s.toString();
    EXPECT_LT(text.indexOf("'data'"), text.indexOf("'htinfo'"));
    EXPECT_LT(text.indexOf("'htinfo'"), text.indexOf("'attrinfo'"));
    EXPECT_TRUE(text.contains("'model': 'customized'"));
}

TEST(ColumnRecord, HeaderEntriesAndValues)
{
    TvnSeriers empty;
    EXPECT_EQ(empty.shape(), 0);
    EXPECT_EQ(empty.values().size(), 0);
    EXPECT_THROW(empty.label(), IndexError);

    TvnSeriers r(QVariantList{1.0, NaN, 3.0}, {"Current", "Y", "pA", "int64"});
    // The label joins name and unit with a slash. With an empty unit the slash goes as well, as
    // checked below.
    EXPECT_EQ(r.label(), "Current/pA");
    EXPECT_EQ(r.dtype(), "float64");  // from the values, not the header's type text
    r.setUnit("");
    EXPECT_EQ(r.label(), "Current");
    r.setLongname(5);
    EXPECT_EQ(r.longname(), QVariant("5"));
    EXPECT_EQ(r.htinfo(), (QVariantList{"5", "Y", "", "int64"}));
    r.dropna();
    EXPECT_EQ(r.shape(), 2);
    EXPECT_EQ(r.data().index.toList(), (QVariantList{0, 2}));

    TvnSeriers named(Series(Column::fromDoubles({1, 2}), Index::range(2), "B"), {"n", "None", "", "float64"});
    // New values replace the old ones together with the row labels, which are renumbered to fit
    // the new length. The series name and the header entries stay, even though the type changes
    // from float64 to int64.
    named.setData(QVariantList{4, 5, 6});
    EXPECT_EQ(named.shape(), 3);
    EXPECT_EQ(named.data().name.toString(), "B");
    EXPECT_EQ(named.data().index.toList(), (QVariantList{0, 1, 2}));
    EXPECT_EQ(named.htinfo().first().toString(), "n");
    EXPECT_TRUE(named.toString().endsWith("Name: B, dtype: int64"));
}

TEST(SheetExport, CsvWritesNamesAndCells)
{
    QTemporaryDir dir;
    // One cell contains the separator and has to be quoted; the other is missing and has to come
    // out empty, without quotes.
    Sheetgrid s(SheetData(makeFrame({"Time", "Current"}, {{0.5, 1.0}, {"a,b", QVariant()}})));
    const QString path = dir.filePath("out.csv");
    s.to_csv(path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), "Time,Current\n0.5,\"a,b\"\n1.0,\n");
    s.to_csv(path, true);
    // The file is closed and opened again so that reading starts at the beginning of the newly
    // written text.
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), ",Time,Current\n0,0.5,\"a,b\"\n1,1.0,\n");
    EXPECT_THROW(s.to_csv(dir.filePath("missing/dir/out.csv")), IOError);
}

// A datetime column is written at the finest resolution one of its values needs, as pandas writes
// it: nanoseconds are not cut to milliseconds.
TEST(SheetExport, CsvDatetimesKeepTheirNanoseconds)
{
    QTemporaryDir dir;
    const int64_t t = 1714997096000000000;  // 2024-05-06 12:04:56 UTC
    // The number of decimals is chosen per column. A fraction of 789123000 ns needs six digits,
    // 789000000 ns needs three, and t - 1 falls into the previous second and needs nine. The value
    // t has no fraction but is padded with zeros to the width of its column.
    Sheetgrid s(SheetData(Frame({Column::fromDateTimes({t + 789123456, t, Column::kNaT}),
                                 Column::fromDateTimes({t + 789123000, t, Column::kNaT}),
                                 Column::fromDateTimes({t + 789000000, t, Column::kNaT}),
                                 Column::fromDateTimes({t, t - 1, Column::kNaT})},
                                QVariantList{"ns", "us", "ms", "before"})));
    const QString path = dir.filePath("times.csv");
    s.to_csv(path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()).toStdString(),
              "ns,us,ms,before\n"
              "2024-05-06 12:04:56.789123456,2024-05-06 12:04:56.789123,2024-05-06 12:04:56.789,"
              "2024-05-06 12:04:56.000000000\n"
              "2024-05-06 12:04:56.000000000,2024-05-06 12:04:56.000000,2024-05-06 12:04:56.000,"
              "2024-05-06 12:04:55.999999999\n"
              ",,,\n");
}

TEST(SheetExport, ExcelWorksheetReadBackByPandas)
{
    TVN_REQUIRE_PYTHON_MODULES("zipfile");
    QTemporaryDir dir;
    const QString path = dir.filePath("book.xlsx");
    Sheetgrid s(SheetData(makeFrame({"Time", "Label"}, {{0.5, NaN, 2.0}, {"=1+1", "b", true}})));
    s.setSheetname("data1");
    lxw_workbook *book = workbook_new(path.toUtf8().constData());
    ASSERT_NE(book, nullptr);
    s.to_excel(book);
    // The workbook is written to disk and its handle released only on closing, so the file can be
    // read from here on and the handle must not be used again.
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
    // Read the worksheet XML back: names in the first row, the formula-looking text kept as text,
    // the NaN cell empty.
    const auto res = tvn::testing::runPython("import zipfile, sys\n"
                                             "z = zipfile.ZipFile(sys.argv[1])\n"
                                             "print(z.read('xl/workbook.xml').decode())\n"
                                             "print(z.read('xl/worksheets/sheet1.xml').decode())\n"
                                             "print(z.read('xl/sharedStrings.xml').decode())\n",
                                             {path});
    ASSERT_TRUE(res.ok()) << res.err.toStdString();
    EXPECT_TRUE(res.out.contains("name=\"data1\""));
    EXPECT_TRUE(res.out.contains("<t>Time</t>"));
    EXPECT_TRUE(res.out.contains("<t>=1+1</t>"));
    EXPECT_FALSE(res.out.contains("<f>"));
    // The names take row 1, so 0.5 is in A2 and the NaN below it would be A3.
    EXPECT_FALSE(res.out.contains("r=\"A3\""));  // the NaN cell is not written
}

TEST(SheetExport, CsvMatchesPandas)
{
    TVN_REQUIRE_PYTHON_MODULES("pandas");
    QTemporaryDir dir;
    const QDateTime t0(QDate(2024, 5, 6), QTime(0, 0), Qt::UTC);
    const QDateTime t1(QDate(2024, 5, 6), QTime(13, 4, 5), Qt::UTC);
    // The columns cover cases where pandas chooses its text: a small float in exponent form,
    // quotes and line breaks inside a cell, a date column that is midnight throughout and one that
    // has a time of day.
    Frame f = makeFrame({"f", "i", "b", "o", "d", "dt"}, {{0.1, NaN, 1e-5, 123456.789},
                                                          {1, 2, 3, -4},
                                                          {true, false, true, false},
                                                          {"a\"q", QVariant(), "x\ny", 2.5},
                                                          {t0, t0, QVariant(), t0},
                                                          {t0, t1, t1, QVariant()}});
    f.insert(f.columnCount(), "ns", Column::fromDateTimes({1714997096789123456, Column::kNaT, 1714997096000000000, 0}));
    Sheetgrid s{SheetData(f)};
    const QString ours = dir.filePath("ours.csv");
    s.to_csv(ours, true);
    const auto res = tvn::testing::runPython(
        "import sys, numpy as np, pandas as pd\n"
        "t0 = pd.Timestamp('2024-05-06'); t1 = pd.Timestamp('2024-05-06 13:04:05')\n"
        "df = pd.DataFrame({'f': [0.1, np.nan, 1e-5, 123456.789], 'i': [1, 2, 3, -4],\n"
        "                   'b': [True, False, True, False], 'o': ['a\"q', None, 'x\\ny', 2.5],\n"
        "                   'd': [t0, t0, None, t0], 'dt': [t0, t1, t1, None],\n"
        "                   'ns': pd.to_datetime([1714997096789123456, None, 1714997096000000000, 0])})\n"
        "sys.stdout.write(df.to_csv(index=True, lineterminator='\\n'))\n");
    ASSERT_TRUE(res.ok()) << res.err.toStdString();
    QFile file(ours);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()).toStdString(), res.out.toStdString());
}

// Sheets longer than one formatting block (rows are formatted in parallel blocks) still write
// pandas' text, rows in order, at every length around a block boundary.
TEST(SheetExport, LongCsvMatchesPandasAcrossBlocks)
{
    TVN_REQUIRE_PYTHON_MODULES("pandas");
    QTemporaryDir dir;
    // Three lengths lie directly around 8192, and 40000 rows are four full runs of 8192 with a
    // shorter rest of 7232.
    for (const qsizetype rows : {qsizetype(8191), qsizetype(8192), qsizetype(8193), qsizetype(40000)}) {
        SCOPED_TRACE(rows);
        std::vector<double> x(static_cast<size_t>(rows));
        for (qsizetype i = 0; i < rows; ++i)
            x[size_t(i)] = double(i) / 7 - 1000;  // correctly rounded on both sides
        Sheetgrid s{SheetData(Frame({Column::fromDoubles(x)}, QVariantList{"x"}))};
        const QString ours = dir.filePath("long.csv");
        s.to_csv(ours, true);
        const auto res = tvn::testing::runPython(
            QStringLiteral("import sys, numpy as np, pandas as pd\n"
                           "x = np.arange(int(sys.argv[1]), dtype=float) / 7 - 1000\n"
                           "sys.stdout.write(pd.DataFrame({'x': x}).to_csv(index=True, lineterminator='\\n'))\n"),
            {QString::number(rows)});
        ASSERT_TRUE(res.ok()) << res.err.toStdString();
        QFile file(ours);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Comparing inside EXPECT_TRUE keeps a failure short; EXPECT_EQ would print both texts
        // with up to 40000 rows.
        EXPECT_TRUE(file.readAll() == res.out.toUtf8());
    }
}
