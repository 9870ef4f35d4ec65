// The colour-mesh and heat-map elements: what the start parameters take from a sheet, the mesh
// against the plotting library (gridshading_oracle.py draws the same cells at test time), the
// start dialog and its cancel, records applied whole, the figure-file group as Python reads it,
// copies, removal with undo, the catalogue's factories and the editor link.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "chart/chartcore.h"
#include "chart/colormeshdialog.h"
#include "chart/elementeditors.h"
#include "chart/meshpaintform.h"
#include "chart/plotcharts.h"
#include "chartdoc/elementcatalogue.h"
#include "chartdoc/figfile.h"
#include "chartdoc/gridshading.h"
#include "chartdoc/plotdata.h"
#include "chartdoc/tvnheatmap.h"
#include "chartfixture.h"
#include "core/sheetgrid.h"
#include "h5/frame.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"
#include "oracle.h"
#include "plot/colorbar.h"
#include "plot/figure.h"

using namespace tvn;
using namespace tvn::chart;
using namespace tvn::chartdoc;
using namespace tvn::chart::testing;

namespace {

// rows x cols cells (row r, column c) = 10 r + c, first row 0, 1, 3, 7 so the cells are uneven.
std::shared_ptr<Sheetgrid> sheet34()
{
    // The numbers are read row by row: the first column is 0, 10, 20 and the second 1, 11, 21.
    std::vector<double> cells = {0, 1, 3, 7, 10, 11, 12, 13, 20, 21, 22, 23};
    return std::make_shared<Sheetgrid>(SheetData::fromArray(3, 4, cells));
}

// Gives all five start parameters, because checkedStart refuses a record that lacks one such as
// "ylabel". The annotation and format values are those of an untouched start dialog, which a test
// below relies on.
Dict start(const QString &x, const QString &y, bool trs = false)
{
    Dict d;
    d.insert("xlabel", x);
    d.insert("ylabel", y);
    d.insert("annot", false);
    d.insert("fmt", ".2g");
    d.insert("trs", trs);
    return d;
}

// Ticks are either texts or numbers, and the text flag says which list counts. One list of
// variants lets a case state its expected ticks without naming the kind.
QVariantList ticksAsList(const MeshTicks &t)
{
    QVariantList out;
    if (t.text)
        for (const QString &s : t.texts)
            out << s;
    else
        for (double d : t.numbers)
            out << d;
    return out;
}

// The cells row by row.
std::vector<std::vector<double>> rowsOf(const Dataelement::Columns &z)
{
    // The row count comes from the first column, so the columns must be equally long. Columns {1,
    // 2, 3} and {4, 5, 6} become the rows {1, 4}, {2, 5}, {3, 6}; a table without columns gives no
    // rows.
    std::vector<std::vector<double>> rows(z.empty() ? 0 : z.front().values.size());
    for (const auto &c : z)
        for (size_t r = 0; r < c.values.size(); ++r)
            rows[r].push_back(c.values[r]);
    return rows;
}

// Texts stay JSON strings and numbers stay JSON numbers, so the script on the other side can tell
// the two kinds of ticks apart.
QJsonArray jsonTicks(const MeshTicks &t)
{
    QJsonArray out;
    for (const QVariant &v : ticksAsList(t))
        out << QJsonValue::fromVariant(v);
    return out;
}

// QJsonValue::toString gives an empty text for anything that is not a string, so a number where a
// text was expected shows up as a mismatch.
QStringList texts(const QJsonValue &v)
{
    QStringList out;
    for (const QJsonValue &x : v.toArray())
        out << x.toString();
    return out;
}

// Reads the labels as the axis holds them at the moment, so the caller renders the figure first.
QStringList tickTexts(plot::Axis &axis)
{
    QStringList out;
    for (const auto &t : axis.tickLabels())
        out << t->text();
    return out;
}

// Answers the start question from a queue (nullopt: Cancel) and counts the questions.
struct ScriptedStart : ChartPrompter {
    std::vector<std::optional<Dict>> answers;
    int asked = 0;
    std::optional<QString> getItem(QWidget *, const QString &, const QString &, const QStringList &, int) override
    {
        // Cancels without counting, so asked is the number of start questions alone.
        return std::nullopt;
    }
    std::optional<int> getInt(QWidget *, const QString &, const QString &, int, int, int) override
    {
        return std::nullopt;
    }
    std::optional<Dict> meshStart(QWidget *) override
    {
        // Counted before the queue is looked at: a question that ends in Cancel is still a
        // question asked.
        ++asked;
        if (answers.empty())
            return std::nullopt;
        // Copied out first, because erase destroys the front element.
        auto a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
};

// Draws without a prompter, which works because the start parameters are not empty. With the
// default ones the first column becomes the row ticks 0, 10, 20 and 3 x 3 cells are left.
std::shared_ptr<Gridshading> drawnMesh(plot::Axes *ax, const Dict &initparm = start("Header", "First Column"))
{
    auto el = std::make_shared<Gridshading>();
    el->create(ax, meshTableOf(*sheet34()), initparm);
    return el;
}

}  // namespace

TEST(ColourMesh, StartParametersChooseCellsAndTicks)
{
    // a sheet whose first row holds texts: an object column keeps them for the ticks
    const auto grid = sheet34();
    // rows labelled by texts (as after a sort that kept them), columns named by the frame's labels
    const Sheetgrid named = [] {
        // Built inside a lambda because the row labels can only be set after construction, while
        // the sheet the cases share stays const.
        Sheetgrid g(SheetData(Frame(
            {Column::fromDoubles(std::vector<double>{1, 2, 3}), Column::fromDoubles(std::vector<double>{4, 5, 6})},
            QVariantList{"a", "b"})));
        g.data().setIndex(Index::fromStrings({"p", "q", "r"}));
        return g;
    }();
    const Sheetgrid labelled(SheetData::fromRows({{"u", "v", "w"}, {1.0, 2.0, 3.0}, {4.0, 5.0, 6.0}}));
    // The x choice decides the ticks of the columns and the y choice those of the rows. "First
    // Row" and "First Column" also take their line out of the cells, so both together leave 2 x 3
    // of the 3 x 4. After that, "Header" counts afresh from A, while "Name" keeps the names of the
    // columns that remain, col1 to col3.
    const struct {
        const char *why;
        const Sheetgrid *sheet;
        QString x, y;
        std::vector<std::vector<double>> cells;
        QVariantList xticks, yticks;
    } cases[] = {
        {"positions along x, row labels along y",
         grid.get(),
         "None",
         "RowIndex",
         {{0, 1, 3, 7}, {10, 11, 12, 13}, {20, 21, 22, 23}},
         {0.0, 1.0, 2.0, 3.0},
         {0.0, 1.0, 2.0}},
        {"column names",
         grid.get(),
         "Name",
         "RowIndex",
         {{0, 1, 3, 7}, {10, 11, 12, 13}, {20, 21, 22, 23}},
         {"col0", "col1", "col2", "col3"},
         {0.0, 1.0, 2.0}},
        {"column keys",
         grid.get(),
         "Header",
         "RowIndex",
         {{0, 1, 3, 7}, {10, 11, 12, 13}, {20, 21, 22, 23}},
         {"A", "B", "C", "D"},
         {0.0, 1.0, 2.0}},
        // the rows keep their own labels below the first row
        {"the first row's values",
         grid.get(),
         "First Row",
         "RowIndex",
         {{10, 11, 12, 13}, {20, 21, 22, 23}},
         {0.0, 1.0, 3.0, 7.0},
         {1.0, 2.0}},
        {"the first column, keyed afresh",
         grid.get(),
         "Header",
         "First Column",
         {{1, 3, 7}, {11, 12, 13}, {21, 22, 23}},
         {"A", "B", "C"},
         {0.0, 10.0, 20.0}},
        {"the first column and positions",
         grid.get(),
         "None",
         "First Column",
         {{1, 3, 7}, {11, 12, 13}, {21, 22, 23}},
         {0.0, 1.0, 2.0},
         {0.0, 10.0, 20.0}},
        {"the first column and the remaining names",
         grid.get(),
         "Name",
         "First Column",
         {{1, 3, 7}, {11, 12, 13}, {21, 22, 23}},
         {"col1", "col2", "col3"},
         {0.0, 10.0, 20.0}},
        // the corner cell is neither a tick nor a cell
        {"first row and first column",
         grid.get(),
         "First Row",
         "First Column",
         {{11, 12, 13}, {21, 22, 23}},
         {1.0, 3.0, 7.0},
         {10.0, 20.0}},
        {"text row labels", &named, "Name", "RowIndex", {{1, 4}, {2, 5}, {3, 6}}, {"a", "b"}, {"p", "q", "r"}},
        {"text row labels below the first row",
         &named,
         "First Row",
         "RowIndex",
         {{2, 5}, {3, 6}},
         {1.0, 4.0},
         {"q", "r"}},
        {"texts of the first row",
         &labelled,
         "First Row",
         "RowIndex",
         {{1, 2, 3}, {4, 5, 6}},
         {"u", "v", "w"},
         {1.0, 2.0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const Sheetgrid before = *c.sheet;
        // preparedata needs neither an element nor an axes, so the choice of cells can be checked
        // without drawing.
        const MeshCells got = Gridshading::preparedata(meshTableOf(*c.sheet), start(c.x, c.y));
        EXPECT_EQ(rowsOf(got.z), c.cells);
        EXPECT_TRUE(pyEqual(ticksAsList(got.x), c.xticks)) << ticksAsList(got.x).size();
        EXPECT_TRUE(pyEqual(ticksAsList(got.y), c.yticks));
        // the sheet is only read
        EXPECT_TRUE(c.sheet->data().equals(before.data()));
    }
    // the first float column is shared with the sheet, not copied
    const auto s = sheet34();
    const MeshTable t = meshTableOf(*s);
    // Compares addresses: equal numbers would not show whether the column was copied.
    EXPECT_EQ(t.z[1].values.data(), s->data().column(qsizetype(1)).doubles().data());

    const Sheetgrid oneRow(SheetData::fromArray(1, 3, std::vector<double>{1, 2, 3}));
    const Sheetgrid oneColumn(SheetData::fromArray(3, 1, std::vector<double>{1, 2, 3}));
    // The first row is the only one, so taking it for the ticks leaves no cells to draw.
    EXPECT_THROW(Gridshading::preparedata(meshTableOf(oneRow), start("First Row", "RowIndex")), ValueError);
    // the only column stays: it is the cells and the row ticks, with nothing left for a first row
    EXPECT_THROW(Gridshading::preparedata(meshTableOf(oneColumn), start("First Row", "First Column")), ValueError);
    const MeshCells own = Gridshading::preparedata(meshTableOf(oneColumn), start("None", "First Column"));
    EXPECT_EQ(own.z.size(), 1u);
    EXPECT_EQ(own.y.numbers, (std::vector<double>{1, 2, 3}));
    // A sheet made without data is refused as well and does not end in an empty mesh.
    EXPECT_THROW(Gridshading::preparedata(meshTableOf(Sheetgrid()), start("None", "RowIndex")), ValueError);
    // A bad start record is told apart by its exception: a value of the wrong type gives a
    // TypeError, a missing entry a KeyError. The ValueErrors above are for sheets that leave
    // nothing to draw.
    Dict badTrs = start("None", "RowIndex");
    badTrs.insert("trs", "yes");
    EXPECT_THROW(Gridshading::checkedStart(badTrs), TypeError);
    Dict noY = start("None", "RowIndex");
    noY.remove("ylabel");
    EXPECT_THROW(Gridshading::checkedStart(noY), KeyError);
}

TEST(ColourMesh, DrawnAsTheLibraryDrawsTheSameCells)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib");
    // Covers number and text ticks, even and uneven positions, and both directions. The uneven
    // case has columns at 0, 1, 3 and 7, where a mesh that assumed equal steps would be found out.
    const std::vector<std::pair<Dict, const char *>> starts = {
        {start("None", "RowIndex"), "positions"},
        {start("First Row", "RowIndex"), "uneven first row"},
        {start("Header", "First Column"), "text keys along x"},
        {start("Name", "RowIndex", true), "transposed: names along y"},
        {start("First Row", "First Column", true), "transposed numbers"},
    };
    // All cases go to Python in one array, so the interpreter and the library start only once. The
    // results come back in the same order.
    QJsonArray in;
    std::vector<MeshCells> prepared;
    for (const auto &[s, why] : starts) {
        prepared.push_back(Gridshading::preparedata(meshTableOf(*sheet34()), s));
        QJsonArray z;
        // The script gets the cells row by row, while MeshCells holds them by columns.
        for (const auto &row : rowsOf(prepared.back().z)) {
            QJsonArray r;
            for (double v : row)
                r << v;
            z << r;
        }
        in << QJsonObject{{"x", jsonTicks(prepared.back().x)},
                          {"y", jsonTicks(prepared.back().y)},
                          {"z", z},
                          {"trs", s.value("trs").toBool()}};
    }
    // The source is read here because runPython is given the text of the script and not its path.
    QFile script(QStringLiteral(TVN_TEST_DATA_DIR "/gridshading_oracle.py"));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    const auto r = tvn::testing::runPython(QString::fromUtf8(script.readAll()), {}, QJsonDocument(in).toJson());
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const QJsonArray out = QJsonDocument::fromJson(r.out.toUtf8()).array();
    // Fatal, since result i is matched with start i by position alone.
    ASSERT_EQ(out.size(), qsizetype(starts.size()));
    for (size_t i = 0; i < starts.size(); ++i) {
        SCOPED_TRACE(starts[i].second);
        const QJsonObject want = out[qsizetype(i)].toObject();
        ChartFixture f;
        // Draws from the sheet and the start parameters again and does not use the prepared cells,
        // so the comparison covers the whole way from the table to the mesh.
        auto el = drawnMesh(f.ax(), starts[i].first);
        // Rendered before anything is compared, because the tick labels and the boxes are read as
        // they stand after a drawing.
        f.fig->renderImage();
        const auto &mesh = *el->mesh();
        const std::vector<double> shape = numbers(want["shape"]);
        EXPECT_EQ(mesh.vertexRows(), int(shape[0]));
        EXPECT_EQ(mesh.vertexCols(), int(shape[1]));
        // Corners and values must match exactly; only the limits and the boxes below are given a
        // tolerance.
        EXPECT_EQ(mesh.coordinatesX(), numbers(want["vx"]));
        EXPECT_EQ(mesh.coordinatesY(), numbers(want["vy"]));
        EXPECT_EQ(mesh.array(), numbers(want["values"]));
        const auto [vmin, vmax] = mesh.clim();
        EXPECT_EQ((std::vector<double>{*vmin, *vmax}), numbers(want["clim"]));
        // The colour range appears twice, on the mesh and inside the norm entry of the record.
        // Both must agree, or applying the record again would change the colours.
        const Dict norm = el->plotparm().dict("norm").dict("value");
        EXPECT_EQ(norm.value("vmin").toDouble(), *vmin);
        EXPECT_EQ(norm.value("vmax").toDouble(), *vmax);
        for (const bool x : {true, false}) {
            const auto [lo, hi] = x ? f.ax()->xlim() : f.ax()->ylim();
            const std::vector<double> lim = numbers(want[x ? "xlim" : "ylim"]);
            EXPECT_NEAR(lo, lim[0], 1e-12);
            EXPECT_NEAR(hi, lim[1], 1e-12);
        }
        // An empty list from the script means that it gave no labels to compare for this axis.
        if (!want["xticks"].toArray().isEmpty()) {
            EXPECT_EQ(tickTexts(f.ax()->xaxis()), texts(want["xticks"]));
        }
        if (!want["yticks"].toArray().isEmpty()) {
            EXPECT_EQ(tickTexts(f.ax()->yaxis()), texts(want["yticks"]));
        }
        // The script gives a box as left, bottom, width and height. The main axes is checked along
        // with the bar because the bar takes its room from it.
        for (const auto &[box, key] :
             {std::pair{f.ax()->position(), "axes"}, std::pair{el->colorbar()->ax()->position(), "bar"}}) {
            const std::vector<double> w = numbers(want[key]);
            EXPECT_NEAR(box.x0, w[0], 1e-9) << key;
            EXPECT_NEAR(box.y0, w[1], 1e-9) << key;
            EXPECT_NEAR(box.width(), w[2], 1e-9) << key;
            EXPECT_NEAR(box.height(), w[3], 1e-9) << key;
        }
        EXPECT_EQ(el->plotparm().value("ylabel").toString(), want["barlabel"].toString());
    }
}

TEST(ColourMesh, TheStartPromptIsAskedOnceAndItsCancelDrawsNothing)
{
    // Its queue is empty, so the questions up to the first answer filled in below end in Cancel.
    ScriptedStart prompt;
    ChartFixture f;
    auto el = std::make_shared<Gridshading>();
    const MeshTable table = meshTableOf(*sheet34());
    try {
        // The empty start parameters are what makes create() turn to the prompter.
        el->create(f.ax(), table, {}, &prompt);
        FAIL() << "a cancelled start must fail";
    } catch (const ValueError &e) {
        EXPECT_EQ(e.message(), "Cancel plot");
    }
    // The question comes before any drawing, so a cancel must leave no mesh, no axes for a bar in
    // the figure and no start parameters in the element.
    EXPECT_TRUE(f.ax()->children().empty());
    EXPECT_EQ(f.fig->axes().size(), 1u);
    EXPECT_TRUE(el->initparm().isEmpty());
    EXPECT_FALSE(el->mesh());
    // the factory ends the same way and hands back nothing
    EXPECT_THROW(Artistobj::createpcolor(*sheet34(), f.ax(), "mesh1", &prompt), ValueError);
    EXPECT_TRUE(f.ax()->children().empty());
    // One question from create() and one from the factory: neither of them asks again after a
    // cancel.
    EXPECT_EQ(prompt.asked, 2);

    // a second create asks again; the answer is kept and a copy or reload never asks
    prompt.answers = {start("First Row", "RowIndex")};
    el->create(f.ax(), table, {}, &prompt);
    EXPECT_EQ(prompt.asked, 3);
    EXPECT_TRUE(pyEqual(el->initparm().toVariant(), start("First Row", "RowIndex").toVariant()));
    // The first row went to the ticks, which leaves two rows of cells; a mesh has one more row of
    // corners than of cells, hence 3.
    EXPECT_EQ(el->mesh()->vertexRows(), 3);
    ChartFixture other;
    // The copy is drawn on an axes of another figure and takes its start parameters from the
    // element.
    ElementPtr copy = el->copy(other.ax());
    EXPECT_EQ(prompt.asked, 3);
    EXPECT_TRUE(
        pyEqual(std::static_pointer_cast<Gridshading>(copy)->initparm().toVariant(), el->initparm().toVariant()));

    // the factory names the element "mesh1" and hands it back drawn, unregistered
    prompt.answers = {start("None", "RowIndex")};
    ElementPtr made = Artistobj::createpcolor(*sheet34(), other.ax(), "mesh1", &prompt);
    EXPECT_EQ(made->artisttype(), "colormesh");
    EXPECT_EQ(made->name(), "mesh1");
    // "None" and "RowIndex" take nothing out of the sheet, so all 3 x 4 cells are drawn.
    EXPECT_EQ(std::static_pointer_cast<Gridshading>(made)->mesh()->array().size(), 12u);
}

TEST(ColourMesh, StartDialogOffersTheChoicesAndSwapsItsCaptions)
{
    Coloemeshparm d;
    EXPECT_EQ(d.windowTitle(), "Colormesh Init");
    EXPECT_TRUE(pyEqual(d.value().toVariant(), start("None", "RowIndex").toVariant()));
    EXPECT_EQ(d.xCaption()->text(), "XticksLabel");
    EXPECT_EQ(d.yCaption()->text(), "YticksLabel");
    // Only the captions change places. The x choice is still returned as "xlabel" with trs set, as
    // the record expected below shows, so the swap must not be repeated by whoever reads the
    // value.
    d.transpose()->setChecked(true);
    EXPECT_EQ(d.xCaption()->text(), "YticksLabel");
    EXPECT_EQ(d.yCaption()->text(), "XticksLabel");
    // Entry 2 of the x choice is "First Row" and entry 1 of the y choice is "First Column".
    d.xChoice()->setCurrentIndex(2);
    d.yChoice()->setCurrentIndex(1);
    d.annotation()->setChecked(true);
    d.format()->setText(".3f");
    Dict want = start("First Row", "First Column", true);
    want.insert("annot", true);
    want.insert("fmt", ".3f");
    EXPECT_TRUE(pyEqual(d.value().toVariant(), want.toVariant()));
    // OK hands the choices back, Cancel nothing
    QTimer::singleShot(0, &d, &QDialog::accept);
    const auto ok = d.getValue();
    ASSERT_TRUE(ok);
    EXPECT_TRUE(pyEqual(ok->toVariant(), want.toVariant()));
    QTimer::singleShot(0, &d, &QDialog::reject);
    // Cancel gives nullopt although the dialog still holds the choices made above.
    EXPECT_FALSE(d.getValue());
}

TEST(ColourMesh, TheUserTakesRowTicksFromATextFirstColumnInTheStartDialog)
{
    // a sheet whose first column names its rows: the chart opens its start dialog, the user turns
    // the y choice to "First Column" with the keyboard and presses OK
    auto sheet = std::make_shared<Sheetgrid>(
        SheetData(Frame({Column::fromStrings({"a", "b", "c"}), Column::fromDoubles(std::vector<double>{1, 2, 3}),
                         Column::fromDoubles(std::vector<double>{4, 5, 6})},
                        QVariantList{"A", "B", "C"})));
    PlotInput in;
    in.sheet = sheet;
    auto chart = makeChart("Shadedgridchart");
    bool answered = false;
    // Queued before plot(), which stays inside the modal dialog until somebody answers it. The
    // lambda then finds that dialog as the active modal widget.
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<Coloemeshparm *>(QApplication::activeModalWidget());
        // A failed ASSERT leaves only the lambda and not the test, which is why the answered flag
        // is checked after plot().
        ASSERT_NE(d, nullptr);
        d->yChoice()->setFocus();
        // One step down from the preset "RowIndex", the way a user does it without the mouse.
        QTest::keyClick(d->yChoice(), Qt::Key_Down);
        EXPECT_EQ(d->yChoice()->currentText(), "First Column");
        QTest::mouseClick(d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        answered = true;
    });
    ASSERT_NO_THROW(chart->plot(in));
    EXPECT_TRUE(answered);
    auto mesh = std::dynamic_pointer_cast<Gridshading>(chart->settings().getartist("ax0", "mesh1"));
    ASSERT_TRUE(mesh);
    // The text column went to the row ticks, so of the three columns the two with numbers remain
    // as cells.
    EXPECT_EQ(mesh->ydata().texts, (QStringList{"a", "b", "c"}));
    EXPECT_EQ(mesh->data().size(), 2u);
}

TEST(ColourMesh, RecordsReadApplyReadStableAndRefusedWhole)
{
    ChartFixture f;
    auto el = drawnMesh(f.ax());
    const Dict fresh = el->plotparm();
    // The order of the entries is part of what is checked, not just their presence.
    EXPECT_EQ(fresh.keys().mid(0, 7), (QStringList{"cmap", "norm", "alpha", "location", "pad", "fraction", "aspect"}));
    EXPECT_EQ(fresh.dict("cmap").value("name").toString(), "jet");
    EXPECT_EQ(fresh.dict("cmap").value("lut").toInt(), 256);
    EXPECT_EQ(fresh.value("fraction").toDouble(), 0.1);
    EXPECT_EQ(fresh.value("barvis").toBool(), true);
    // Applying a record that was just read must change nothing, and a copy must give the same
    // record. Editors and files depend on both.
    el->setPlotparm(fresh);
    EXPECT_TRUE(pyEqual(el->plotparm().toVariant(), fresh.toVariant()));
    ChartFixture other;
    EXPECT_TRUE(pyEqual(el->copy(other.ax())->plotparm().toVariant(), fresh.toVariant()));

    const size_t axes = f.fig->axes().size();
    // Copies the good record and replaces one entry, so each record below is wrong in one place
    // only and the other entries could have been applied.
    auto with = [&](const char *key, const QVariant &v) {
        Dict r = fresh;
        r.insert(key, v);
        return r;
    };
    Dict badNorm;
    badNorm.insert("normtype", "FancyNorm");
    badNorm.insert("value", Dict().toVariant());
    const struct {
        const char *why;
        Dict record;
    } bad[] = {
        {"a norm kind the table lacks", with("norm", badNorm.toVariant())},
        {"no colour map record", with("cmap", QVariant())},
        {"alpha beyond 1", with("alpha", 2.0)},
        {"a bar side that does not exist", with("location", "middle")},
    };
    for (const auto &b : bad) {
        SCOPED_TRACE(b.why);
        // The whole record has to be checked before anything is touched. If the bar or the colour
        // map were replaced first, the checks that follow would find a removed bar, another number
        // of axes or another map.
        EXPECT_ANY_THROW(el->setPlotparm(b.record));
        EXPECT_TRUE(pyEqual(el->plotparm().toVariant(), fresh.toVariant()));
        ASSERT_TRUE(el->colorbar());
        EXPECT_FALSE(el->colorbar()->removed());
        EXPECT_EQ(f.fig->axes().size(), axes);
        EXPECT_EQ(el->mesh()->cmap()->name(), "jet");
    }
    // hidden, then shown twice: one bar at the end
    el->setPlotparm(with("barvis", false));
    // Hiding takes the bar's axes out of the figure and does not just make it invisible, hence one
    // axes fewer.
    EXPECT_EQ(f.fig->axes().size(), axes - 1);
    el->setPlotparm(fresh);
    el->setPlotparm(fresh);
    EXPECT_EQ(f.fig->axes().size(), axes);
}

TEST(ColourMesh, FigureFileRoundTripReadableByPython)
{
    TVN_REQUIRE_PYTHON_MODULES("tables", "pandas");
    QTemporaryDir dir;
    const QString path = dir.filePath("m.tvnfig");
    ChartFixture f(1, 2);
    // Transposed and with text keys, so the file has to bring back the direction and both kinds of
    // ticks.
    auto mesh = drawnMesh(f.ax("ax0"), start("Header", "First Column", true));
    Dict look = mesh->plotparm();
    Dict cmap;
    cmap.insert("name", "viridis");
    // Name and size both differ from the defaults "jet" and 256, so a load that fell back on the
    // defaults would be noticed.
    cmap.insert("lut", 12);
    look.insert("cmap", cmap.toVariant());
    mesh->setPlotparm(look);
    // Drawing on the axes does not enter the element in the settings. writeFigureGroup works from
    // the settings, so each element is added before the file is written.
    f.s.addartist("ax0", mesh->name(), mesh);
    auto heat = std::make_shared<TvnHeatmap>();
    heat->create(f.ax("ax1"), {{"z", {1, 2}}, {"z", {3, 4}}, {"z", {5, 6}}}, {"p", "q", "r"});
    f.s.addartist("ax1", heat->name(), heat);
    {
        // The block closes the file after commit(), before Python and the reading part below open
        // it.
        h5::File file = h5::createPyTablesFile(path);
        h5::writeAttribute(file.root().id(), "version", h5::PyValue(figversion()));
        Dict tag, info;
        tag.insert("figtype", "Curvechart1ax");
        info.insert("itemname", "fig");
        writeFigureGroup(f.s, tag, info, h5::createPyGroup(file.root(), "fig"));
        file.commit();
    }
    // Walks through the elements of both axes, reads each stored table with pandas and reports its
    // type, shape and flat values. Results are keyed by the element's type, which works because
    // the figure holds one element of each.
    const QString script = R"(
import json, sys
import pandas as pd, tables
out = {}
with tables.open_file(sys.argv[1]) as f:
    for ax in ("ax0", "ax1"):
        for g in f.get_node("/fig/" + ax)._v_groups.values():
            info = g._v_attrs["artistinfo"]
            nodes = {}
            for k in g._v_groups:
                v = pd.read_hdf(sys.argv[1], g._v_pathname + "/" + k)
                nodes[k] = [type(v).__name__, list(v.shape), v.values.ravel().tolist()]
            out[g._v_attrs["artisttype"]] = {"keys": list(info.keys()), "name": info["name"],
                                             "initparm": info.get("initparm"), "nodes": nodes}
print(json.dumps(out))
)";
    const auto r = tvn::testing::runPython(script, {path});
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const QJsonObject out = QJsonDocument::fromJson(r.out.toUtf8()).object();
    const QJsonObject m = out["colormesh"].toObject();
    // The order of the keys is compared too. The start parameters come last and belong to the
    // colour mesh alone; the heat map's list below has none.
    EXPECT_EQ(texts(m["keys"]), (QStringList{"objtype", "name", "plotparm", "axobname", "initparm"}));
    EXPECT_EQ(m["initparm"].toObject()["xlabel"].toString(), "Header");
    const QJsonObject nodes = m["nodes"].toObject();
    EXPECT_EQ(nodes["zdata"].toArray()[0].toString(), "DataFrame");
    // The first column is stored as ydata and not among the cells, so 3 x 3 of the 3 x 4 sheet
    // remain.
    EXPECT_EQ(numbers(nodes["zdata"].toArray()[1]), (std::vector<double>{3, 3}));
    EXPECT_EQ(nodes["xdata"].toArray()[0].toString(), "Series");
    EXPECT_EQ(texts(nodes["xdata"].toArray()[2]), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(nodes["ydata"].toArray()[0].toString(), "Series");
    EXPECT_EQ(numbers(nodes["ydata"].toArray()[2]), (std::vector<double>{0, 10, 20}));
    const QJsonObject h = out["heatmesh"].toObject();
    EXPECT_EQ(texts(h["keys"]), (QStringList{"objtype", "name", "plotparm", "axobname"}));
    EXPECT_EQ(texts(h["nodes"].toObject()["xdata"].toArray()[2]), (QStringList{"p", "q", "r"}));

    // A separate figure takes the loaded elements, so nothing of the drawn one can hide a gap in
    // the file.
    auto fig = std::make_shared<plot::Figure>(QSizeF(6, 5), 100);
    Chartsettings back(fig);
    h5::File file = h5::File::openRead(path);
    const QStringList problems = loadProblemTexts(readFigureGroup(back, file.root().openGroup("fig")));
    EXPECT_TRUE(problems.isEmpty()) << problems.join("; ").toStdString();
    auto loaded = std::dynamic_pointer_cast<Gridshading>(back.axesItem("ax0").elements.value("mesh1"));
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(pyEqual(loaded->plotparm().toVariant(), look.toVariant()));
    EXPECT_TRUE(pyEqual(loaded->initparm().toVariant(), mesh->initparm().toVariant()));
    EXPECT_EQ(loaded->xdata(), mesh->xdata());
    EXPECT_EQ(loaded->ydata(), mesh->ydata());
    EXPECT_EQ(loaded->mesh()->array(), mesh->mesh()->array());
    // The vertex positions are not just the ticks again: they come out of the drawing, so this
    // shows that the loaded mesh was laid out in the same direction.
    EXPECT_EQ(loaded->mesh()->coordinatesY(), mesh->mesh()->coordinatesY());
    // The map itself has to have 12 colours; the record alone could repeat the number without the
    // mesh using it.
    EXPECT_EQ(loaded->mesh()->cmap()->N(), 12);
    auto heatBack = std::dynamic_pointer_cast<TvnHeatmap>(back.axesItem("ax1").elements.value("qm1"));
    ASSERT_TRUE(heatBack);
    EXPECT_EQ(heatBack->mesh()->array(), heat->mesh()->array());
    EXPECT_EQ(heatBack->xdata(), heat->xdata());
}

TEST(ColourMesh, ABadGroupIsRefusedWithAMessage)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("bad.h5");
    ChartFixture f;
    auto el = drawnMesh(f.ax());
    {
        // The same good element is saved three times and each group is then damaged in one way, so
        // a refusal can only come from that one fault.
        h5::File file = h5::createPyTablesFile(path);
        for (const char *name : {"short", "noinit", "noy"})
            el->save(h5::createPyGroup(file.root(), name));
        // one tick too few, no start parameters, no y ticks
        h5::SeriesData two;
        // Two values with a matching index: the series is sound in itself and merely too short for
        // the three columns of cells.
        two.index = h5::Axis::range(2);
        two.values.f64 = {1, 2};
        h5::putSeries(file.root().openGroup("short"), "xdata", two);
        // The attribute is one stored value, so it is read whole, loses its entry and is written
        // back whole.
        Dict info = h5::toVariant(h5::readAttribute(file.root().openGroup("noinit").id(), "artistinfo")).value<Dict>();
        info.remove("initparm");
        h5::writeAttribute(file.root().openGroup("noinit").id(), "artistinfo", h5::fromVariant(info.toVariant()));
        file.root().openGroup("noy").removeChild("ydata");
        file.commit();
    }
    h5::File file = h5::File::openRead(path);
    for (const char *name : {"short", "noinit", "noy"}) {
        SCOPED_TRACE(name);
        // A new figure for each group, so the check for leftovers sees this load alone.
        ChartFixture back;
        Gridshading g;
        EXPECT_ANY_THROW(g.load(back.ax(), file.root().openGroup(name)));
        // The group has to be checked before the first artist is added, or the failed load would
        // leave a mesh on the axes.
        EXPECT_TRUE(back.ax()->children().empty());
    }
}

