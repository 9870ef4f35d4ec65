// The three-dimensional elements: the 3-D line and marker cloud (labels, records, copies), the
// surface and wireframe made from a table by the start parameters (colour range, text ticks,
// records), and a figure file holding all four read back and read by Python.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "chartdoc/elementcatalogue.h"
#include "chartdoc/figfile.h"
#include "chartdoc/reliefsheet.h"
#include "chartdoc/spacecurve.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"
#include "oracle.h"
#include "plot/axes3d.h"
#include "plot/figure.h"

using namespace tvn;
using namespace tvn::chartdoc;

namespace {

// A chart of `n` three-dimensional axes "ax0", "ax1", ... side by side.
struct Chart3d {
    // Declared before the settings because members are initialised in declaration order and the
    // settings are built from this figure.
    std::shared_ptr<plot::Figure> fig = std::make_shared<plot::Figure>();
    Chartsettings s{fig};
    explicit Chart3d(int n = 1)
    {
        // One row of n columns; each axes then takes cell (0, i) and records the same place, so
        // "ax1" has row {0, 0} and column {1, 1}.
        s.gs = fig->addGridspec(1, n);
        for (int i = 0; i < n; ++i)
            s.addaxs(fig->addSubplot(s.gs->cell(0, i), "3d"), QStringLiteral("ax%1").arg(i), "3d",
                     Dict{{"row", QVariantList{0, 0}}, {"col", QVariantList{i, i}}});
    }
    // The cast gives null for axes of another kind; the constructor adds each one as "3d", so the
    // tests can use the result directly for an index below n.
    plot::Axes3D *ax(int i = 0) { return dynamic_cast<plot::Axes3D *>(s.axesItem(QStringLiteral("ax%1").arg(i)).ax); }
};

// Start parameters for the table elements. The two label choices and the transpose vary between
// tests, while annot and fmt stay fixed.
Dict start(const QString &x, const QString &y, bool trs = false)
{
    return Dict{{"xlabel", x}, {"ylabel", y}, {"annot", false}, {"fmt", ".2g"}, {"trs", trs}};
}

// Three columns of four rows: cell (r, c) = 10 c + r * r.
Dataelement::Columns table34()
{
    Dataelement::Columns z;
    for (int c = 0; c < 3; ++c) {
        std::vector<double> v;
        // Column 2, row 3 gives 20 + 9 = 29, the largest cell, and column 0, row 0 gives 0, the
        // smallest. The surface test expects these two as its colour range, so a change here must
        // be carried over there.
        for (int r = 0; r < 4; ++r)
            v.push_back(10.0 * c + r * r);
        // The columns share the key "z", so a tick text of "A", "B" or "C" comes neither from here
        // nor from the long names in gridInput.
        z.push_back({"z", v});
    }
    return z;
}

ElementInput gridInput(plot::Axes *ax, const Dict &initparm)
{
    ElementInput in;
    in.plotdata = table34();
    in.ax = ax;
    in.longnames = {"p", "q", "r"};
    // Options hold variants, so the start parameters are wrapped before they go in.
    in.options.insert("initparm", initparm.toVariant());
    return in;
}

}  // namespace

