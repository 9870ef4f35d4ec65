// The figure file: what Python reads from it, reading it back into an empty chart, and what a
// file that cannot be read leaves behind.
#include <functional>

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "base/version.h"
#include "chartdoc/figfile.h"
#include "chartfixture.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"
#include "oracle.h"
#include "plot/axes3d.h"
#include "plot/polar.h"

using namespace tvn;
using namespace tvn::chartdoc;
using namespace tvn::chart::testing;

namespace {

// The title serves twice, as the name of the figure's group and as the itemname in its info. The
// readers below open "fig", the default. An exception from writeFigureGroup() leaves this function
// before commit().
void writeFile(const QString &path, const Chartsettings &s, const QString &title = "fig")
{
    h5::File file = h5::createPyTablesFile(path);
    // The version sits on the root of the file and not on the figure's group, so it is written
    // once however many figures a file holds.
    h5::writeAttribute(file.root().id(), "version", h5::PyValue(figversion()));
    Dict tag, info;
    tag.insert("figtype", "Curvechart1ax");
    info.insert("itemname", title);
    writeFigureGroup(s, tag, info, h5::createPyGroup(file.root(), title));
    // The file appears under its path with this call. Until then an older file of that name keeps
    // its bytes, which AFailedWriteLeavesTheOldFile relies on.
    file.commit();
}

// Changes the stored figure "/fig" of a file in place, as another writer would have written it.
void editFigure(const QString &path, const std::function<void(const h5::Group &)> &edit)
{
    // Opened in place with the plain HDF5 call, without the commit step of writeFile(), so an edit
    // goes straight into the existing file.
    const hid_t id = H5Fopen(path.toUtf8().constData(), H5F_ACC_RDWR, H5P_DEFAULT);
    // A failed assertion returns from this helper alone. The calling test is marked as failed but
    // runs on with the unedited file.
    ASSERT_GE(id, 0);
    {
        // The group's handle must be closed before H5Fclose() below, hence the inner scope. HDF5
        // keeps a file open while an object in it is still open, and the tests open the same path
        // again right after the edit.
        h5::Group root(h5::Handle(H5Gopen2(id, "/fig", H5P_DEFAULT)), "/fig");
        edit(root);
    }
    H5Fclose(id);
}

// The chart of the checks: a curve in ax0 with its own look, a twin sharing x with a curve of its
// own, and a record taken for ax0 only.
void buildChart(ChartFixture &f)
{
    auto c = f.curve("ax0", {0, 1, 2, 3}, {1, 4, 9, 16});
    c->setPlotparm(Dict{{"color", "red"}, {"linestyle", "--"}, {"marker", "o"}});
    f.s.add_twinax("ax0", "x");
    // Both axes now hold an element called "line0". Element names need to be unique within one
    // axes, not across the figure.
    f.curve("ax0_twinx", {0, 1, 2, 3}, {-1, -2, -3, -4}, "line0");
    f.ax()->setTitle("curves");
    // The record holds the axes as they stand at this call, so it comes after the title is set.
    // The twin gets none, and its entry in the file is therefore None.
    f.s.get_axparm("ax0");
}

// An element whose file group cannot be written.
class FailingElement : public Xycurve {
public:
    // Everything else is inherited from the curve, so the chart accepts this element like any
    // other and the error comes up in the middle of writing the file.
    void save(const h5::Group &) const override { throw IOError(QStringLiteral("disk says no")); }
};

}  // namespace