TEST(ColourMesh, CopyPasteAndRemovalUndoInTheChartWindow)
{
    Fig2DCore w;
    w.buildgridspec(1, 2, true);
    auto el = drawnMesh(w.settings().axesItem("ax0").ax);
    w.settings().addartist("ax0", el->name(), el);
    w.treeInit();
    plot::Axes *ax0 = w.settings().axesItem("ax0").ax, *ax1 = w.settings().axesItem("ax1").ax;
    // Already includes the bar of the first mesh, because each colour mesh adds an axes to the
    // figure for its bar.
    const size_t figureAxes = w.fig()->axes().size();
    // The source is named as axes and element in one text. The target has no "mesh1" yet, so the
    // copy keeps the name.
    EXPECT_EQ(w.dropElement("ax0,mesh1", "ax1"), "mesh1");
    auto copy = std::dynamic_pointer_cast<Gridshading>(w.settings().axesItem("ax1").elements.value("mesh1"));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->ax(), ax1);
    EXPECT_EQ(copy->mesh()->array(), el->mesh()->array());
    EXPECT_EQ(w.fig()->axes().size(), figureAxes + 1);  // the copy's own bar

    ASSERT_TRUE(w.deleteartist("ax0", "mesh1"));
    EXPECT_TRUE(ax0->children().empty());
    // Back to the first count: the copy's bar has come and the bar of the removed mesh has gone.
    EXPECT_EQ(w.fig()->axes().size(), figureAxes);
    // Undo has to bring back the entry in the settings, the mesh on the axes and the bar in the
    // figure; each of the next three checks looks at one of them.
    w.undoStack().undo();
    EXPECT_EQ(w.settings().axesItem("ax0").elements.keys(), QStringList{"mesh1"});
    EXPECT_EQ(ax0->children().size(), 1u);
    EXPECT_EQ(w.fig()->axes().size(), figureAxes + 1);
    EXPECT_TRUE(pyEqual(el->plotparm().toVariant(), copy->plotparm().toVariant()));
    w.undoStack().redo();
    EXPECT_TRUE(ax0->children().empty());
    w.closewithoutconfirm = true;
}

