// The sheet operations and workbook analyses: results, header rules, names and the failures that
// must leave the sheet as it was.
#include <cmath>

#include <QLoggingCategory>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "base/errors.h"
#include "base/pyrepr.h"
#include "core/sheetgrid.h"
#include "core/workbook.h"
#include "oracle.h"

using namespace tvn;

namespace {

// An invalid QVariant stands for a missing cell, and in the parameter dictionaries for an option
// that is not set.
const QVariant None;
const double NaN = std::nan("");

Frame makeFrame(const QVariantList &labels, const QList<QVariantList> &columns)
{
    std::vector<Column> cols;
    for (const QVariantList &c : columns)
        cols.push_back(Column::fromValues(c));
    return Frame(std::move(cols), labels);
}

// The labels passed here become the names in the header, while the columns themselves are
// addressed as A, B, C from left to right.
Sheetgrid sheetOf(const QVariantList &names, const QList<QVariantList> &columns)
{
    return Sheetgrid(SheetData(makeFrame(names, columns)));
}

// Comparing as text hides the type: the number 1 and the text "1" look the same, so types have to
// be checked separately through dtypes() or dtypeName().
QStringList texts(const QVariantList &v)
{
    QStringList out;
    for (const QVariant &x : v)
        out << pyStr(x);
    return out;
}

// Every kind of missing value is shown as "nan", whether it is a float NaN, an empty object cell
// or a missing date. The key is wrapped in a QVariant so that the column is found by its label and
// not by position.
QStringList cells(const Sheetgrid &s, const QString &key)
{
    QStringList out;
    const Column &c = s.data().column(QVariant(key));
    for (qsizetype r = 0; r < c.size(); ++r)
        out << (c.isNull(r) ? QStringLiteral("nan") : pyStr(c.at(r)));
    return out;
}

// Captures the sheet module's log messages.
struct LogCapture {
    // The members are static because Qt takes a plain function pointer as handler, so the lambda
    // cannot capture an object. Only one capture may exist at a time: a second one would store
    // this same lambda as the previous handler, and the real one would never be restored.
    static inline QStringList messages;
    static inline QtMessageHandler previous = nullptr;
    LogCapture()
    {
        messages.clear();
        QLoggingCategory::setFilterRules(QStringLiteral("tarvena.utils.tvnbase.sheetgrid.info=true"));
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &ctx, const QString &msg) {
            // Messages of other categories are swallowed while the capture is alive; they are not
            // passed on to the previous handler.
            if (QString::fromLatin1(ctx.category) == QLatin1String("tarvena.utils.tvnbase.sheetgrid"))
                messages << QStringLiteral("%1:%2").arg(type == QtInfoMsg       ? "info"
                                                        : type == QtCriticalMsg ? "error"
                                                                                : "other",
                                                        msg);
        });
    }
    // Only the handler is put back. The filter rule stays set, and the collected messages remain
    // until the next capture clears them.
    ~LogCapture() { qInstallMessageHandler(previous); }
};

}  // namespace

TEST(SheetColumns, UpdatetypeConversions)
{
    Sheetgrid s = sheetOf(
        {"t", "f", "n"},
        {{"1", "x", "2.5", "123456.789"}, {1.5, 2.5, NaN, 4.0}, {"2024-01-05", "abc", None, "2024-01-05 10:20:30"}});
    // Text that is not a number does not make the conversion fail: "x" becomes a missing value and
    // the other cells are converted.
    ASSERT_TRUE(s.updatetype("A", "float64").first);
    EXPECT_EQ(s.data().column(0).dtypeName(), "float64");
    EXPECT_EQ(cells(s, "A"), (QStringList{"1.0", "nan", "2.5", "123456.789"}));  // 64-bit, not narrowed
    EXPECT_EQ(s.dtypes()[0].toString(), "float64");
    ASSERT_TRUE(s.updatetype("C", "datetime64").first);
    EXPECT_EQ(s.data().column(2).dtypeName(), "datetime64[ns]");
    // The header keeps the type name as it was requested, while the column itself reports the full
    // name with its unit.
    EXPECT_EQ(s.dtypes()[2].toString(), "datetime64");
    EXPECT_TRUE(s.data().column(2).isNull(1));
    ASSERT_TRUE(s.updatetype("B", "object").first);
    EXPECT_EQ(s.dtypes()[1].toString(), "object");

    LogCapture log;
    Sheetgrid g = sheetOf({"f"}, {{1.5, NaN}});
    // The NaN in the column cannot be held as an integer, so the conversion is refused and both
    // the column and its dtype entry stay float64. The refusal is reported in the result and
    // logged once.
    EXPECT_FALSE(g.updatetype("A", "int64").first);
    EXPECT_EQ(g.data().column(0).dtypeName(), "float64");
    EXPECT_EQ(g.dtypes()[0].toString(), "float64");
    EXPECT_EQ(log.messages.size(), 1);
    EXPECT_FALSE(g.updatetype("A", "nonsense").first);
    // A type that cannot be applied is reported in the result, but an unknown column key is an
    // error of the caller and throws.
    EXPECT_THROW(g.updatetype("Q", "int64"), KeyError);
}