TEST(ChartFigureFile, PythonReadsTheLayoutAndTypes)
{
    TVN_REQUIRE_PYTHON_MODULES("tables");
    QTemporaryDir dir;
    ChartFixture f;
    buildChart(f);
    const QString path = dir.filePath("c.tvnfig");
    writeFile(path, f.s);
    QFile script(QStringLiteral(TVN_TEST_DATA_DIR "/read_figfile.py"));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    // The script prints one JSON object with an entry per node path. Each holds the attribute
    // values, and beside them their Python type names, as JSON alone cannot tell a tuple from a
    // list.
    const auto r = tvn::testing::runPython(QString::fromUtf8(script.readAll()), {path});
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const QJsonObject out = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(out["version"].toString(), programVersion()) << "a figure file carries the version of the program";
    const QJsonObject fig = out["/fig"].toObject();
    const QJsonObject values = fig["values"].toObject(), types = fig["types"].toObject();
    EXPECT_EQ(types["axgs"].toString(), "tuple");
    // The script wraps a tuple as an object with the one key "tuple", so a list of the same
    // numbers would not pass here.
    EXPECT_EQ(values["axgs"].toObject()["tuple"].toArray(), (QJsonArray{1, 1}));
    EXPECT_EQ(values["axeslist"].toArray(), (QJsonArray{"ax0", "ax0_twinx"}));
    EXPECT_EQ(types["charttypes"].toString(), "dict");
    EXPECT_EQ(values["figtext"].toObject(), QJsonObject());

    const QJsonObject ax0 = out["/fig/ax0"].toObject(), twin = out["/fig/ax0_twinx"].toObject();
    EXPECT_EQ(ax0["types"].toObject()["twinax"].toString(), "NoneType");
    EXPECT_EQ(ax0["types"].toObject()["axesparm"].toString(), "dict");
    EXPECT_EQ(ax0["values"].toObject()["gsindexing"].toObject()["row"].toObject()["tuple"].toArray(),
              (QJsonArray{0, 0}));
    EXPECT_EQ(twin["values"].toObject()["twinax"].toObject()["tuple"].toArray(), (QJsonArray{"ax0", "x"}));
    EXPECT_EQ(twin["values"].toObject()["xshare"].toString(), "ax0");
    // No record was taken for the twin. The attribute is still there and holds None, so a reader
    // need not handle a missing one.
    EXPECT_EQ(twin["types"].toObject()["axesparm"].toString(), "NoneType");
    EXPECT_EQ(out["/fig/ax0/line0"].toObject()["values"].toObject()["artisttype"].toString(), "Line2d");
    const QJsonObject line0 = out["/fig/ax0/line0"].toObject();
    EXPECT_EQ(line0["types"].toObject()["artistinfo"].toString(), "dict");
    const QJsonObject xy = out["/fig/ax0/line0/xydata"].toObject();
    EXPECT_EQ(xy["columns"].toArray(), (QJsonArray{0, 1}));
    EXPECT_EQ(xy["x"].toArray(), (QJsonArray{0.0, 1.0, 2.0, 3.0}));
    EXPECT_EQ(xy["y"].toArray(), (QJsonArray{1.0, 4.0, 9.0, 16.0}));
}

TEST(ChartFigureFile, ReadsBackIntoAnEmptyChart)
{
    QTemporaryDir dir;
    ChartFixture f;
    buildChart(f);
    const QString path = dir.filePath("c.tvnfig");
    writeFile(path, f.s);

    // Made 4 by 3 inches on purpose, a size other than the stored one, so that the width check
    // further down shows that reading resizes the figure.
    auto fig = std::make_shared<plot::Figure>(QSizeF(4, 3), 100);
    Chartsettings back(fig);
    h5::File file = h5::File::openRead(path);
    // The returned list names what could not be loaded while the rest was. Faults in the figure
    // record itself are thrown as FormatError instead, as the tests below show.
    const QStringList problems = loadProblemTexts(readFigureGroup(back, file.root().openGroup("fig")));
    EXPECT_TRUE(problems.isEmpty()) << problems.join("; ").toStdString();
    EXPECT_EQ(back.axs.keys(), (QStringList{"ax0", "ax0_twinx"}));
    plot::Axes *ax0 = back.axesItem("ax0").ax, *twin = back.axesItem("ax0_twinx").ax;
    // The link must lead to the new parent object. That the names match is checked separately in
    // the next line.
    EXPECT_EQ(twin->twinOf(), ax0);
    EXPECT_EQ(back.axesItem("ax0_twinx").twinedax, (std::pair<QString, QString>{"ax0", "x"}));
    EXPECT_TRUE(isNone(back.axesparm().value("ax0_twinx")));
    EXPECT_EQ(ax0->titleText(), "curves");
    const auto line = std::dynamic_pointer_cast<Xycurve>(back.getartist("ax0", "line0"));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->line()->ydata(), (std::vector<double>{1, 4, 9, 16}));
    EXPECT_TRUE(pyEqual(line->plotparm().toVariant(), f.s.getartist("ax0", "line0")->plotparm().toVariant()));
    // the stored record describes what was loaded
    const QStringList diff = recordDifferences(back.get_axparm("ax0"), f.s.axesparm().value("ax0").value<Dict>());
    EXPECT_TRUE(diff.isEmpty()) << diff.join("\n").toStdString();
    // The stored width is 12 cm, and 12 / 2.54 is about 4.72 inches, so the 4 inches given at the
    // start must be gone.
    EXPECT_NEAR(fig->sizeInches().width(), 12 / 2.54, 1e-12);
    // attributes in the order the format gives them (PyTables lists them sorted)
    QStringList order;
    // CLASS, TITLE and VERSION are the bookkeeping attributes of PyTables and not part of the
    // figure's format, so they are left out of the comparison.
    for (const QString &n : h5::attributeNames(file.root().openGroup("fig").id()))
        if (n != "CLASS" && n != "TITLE" && n != "VERSION")
            order << n;
    // The full list in its order: an attribute added to the format, or written at another place,
    // fails here and has to be entered.
    EXPECT_EQ(order, (QStringList{"figtype", "figbackend", "figobjtype", "charttypes", "chartopts", "axgs",
                                  "width_ratios", "height_ratios", "axeslist", "figtext"}));
    order.clear();
    for (const QString &n : h5::attributeNames(file.root().openGroup("fig").openGroup("ax0").id()))
        if (n != "CLASS" && n != "TITLE" && n != "VERSION")
            order << n;
    EXPECT_EQ(order, (QStringList{"axtype", "axesparm", "gsindexing", "twinax", "xshare", "yshare", "artistlist"}));
}