TEST(Elements3d, LineAndCloudLabelRecordAndCopy)
{
    // The line goes on the first axes and the cloud on the second, so that each can later be
    // copied onto the other's axes.
    Chart3d c(2);
    const Dataelement::Columns xyz = {{"x", {0, 1, 2}}, {"y", {0, 2, 4}}, {"z", {1, 3, 2}}};
    auto line = std::dynamic_pointer_cast<Spacecurve>(
        Artistobj::createline3d(xyz, c.ax(), {"Time", "I", "V"}, {"s", "pA", ""}, "line3d0"));
    ASSERT_TRUE(line);
    // A label is the long name, a slash and the unit; for z the unit is empty and the slash goes
    // too, leaving "V".
    EXPECT_EQ(c.ax()->xlabel(), "Time/s");
    EXPECT_EQ(c.ax()->ylabel(), "I/pA");
    EXPECT_EQ(c.ax()->zlabel(), "V");
    const Dict rec = line->plotparm();
    // The lists are compared in order, so moving a key in the record fails here as surely as
    // dropping one.
    EXPECT_EQ(rec.keys(),
              (QStringList{"linelabel", "linewidth", "linestyle", "drawstyle", "linecolor", "markerstyle", "markersize",
                           "markeredgewidth", "markeredgecolor", "markerfacecolor", "fillstyle"}));
    EXPECT_EQ(rec.value("linelabel").toString(), "line3d0");
    EXPECT_EQ(rec.value("linecolor").toString(), "#1f77b4ff");
    // a 3-D line keeps z margins at 0, x and y at 0.05
    EXPECT_NEAR(c.ax()->xlim3d().first, -0.1, 1e-12);
    EXPECT_NEAR(c.ax()->zlim3d().first, 1.0, 1e-12);

    // a look the line refuses changes nothing
    Dict bad = rec;
    // The width is acceptable and the marker is not. If values were set one by one as they were
    // checked, the width would already be 4 when the marker is refused; the checks below want the
    // old 1.5 and an unchanged record.
    bad.insert("linewidth", 4.0);
    bad.insert("markerstyle", "Q");
    EXPECT_ANY_THROW(line->setPlotparm(bad));
    EXPECT_EQ(line->line()->linewidth(), 1.5);
    EXPECT_TRUE(pyEqual(line->plotparm().toVariant(), rec.toVariant()));

    auto dots = std::dynamic_pointer_cast<Spacedots>(
        Artistobj::createscatter3d(xyz, c.ax(1), {"a", "b", "c"}, {"", "", ""}, "sc3d0"));
    ASSERT_TRUE(dots);
    // The line's eleven keys less the four about the stroke: linewidth, linestyle, drawstyle and
    // linecolor.
    EXPECT_EQ(dots->plotparm().keys(), (QStringList{"linelabel", "markerstyle", "markersize", "markeredgewidth",
                                                    "markeredgecolor", "markerfacecolor", "fillstyle"}));
    EXPECT_EQ(dots->plotparm().value("markerstyle").toString(), ".");
    // The cloud is itself drawn by a line object, one whose stroke is switched off so that just
    // the markers show.
    EXPECT_EQ(dots->line()->linestyle(), "None");

    // pasted copies are "line0"; the line's copy starts from the default names, the cloud's not
    const auto lineCopy = std::dynamic_pointer_cast<Spacecurve>(line->copy(c.ax(1)));
    const auto dotsCopy = std::dynamic_pointer_cast<Spacedots>(dots->copy(c.ax()));
    EXPECT_EQ(lineCopy->name(), "line0");
    EXPECT_EQ(dotsCopy->name(), "line0");
    EXPECT_EQ(lineCopy->longnames(), (QStringList{"X", "Y", "Z"}));
    EXPECT_EQ(dotsCopy->longnames(), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(lineCopy->zdata(), line->zdata());
    // The colour is compared with the record taken before the refused edit, so this also shows
    // that the copy carries the original look.
    EXPECT_EQ(lineCopy->plotparm().value("linecolor"), rec.value("linecolor"));
    EXPECT_EQ(c.ax(1)->xlabel(), "a");  // a paste leaves the target's labels
}

TEST(Elements3d, SurfaceAndWireframeFromATable)
{
    Chart3d c(2);
    auto surf = std::dynamic_pointer_cast<Reliefsheet>(
        Artistobj::create("surface3d", gridInput(c.ax(), start("None", "RowIndex"))));
    ASSERT_TRUE(surf);
    // 4 rows x 3 columns: 3 x 2 polygons, coloured over the table's own range
    EXPECT_EQ(surf->surface()->size(), 6u);
    const auto [lo, hi] = surf->surface()->clim();
    // A limit that is unset would read as -1, which matches neither expected value, so the check
    // fails instead of reading an empty optional.
    EXPECT_EQ(lo.value_or(-1), 0.0);
    EXPECT_EQ(hi.value_or(-1), 29.0);
    EXPECT_TRUE(surf->colorbar());
    // The start parameters choose the label texts: "None" gives "column" on x and "RowIndex" gives
    // "row index" on y.
    EXPECT_EQ(c.ax()->xlabel(), "column");
    EXPECT_EQ(c.ax()->ylabel(), "row index");
    // without the transpose the rows' positions run along x
    EXPECT_EQ(c.ax()->xlim3d(), (std::pair<double, double>{0, 3}));
    EXPECT_EQ(c.ax()->ylim3d(), (std::pair<double, double>{0, 2}));
    const Dict rec = surf->plotparm();
    // The range sits two levels down in the record, under the norm's own value, and must agree
    // with the surface's upper colour limit.
    EXPECT_EQ(rec.value("norm").value<Dict>().value("value").value<Dict>().value("vmax").toDouble(), 29.0);
    EXPECT_EQ(rec.value("cmap").value<Dict>().value("name").toString(), "jet");

    // column keys are texts: drawn at 0, 1, 2 and labelled with them, here along x (transposed)
    auto wire = std::dynamic_pointer_cast<Meshcage>(
        Artistobj::create("wireframe3d", gridInput(c.ax(1), start("Header", "RowIndex", true))));
    ASSERT_TRUE(wire);
    // One line for each of the 4 rows and one for each of the 3 columns, 7 in all.
    EXPECT_EQ(wire->wireframe()->size(), 4u + 3u);
    EXPECT_TRUE(wire->plotparm().isEmpty());
    EXPECT_EQ(c.ax(1)->axis3d(0).majorLocator()->className(), "FixedLocator");
    EXPECT_EQ(c.ax(1)->axis3d(0).majorFormatter()->formatTicks({0, 1, 2}), (QStringList{"A", "B", "C"}));
    // A wireframe keeps no look, so a record with an unknown key is accepted without an error and
    // leaves nothing behind.
    wire->setPlotparm(Dict{{"anything", 1}});
    EXPECT_TRUE(wire->plotparm().isEmpty());
}

TEST(Elements3d, AFigureFileOfAllFourReadsBackAndPythonReadsIt)
{
    TVN_REQUIRE_PYTHON_MODULES("pandas", "tables");
    QTemporaryDir dir;
    const QString path = dir.filePath("three.tvnfig");
    Chart3d c(2);
    // Four points, so that the stored table is 4 by 3 and a swap of rows and columns would show in
    // its shape.
    const Dataelement::Columns xyz = {{"x", {0, 1, 2, 3}}, {"y", {0, 2, 4, 1}}, {"z", {1, 3, 2, 5}}};
    // No names are passed, so the elements take their default ones and are filed under them; the
    // line is looked up as "line3d0" after reading back.
    for (const ElementPtr &el : {Artistobj::createline3d(xyz, c.ax(), {"X", "Y", "Z"}, {"", "", ""}),
                                 Artistobj::createscatter3d(xyz, c.ax(), {"X", "Y", "Z"}, {"", "", ""})})
        c.s.addartist("ax0", el->name(), el);
    for (const char *kind : {"surface3d", "wireframe3d"}) {
        ElementPtr el = Artistobj::create(kind, gridInput(c.ax(1), start("None", "First Column")));
        c.s.addartist("ax1", el->name(), el);
    }
    // The azimuth of 135 is checked again after the file is read, which shows that the view
    // travels with the figure.
    c.ax(1)->viewInit(20, 135);
    c.s.get_axparm("ax0", false, true, true, true, true);
    c.s.get_axparm("ax1", false, true, true, true, true);
    {
        // The block ends the writer's life before Python and the reader open the same path. The
        // commit comes last, once the version and the whole figure group are written.
        h5::File file = h5::createPyTablesFile(path);
        h5::writeAttribute(file.root().id(), "version", h5::PyValue(figversion()));
        writeFigureGroup(c.s, Dict{{"figtype", "Reliefchart"}}, Dict{{"itemname", "fig"}},
                         h5::createPyGroup(file.root(), "fig"));
        file.commit();
    }

    // The script puts axes names and element types into one flat map, which works because each
    // element type occurs once in the figure. Its "plotparm" entry is true when the stored record
    // is None, not when there is one.
    const char *script = R"(
import json, sys
import pandas as pd, tables
out = {}
with tables.open_file(sys.argv[1]) as f:
    for ax in ("ax0", "ax1"):
        out[ax] = f.get_node("/fig/" + ax)._v_attrs["axtype"]
        for g in f.get_node("/fig/" + ax)._v_groups.values():
            info = g._v_attrs["artistinfo"]
            shapes = {k: list(pd.read_hdf(sys.argv[1], g._v_pathname + "/" + k).shape) for k in g._v_groups}
            out[g._v_attrs["artisttype"]] = {"keys": list(info.keys()), "plotparm": info["plotparm"] is None,
                                             "shapes": shapes}
print(json.dumps(out))
)";
    const auto r = tvn::testing::runPython(script, {path});
    // Stops here on failure and shows Python's error text, since the checks below need the printed
    // JSON.
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const QJsonObject out = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(out["ax0"].toString(), "3d");
    EXPECT_EQ(out["line3d"].toObject()["shapes"].toObject()["xyzdata"].toArray(), (QJsonArray{4, 3}));
    EXPECT_EQ(out["scatter3d"].toObject()["shapes"].toObject()["xyzdata"].toArray(), (QJsonArray{4, 3}));
    // first column as y: 4 rows of the 2 columns left
    EXPECT_EQ(out["surface3d"].toObject()["shapes"].toObject()["zdata"].toArray(), (QJsonArray{4, 2}));
    // The wireframe's empty record is stored as None, while the surface stores a real one.
    EXPECT_TRUE(out["wireframe3d"].toObject()["plotparm"].toBool());
    EXPECT_FALSE(out["surface3d"].toObject()["plotparm"].toBool());

    auto fig = std::make_shared<plot::Figure>();
    // Reading goes into a fresh figure and fresh settings, so whatever is found below came from
    // the file.
    Chartsettings back(fig);
    h5::File file = h5::File::openRead(path);
    const QStringList problems = loadProblemTexts(readFigureGroup(back, file.root().openGroup("fig")));
    EXPECT_TRUE(problems.isEmpty()) << problems.join("; ").toStdString();
    auto *ax1 = dynamic_cast<plot::Axes3D *>(back.axesItem("ax1").ax);
    ASSERT_NE(ax1, nullptr);
    EXPECT_EQ(ax1->azim(), 135);
    EXPECT_EQ(back.axesItem("ax0").elements.keys(), c.s.axesItem("ax0").elements.keys());
    const auto surf = std::dynamic_pointer_cast<Reliefsheet>(back.axesItem("ax1").elements.value("surface0"));
    ASSERT_TRUE(surf);
    EXPECT_TRUE(
        pyEqual(surf->plotparm().toVariant(), c.s.axesItem("ax1").elements.value("surface0")->plotparm().toVariant()));
    // Using the first column as y leaves 2 columns of 4 rows, which make 3 x 1 polygons.
    EXPECT_EQ(surf->surface()->size(), 3u);
    const auto line = std::dynamic_pointer_cast<Spacecurve>(back.axesItem("ax0").elements.value("line3d0"));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->zdata(), (std::vector<double>{1, 3, 2, 5}));
}