TEST(SheetColumns, SplitDragRetitle)
{
    Sheetgrid s = sheetOf({"id", "date", "value"}, {{1, 2}, {"2024-05-06", "2024-05"}, {1.0, 2.0}});
    // The cell with the most parts decides the number of new columns. "2024-05-06" has three
    // parts, so three columns follow the source column at positions 2 to 4, and "2024-05" leaves
    // the last one missing in its row.
    const auto r = s.splitcolumn(1, "-");
    ASSERT_TRUE(r.first);
    EXPECT_EQ(*r.second, (Sheetgrid::Positions{2, 3, 4}));
    EXPECT_EQ(texts(s.names()), (QStringList{"id", "date", "date0", "date1", "date2", "value"}));
    EXPECT_EQ(texts(s.xylabel()).mid(2, 3), (QStringList{"None", "None", "None"}));
    EXPECT_EQ(texts(s.dtypes()).mid(2, 3), (QStringList{"object", "object", "object"}));
    EXPECT_EQ(cells(s, "C"), (QStringList{"2024", "2024"}));
    EXPECT_EQ(cells(s, "E"), (QStringList{"06", "nan"}));
    // The new columns push value from C to F, so keys noted before a split no longer point to the
    // same column.
    EXPECT_EQ(s.mapnamettocol("value"), "F");
    EXPECT_FALSE(s.splitcolumn(1, "/").first);  // no separator anywhere
    EXPECT_FALSE(s.splitcolumn(0, "-").first);  // numbers
    EXPECT_EQ(s.colcount(), 6);

    Sheetgrid d = sheetOf({"a", "b", "c"}, {{1}, {2}, {3}});
    d.setUnits(QVariantList{"ua", "ub", "uc"});
    // The list gives the old keys in their new order. Names and units move with the data, and the
    // letters are then given out again from the left.
    d.columndrag({"C", "A", "B"});
    EXPECT_EQ(d.columns(), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(texts(d.names()), (QStringList{"c", "a", "b"}));
    EXPECT_EQ(texts(d.units()), (QStringList{"uc", "ua", "ub"}));
    EXPECT_THROW(d.columndrag({"A", "Q"}), KeyError);

    d.retitleform();
    EXPECT_EQ(texts(d.names()), (QStringList{"newCol_1", "newCol_2", "newCol_3"}));
    d.retitleform("letter", QString(), QString());
    EXPECT_EQ(texts(d.names()), (QStringList{"A", "B", "C"}));
    // The style is followed by a prefix and a suffix. Each is joined by an underscore and left out
    // with its underscore when empty, so the names are 1_s and not _1_s.
    d.retitleform("number", QString(), "s");
    EXPECT_EQ(texts(d.names()), (QStringList{"1_s", "2_s", "3_s"}));
    EXPECT_FALSE(d.autofilldate({"A"}, std::nullopt).first);
}

TEST(SheetEdit, SortRemoveInsertPaste)
{
    Sheetgrid s = sheetOf({"x", "y"}, {{3.0, NaN, 1.0}, {"c", "n", "a"}});
    // Whole rows move together, missing values go to the end, and the row labels are numbered
    // again from 0.
    s.sort("A", true);
    EXPECT_EQ(cells(s, "A"), (QStringList{"1.0", "3.0", "nan"}));
    EXPECT_EQ(cells(s, "B"), (QStringList{"a", "c", "n"}));
    EXPECT_EQ(texts(s.dataindex()), (QStringList{"0", "1", "2"}));
    EXPECT_THROW(s.sort("Q", true), KeyError);

    Sheetgrid r = sheetOf({"x"}, {{1, 2, 3, 4}});
    // Both rows refer to the sheet as it was before the call: values 1 and 3 go. Removing them one
    // after the other with renumbering would take the wrong second row.
    r.removeRows({0, 2});
    EXPECT_EQ(cells(r, "A"), (QStringList{"2", "4"}));
    EXPECT_EQ(texts(r.dataindex()), (QStringList{"0", "1"}));
    EXPECT_THROW(r.removeRows({7}), KeyError);
    EXPECT_EQ(r.rowcount(), 2);

    Sheetgrid n = sheetOf({"a", "b"}, {{1.0, NaN, 4.0}, {2.0, 3.0, 5.0}});
    // One missing cell is enough to drop a row: the second row goes although its other column
    // holds 3.0.
    n.deletenanrows();
    EXPECT_EQ(cells(n, "A"), (QStringList{"1.0", "4.0"}));

    Sheetgrid c = sheetOf({"x", "y", "z"}, {{1}, {2}, {3}});
    EXPECT_TRUE(c.removeColumns({0}).first);
    EXPECT_EQ(texts(c.names()), (QStringList{"y", "z"}));
    EXPECT_EQ(c.columns(), (QStringList{"A", "B"}));
    // removing nothing (or everything) is reported as refused, not as success
    EXPECT_FALSE(c.removeColumns({0, 1}).first);
    EXPECT_TRUE(c.removeColumns({0, 0}).first);  // a repeated position removes that column once
    EXPECT_EQ(texts(c.names()), (QStringList{"z"}));
    EXPECT_THROW(c.removeColumns({5}), IndexError);

    Sheetgrid i = sheetOf({"newCol1", "b"}, {{1.0, 2.0}, {3.0, 4.0}});
    // The default name is counted up until it is free; newCol1 is already used, so the new column
    // becomes newCol2. Without values it is filled with missing cells, which makes it float64.
    const auto ins = i.insertColumn(1);
    EXPECT_EQ(*ins.second, (Sheetgrid::Positions{1}));
    EXPECT_EQ(texts(i.names()), (QStringList{"newCol1", "newCol2", "b"}));
    EXPECT_EQ(texts(i.dtypes())[1], "float64");
    EXPECT_EQ(cells(i, "B"), (QStringList{"nan", "nan"}));
    EXPECT_EQ(i.mapnamettocol("b"), "C");
    // "A" is no column's name here, but it is a column key, and a name equal to a key would make
    // the addressing ambiguous.
    EXPECT_THROW(i.insertColumn(0, QString("A")), ValueError);
    i.insertColumn(i.colcount(), QString("t"), Column::fromValues({"p", "q"}));
    EXPECT_EQ(texts(i.dtypes()).last(), "float64");

    // paste: an empty cell keeps the old value, floats into an int column make it float64
    Sheetgrid p = sheetOf({"a", "b"}, {{1, 2, 3}, {1.5, NaN, 2.5}});
    // The block carries its own target: its column labels are the sheet's keys and its row labels
    // the sheet's rows. Range(1, 3) means rows 1 and 2, so 9.5 replaces 2 and the NaN leaves 3 as
    // it was.
    p.pastedata(Frame({Column::fromDoubles({9.5, NaN})}, QVariantList{"A"}, Index::range(1, 3)), false);
    EXPECT_EQ(cells(p, "A"), (QStringList{"1.0", "9.5", "3.0"}));
    EXPECT_EQ(texts(p.dtypes())[0], "float64");
    // an integer block into a float column keeps the column float: nothing is truncated
    p.pastedata(Frame({Column::fromInt64({7})}, QVariantList{"B"}, Index::range(0, 1)), false);
    EXPECT_EQ(texts(p.dtypes())[1], "float64");
    EXPECT_EQ(cells(p, "B"), (QStringList{"7.0", "nan", "2.5"}));
    // text into a number column makes it object, numbers into a text column keep it object
    Sheetgrid t = sheetOf({"n"}, {{1, 2}});
    t.pastedata(Frame({Column::fromStrings({"x"})}, QVariantList{"A"}, Index::range(1, 2)), false);
    EXPECT_EQ(texts(t.dtypes())[0], "object");
    EXPECT_EQ(cells(t, "A"), (QStringList{"1", "x"}));
    // beyond the edges: two rows and one column more
    p.pastedata(
        Frame({Column::fromDoubles({5, 6}), Column::fromDoubles({7, 8})}, QVariantList{"A", "C"}, Index::range(3, 5)),
        true);
    // The block covered rows 3 and 4 of a sheet with three rows, and its key C did not exist yet.
    // With the last argument true the sheet grows to hold it, and the new column takes its key as
    // its name.
    EXPECT_EQ(p.rowcount(), 5);
    EXPECT_EQ(texts(p.names()), (QStringList{"a", "b", "C"}));
    EXPECT_EQ(cells(p, "C"), (QStringList{"nan", "nan", "nan", "7.0", "8.0"}));
    // an integer block that grows the sheet: the new rows are missing, so the Type row reads float64
    p.pastedata(Frame({Column::fromInt64({4})}, QVariantList{"D"}, Index::range(5, 6)), true);
    // Column D gets its only value in row 5, so the five rows above it are missing and an integer
    // column is no longer possible. The header has to follow the type the column really has.
    EXPECT_EQ(p.data().column(3).dtypeName(), texts(p.dtypes())[3]);
    // a new key without the union is ignored instead of leaving a header column without data
    p.pastedata(Frame({Column::fromDoubles({1.0})}, QVariantList{"Z"}, Index::range(0, 1)), false);
    EXPECT_EQ(p.htinfo().columnCount(), p.data().columnCount());
}

// Whether columns go is judged on the distinct positions, not on the length of the list: a list
// as long as the sheet is wide may still leave columns, and a longer one may name them all.
TEST(SheetEdit, RemoveColumnsJudgesDistinctPositions)
{
    // In a sheet of three columns, -1 and 2 are the same column. So {2, -1, 0} names two columns
    // and leaves y, while {2, 0, 1, -1} names all three and is refused.
    const struct {
        const char *what;
        Sheetgrid::Positions positions;
        bool removed;
        QStringList left;
    } cases[] = {
        {"as long as the sheet, one repeated", {0, 0, 1}, true, {"z"}},
        {"negative and positive for one column", {2, -1, 0}, true, {"y"}},
        {"longer than the sheet, every column", {2, 0, 1, -1}, false, {"x", "y", "z"}},
        {"every column once", {1, 2, 0}, false, {"x", "y", "z"}},
        {"no position", {}, false, {"x", "y", "z"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a fresh sheet, because a successful removal changes it.
        Sheetgrid s = sheetOf({"x", "y", "z"}, {{1}, {2}, {3}});
        EXPECT_EQ(s.removeColumns(c.positions).first, c.removed);
        EXPECT_EQ(texts(s.names()), c.left);
        EXPECT_EQ(s.data().columnCount(), c.left.size());
        EXPECT_EQ(s.htinfo().columnCount(), c.left.size());
    }
}

TEST(SheetEval, DataevalRewriteAppendAndFailures)
{
    Sheetgrid s = sheetOf({"a", "b", "c"}, {{1.5, 2.5}, {0.5, 2.0}, {1, 2}});
    // The left side is neither a key nor a name in the sheet, so a new column is appended under
    // the next letter with that text as its name.
    ASSERT_TRUE(s.dataeval(QString("Ratio = A / B")).first);
    EXPECT_EQ(s.columns(), (QStringList{"A", "B", "C", "D"}));
    EXPECT_EQ(texts(s.names()).last(), "Ratio");
    EXPECT_EQ(texts(s.xylabel()).last(), "None");
    EXPECT_EQ(texts(s.dtypes()).last(), "float64");
    // The left side is an existing key, so column C is overwritten in place. It keeps its name c,
    // but its type changes from int64 to float64 along with the values.
    ASSERT_TRUE(s.dataeval(QString("C=A+B")).first);
    EXPECT_EQ(s.colcount(), 4);
    EXPECT_EQ(texts(s.dtypes())[2], "float64");
    EXPECT_EQ(texts(s.names())[2], "c");
    ASSERT_TRUE(s.dataeval(QString("A = A * 2")).first);  // blanks around the key
    EXPECT_EQ(cells(s, "A"), (QStringList{"3.0", "5.0"}));

    LogCapture log;
    // Copying a sheet is a deep copy, so this stays as the reference while the failing expressions
    // run.
    const Sheetgrid before = s;
    // The four ways to fail are a missing assignment, an unknown column, a syntax error, and an
    // operation on text and numbers. Each one is logged once and must leave data and header
    // untouched.
    for (const char *bad : {"A + B", "E = Q + 1", "A = (B", "A = 'x' + 1"}) {
        EXPECT_FALSE(s.dataeval(QString(bad)).first) << bad;
        EXPECT_TRUE(s.data().equals(before.data())) << bad;
        EXPECT_TRUE(s.htinfo().equals(before.htinfo())) << bad;
    }
    EXPECT_EQ(log.messages.size(), 4);
    EXPECT_THROW(s.dataeval(QVariant(5)), TypeError);
}

TEST(SheetEval, ExprformSelectsAndLogs)
{
    Sheetgrid s = sheetOf({"a", "b"}, {{1, 6, 7, 2}, {1.0, 2.0, 4.0, 1.0}});
    s.setUnits(QVariantList{"pA", "ms"});
    s.setAttrinfo(Dict{{"filename", "f.dat"}, {"extra", 1}});
    LogCapture log;
    // The comparisons bind before the &, so this means (A > 5) & (B < 3). The rows with 6 and 7
    // pass the first part, but 7 stands beside 4.0 in B and drops out.
    const auto r = s.exprform("A > 5 & B < 3");
    ASSERT_TRUE(r.first);
    EXPECT_EQ(cells(*r.second, "A"), (QStringList{"6"}));
    // The matching row was number 1 in the source; the result is numbered again from 0.
    EXPECT_EQ(texts(r.second->dataindex()), (QStringList{"0"}));
    EXPECT_EQ(texts(r.second->units()), (QStringList{"pA", "ms"}));
    EXPECT_EQ(r.second->attrinfo().value("extra").toInt(), 1);
    EXPECT_EQ(log.messages, (QStringList{"info:Data query:[A > 5 & B < 3]"}));
    const auto none = s.exprform("A > 100");
    // Finding no row counts as success: the result is a sheet with both columns and no rows, not a
    // failure.
    ASSERT_TRUE(none.first);
    EXPECT_EQ(none.second->rowcount(), 0);
    EXPECT_EQ(none.second->colcount(), 2);
    log.messages.clear();
    EXPECT_FALSE(s.exprform("Q > 1").first);
    EXPECT_EQ(log.messages.size(), 1);
    EXPECT_TRUE(log.messages[0].startsWith("error:unknown column 'Q'"));
}

TEST(SheetEval, FindAndReplace)
{
    auto numeric = [](const QVariant &cond2, const char *boolop) {
        // Column C is not in the list of columns to search but holds values that meet the
        // conditions, so it shows that other columns are left alone.
        Sheetgrid s = sheetOf({"a", "b", "c"}, {{1.0, 6.0, 9.0, NaN}, {7.0, 12.0, 5.0, 8.0}, {6.0, 7.0, 8.0, 9.0}});
        Dict parm{{"cols", QVariantList{"A", "B"}},
                  {"type", "float"},
                  {"cond1", Dict{{"cond", ">"}, {"value", 5}}.toVariant()},
                  {"cond2", cond2},
                  {"bool", boolop},
                  {"newvalue", 0.0}};
        EXPECT_TRUE(s.seekswapform(parm));
        return cells(s, "A").join(",") + "|" + cells(s, "B").join(",") + "|" + cells(s, "C").join(",");
    };
    const QVariant lt10 = Dict{{"cond", "<"}, {"value", 10}}.toVariant();
    // With "and", 6, 9, 7 and 8 lie between the limits and become 0. The 12 is too large, and 5
    // fails because the comparison is strict.
    EXPECT_EQ(numeric(lt10, "and"), "1.0,0.0,0.0,nan|0.0,12.0,5.0,0.0|6.0,7.0,8.0,9.0");
    // Every number is above 5 or below 10, so all of them are replaced. The NaN meets neither
    // condition and stays.
    EXPECT_EQ(numeric(lt10, "or"), "0.0,0.0,0.0,nan|0.0,0.0,0.0,0.0|6.0,7.0,8.0,9.0");
    EXPECT_EQ(numeric(None, "and"), "1.0,0.0,0.0,nan|0.0,0.0,5.0,0.0|6.0,7.0,8.0,9.0");

    auto text = [](const Dict &cond1, const QVariant &cond2 = QVariant(), const char *replacetype = "match") {
        // The texts include one that matches only when case is ignored, one with a run of a, a
        // missing cell and the number 5; the last two must stay as they are in every call.
        Sheetgrid s = sheetOf({"a", "b"}, {{"xABy", "ab", "abc", "baaad", None}, {"ab", 5, "abcab", "q", "ab"}});
        Dict parm{{"cols", QVariantList{"A", "B"}},
                  {"type", "str"},
                  {"cond1", cond1.toVariant()},
                  {"cond2", cond2},
                  {"bool", "and"},
                  {"replacetype", replacetype},
                  {"newvalue", "x"}};
        EXPECT_TRUE(s.seekswapform(parm));
        return cells(s, "A").join(",") + "|" + cells(s, "B").join(",");
    };
    // A "contain" condition replaces the whole cell even in match mode, so "abcab" becomes a
    // single x.
    EXPECT_EQ(text({{"cond", "contain"}, {"value", "ab"}, {"case", false}}), "x,x,x,baaad,nan|x,5,x,q,x");
    EXPECT_EQ(text({{"cond", "contain"}, {"value", "ab"}, {"case", true}}), "xABy,x,x,baaad,nan|x,5,x,q,x");
    // A pattern in match mode replaces each match inside the cell: the run "aaa" in "baaad" is one
    // match and gives "bxd". In cell mode, checked next, the whole text becomes x.
    EXPECT_EQ(text({{"cond", "regex"}, {"value", "a+"}}), "xABy,xb,xbc,bxd,nan|xb,5,xbcxb,q,xb");
    EXPECT_EQ(text({{"cond", "regex"}, {"value", "a+"}}, QVariant(), "cell"), "xABy,x,x,x,nan|x,5,x,q,x");
    EXPECT_EQ(text({{"cond", "="}, {"value", "ab"}}), "xABy,x,abc,baaad,nan|x,5,abcab,q,x");
    // "!=" replaces the text cells that differ (missing and numeric cells are left alone)
    EXPECT_EQ(text({{"cond", "!="}, {"value", "ab"}}), "x,ab,x,x,nan|ab,5,x,x,ab");
    // Both conditions must hold: "abc" starts with ab but ends with c and is kept, while "ab" and
    // "abcab" are replaced.
    EXPECT_EQ(text({{"cond", "startwith"}, {"value", "ab"}}, Dict{{"cond", "not endwith"}, {"value", "c"}}.toVariant()),
              "xABy,x,abc,baaad,nan|x,5,x,q,x");

    // all or nothing: an invalid pattern in any column leaves every column as it was
    Sheetgrid s = sheetOf({"a", "b"}, {{"ab"}, {"ab"}});
    Dict bad{{"cols", QVariantList{"A", "B"}},
             {"type", "str"},
             {"cond1", Dict{{"cond", "regex"}, {"value", "(a"}}.toVariant()},
             {"newvalue", "x"}};
    EXPECT_FALSE(s.seekswapform(bad));
    EXPECT_EQ(cells(s, "A"), (QStringList{"ab"}));
    Dict empty{{"cols", QVariantList{}},
               {"type", "str"},
               {"cond1", Dict{{"cond", "="}, {"value", "ab"}}.toVariant()},
               {"newvalue", "x"}};
    // An empty column list leaves nothing to search, which is a success and not an error.
    EXPECT_TRUE(s.seekswapform(empty));
}

TEST(SheetReshape, CountsPivotMeltTranspose)
{
    Sheetgrid s = sheetOf({"v"}, {{2.0, 2.0, 5.0, NaN}});
    // The NaN is not counted, and the value found most often comes first: 2.0 twice, then 5.0
    // once.
    const auto vc = s.valuecounts(0);
    ASSERT_TRUE(vc.first);
    EXPECT_EQ(texts(vc.second->names()), (QStringList{"value", "counts"}));
    EXPECT_EQ(cells(*vc.second, "A"), (QStringList{"2.0", "5.0"}));
    EXPECT_EQ(cells(*vc.second, "B"), (QStringList{"2", "1"}));
    EXPECT_EQ(texts(vc.second->dtypes()), (QStringList{"float64", "int64"}));
    EXPECT_FALSE(s.valuecounts(99).first);

    Sheetgrid p = sheetOf({"g", "k", "x"}, {{"u", "u", "w"}, {"a", "b", "a"}, {1.0, 2.0, 3.0}});
    // The arguments are the value columns, the row keys, the column keys and the function, all
    // given by name and not by letter.
    const auto flat = p.pivottable({"x"}, {"g"}, {}, "sum");
    ASSERT_TRUE(flat.first);
    EXPECT_EQ(texts(flat.second->names()), (QStringList{"g", "x"}));
    const auto wide = p.pivottable({"x"}, {"g"}, {"k"}, "mean");
    ASSERT_TRUE(wide.first);
    // With column keys the result has labels of two levels, joined by an underscore. The row key
    // has an empty second level, which leaves the trailing underscore in g_.
    EXPECT_EQ(texts(wide.second->names()), (QStringList{"g_", "x_a", "x_b"}));
    EXPECT_EQ(p.columns(), (QStringList{"A", "B", "C"}));
    EXPECT_FALSE(p.pivottable({"x"}, {"nope"}, {}, "sum").first);
    EXPECT_EQ(p.columns(), (QStringList{"A", "B", "C"}));
    // numeric column values become the texts of their levels
    Sheetgrid q = sheetOf({"g", "k", "x"}, {{"u", "u", "w"}, {1, 2, 1}, {1.0, 2.0, 3.0}});
    const auto num = q.pivottable({"x"}, {"g"}, {"k"}, "count");
    ASSERT_TRUE(num.first);
    EXPECT_EQ(texts(num.second->names()), (QStringList{"g_", "x_1", "x_2"}));

    Sheetgrid m = sheetOf({"t", "u", "v"}, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    // The first list is repeated beside every value and the second is stacked, giving 2 columns
    // times 3 rows, or 6 rows. Without arguments all three columns are stacked and give 9.
    const auto melted = m.unpivottable(QStringList{"t"}, QStringList{"u", "v"});
    ASSERT_TRUE(melted.first);
    EXPECT_EQ(texts(melted.second->names()), (QStringList{"t", "variable", "value"}));
    EXPECT_EQ(cells(*melted.second, "B"), (QStringList{"u", "u", "u", "v", "v", "v"}));
    EXPECT_EQ(m.unpivottable().second->rowcount(), 9);
    EXPECT_EQ(m.unpivottable(QStringList{"t"}).second->colcount(), 3);

    Sheetgrid longName = sheetOf({"abcdefghijklmnopqrstuvwxy"}, {{1, 1}});
    EXPECT_EQ(texts(longName.valuecounts(0).second->names()), (QStringList{"value", "counts"}));
    Sheetgrid t = sheetOf({"a", "b", "c"}, {{1, 2}, {3, 4}, {5, 6}});
    // The sheet is changed in place: two rows of three columns become three rows of two. The old
    // names are lost, and the second row 2, 4, 6 becomes column B.
    t.transcope();
    EXPECT_EQ(t.shape(), (std::pair<qsizetype, qsizetype>{3, 2}));
    EXPECT_EQ(texts(t.names()), (QStringList{"col0", "col1"}));
    EXPECT_EQ(t.columns(), (QStringList{"A", "B"}));
    EXPECT_EQ(texts(t.dataindex()), (QStringList{"0", "1", "2"}));
    EXPECT_EQ(cells(t, "B"), (QStringList{"2", "4", "6"}));
}

TEST(SheetStats, FitMatricesGrouping)
{
    Sheetgrid s = sheetOf({"x", "y", "z"}, {{0.0, 1.0, 2.0, 3.0}, {1.0, 3.0, 5.0, 7.0}, {1, 2, 3, 4}});
    const auto fit = s.olsfit({"A", "B"});
    ASSERT_TRUE(fit.ok);
    // The three new columns stand at positions 3 to 5 but are reported from the right to the left.
    EXPECT_EQ(fit.positions, (Sheetgrid::Positions{5, 4, 3}));
    EXPECT_EQ(texts(s.names()).mid(3), (QStringList{"olsfit_B", "fitlower", "fitupper"}));
    EXPECT_EQ(texts(s.dtypes()).mid(3), (QStringList{"float64", "float64", "float64"}));
    for (int r = 0; r < 4; ++r)
        EXPECT_NEAR(s.data().column(3).doubles()[r], 1 + 2 * r, 1e-12);
    EXPECT_TRUE(fit.summary.contains("<table"));
    s.olsfit({"A", "B"});
    s.olsfit({"A", "B"});
    // Each fit adds three columns, so the second starts at position 6 and the third at 9. A number
    // is added to the name to keep it distinct from the earlier fits.
    EXPECT_EQ(texts(s.names())[6], "olsfit_B2");
    EXPECT_EQ(texts(s.names())[9], "olsfit_B3");
    EXPECT_THROW(s.olsfit({"A", "Q"}), KeyError);

    // two complete rows: the line goes through both, with no spread left for the bounds
    Sheetgrid two = sheetOf({"x", "y"}, {{1.0, NaN, 3.0}, {2.0, 5.0, 8.0}});
    const auto line = two.olsfit({"A", "B"});
    ASSERT_TRUE(line.ok);
    const auto fitted = two.data().column(2).doubles();
    EXPECT_NEAR(fitted[0], 2.0, 1e-12);
    EXPECT_TRUE(std::isnan(fitted[1]));
    EXPECT_NEAR(fitted[2], 8.0, 1e-12);
    for (int c : {3, 4})
        for (double v : two.data().column(c).doubles())
            EXPECT_TRUE(std::isnan(v));
    EXPECT_TRUE(line.summary.contains("<th>Df Residuals:</th> <td>0</td>"));
    Sheetgrid one = sheetOf({"x", "y"}, {{1.0, NaN}, {2.0, 5.0}});
    // One complete row cannot fix a line. The error comes before any column is added, so the sheet
    // still has two.
    EXPECT_THROW(one.olsfit({"A", "B"}), ValueError);
    EXPECT_EQ(one.colcount(), 2);

    // y is the cube of x: the order of the values agrees fully, which gives a rank correlation of
    // exactly 1, but the relation is not a straight line, so the Pearson value stays below 1.
    Sheetgrid m = sheetOf({"x", "y"}, {{1.0, 2.0, 3.0, 4.0}, {1.0, 8.0, 27.0, 64.0}});
    m.setSheetname("data");
    const auto cov = m.covariance();
    EXPECT_EQ(cov.name, "data_cov");
    EXPECT_EQ(texts(cov.sheet->names()), (QStringList{"index", "x", "y"}));
    EXPECT_EQ(cells(*cov.sheet, "A"), (QStringList{"x", "y"}));
    EXPECT_EQ(texts(cov.sheet->dtypes()), (QStringList{"object", "float64", "float64"}));
    const auto sp = m.correlation("spearman");
    EXPECT_EQ(sp.name, "data_corr");
    EXPECT_DOUBLE_EQ(sp.sheet->data().column(2).doubles()[0], 1.0);
    EXPECT_LT(m.correlation("pearson").sheet->data().column(2).doubles()[0], 1.0);

    Sheetgrid g = sheetOf({"v"}, {{1, 2, 3, 4, 5, 6}});
    QList<double> cuts{2, 5};
    // The cuts are passed by reference and come back with the outer edges added, one below the
    // smallest value and one above the largest: {2, 5} becomes {0, 2, 5, 7}. Each group includes
    // its upper edge, so 2 is in group 0, 5 in group 1 and 6 in group 2.
    const auto grp = g.statehopformgroupby("A", cuts);
    EXPECT_EQ(*grp.second, (Sheetgrid::Positions{1}));
    EXPECT_EQ(cuts, (QList<double>{0, 2, 5, 7}));
    EXPECT_EQ(cells(g, "B"), (QStringList{"0", "0", "1", "1", "1", "2"}));
    EXPECT_EQ(texts(g.dtypes())[1], "category");
    EXPECT_EQ(texts(g.names())[1], "group1");
    QList<double> none;
    g.statehopformgroupby("A", none);
    EXPECT_EQ(texts(g.names())[2], "group2");
    EXPECT_EQ(cells(g, "C"), (QStringList{"0", "0", "0", "0", "0", "0"}));
    // Two equal cuts would enclose an empty group. They raise ValueError before a column is added,
    // so the sheet keeps its three columns.
    QList<double> twice{3, 3};
    EXPECT_THROW(g.statehopformgroupby("A", twice), ValueError);
    EXPECT_EQ(g.colcount(), 3);
}

TEST(SheetTimeMerge, SumsPerEvent)
{
    Sheetgrid s = sheetOf({"signalLabel", "Current", "Time", "x"},
                          {{3, 3, 3, 3, 1, 1, 1, 2, 2, None, None, None},
                           {100.0, 120.0, 80.0, 150.0, 5.0, 100.0, 200.0, 1.0, 1.0, 1.0, 1.0, 1.0},
                           {5.0, 2.0, 3.0, 4.0, 1.0, 2.0, 3.0, 1.0, 1.0, 1.0, 1.0, 1.0},
                           {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"}});
    s.setSheetname("ev");
    s.setUnits(QVariantList{"", "pA", "ms", ""});
    s.setAttrinfo(Dict{{"filename", "ev.dat"}});
    // Tsum adds the Time of the rows whose Current is above the limit, skipping the first row of
    // each event. For event 3 the rows with 120 and 150 give 2 + 4 = 6; for event 1 only 200
    // counts, since 100 is not above 100, which gives 3.
    const auto r = s.mergetime(100);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.name, "ev_timesum");
    EXPECT_EQ(texts(r.sheet->names()), (QStringList{"signalLabel", "Current", "Time", "x", "Tsum", "Rsum"}));
    // Event 2 has only two rows and is dropped, as are the rows without a label. The events come
    // out sorted by label, and the other columns are taken from the first row of each event.
    EXPECT_EQ(cells(*r.sheet, "A"), (QStringList{"1.0", "3.0"}));
    EXPECT_EQ(cells(*r.sheet, "E"), (QStringList{"3.0", "6.0"}));
    EXPECT_EQ(cells(*r.sheet, "F"), (QStringList{"2.0", "3.0"}));
    EXPECT_EQ(cells(*r.sheet, "B"), (QStringList{"5.0", "100.0"}));
    EXPECT_EQ(texts(r.sheet->units()), (QStringList{"", "", "", "", "", ""}));
    EXPECT_EQ(r.sheet->attrinfo().value("filename").toString(), "ev.dat");

    // no event with three rows: no sheet at all
    Sheetgrid few = sheetOf({"signalLabel", "Current", "Time"}, {{1, 1, 2}, {1.0, 2.0, 3.0}, {1.0, 1.0, 1.0}});
    EXPECT_THROW(few.mergetime(1), ValueError);
    Sheetgrid lower = sheetOf({"signalLabel", "Current", "time"}, {{1}, {1.0}, {1.0}});
    // The needed columns are found by their exact names, so time does not stand in for Time.
    EXPECT_THROW(lower.mergetime(1), KeyError);
}

// Columns of other types than float64: an integer Time keeps integer sums, and an object column
// holding numbers (a column read as text and converted cell by cell) compares and sums by value.
TEST(SheetTimeMerge, KeepsTheColumnTypes)
{
    // The labels make one event of four rows and one of three, so the columns passed in must have
    // seven values.
    auto merged = [](const Column &current, const Column &time) {
        Sheetgrid s(SheetData(Frame({Column::fromValues({1, 1, 1, 1, 2, 2, 2}), current, time},
                                    QVariantList{"signalLabel", "Current", "Time"})));
        return s.mergetime(100);
    };
    const Column intTime = Column::fromValues({5, 2, 3, 4, 1, 1, 1});
    const auto r = merged(Column::fromValues({100.0, 120.0, 80.0, 150.0, 1.0, 1.0, 1.0}), intTime);
    EXPECT_EQ(texts(r.sheet->dtypes()).mid(3), (QStringList{"int64", "int64"}));
    EXPECT_EQ(cells(*r.sheet, "D"), (QStringList{"6", "0"}));
    EXPECT_EQ(cells(*r.sheet, "E"), (QStringList{"3", "2"}));

    // numbers held as objects, a missing current counted with the rest, a text current not compared
    // in an event's first row
    const Column objects = Column::fromObjects(
        {QVariant("x"), QVariant(120), QVariant(), QVariant(150.5), QVariant(1), QVariant(true), QVariant(200)});
    const auto o = merged(objects, Column::fromObjects({QVariant(5), QVariant(2), QVariant(3), QVariant(4.5),
                                                        QVariant(1), QVariant(1), QVariant()}));
    EXPECT_EQ(texts(o.sheet->dtypes()).mid(3), (QStringList{"float64", "int64"}));
    EXPECT_EQ(cells(*o.sheet, "D"), (QStringList{"6.5", "0.0"}));
    // Rsum counts the rows after the first that have a Time. The second event has two such rows
    // but one lacks its Time, so it gives 1; its current of 200 is above the limit but adds
    // nothing to the sum.
    EXPECT_EQ(cells(*o.sheet, "E"), (QStringList{"3", "1"}));

    const Column text = Column::fromObjects(
        {QVariant(1), QVariant("high"), QVariant(1), QVariant(1), QVariant(1), QVariant(1), QVariant(1)});
    // The text now stands in the second row of the event, where it has to be compared with the
    // limit.
    EXPECT_THROW(merged(text, intTime), TypeError);
    // No current here is above the limit, so no Time would be added up, and still the text in the
    // Time column is rejected.
    EXPECT_THROW(merged(Column::fromValues({1, 1, 1, 1, 1, 1, 1}), text), TypeError);
}

TEST(WorkbookAnalyses, NamesAndResults)
{
    TvnTbModel wb;
    wb.addsheet(QString("Sheet1"), std::make_shared<Sheetgrid>(sheetOf({"x", "y"}, {{1, 2, 3}, {4.0, 5.0, 6.0}})));
    // The workbook runs the query on its current sheet, stores the result under the next free name
    // and makes the result the current sheet.
    EXPECT_EQ(wb.exprform("A > 1"), (TvnTbModel::AddResult{true, "Sheet2"}));
    EXPECT_EQ(wb.currentdataindex(), "Sheet2");
    const QStringList sheets = wb.datalist();
    EXPECT_EQ(wb.exprform("Q > 1"), (TvnTbModel::AddResult{false, ""}));
    EXPECT_EQ(wb.datalist(), sheets);
    // The results above and below become the current sheet, so Sheet1 has to be selected again
    // before each analysis that should start from it.
    wb.updateViewsheet("Sheet1");
    EXPECT_EQ(wb.valuecounts(1), (TvnTbModel::AddResult{true, "Sheet1_colB_counts"}));
    wb.updateViewsheet("Sheet1");
    EXPECT_EQ(wb.pivottable({"y"}, {"x"}, {}, "sum"), (TvnTbModel::AddResult{true, "Sheet1_pivot"}));
    wb.updateViewsheet("Sheet1");
    // The proposed name Sheet1_pivot is already used by the first call, so the result gets the
    // next free number after Sheet1 and Sheet2.
    EXPECT_EQ(wb.pivottable({"y"}, {"x"}, {}, "sum").second, "Sheet3");
    wb.updateViewsheet("Sheet1");
    EXPECT_EQ(wb.unpivottable(QStringList{"x"}, QStringList{"y"}), (TvnTbModel::AddResult{true, "Sheet1_unpivot"}));
    EXPECT_EQ(texts(wb.viewdf().names()), (QStringList{"x", "variable", "value"}));
    EXPECT_THROW(wb.stackform(QVariant()), TypeError);
}

TEST(WorkbookAnalyses, StackAndJoin)
{
    TvnTbModel wb;
    wb.addsheet(QString("S1"), std::make_shared<Sheetgrid>(sheetOf({"t", "i", "c"}, {{1.0, 2.0}, {1, 2}, {"p", "q"}})));
    wb.addsheet(QString("S2"), std::make_shared<Sheetgrid>(sheetOf({"t", "i"}, {{3.0}, {3}})));
    // "Header" lines the sheets up by their letters and "Name" by the names in the header. The
    // sheets to stack come from the list, so the current sheet does not matter here.
    Dict parm{{"sheetlist", QVariantList{"S1", "S2"}},
              {"colindex", "Header"},
              {"axis", 0},
              {"join", "outer"},
              {"ignore_index", true},
              {"keys", None}};
    EXPECT_EQ(wb.stackform(parm.toVariant()), (TvnTbModel::AddResult{true, "concatedS1_S2"}));
    EXPECT_EQ(texts(wb.viewdf().names()), (QStringList{"A", "B", "C"}));
    // S2 has no third column, so its row is filled with a missing value; the inner join further
    // down keeps only the two common columns instead.
    EXPECT_EQ(cells(wb.viewdf(), "C"), (QStringList{"p", "q", "nan"}));
    EXPECT_EQ(wb.viewdf().attrinfo().value("model").toString(), "customized");
    parm["join"] = "inner";
    wb.stackform(parm.toVariant());
    EXPECT_EQ(wb.viewdf().colcount(), 2);
    parm["colindex"] = "Name";
    parm["keys"] = QVariantList{"p", "q"};
    parm["ignore_index"] = false;
    wb.stackform(parm.toVariant());
    // The keys mark which sheet a row came from. With the old row labels kept, the two label
    // levels become ordinary columns in front: p for the two rows of S1 and q for the one row of
    // S2.
    EXPECT_EQ(texts(wb.viewdf().names()), (QStringList{"level_0", "level_1", "t", "i"}));
    EXPECT_EQ(cells(wb.viewdf(), "A"), (QStringList{"p", "p", "q"}));
    Dict side{{"sheetlist", QVariantList{"S1", "S2"}},
              {"colindex", "Header"},
              {"axis", 1},
              {"join", "outer"},
              {"ignore_index", false},
              {"keys", None}};
    wb.stackform(side.toVariant());
    // Side by side, both sheets have an A and a B, so each name gets its sheet's name in front.
    // With ignore_index the 3 + 2 columns are simply numbered.
    EXPECT_EQ(texts(wb.viewdf().names()), (QStringList{"S1_A", "S1_B", "S1_C", "S2_A", "S2_B"}));
    side["ignore_index"] = true;
    wb.stackform(side.toVariant());
    EXPECT_EQ(texts(wb.viewdf().names()), (QStringList{"0", "1", "2", "3", "4"}));

    Dict join{{"left", "S1"}, {"right", "S2"}, {"colindex", "Name"}, {"how", "outer"}, {"on", QVariantList{"t"}}};
    const auto j = wb.joinform(join.toVariant());
    EXPECT_EQ(j, (TvnTbModel::AddResult{true, "mergeded_S1_S2"}));
    EXPECT_EQ(texts(wb.viewdf().names()), (QStringList{"t", "i_x", "c", "i_y"}));
    // The t values 1 and 2 exist only on the left and 3 only on the right, so the outer join keeps
    // three rows. The name i is on both sides and gets the suffixes _x and _y.
    EXPECT_EQ(wb.viewdf().rowcount(), 3);
    EXPECT_EQ(join.size(), 5);                                              // the dictionary is not consumed
    EXPECT_TRUE(wb.joinform(join.toVariant()).second.startsWith("Sheet"));  // the proposal is taken
    Dict missing{{"left", "S1"}, {"right", "nope"}, {"colindex", "Name"}};
    const auto count = wb.datalist().size();
    // The unknown sheet is noticed before anything is added, so the number of sheets stays the
    // same.
    EXPECT_THROW(wb.joinform(missing.toVariant()), KeyError);
    EXPECT_EQ(wb.datalist().size(), count);
}

// Joined on the letters ("Header"), the result names its columns after the sheets' columns: a key
// shown once by its left name, and the sheets' names as suffixes only where a name stands on both
// sides, whatever the letters (which the merge itself suffixes).
TEST(WorkbookAnalyses, AJoinOnTheLettersNamesTheResultAfterTheSheetsColumns)
{
    struct Case {
        const char *what;
        // These entries are laid over the common parameters below and replace equal ones; the last
        // case relies on this to exchange the suffixes.
        Dict extra;
        QStringList names;
    };
    const std::vector<Case> cases = {
        {"a common key", {{"on", QVariantList{"A"}}}, {"id", "xS1", "w", "xS2"}},
        {"side keys of one letter",
         {{"left_on", QVariantList{"A"}}, {"right_on", QVariantList{"A"}}},
         {"id", "xS1", "w", "xS2"}},
        {"side keys of two letters",
         {{"left_on", QVariantList{"A"}}, {"right_on", QVariantList{"C"}}},
         {"id", "xS1", "id2", "w", "xS2"}},
        {"an indicator", {{"on", QVariantList{"A"}}, {"indicator", true}}, {"id", "xS1", "w", "xS2", "_merge"}},
        {"no suffixes", {{"on", QVariantList{"A"}}, {"suffixes", QVariantList{None, "_r"}}}, {"id", "x", "w", "x_r"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TvnTbModel wb;
        wb.addsheet(QString("S1"), std::make_shared<Sheetgrid>(sheetOf({"id", "x"}, {{1, 2, 3}, {0.5, 0.6, 0.7}})));
        wb.addsheet(QString("S2"),
                    std::make_shared<Sheetgrid>(sheetOf({"id2", "w", "x"}, {{2, 3, 4}, {"p", "q", "r"}, {7, 8, 9}})));
        Dict parm{{"left", "S1"},
                  {"right", "S2"},
                  {"colindex", "Header"},
                  {"how", "inner"},
                  {"suffixes", QVariantList{"S1", "S2"}}};
        for (auto it = c.extra.begin(); it != c.extra.end(); ++it)
            parm.insert(it.key(), it.value());
        ASSERT_TRUE(wb.joinform(parm.toVariant()).first);
        EXPECT_EQ(texts(wb.viewdf().names()), c.names);
        // The ids 2 and 3 are on both sides and give two rows. Joining id with column C of S2
        // compares 1, 2, 3 with 7, 8, 9 and gives none, so that case checks the names only.
        EXPECT_EQ(wb.viewdf().rowcount(), QString(c.what) == "side keys of two letters" ? 0 : 2);
    }
}

// The state column of the grouping is a category column; saving and reading the workbook keeps
// its values and its type.
TEST(SheetStats, GroupingColumnCanBeSaved)
{
    TvnTbModel wb;
    auto sheet = std::make_shared<Sheetgrid>(sheetOf({"v"}, {{1.0, 2.0, 3.0, 4.0, 5.0, 6.0}}));
    QList<double> cuts{2, 5};
    sheet->statehopformgroupby("A", cuts);
    wb.addsheet(QString("g"), sheet);
    QTemporaryDir dir;
    const QString path = dir.filePath("g.tvntb");
    // Reading back makes no sense without the file, so a failure to save ends the test here.
    ASSERT_NO_THROW(wb.savetvntable(path));
    const auto back = TvnTbModel::readtvntable(path);
    // This refers to a sheet held by the workbook in back, which has to stay alive while the sheet
    // is used.
    const Sheetgrid &read = *back->at("g");
    EXPECT_EQ(cells(read, "B"), (QStringList{"0", "0", "1", "1", "1", "2"}));
    EXPECT_EQ(read.data().column(1).dtypeName(), "category");
}