TEST(ChartFigureFile, SpansAndOrderOfAGrid)
{
    QTemporaryDir dir;
    ChartFixture f(1, 3);
    // Both go, ax1 to make room for the wide ax0, and ax2 so that it can be added again under its
    // old name with an index given by hand.
    f.s.deleteaxes("ax1");
    f.s.deleteaxes("ax2");
    // ax0 takes the first two cells, ax2 stays in the third
    Dict wide;
    wide.insert("row", QVariantList{0, 0});
    // Two different numbers are a start and an end that is not included, two equal ones a single
    // cell. {0, 2} is columns 0 and 1, while {2, 2} below is column 2 alone.
    wide.insert("col", QVariantList{0, 2});
    // This changes the stored index and does not move the axes already drawn. The position found
    // after reading can thus come from the file alone.
    f.s.axesItem("ax0").gsindexing = wide;
    Dict last;
    last.insert("row", QVariantList{0, 0});
    last.insert("col", QVariantList{2, 2});
    f.s.addaxs(f.fig->addSubplot(f.s.gs->cell(0, 2)), "ax2", "default", last);
    const QString path = dir.filePath("g.tvnfig");
    writeFile(path, f.s);

    auto fig = std::make_shared<plot::Figure>(QSizeF(12 / 2.54, 10 / 2.54), 100);
    Chartsettings back(fig);
    h5::File file = h5::File::openRead(path);
    readFigureGroup(back, file.root().openGroup("fig"));
    // The same span on a fresh grid of the same figure: row 0 up to 1 and columns 0 up to 2, ends
    // not included. Using the receiving figure keeps its size out of the comparison.
    const auto expected = fig->addGridspec(1, 3)->span(0, 1, 0, 2)->position(*fig);
    const auto got = back.axesItem("ax0").ax->position();
    EXPECT_NEAR(got.x0, expected.x0, 1e-12);
    EXPECT_NEAR(got.x1, expected.x1, 1e-12);
    // The gap left by ax1 stays. Reading takes the stored names and does not number the axes anew.
    EXPECT_EQ(back.axs.keys(), (QStringList{"ax0", "ax2"}));
}

TEST(ChartFigureFile, TwoTwinsOfOneAxesBothComeBack)
{
    QTemporaryDir dir;
    ChartFixture f;
    buildChart(f);
    // The plain twin name is taken by buildChart(), so the second twin gets the next free one. An
    // assertion, as the rest of the test looks the axes up by this name.
    ASSERT_EQ(f.s.add_twinax("ax0", "x").second, "ax0_twinx0");
    const QString path = dir.filePath("t.tvnfig");
    writeFile(path, f.s);
    Chartsettings back(std::make_shared<plot::Figure>(QSizeF(4, 3), 100));
    h5::File file = h5::File::openRead(path);
    const QStringList problems = loadProblemTexts(readFigureGroup(back, file.root().openGroup("fig")));
    EXPECT_TRUE(problems.isEmpty()) << problems.join("; ").toStdString();
    EXPECT_EQ(back.axs.keys(), (QStringList{"ax0", "ax0_twinx", "ax0_twinx0"}));
    for (const char *twin : {"ax0_twinx", "ax0_twinx0"}) {
        EXPECT_EQ(back.axesItem(twin).ax->twinOf(), back.axesItem("ax0").ax) << twin;
        EXPECT_EQ(back.axesItem(twin).axtype, "default") << twin;
    }
    // Two twins of one parent, on the same side and in the same place, must still be two objects.
    // If the reader looked a twin up by its parent, both names could end at one axes.
    EXPECT_NE(back.axesItem("ax0_twinx").ax, back.axesItem("ax0_twinx0").ax);
}