TEST(ColourMesh, CatalogueFactoriesAndTheEditorLink)
{
    // makeElement gives an element that has its kind and name but has drawn nothing yet. A reader
    // of files can fill it afterwards.
    for (const auto &[kind, name] :
         std::vector<std::pair<QString, QString>>{{"colormesh", "mesh1"}, {"heatmesh", "qm1"}}) {
        SCOPED_TRACE(kind.toStdString());
        ElementPtr empty = makeElement(kind);
        EXPECT_EQ(empty->artisttype(), kind);
        EXPECT_EQ(empty->name(), name);
        EXPECT_TRUE(empty->artists().empty());
    }
    ChartFixture f;
    // through create(): the caller's start parameters, no prompt
    ElementInput in;
    in.plotdata = {{"z", {1, 2, 3}}, {"z", {4, 5, 6}}};
    in.ax = f.ax();
    in.longnames = {"left", "right"};
    // The start parameters travel in the options, so no prompter is needed on this way.
    in.options.insert("initparm", start("Name", "RowIndex").toVariant());
    auto mesh = std::dynamic_pointer_cast<Gridshading>(Artistobj::create("colormesh", in));
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->xdata().texts, (QStringList{"left", "right"}));
    // Without any columns there is nothing to draw, and the factory refuses before it could hand
    // back an empty element.
    EXPECT_THROW(Artistobj::create("colormesh", {{}, f.ax(), {}, {}, {}, {}}), ValueError);
    ElementPtr heat = Artistobj::createheatmap({{"z", {1, 2}}, {"z", {3, 4}}}, f.ax());
    EXPECT_EQ(heat->name(), "qm1");
    // No labels were passed, so the two columns are labelled by their positions 0 and 1.
    EXPECT_EQ(std::static_pointer_cast<TvnHeatmap>(heat)->xdata().numbers, (std::vector<double>{0, 1}));
    // A heat map needs equally long columns; one of two values beside one of one value is refused.
    EXPECT_THROW(Artistobj::createheatmap({{"z", {1, 2}}, {"z", {3}}}, f.ax()), ValueError);

    // both open the colour-mesh editor and take only a record that differs
    for (const ElementPtr &el : {ElementPtr(mesh), heat}) {
        SCOPED_TRACE(el->artisttype().toStdString());
        const Dict same = el->plotparm();
        EXPECT_TRUE(keepsRecord(same, same));
        int applied = 0;
        // The callback is the only way a changed record gets from the editor to the element, so
        // counting its calls shows what apply() lets through.
        ArtistParmSetter *dialog = setterwidget(*el, nullptr, [&](const Dict &parm) {
            ++applied;
            el->setPlotparm(parm);
        });
        auto *form = qobject_cast<Meshpaintform *>(dialog->setwidget());
        ASSERT_NE(form, nullptr);
        form->coloralpha->setValue(0.5);
        // The first apply() passes on the new alpha. The second finds the same record and must
        // stay silent, so the editor has to compare with what it applied last and not with what it
        // was opened with.
        dialog->apply();
        dialog->apply();
        EXPECT_EQ(applied, 1);
        // The heat map may be cast as well, because TvnHeatmap is a kind of Gridshading.
        EXPECT_DOUBLE_EQ(*std::static_pointer_cast<Gridshading>(el)->mesh()->alpha(), 0.5);
        dialog->close();
    }
}

