/*
 * Exercises the workbook in memory: the log and view state an item carries, how sheet names are
 * chosen, and how adding, deleting, renaming and viewing sheets change their order and the current
 * name. Sheets are held by shared pointers, so the tests compare addresses to tell a stored object
 * from a copy. Accessors such as columns and viewdata go through the current name, so a test adds
 * sheets or sets the view before it reads them. Failing calls are followed by checks that nothing
 * changed.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <QObject>

#include "base/errors.h"
#include "base/version.h"
#include "core/itembase.h"
#include "core/workbook.h"

using namespace tvn;

namespace {

std::shared_ptr<Sheetgrid> sheetOf(const QVariantList &values)
{
    Frame f({Column::fromValues(values)}, QVariantList{"v"});
    return std::make_shared<Sheetgrid>(SheetData(std::move(f)));
}

// A workbook holding S1, S2, S3 (in that order) with S3 in view.
TvnTbModel threeSheets()
{
    TvnTbModel wb;
    // Each addsheet brings its sheet into view, which is why the last name of the loop ends up
    // current.
    for (const char *n : {"S1", "S2", "S3"})
        wb.addsheet(QString(n), sheetOf({1, 2}));
    return wb;
}

}  // namespace

TEST(ItemBase, ViewStatusAndLog)
{
    TVNDict<int> item;
    EXPECT_TRUE(item.isEmpty());
    EXPECT_FALSE(item.viewed());
    EXPECT_EQ(item.widget(), nullptr);
    EXPECT_EQ(item.form(), nullptr);
    EXPECT_TRUE(item.tvnlog.isEmpty());

    item.appendlog(QString());
    EXPECT_EQ(item.tvnlog, "\n\n");
    item.clearlog();
    item.appendlog(QString("t"));
    item.appendlog(QString("u"));
    EXPECT_EQ(item.tvnlog, "\n\nt\n\nu");
    // A value that is not a string is refused before the log is touched, so the text after the
    // throw equals the text before it.
    EXPECT_THROW(item.appendlog(QVariant(3)), TypeError);
    EXPECT_EQ(item.tvnlog, "\n\nt\n\nu");

    {
        QObject window;
        item.setWidget(&window);
        item.setViewed(true);
        EXPECT_EQ(item.widget(), &window);
        EXPECT_EQ(item.form(), nullptr);
        EXPECT_TRUE(item.viewed());
        EXPECT_TRUE(item.isEmpty());  // the accessors never touch the items
    }
    // The reference does not own the window and does not dangle after it is gone.
    EXPECT_EQ(item.widget(), nullptr);

    TVNDict<int> named{{"k1", 1}, {"k2", 2}};
    EXPECT_EQ(named.keys(), (QList<QString>{"k1", "k2"}));
    EXPECT_FALSE(named.viewed());
    // Writing to a key that exists replaces the value and keeps its place. Only removing k1 and
    // inserting it again moves it behind k2.
    named.insert("k1", 3);
    EXPECT_EQ(named.keys(), (QList<QString>{"k1", "k2"}));
    named.remove("k1");
    named.insert("k1", 4);
    EXPECT_EQ(named.keys(), (QList<QString>{"k2", "k1"}));
}

TEST(Workbook, NewWorkbookAndNewtable)
{
    TvnTbModel wb;
    EXPECT_TRUE(wb.isEmpty());
    EXPECT_FALSE(wb.hasCurrentdataindex());
    EXPECT_THROW(wb.currentdataindex(), Error);
    EXPECT_EQ(wb.version, programVersion());
    EXPECT_TRUE(wb.datalist().isEmpty());  // never fails
    EXPECT_THROW(wb.columns(), Error);
    EXPECT_THROW(wb.viewdf(), Error);

    EXPECT_EQ(wb.newtable(), (TvnTbModel::AddResult{true, "Sheet1"}));
    const Sheetgrid &s = *wb.at("Sheet1");
    EXPECT_EQ(s.shape(), (std::pair<qsizetype, qsizetype>{50, 2}));
    EXPECT_TRUE(std::isnan(s.data().at(49, 1).toDouble()));
    EXPECT_EQ(s.names(), (QVariantList{"newCol1", "newCol2"}));
    EXPECT_EQ(s.xylabel(), (QVariantList{"None", "None"}));
    EXPECT_EQ(s.units(), (QVariantList{"", ""}));
    EXPECT_EQ(s.dtypes(), (QVariantList{"float64", "float64"}));
    EXPECT_EQ(wb.currentdataindex(), "Sheet1");
    EXPECT_EQ(s.sheetname(), "Sheet1");

    TvnTbModel named;
    EXPECT_EQ(named.newtable(QString("Sheet1")).second, "Sheet1");
    EXPECT_EQ(named.newtable().second, "Sheet2");  // the generated Sheet1 is taken and skipped
    // The column count comes before the row count: 3 and 10 give a shape of 10 rows by 3 columns.
    EXPECT_EQ(named.addnewsheet(std::nullopt, 3, 10).second, "Sheet3");
    EXPECT_EQ(named.viewdf().shape(), (std::pair<qsizetype, qsizetype>{10, 3}));
    EXPECT_EQ(named.nameinfo(), (QVariantList{"newCol1", "newCol2", "newCol3"}));
}

TEST(Workbook, NewsheetnameRule)
{
    TvnTbModel wb;
    // This name is accepted as it stands and uses up no generated name, so the first refused
    // request below still gets Sheet1.
    wb.addsheet(QString("taken"), sheetOf({1}));
    struct Case {
        const char *requested;
        const char *expected;
    };
    // Every replacement draws the next generated name.
    const Case cases[] = {{"_ok_1", "_ok_1"},      {"1abc", "Sheet1"}, {"a b", "Sheet2"},   {"a-b", "Sheet3"},
                          {"caf\u00e9", "Sheet4"}, {"", "Sheet5"},     {"taken", "Sheet6"}, {"Free", "Free"}};
    // One workbook serves all cases and its counter runs on, so the expected numbers depend on the
    // order. A refused name added in the middle shifts every generated name after it.
    for (const Case &c : cases)
        EXPECT_EQ(wb.newsheetname(QString::fromUtf8(c.requested)).toStdString(), c.expected) << c.requested;
    EXPECT_EQ(wb.newsheetname(), "Sheet7");
    EXPECT_EQ(wb.newsheetname(), "Sheet8");  // never offered twice

    wb.addsheet(QString("base"), sheetOf({1}));
    wb.addsheet(QString("base_0"), sheetOf({1}));
    EXPECT_EQ(wb.yeildsheetname("free"), "free");
    // The suffix _0 is appended until the name is free: base and base_0 are both taken, which
    // leaves base_0_0.
    EXPECT_EQ(wb.yeildsheetname("base"), "base_0_0");
}

TEST(Workbook, AddsheetStoresTheSameObject)
{
    TvnTbModel wb;
    auto sheet = sheetOf({1, 2});
    wb.addsheet(QString("bad name"), sheet);
    EXPECT_EQ(wb.at("Sheet1").get(), sheet.get());
    // The write goes through the test's own pointer and shows up in the workbook's view, which a
    // stored copy would not do.
    sheet->data().setAt(0, 0, 10);
    EXPECT_EQ(wb.viewdata().at(0, 0).toLongLong(), 10);
    EXPECT_EQ(sheet->sheetname(), "Sheet1");
    // A null sheet is refused before a name is drawn.
    EXPECT_THROW(wb.addsheet(std::nullopt, nullptr), TypeError);
    EXPECT_THROW(wb.setViewdf(nullptr), TypeError);
    // The first add used Sheet1, so getting Sheet2 here shows that the two refused calls drew no
    // name.
    EXPECT_EQ(wb.newsheetname(), "Sheet2");
}

TEST(Workbook, NewsheetwithdataFailureChangesNothing)
{
    TvnTbModel wb;
    auto bad = std::make_shared<Frame>(std::vector<Column>{Column::fromDoubles({1})}, Index::fromTuples({{"I", 1}}));
    EXPECT_THROW(wb.newsheetwithdata(SheetData(bad)), TypeError);
    EXPECT_TRUE(wb.isEmpty());
    // The name is still Sheet1, so the failed call neither added a sheet nor used up a generated
    // name.
    EXPECT_EQ(wb.newsheetwithdata(SheetData::fromRows({{1, 2}})).second, "Sheet1");
    EXPECT_EQ(wb.viewdf().names(), (QVariantList{"col0", "col1"}));
}

TEST(Workbook, DeleteSheet)
{
    TvnTbModel wb = threeSheets();
    wb.updateViewsheet("S2");
    // The sheet in view goes away, so another must take over: S1, the first one left, and not the
    // later S3.
    EXPECT_TRUE(wb.deletesheet("S2"));
    EXPECT_EQ(wb.currentdataindex(), "S1");

    TvnTbModel other = threeSheets();
    other.updateViewsheet("S2");
    // Deleting a sheet that is not in view leaves the current name alone. An unknown name throws
    // and the list keeps both sheets.
    other.deletesheet("S3");
    EXPECT_EQ(other.currentdataindex(), "S2");
    EXPECT_THROW(other.deletesheet("nope"), KeyError);
    EXPECT_EQ(other.datalist(), (QStringList{"S1", "S2"}));
}

TEST(Workbook, Updatesheetname)
{
    TvnTbModel wb = threeSheets();
    auto s1 = wb.at("S1");
    EXPECT_TRUE(wb.updatesheetname("S1", "First"));
    // Renaming moves the sheet to the end of the list and brings it into view, although S1 was
    // first and S3 was current.
    EXPECT_EQ(wb.datalist(), (QStringList{"S2", "S3", "First"}));
    EXPECT_EQ(wb.at("First").get(), s1.get());
    EXPECT_EQ(s1->sheetname(), "First");
    EXPECT_EQ(wb.currentdataindex(), "First");
    EXPECT_THROW(wb.updatesheetname("nope", "x"), KeyError);
    // A name another sheet has is refused: that sheet would otherwise be lost.
    auto s2 = wb.at("S2");
    EXPECT_FALSE(wb.updatesheetname("First", "S2"));
    EXPECT_EQ(wb.at("S2").get(), s2.get());
    EXPECT_EQ(wb.at("First").get(), s1.get());
    EXPECT_EQ(wb.datalist(), (QStringList{"S2", "S3", "First"}));

    auto result = sheetOf({1});
    // The model attribute decides: with this value the rename is refused by returning false, and
    // with "customized" the same sheet can be renamed.
    result->attrinfo().insert("model", "linear fit");
    wb.addsheet(QString("result"), result);
    EXPECT_FALSE(wb.updatesheetname("result", "renamed"));
    EXPECT_TRUE(wb.contains("result"));
    result->attrinfo().insert("model", "customized");
    EXPECT_TRUE(wb.updatesheetname("result", "renamed"));
}

TEST(WorkbookViews, FollowTheSheetInView)
{
    TvnTbModel wb;
    auto a = std::make_shared<Sheetgrid>(SheetData(Frame({Column::fromDoubles({1, 2, 3})}, QVariantList{"x"})));
    auto b = std::make_shared<Sheetgrid>(
        SheetData(Frame({Column::fromInt64({1}), Column::fromStrings({"t"})}, QVariantList{"p", "q"})));
    wb.addsheet(QString("a"), a);
    wb.addsheet(QString("b"), b);
    wb.updateViewsheet("a");
    // The list joins the four header rows and the row labels of the data, so the three rows of a
    // add 0, 1 and 2.
    EXPECT_EQ(wb.indexs(), (QVariantList{"Name", "Label", "Unit", "dtype", 0, 1, 2}));
    EXPECT_EQ(wb.header(), wb.columns());
    EXPECT_EQ(&wb.viewhtinfo(), &wb.viewdatainfos());
    wb.updateViewsheet("b");
    EXPECT_EQ(wb.nameinfo(), (QVariantList{"p", "q"}));
    EXPECT_EQ(wb.dtypes(), (QVariantList{"int64", "object"}));
    EXPECT_EQ(wb.dataindex(), (QVariantList{0}));

    // Live objects versus new lists.
    wb.viewdata().setAt(0, 0, 5);
    EXPECT_EQ(b->data().at(0, 0).toLongLong(), 5);
    QStringList cols = wb.columns();
    // The list is the caller's own, so appending to it leaves the workbook at two columns.
    cols << "Z";
    EXPECT_EQ(wb.columns().size(), 2);

    // Assigning viewdf keeps the sheet's place.
    wb.setViewdf(std::make_shared<Sheetgrid>(b->deepcopy()));
    EXPECT_EQ(wb.datalist(), (QStringList{"a", "b"}));
    EXPECT_NE(wb.at("b").get(), b.get());

    // Assigning viewdatainfos goes through the sheet's htinfo write; a bad table changes nothing.
    auto table = std::make_shared<Frame>(Frame::fromRows({{"n1", "n2"}, {"X", "Y"}, {"", ""}, {"int64", "object"}}));
    wb.setViewdatainfos(table);
    EXPECT_EQ(&wb.viewhtinfo(), table.get());
    // The table is stored by pointer, not copied, and the assignment labels its four rows in this
    // fixed order, which the caller's own pointer sees.
    EXPECT_EQ(table->index().toList(), (QVariantList{"Name", "Label", "Unit", "dtype"}));
    EXPECT_THROW(wb.setViewdatainfos(Frame::fromRows({{"a", "b"}})), ValueError);
    EXPECT_EQ(&wb.viewhtinfo(), table.get());

    // A current name without a sheet: reads fail with a key error; viewdf assignment adds it last.
    wb.updateViewsheet("ghost");
    EXPECT_EQ(wb.currentdataindex(), "ghost");
    EXPECT_THROW(wb.columns(), KeyError);
    EXPECT_THROW(wb.setViewdatainfos(table), KeyError);
    wb.setViewdf(sheetOf({1}));
    EXPECT_EQ(wb.datalist(), (QStringList{"a", "b", "ghost"}));
}