TEST(ChartFigureFile, RecordsComeBackUnderTheNamesTheyWereStoredUnder)
{
    QTemporaryDir dir;
    ChartFixture f;
    buildChart(f);
    // a twin renamed by hand keeps that name, its place and its record through the file
    f.s.renameaxes("ax0_twinx", "right");
    // buildChart() took a record for ax0 only. Without one for the twin there would be nothing to
    // compare for it at the end.
    f.s.get_axparm("right", true);
    const QString path = dir.filePath("r.tvnfig");
    writeFile(path, f.s);
    Chartsettings back(std::make_shared<plot::Figure>(QSizeF(4, 3), 100));
    h5::File file = h5::File::openRead(path);
    const QStringList problems = loadProblemTexts(readFigureGroup(back, file.root().openGroup("fig")));
    EXPECT_TRUE(problems.isEmpty()) << problems.join("; ").toStdString();
    EXPECT_EQ(back.axs.keys(), (QStringList{"ax0", "right"}));
    // Compares names and order in one go: the records must be listed just as the axes are.
    EXPECT_EQ(back.parm().dict("axesparm").keys(), back.axs.keys());
    EXPECT_EQ(back.axesItem("right").twinedax, (std::pair<QString, QString>{"ax0", "x"}));
    EXPECT_EQ(back.axesItem("right").ax->twinOf(), back.axesItem("ax0").ax);
    for (const char *name : {"ax0", "right"}) {
        const QStringList diff = recordDifferences(back.axesparm(name).value<Dict>(), f.s.axesparm(name).value<Dict>());
        EXPECT_TRUE(diff.isEmpty()) << name << ": " << diff.join("\n").toStdString();
    }
}

TEST(ChartFigureFile, UnreadableFilesBuildNothingAndBadElementsCostOnlyThemselves)
{
    QTemporaryDir dir;
    ChartFixture f(1, 2);
    f.curve("ax0", {0, 1}, {0, 1});
    f.curve("ax1", {0, 1}, {1, 0});
    const QString path = dir.filePath("bad.tvnfig");
    writeFile(path, f.s);
    // an element of a kind this build has not
    editFigure(path, [](const h5::Group &root) {
        // Only the kind is replaced. The element's data stays in the file, so the unknown kind is
        // the one thing wrong with it.
        h5::writeAttribute(root.openGroup("ax1").openGroup("line0").id(), "artisttype", h5::PyValue("Hologram"));
    });
    {
        auto fig = std::make_shared<plot::Figure>();
        Chartsettings back(fig);
        h5::File file = h5::File::openRead(path);
        const QStringList problems = loadProblemTexts(readFigureGroup(back, file.root().openGroup("fig")));
        // An assertion and not an expectation, because the next line reads the first entry.
        ASSERT_EQ(problems.size(), 1);
        EXPECT_TRUE(problems[0].contains("'Hologram'")) << problems[0].toStdString();
        // The axes is built without its one element, and the curve in ax0 is unharmed.
        EXPECT_TRUE(back.axesItem("ax1").elements.isEmpty());
        EXPECT_EQ(back.axesItem("ax0").elements.keys(), QStringList{"line0"});
    }
    // a twin whose parent is not in the figure
    editFigure(path, [](const h5::Group &root) {
        // Unlike an unknown element, this cannot be left out and reported, as the twin has no axes
        // to lie on. The whole figure is refused.
        h5::writeAttribute(root.openGroup("ax1").id(), "twinax",
                           h5::PyValue::tuple({h5::PyValue("gone"), h5::PyValue("x")}));
    });
    auto fig = std::make_shared<plot::Figure>();
    Chartsettings back(fig);
    h5::File file = h5::File::openRead(path);
    try {
        readFigureGroup(back, file.root().openGroup("fig"));
        FAIL() << "a twin without its parent was read";
    } catch (const FormatError &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("'gone'")) << e.what();
    }
    // ax0 is sound and comes first in the file, yet it is not built either: the links are checked
    // before the figure gets an axes.
    EXPECT_TRUE(fig->axes().empty());
    EXPECT_TRUE(back.axs.isEmpty());
}