TEST(ColourMesh, DegenerateTablesStillDrawAndTakeTheirOwnRecord)
{
    const double nan = std::nan("");
    // One cell gives no distance between neighbours, equal cells give a colour range of zero
    // width, and missing cells give no range at all. Each could fail in the norm, the bar or the
    // vertices.
    const struct {
        const char *why;
        std::vector<double> cells;
        qsizetype rows, cols;
    } cases[] = {
        {"one cell", {5}, 1, 1},
        {"all equal", {2, 2, 2, 2}, 2, 2},
        {"all missing", {nan, nan, nan, nan}, 2, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        ChartFixture f;
        const Sheetgrid s(SheetData::fromArray(c.rows, c.cols, c.cells));
        Gridshading el;
        try {
            // The cell of the first case sits at position 0 both ways: "None" and "RowIndex" leave
            // the single value among the cells.
            el.create(f.ax(), meshTableOf(s), start("None", "RowIndex"));
            // the record read from such a drawing applies again
            el.setPlotparm(el.plotparm());
        } catch (const Error &e) {
            // Turns the exception into a noted failure with its text, so the remaining cases still
            // run.
            ADD_FAILURE() << e.message().toStdString();
        }
        // Saving renders the whole figure, which brings out trouble with the colours or the bar
        // that creating the element does not show.
        EXPECT_FALSE(f.fig->saveToBuffer({}).isEmpty());
    }
}