TEST(ChartFigureFile, AxesComeBackWhateverTheirKindAndStoredOrder)
{
    // as another writer lays a figure out: the twin listed before its parent, the x range shared
    // by naming the axes stored after, and an axes of a kind this program has no drawing of
    QTemporaryDir dir;
    ChartFixture f(1, 3);
    f.curve("ax0", {0, 1, 2}, {0, 1, 4});
    f.s.add_twinax("ax0", "x");
    f.curve("ax0_twinx", {0, 1, 2}, {3, 2, 1}, "line0");
    f.curve("ax2", {0, 1}, {1, 0});
    const QString path = dir.filePath("order.tvnfig");
    writeFile(path, f.s);
    editFigure(path, [](const h5::Group &root) {
        // With the twin first, a reader that builds in list order would need ax0 before it exists.
        h5::writeAttribute(root.id(), "axeslist", h5::fromStringList({"ax0_twinx", "ax0", "ax1", "ax2"}));
        // The link is stored on one side only: ax0 names ax1, which comes later in the list, and
        // ax1 names nobody, as its own entry is set to None.
        h5::writeAttribute(root.openGroup("ax0").id(), "xshare", h5::PyValue("ax1"));
        h5::writeAttribute(root.openGroup("ax1").id(), "xshare", h5::PyValue());
        h5::writeAttribute(root.openGroup("ax2").id(), "axtype", h5::PyValue("mollweide"));
    });
    auto fig = std::make_shared<plot::Figure>();
    Chartsettings back(fig);
    h5::File file = h5::File::openRead(path);
    const QStringList problems = loadProblemTexts(readFigureGroup(back, file.root().openGroup("fig")));
    EXPECT_TRUE(problems.isEmpty()) << problems.join("; ").toStdString();
    // Axes that stand alone come first in their stored order, then the twins. The list ax0_twinx,
    // ax0, ax1, ax2 thus turns into ax0, ax1, ax2, ax0_twinx.
    EXPECT_EQ(back.axs.keys(), (QStringList{"ax0", "ax1", "ax2", "ax0_twinx"}));
    EXPECT_EQ(back.axesItem("ax0_twinx").ax->twinOf(), back.axesItem("ax0").ax);
    EXPECT_EQ(back.axesItem("ax0_twinx").elements.keys(), QStringList{"line0"});
    const std::vector<plot::Axes *> shared = back.axesItem("ax0").ax->sharedX();
    EXPECT_NE(std::find(shared.begin(), shared.end(), back.axesItem("ax1").ax), shared.end())
        << "the partner stored later shares the x range";
    // The kind is kept as the text that was stored, although the axes is drawn as another kind.
    // Saving the figure would otherwise lose it.
    EXPECT_EQ(back.axesItem("ax2").axtype, "mollweide");
    EXPECT_EQ(back.axesItem("ax2").elements.keys(), QStringList{"line0"});
    // the figure is written again as it came
    const QString again = dir.filePath("again.tvnfig");
    // Writes the chart that was read, not the fixture, so the second reading shows what survives a
    // full round.
    writeFile(again, back);
    Chartsettings third(std::make_shared<plot::Figure>());
    h5::File second = h5::File::openRead(again);
    EXPECT_TRUE(readFigureGroup(third, second.root().openGroup("fig")).isEmpty());
    EXPECT_EQ(third.axesItem("ax2").axtype, "mollweide");
}

TEST(ChartFigureFile, GridsBeyondTheLimitAreRefusedInTheStoredWidth)
{
    QTemporaryDir dir;
    ChartFixture f(1, 1);
    const QString path = dir.filePath("grid.tvnfig");
    writeFile(path, f.s);
    // The products wrap in 32 bits (65536 * 65536 = 0) or the values in a narrowing (2^32 + 1 = 1).
    const std::pair<long long, long long> grids[] = {{65536, 65536}, {(1LL << 32) + 1, 1}, {1, -4}, {10001, 1}};
    // The last two pairs do not wrap. 1 x -4 gives a product below any upper limit and must fail
    // on its sign, and 10001 x 1 fails on its size.
    for (const auto &[rows, cols] : grids) {
        // Each pass overwrites the same attribute, so the rest of the file stays valid and the
        // grid is the one thing to refuse.
        editFigure(path, [&](const h5::Group &root) {
            h5::writeAttribute(root.id(), "axgs",
                               h5::PyValue::list({h5::PyValue(int64_t(rows)), h5::PyValue(int64_t(cols))}));
        });
        auto fig = std::make_shared<plot::Figure>();
        Chartsettings back(fig);
        h5::File file = h5::File::openRead(path);
        EXPECT_THROW(readFigureGroup(back, file.root().openGroup("fig")), FormatError) << rows << " x " << cols;
        // The refusal must come before the first axes, or the caller would be left with a
        // half-built figure.
        EXPECT_TRUE(fig->axes().empty());
    }
}

TEST(ChartFigureFile, AFailedWriteLeavesTheOldFile)
{
    QTemporaryDir dir;
    ChartFixture f;
    f.curve("ax0", {0, 1}, {0, 1});
    const QString path = dir.filePath("keep.tvnfig");
    writeFile(path, f.s);
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    const QByteArray bytes = old.readAll();
    old.close();
    // Added after a good curve, so the chart has something to write besides the element that
    // fails.
    f.s.addartist("ax0", "bad", std::make_shared<FailingElement>());
    EXPECT_THROW(writeFile(path, f.s), IOError);
    // Opening by name again reads whatever file is now at the path, so a replaced file would show
    // up here.
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), bytes);
    // The unfinished output must be gone as well: the directory holds the old file and nothing
    // beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"keep.tvnfig"});
}

TEST(ChartFigureFile, ThreeDimensionalAxesComeBackWithTheirView)
{
    QTemporaryDir dir;
    auto fig = std::make_shared<plot::Figure>();
    Chartsettings s(fig);
    s.gs = fig->addGridspec(1, 1);
    auto *ax = dynamic_cast<plot::Axes3D *>(fig->addSubplot(s.gs->cell(0, 0), "3d"));
    ASSERT_NE(ax, nullptr);
    s.addaxs(ax, "ax0", "3d", Dict{{"row", QVariantList{0, 0}}, {"col", QVariantList{0, 0}}});
    ax->plot3D({0, 1, 2}, {1, 2, 3}, {5, 6, 9});
    ax->viewInit(12, 75, 0);
    ax->setXlim3d(-1, 4);
    ax->setZlim(2, 11);
    ax->setZlabel("depth");
    // Taken after the view, the limits and the label are set, as the record does not follow later
    // changes.
    s.get_axparm("ax0");
    const QString path = dir.filePath("three.tvnfig");
    writeFile(path, s);

    auto fig2 = std::make_shared<plot::Figure>();
    Chartsettings back(fig2);
    h5::File file = h5::File::openRead(path);
    const QStringList problems = loadProblemTexts(readFigureGroup(back, file.root().openGroup("fig")));
    EXPECT_TRUE(problems.isEmpty()) << problems.join("; ").toStdString();
    EXPECT_EQ(back.axesItem("ax0").axtype, "3d");
    auto *ax2 = dynamic_cast<plot::Axes3D *>(back.axesItem("ax0").ax);
    ASSERT_NE(ax2, nullptr);
    // The view has to come from the file, as nothing on the receiving side sets an elevation or
    // azimuth.
    EXPECT_EQ(ax2->elev(), 12);
    EXPECT_EQ(ax2->azim(), 75);
    EXPECT_EQ(ax2->xlim3d(), (std::pair<double, double>{-1, 4}));
    // The y limits were not set by hand, so they are compared with those the first axes worked out
    // from its data.
    EXPECT_EQ(ax2->ylim3d(), ax->ylim3d());
    EXPECT_EQ(ax2->zlim3d(), (std::pair<double, double>{2, 11}));
    EXPECT_EQ(ax2->zlabel(), "depth");
    // the picture window of the 2-D machinery is not what the record keeps
    EXPECT_EQ(back.axesparm().value("ax0").value<Dict>().dict("xaxisparm").value("xlim").toList().value(0).toDouble(),
              -1.0);
}

// A free layout of plain and polar axes reopens with its kinds, the polar frame, its theta span
// and r limits, and the curve on the polar axes.
TEST(ChartFigureFile, PolarAxesComeBackWithTheirFrame)
{
    constexpr double pi = 3.141592653589793;
    QTemporaryDir dir;
    auto fig = std::make_shared<plot::Figure>();
    Chartsettings s(fig);
    s.gs = fig->addGridspec(1, 2);
    s.addaxs(fig->addSubplot(s.gs->cell(0, 0)), "ax0", "default",
             Dict{{"row", QVariantList{0, 0}}, {"col", QVariantList{0, 0}}});
    auto *ax = dynamic_cast<plot::PolarAxes *>(fig->addSubplot(s.gs->cell(0, 1), "polar"));
    ASSERT_NE(ax, nullptr);
    s.addaxs(ax, "ax1", "polar", Dict{{"row", QVariantList{0, 0}}, {"col", QVariantList{1, 1}}});
    s.addartist("ax1", "line0", Xycurve::create(ax, {0.0, 1.0, 2.0}, {1.0, 2.0, 3.0}, {}));
    ax->setThetaZeroLocation("N", 10);
    ax->setThetaDirection(-1);
    ax->setRlabelPosition(100);
    ax->setRorigin(-2.0);
    ax->setXlim(pi / 4, 3 * pi / 2);
    ax->setYlim(0.5, 4.0);
    // The records are taken once the polar frame is complete. One taken earlier would hold the
    // limits and direction from before.
    s.addaxparm("ax0");
    s.addaxparm("ax1");
    const QString path = dir.filePath("polar.tvnfig");
    writeFile(path, s);

    auto fig2 = std::make_shared<plot::Figure>();
    Chartsettings back(fig2);
    h5::File file = h5::File::openRead(path);
    const QStringList problems = loadProblemTexts(readFigureGroup(back, file.root().openGroup("fig")));
    EXPECT_TRUE(problems.isEmpty()) << problems.join("; ").toStdString();
    EXPECT_EQ(back.axesItem("ax0").axtype, "default");
    // The free layout mixes kinds, so the plain axes must not come back polar because its
    // neighbour is.
    EXPECT_EQ(dynamic_cast<plot::PolarAxes *>(back.axesItem("ax0").ax), nullptr);
    EXPECT_EQ(back.axesItem("ax1").axtype, "polar");
    auto *ax2 = dynamic_cast<plot::PolarAxes *>(back.axesItem("ax1").ax);
    ASSERT_NE(ax2, nullptr);
    // The offset follows from the location "N" together with the 10 given with it, so it is
    // compared with the first axes and not with a number worked out here.
    EXPECT_EQ(ax2->thetaOffset(), ax->thetaOffset());
    EXPECT_EQ(ax2->thetaDirection(), -1);
    EXPECT_EQ(ax2->rlabelPosition(), 100);
    EXPECT_EQ(ax2->rorigin(), -2);
    // Compared exactly, with no tolerance: the doubles must pass through the file without
    // rounding.
    EXPECT_EQ(ax2->xlim(), ax->xlim());
    EXPECT_EQ(ax2->ylim(), (std::pair<double, double>{0.5, 4}));
    EXPECT_EQ(back.axesItem("ax1").elements.keys(), QStringList{"line0"});
    // Applying the stored record must leave the polar axes its own locator for the angles.
    EXPECT_EQ(ax2->xaxis().majorLocator()->className(), "ThetaLocator");
    // Compares the two records whole, which also covers the entries not checked one by one above.
    EXPECT_EQ(back.get_axparm("ax1").toVariant(), s.get_axparm("ax1").toVariant());
}

// What a figure record may hold is bounded before the figure gets its first axes: an axes or an
// element listed again (a 100 KB file naming one axes 10,000 times built for minutes), and texts
// or records too large to lay out.
TEST(ChartFigureFile, RecordsBeyondTheBoundsAreRefusedBeforeAnyAxes)
{
    QTemporaryDir dir;
    ChartFixture f(1, 1);
    f.curve("ax0", {0, 1}, {0, 1});
    const QString path = dir.filePath("bounds.tvnfig");
    const auto names = [](const QString &name, int times) {
        QStringList out;
        for (int i = 0; i < times; ++i)
            out << name;
        return h5::fromStringList(out);
    };
    const auto longText = [](qsizetype n) { return h5::PyValue(QString(n, QLatin1Char('t'))); };
    // Each row damages one attribute and gives a piece of the message expected, so a refusal for
    // some other reason does not pass. "ax0" listed 10,000 times is within the count and fails as
    // a repeat. With 10,001 it is both too long and repeated, and the expected text shows that the
    // count is judged first.
    const struct {
        const char *what;
        const char *node;  // "" for the figure's group
        const char *attribute;
        h5::PyValue value;
        const char *says;
    } cases[] = {
        {"axes listed 10,000 times", "", "axeslist", names("ax0", 10000), "more than once"},
        {"element listed twice", "ax0", "artistlist", names("line0", 2), "more than once"},
        {"too many axes", "", "axeslist", names("ax0", 10001), "more than 10000"},
        {"a title of 2 MB", "", "chartopts", h5::PyValue::dict({{h5::PyValue("title"), longText(2 << 20)}}),
         "a text of"},
        {"an axes record of too many values", "ax0", "axesparm",
         h5::PyValue::dict({{h5::PyValue("ticks"), h5::PyValue::list(h5::PyList((1 << 20) + 1, h5::PyValue(1.0)))}}),
         "more than"},
        // lists that are no lists of names: read as none, the save would drop what they listed
        {"an element list that is a text", "ax0", "artistlist", h5::PyValue("line0"), "is no list of names"},
        {"an element list holding a number", "ax0", "artistlist", h5::PyValue::list({h5::PyValue(7)}),
         "which is no name"},
        {"an axes list that is a number", "", "axeslist", h5::PyValue(3), "is no list of names"},
        {"a twin link that is a text", "ax0", "twinax", h5::PyValue("ax1"), "twinax must hold"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Written anew for every row, so the damage of the row before is gone.
        writeFile(path, f.s);
        {
            // This handle is declared before the group's and so is closed after it. Both are
            // closed at the end of the scope, before the file is opened for reading.
            const h5::Handle id(H5Fopen(path.toUtf8().constData(), H5F_ACC_RDWR, H5P_DEFAULT));
            ASSERT_TRUE(id.valid());
            // For an empty node the path is "/fig/", which opens the figure's own group.
            const QByteArray at = QByteArray("/fig/") + c.node;
            h5::Group node(h5::Handle(H5Gopen2(id, at.constData(), H5P_DEFAULT)), QString::fromLatin1(at));
            H5Adelete(node.id(), c.attribute);
            h5::writeAttribute(node.id(), c.attribute, c.value);
        }
        auto fig = std::make_shared<plot::Figure>();
        Chartsettings back(fig);
        h5::File file = h5::File::openRead(path);
        try {
            readFigureGroup(back, file.root().openGroup("fig"));
            // Unlike FAIL(), this does not leave the test, so the remaining rows are still tried.
            ADD_FAILURE() << "read";
        } catch (const FormatError &e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.says))) << e.message().toStdString();
        }
        EXPECT_TRUE(fig->axes().empty());
    }
}

// Free names are found along nextname's sequence, as before, but each search starts where the
// last one for that name ended, unless a name was given up since.
TEST(ChartFigureFile, ElementNamesAreTheFirstFreeOnes)
{
    ChartFixture f(1, 1);
    // Returns the name the chart gave the element, which differs from the one asked for when that
    // is taken.
    const auto add = [&](const QString &name) { return f.curve("ax0", {0, 1}, {0, 1}, name)->name(); };
    QStringList got;
    // Twelve requests for the same name give "line" itself and then line0 to line10, eleven
    // numbered ones.
    for (int i = 0; i < 12; ++i)
        got << add("line");
    EXPECT_EQ(got.mid(0, 3), (QStringList{"line", "line0", "line1"}));
    EXPECT_EQ(got.last(), "line10");
    // A taken name with a number is counted on from there: line5 to line10 are in use, so the
    // search ends at line11.
    EXPECT_EQ(add("line5"), "line11");
    f.s.deleteartist("ax0", "line3");
    // The deletion sends the search back to the start of the sequence: line, line0, line1 and
    // line2 are taken, and line3 is free again. Starting from the remembered place would give
    // line12.
    EXPECT_EQ(add("line"), "line3");
    EXPECT_EQ(add("line"), "line12");
    // Axes names follow the same rule. Asking for the taken "ax0" twice gives ax1 and then ax2,
    // even though both new axes lie in the same cell.
    EXPECT_EQ(f.s.addaxs(f.fig->addSubplot(f.s.gs->cell(0, 0)), "ax0"), "ax1");
    EXPECT_EQ(f.s.addaxs(f.fig->addSubplot(f.s.gs->cell(0, 0)), "ax0"), "ax2");
}
