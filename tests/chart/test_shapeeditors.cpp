// The box, violin, pie, event raster, reference span and layer editors on their forms: each opened
// on a drawn element, every control changed once, the record applied as one undo step that undoes
// and redoes exactly and survives the figure file; and the rules of each form's rows.
#include <algorithm>
#include <functional>
#include <random>

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "base/pyrepr.h"
#include "chart/elementeditors.h"
#include "chart/fiddlepanel.h"
#include "chart/outlinepanel.h"
#include "chart/quartilepanel.h"
#include "chart/tickrugpanel.h"
#include "chart/wedgepanel.h"
#include "chartdoc/densityridge.h"
#include "chartdoc/fiddleshape.h"
#include "chartdoc/figfile.h"
#include "chartdoc/figuredocument.h"
#include "chartdoc/guides.h"
#include "chartdoc/layeredarea.h"
#include "chartdoc/quartilebox.h"
#include "chartdoc/recordkeys.h"
#include "chartdoc/sectorwheel.h"
#include "chartdoc/spiketrain.h"
#include "h5/pytables.h"
#include "plot/colors.h"

using namespace tvn;
using namespace tvn::chart;
using namespace tvn::chartdoc;

namespace {

using Table = std::vector<std::vector<double>>;

// Column i is drawn from a normal distribution with mean i and deviation 1 + 0.5 * i, so three
// columns have means 0, 1, 2 and spreads 1, 1.5, 2. The generator starts from the same seed on
// each call, so equal arguments give equal tables within a build and the drawn shapes do not vary
// between runs.
Table samples(size_t cols, size_t rows)
{
    std::mt19937 gen(7);
    Table z(cols);
    for (size_t i = 0; i < cols; ++i) {
        std::normal_distribution<double> d(double(i), 1 + 0.5 * double(i));
        for (size_t k = 0; k < rows; ++k)
            z[i].push_back(d(gen));
    }
    return z;
}

// The creation options for the pie, not the style record that its editor shows. explode is present
// but null, and the autopct text is a printf format: a wedge of 1 in a total of 6 is written as
// 16.7%.
Dict pieStart()
{
    Dict d;
    d.insert("explode", QVariant());
    d.insert("autopct", "%1.1f%%");
    d.insert("pctdistance", 0.6);
    d.insert("shadow", false);
    d.insert("normalize", true);
    d.insert("labeldistance", 1.1);
    d.insert("startangle", 90);
    d.insert("radius", 1);
    return d;
}

// Brings any colour form, whether a name, hex text or a list of fractions, to one hex text with
// its alpha digits. Drawn colours can then be compared with literals such as #00ff00ff, whatever
// form the artist stores.
QString hex(const QVariant &colour)
{
    return plot::toHex(plot::toRgba(colour), true);
}

// Draws one element of a kind into the document's ax0 and registers it; its name.
QString drawInto(FigureDocument &doc, const QString &kind)
{
    // The axes ax0 must exist by now, so buildgridspec has to run on the document before this
    // function.
    plot::Axes *ax = doc.settings().axesItem("ax0").ax;
    const Table z = samples(3, 120);
    const QStringList names = {"a", "b", "c"};
    ElementPtr el;
    if (kind == "box") {
        auto b = std::make_shared<QuartileboxPatch>();
        b->create(ax, z, names, Dict{{"notch", false}, {"showmeans", true}, {"vert", true}});
        el = b;
    } else if (kind == "violin") {
        auto v = std::make_shared<Fiddleshape>();
        v->create(ax, z, names);
        el = v;
    } else if (kind == "pie") {
        auto p = std::make_shared<Sectorwheel>();
        p->create(ax, {"x", "y", "z"}, {1, 2, 3}, pieStart());
        el = p;
    } else if (kind == "ev") {
        auto e = std::make_shared<TvnEvent>();
        // Each of the three event rows gets one sample column and one of the names.
        e->create(ax, {{"z", z[0]}, {"z", z[1]}, {"z", z[2]}}, names, "horizontal");
        el = e;
    } else if (kind == "InfSpan") {
        // The band comes ready made from a static create that takes its name, while the other
        // kinds are constructed first and then filled by their own create.
        el = Guideband::create(ax, Guideband::defaultRecord(ax), "span0");
    } else if (kind == "kdePolygon") {
        auto k = std::make_shared<Densityridges>();
        k->create(ax, z, names, {"pA", "pA", "pA"});
        el = k;
    } else {
        // Every kind not named above ends here and is drawn as two stacked layers over a shared x.
        // A new entry in editCases therefore needs its own branch, or it is tested on the wrong
        // element.
        auto s = std::dynamic_pointer_cast<Dataelement>(makeElement("stackpolygon"));
        s->create(ax, {{"x", {0, 1, 2}}, {"y", {1, 3, 2}}, {"y", {2, 0, 1}}}, {"low", "high"});
        el = s;
    }
    // Registration under ax0 is what lets the caller find the element again by the returned name,
    // both in this document and in the store read back from the file.
    doc.settings().addartist("ax0", el->name(), el);
    return el->name();
}

// One row of the first test's table. The callbacks run in the order edit, record, look: record
// sees what the editor reads back before OK is pressed, and look sees the drawn artists
// afterwards.
struct EditCase {
    QString kind;  // the element's kind
    // Written without its namespace, which the test puts in front. The same text also selects the
    // two editors whose key order is compared differently.
    QString editorClass;
    // changes every control once
    std::function<void(ElementEditor &)> edit;
    // the record read back after the edit, and the element as drawn with it
    std::function<void(const Dict &)> record;
    // Called twice, after OK and again after redo, so it must only read the element and has to
    // hold for both states.
    std::function<void(const ChartElement &)> look;
};

// A wrong editor class gives a null cast, which becomes a TypeError naming the real class. The
// test then fails with a readable message instead of using a null pointer.
template <class E> E &as(ElementEditor &e)
{
    auto *out = qobject_cast<E *>(&e);
    if (!out)
        throw TypeError(QStringLiteral("the editor is a %1").arg(e.metaObject()->className()));
    return *out;
}

// Ends a cell edit of a number row as the table's spin box does.
void editCell(Numberrow *row, int column, double value)
{
    // The signal is emitted straight from the delegate, with no cell editor opened. The column is
    // the place in the list: column 1 with value 5 changes the second offset only. The static_cast
    // relies on the row's table having a DoubleDelegate as its item delegate.
    emit static_cast<DoubleDelegate *>(row->htb()->itemDelegate())->dataChanged(column, value);
}

// The table is a local static, built on the first call and shared after that. Each edit gives its
// controls values that differ from one another where it can, so a control wired to the wrong key
// shows up in record or look.
const std::vector<EditCase> &editCases()
{
    static const std::vector<EditCase> cases = {
        {"box", "Quartileform",
         [](ElementEditor &e) {
             auto &f = as<Quartileform>(e);
             f.box_lw->setValue(2.5);
             f.box_ec->initsetcolor("#123456ff");
             f.box_fc->rows()[1]->initsetcolor("#00ff00ff");
             f.cap_lw->setValue(3);
             f.caps_lc->initsetcolor("#0000ffff");
             // The entry is chosen by its shown name, while the record holds the marker code:
             // triangle_up reads back as "^".
             f.comboBox_markerstyle->setCurrentIndex(f.comboBox_markerstyle->findText("triangle_up"));
             f.markersize->setValue(9);
             f.markeredgewidth->setValue(1.25);
             f.means_ec->initsetcolor("#ff00ffff");
             f.means_fc->initsetcolor("#ffff00ff");
             f.medians_lw->setValue(4);
             f.medians_lc->initsetcolor("#00ffffff");
             f.whiskers_lw->setValue(0.5);
             f.whiskers_lc->initsetcolor("#ff0000ff");
         },
         [](const Dict &r) {
             // Comparing string lists also compares their order, so this holds the groups to their
             // sequence as well as to their names.
             EXPECT_EQ(r.keys(), (QStringList{"box", "caps", "means", "medians", "whiskers"}));
             const Dict box = r.dict("box"), means = r.dict("means");
             EXPECT_EQ(box.keys(), (QStringList{"linewidth", "fc", "ec"}));
             EXPECT_EQ(box.value("linewidth").toDouble(), 2.5);
             EXPECT_EQ(box.value("fc").toList().value(1).toString(), "#00ff00ff");
             EXPECT_EQ(means.keys(), (QStringList{"marker", "markersize", "ec", "fc", "ew"}));
             EXPECT_EQ(means.value("marker"), QVariant(QStringLiteral("^")));
             EXPECT_EQ(means.value("ew").toDouble(), 1.25);
             EXPECT_EQ(r.dict("whiskers").value("lc").toString(), "#ff0000ff");
         },
         [](const ChartElement &el) {
             const plot::BoxplotResult &b = static_cast<const QuartileboxPatch &>(el).artist();
             // Widths are shared by all the boxes but face colours go box by box, so a width is
             // read from the third box and the face colour from the second, the only one edited.
             // Each box has two caps and two whiskers, so caps[3] belongs to the second box and
             // whiskers[5] to the third.
             EXPECT_EQ(b.boxes[2]->get("linewidth").toDouble(), 2.5);
             EXPECT_EQ(hex(b.boxes[1]->get("facecolor")), "#00ff00ff");
             EXPECT_EQ(hex(b.boxes[0]->get("edgecolor")), "#123456ff");
             EXPECT_EQ(b.caps[3]->get("linewidth").toDouble(), 3.0);
             EXPECT_EQ(b.means[1]->get("marker").toString(), "^");
             EXPECT_EQ(b.means[1]->get("markersize").toDouble(), 9.0);
             EXPECT_EQ(hex(b.means[0]->get("markerfacecolor")), "#ffff00ff");
             EXPECT_EQ(b.medians[2]->get("linewidth").toDouble(), 4.0);
             EXPECT_EQ(hex(b.whiskers[5]->get("color")), "#ff0000ff");
         }},
        {"violin", "Fiddleform",
         [](ElementEditor &e) {
             auto &f = as<Fiddleform>(e);
             f.polygoncolor->rows()[0]->initsetcolor("#ff000080");
             f.edgewidth->setValue(2);
             f.polygonedgecolor->initsetcolor("#000000ff");
             f.qlinewidth->setValue(3);
             f.qlinecolor->initsetcolor("#00ff00ff");
             f.clinewidth->setValue(0.75);
             f.clinecolor->initsetcolor("#0000ffff");
             f.centercolor->initsetcolor("#ff00ffff");
             f.centersize->setValue(7);
         },
         [](const Dict &r) {
             EXPECT_EQ(r.keys(), (QStringList{"pygonfc", "edgewidth", "edgecolor", "qlinewidth", "qlinecolor",
                                              "clinewidth", "clinecolor", "centercolor", "centersize"}));
             // The list keeps one colour for each of the three violins although only the first was
             // changed.
             EXPECT_EQ(r.value("pygonfc").toList().size(), 3);
             EXPECT_EQ(r.value("pygonfc").toList().value(0).toString(), "#ff000080");
             EXPECT_EQ(r.value("clinewidth").toDouble(), 0.75);
             EXPECT_EQ(r.value("centersize").toDouble(), 7.0);
         },
         [](const ChartElement &el) {
             const Fiddleshape::Parts &p = static_cast<const Fiddleshape &>(el).artist();
             // The bodies hold their colours and widths as lists, so the first entry is taken
             // before comparing; the lines below hold single values.
             EXPECT_EQ(hex(p.bodies[0]->get("facecolor").toList().value(0)), "#ff000080");
             EXPECT_EQ(p.bodies[2]->get("linewidth").toList().value(0).toDouble(), 2.0);
             // The record's names differ from the parts they style: qlinecolor ends on the
             // whiskers, clinewidth on the bars, and centercolor and centersize on the median
             // markers.
             EXPECT_EQ(hex(p.whiskers[0]->get("color")), "#00ff00ff");
             EXPECT_EQ(p.bars[0]->get("linewidth").toDouble(), 0.75);
             EXPECT_EQ(p.medians[0]->get("markersize").toDouble(), 7.0);
             EXPECT_EQ(hex(p.medians[0]->get("color")), "#ff00ffff");
         }},
        {"pie", "Wedgeform",
         [](ElementEditor &e) {
             auto &f = as<Wedgeform>(e);
             f.wedgecolor->rows()[2]->initsetcolor("#123456ff");
             // The two fonts cover both forms of a weight: the labels get the word "bold", the
             // percentages the number 300.
             f.labelfont->initFont("DejaVu Serif", "italic", "bold", 14.0);
             f.labelcolor->initsetcolor("#ff0000ff");
             f.pctfont->initFont("DejaVu Sans", "normal", 300, 8.0);
             f.pctcolor->initsetcolor("#000000ff");
         },
         [](const Dict &r) {
             EXPECT_EQ(r.keys(), (QStringList{"wedges", "texts", "autotexts"}));
             EXPECT_EQ(r.dict("wedges").value("color").toList().value(2).toString(), "#123456ff");
             const Dict texts = r.dict("texts"), pct = r.dict("autotexts");
             EXPECT_EQ(texts.keys(), (QStringList{"color", "fontname", "fontstyle", "fontweight", "fontsize"}));
             EXPECT_EQ(texts.value("fontname").toString(), "DejaVu Serif");
             EXPECT_EQ(texts.value("fontsize").toDouble(), 14.0);
             // a numeric weight stays a number
             EXPECT_EQ(pct.value("fontweight").toInt(), 300);
             // toInt would also turn the text "300" into 300, so the value check above cannot tell
             // the two apart and the type is checked by itself.
             EXPECT_NE(pct.value("fontweight").typeId(), QMetaType::QString);
         },
         [](const ChartElement &el) {
             const plot::PieResult &p = static_cast<const Sectorwheel &>(el).artist();
             EXPECT_EQ(hex(p.wedges[2]->get("facecolor")), "#123456ff");
             EXPECT_EQ(hex(p.texts[1]->get("color")), "#ff0000ff");
             EXPECT_EQ(p.texts[0]->get("fontstyle").toString(), "italic");
             EXPECT_EQ(p.texts[2]->get("fontsize").toDouble(), 14.0);
             EXPECT_EQ(p.autotexts[0]->get("fontsize").toDouble(), 8.0);
             EXPECT_EQ(hex(p.autotexts[1]->get("color")), "#000000ff");
         }},
        {"ev", "EventEditer",
         [](ElementEditor &e) {
             auto &f = as<EventEditer>(e);
             f.ls->setCurrentIndex(f.ls->findText("dashed"));
             f.lw->setValue(2.5);
             f.coloredit->rows()[1]->initsetcolor("#00ff00ff");
             editCell(f.lineoffsetsedit, 1, 5);
             editCell(f.linelengthsedit, 2, 0.5);
         },
         [](const Dict &r) {
             EXPECT_EQ(r.keys(), (QStringList{"linestyles", "linewidths", "colors", "lineoffsets", "linelengths"}));
             EXPECT_EQ(r.value("linestyles").toString(), "dashed");
             EXPECT_EQ(r.value("linewidths").toDouble(), 2.5);
             const QVariantList offsets = r.value("lineoffsets").toList();
             // The size must hold before the list is indexed. A failed ASSERT leaves only this
             // lambda, and the test that called it goes on.
             ASSERT_EQ(offsets.size(), 3);
             EXPECT_EQ(offsets[1].typeId(), QMetaType::Double);
             // Only column 1 was edited, to 5; the third offset still reads 6, so an edit of one
             // cell leaves its neighbours alone.
             EXPECT_EQ(offsets[1].toDouble(), 5.0);
             EXPECT_EQ(offsets[2].toDouble(), 6.0);
             EXPECT_EQ(r.value("linelengths").toList().value(2).toDouble(), 0.5);
         },
         [](const ChartElement &el) {
             const auto &rows = static_cast<const TvnEvent &>(el).artist();
             EXPECT_EQ(rows[1]->lineoffset(), 5.0);
             EXPECT_EQ(rows[2]->linelength(), 0.5);
             EXPECT_EQ(rows[0]->linewidths().at(0), 2.5);
             EXPECT_EQ(hex(rows[1]->originalEdgecolor().value(0)), "#00ff00ff");
         }},
        {"InfSpan", "Outlineform", [](ElementEditor &e) { as<Outlineform>(e).pgfc->initsetcolor("#ff000040"); },
         [](const Dict &r) {
             EXPECT_EQ(r.keys(), (QStringList{"fc", "alpha"}));
             EXPECT_EQ(r.value("fc").toString(), "#ff000040");
             // The opacity is taken from the colour's last byte: hex 40 is 64, and 64 / 255 is
             // about 0.251. The edit sets no opacity of its own.
             EXPECT_DOUBLE_EQ(r.value("alpha").toDouble(), 64 / 255.0);
         },
         [](const ChartElement &el) {
             const plot::ArtistPtr band = el.artists().front();
             EXPECT_EQ(hex(band->get("facecolor")), "#ff000040");
         }},
        {"kdePolygon", "KDEOutlineform",
         [](ElementEditor &e) {
             auto &f = as<KDEOutlineform>(e);
             // All labels share one line edit and are split at the commas, so three ridges need
             // three parts.
             f.lineEdit->setText("one,two,three");
             f.spinBox_evnum->setValue(80);
             f.comboBox_method->setCurrentIndex(1);
             f.polygonfccolor->rows()[0]->initsetcolor("#ff000040");
             f.edgewidth->setValue(1.5);
             f.polygonedgecolor->rows()[1]->initsetcolor("#000000ff");
         },
         [](const Dict &r) {
             EXPECT_EQ(r.value("label").toList().value(2).toString(), "three");
             EXPECT_EQ(r.value("num").toInt(), 80);
             EXPECT_EQ(r.value("bw_method").toString(), "silverman");
             EXPECT_DOUBLE_EQ(r.value("alpha").toDouble(), 64 / 255.0);
         },
         [](const ChartElement &el) {
             const auto &k = static_cast<const Densityridges &>(el);
             // A curve of 80 points shows that the density was computed again with the new count,
             // not just restyled.
             EXPECT_EQ(k.kderesult()[0].size(), 80u);
             EXPECT_EQ(k.artist()[2]->label(), "three");
             EXPECT_EQ(k.artist()[0]->get("linewidth").toList().value(0).toDouble(), 1.5);
         }},
        {"stackpolygon", "KDEOutlineform",
         [](ElementEditor &e) {
             auto &f = as<KDEOutlineform>(e);
             f.lineEdit->setText("floor,roof");
             f.polygonfccolor->rows()[1]->initsetcolor("#00ff00cc");
             f.edgewidth->setValue(2.5);
             f.polygonedgecolor->rows()[0]->initsetcolor("#000000ff");
         },
         [](const Dict &r) {
             // Stacked layers use the same form class as the density ridges, but their record has
             // no bandwidth method. The form must not add one from a control that does not apply.
             EXPECT_FALSE(r.contains("bw_method"));
             EXPECT_EQ(r.value("label").toList(), (QVariantList{"floor", "roof"}));
             EXPECT_EQ(r.value("edgewidth").toDouble(), 2.5);
         },
         [](const ChartElement &el) {
             const auto &layers = static_cast<const Layeredarea &>(el).layers();
             EXPECT_EQ(layers[1]->label(), "roof");
             EXPECT_EQ(layers[0]->get("linewidth").toList().value(0).toDouble(), 2.5);
         }},
    };
    return cases;
}

// Writes the document's figure group to a file and reads it into a new settings store.
Dict reopened(FigureDocument &doc, const QString &element)
{
    // The directory is removed when this object goes. It is declared before the file objects, so
    // they are destroyed first and the path is no longer held open by them.
    QTemporaryDir dir;
    const QString path = dir.filePath("shapes.tvnfig");
    {
        // The inner scope ends the writer's life before the same path is opened for reading below.
        h5::File file = h5::createPyTablesFile(path);
        h5::writeAttribute(file.root().id(), "version", h5::PyValue(figversion()));
        writeFigureGroup(doc.settings(), Dict{{"figtype", "Curvechart1ax"}}, Dict{{"itemname", "fig"}},
                         h5::createPyGroup(file.root(), "fig"));
        file.commit();
    }
    // A new store with its own figure, so whatever the lookup below returns can only have come
    // from the file.
    Chartsettings back(std::make_shared<plot::Figure>(QSizeF(6, 5), 100));
    h5::File file = h5::File::openRead(path);
    const QStringList problems = loadProblemTexts(readFigureGroup(back, file.root().openGroup("fig")));
    EXPECT_TRUE(problems.isEmpty()) << problems.join("; ").toStdString();
    // The element is looked up by its old name, so the name has to survive the file along with the
    // record.
    return back.getartist("ax0", element)->plotparm();
}

}  // namespace

// Every kind runs the same path: draw, open the editor, apply it untouched, edit, press OK, undo,
// redo, save and read back. Each case has a new document, so the undo counts start from zero.
TEST(ShapeEditors, EachControlEditsTheElementAsOneStepThatUndoesRedoesAndIsSaved)
{
    for (const EditCase &c : editCases()) {
        SCOPED_TRACE(c.kind.toStdString());
        FigureDocument doc;
        doc.buildgridspec(1, 1, true);
        const QString name = drawInto(doc, c.kind);
        const RecordTarget target = RecordTarget::ofElement("ax0", name);
        // Taken once and looked at again after OK and after redo, so the checks expect edits to
        // reach this same object.
        const ElementPtr el = doc.settings().getartist("ax0", name);
        const Dict before = doc.record(target);

        // through the window's host: the registry's editor for the element, filled
        QWidget owner;
        // The callback is the way an edited record gets from the window into the document. It
        // holds doc and target by reference, so both must outlive the host's last click.
        ArtistParmSetter *host = setterwidget(*el, &owner, [&](const Dict &rec) { doc.setRecord(target, rec); });
        ElementEditor &editor = *host->setwidget();
        EXPECT_EQ(QString(editor.metaObject()->className()), "tvn::chart::" + c.editorClass);
        // untouched, Apply and OK give back the stored record and add no step
        const Dict untouched = editor.readsetting();
        // Filling the controls and reading them back must not alter anything, not even by
        // rounding. If it did, merely opening an editor and pressing OK would add an undo step.
        EXPECT_FALSE(doc.changes(target, untouched)) << pyRepr(untouched.toVariant()).toStdString();
        host->applyButton()->click();
        EXPECT_EQ(doc.undoStack().count(), 0);

        c.edit(editor);
        // Read before OK is pressed, so this is the editor's view alone; the document's view is
        // taken separately as after, and the two are compared below.
        const Dict edited = editor.readsetting();
        c.record(edited);
        host->okButton()->click();
        // Changing the controls adds no step by itself. All the edits arrive together as one step
        // when OK is pressed.
        ASSERT_EQ(doc.undoStack().count(), 1);
        const Dict after = doc.record(target);
        c.look(*el);
        // the element keeps the record in its own key order (the layer editor gives its labels first)
        QStringList keys = after.keys(), stored = before.keys();
        // Sorting both sides drops the order from the comparison, so for this editor only the set
        // of keys has to match.
        if (c.editorClass == "KDEOutlineform") {
            keys.sort();
            stored.sort();
        }
        // an event raster takes the edited record as its editor reads it
        if (c.editorClass == "EventEditer")
            stored = edited.keys();
        EXPECT_EQ(keys, stored);
        // The loop goes over what the editor gave, so each edited value must have reached the
        // element. Keys that the editor does not show are covered by the key comparison above.
        for (auto it = edited.begin(); it != edited.end(); ++it)
            EXPECT_TRUE(pyEqual(after.value(it.key()), it.value())) << it.key().toStdString();

        doc.undoStack().undo();
        EXPECT_TRUE(pyEqual(doc.record(target).toVariant(), before.toVariant()));
        // The key lists are compared too, so undo has to bring back the order of the keys as well
        // as their values.
        EXPECT_EQ(doc.record(target).keys(), before.keys());
        doc.undoStack().redo();
        EXPECT_TRUE(pyEqual(doc.record(target).toVariant(), after.toVariant()));
        c.look(*el);

        // The document is in its redone state here, so the file must hold the edited record.
        EXPECT_TRUE(pyEqual(reopened(doc, name).toVariant(), after.toVariant()));
    }
}

TEST(ShapeEditors, FormsHoldTheirRowsNamesAndPickers)
{
    // Positions in labels are row numbers from zero, with header rows counted. For the box form
    // row 0 is the header "boxs" and row 2 is "edgecolor", which is why pickerRows starts with 2.
    struct FormCase {
        QString kind;
        QString objectName;
        QStringList labels;  // row by row; "" for a row without a label
        std::vector<int> pickerRows;
    };
    const std::vector<FormCase> cases = {
        {"box",
         "FormBox",
         {"boxs", "linewidth", "edgecolor", "facecolor", "caps", "linewidth", "linecolor", "means", "style", "size",
          "edgewidth", "edgecolor", "facecolor", "medians", "linewidth", "linecolor", "whiskers", "linewidth",
          "linecolor"},
         {2, 3, 6, 11, 12, 15, 18}},
        {"violin",
         "Form",
         {"Polygon", "facecolor", "edgewidth", "edgecolor", "Line", "qlinewidth", "qlinecolor", "clinewidth",
          "clinecolor", "centercolor", "centersize"},
         {1, 3, 6, 8, 9}},
        {"pie",
         "wedgeformForm",
         {"wedgescolor", "lablefont", "lablecolor", "pctfont", "pctcolor", ""},
         {0, 1, 2, 3, 4}},
        {"polygon", "OutlineformForm", {"Polygon"}, {0}},
        {"polygonv2", "Form", {"label", "facecolor", "edgewidth", "edgecolor"}, {1, 3}},
        {"kdePolygon", "KDEPGForm", {"Label", "eval_points", "method", "facecolor", "edgewidth", "edgecolor"}, {3, 5}},
        {"ev", "", {"linestyles", "linewidth", "color", "lineoffsets", "linelengths"}, {2, 3, 4}},
    };
    for (const FormCase &c : cases) {
        SCOPED_TRACE(c.kind.toStdString());
        // The editors are built on an empty record and never filled, so the rows must exist
        // whatever the record holds.
        auto editor = makeEditor(c.kind, Dict{});
        EXPECT_EQ(editor->objectName(), c.objectName);
        auto *form = editor->findChild<QFormLayout *>("formLayout");
        ASSERT_NE(form, nullptr);
        // The counts must agree first, because the loop indexes labels by form row.
        ASSERT_EQ(form->rowCount(), c.labels.size());
        for (int row = 0; row < form->rowCount(); ++row) {
            QLayoutItem *label = form->itemAt(row, QFormLayout::LabelRole);
            const auto *text = label ? qobject_cast<QLabel *>(label->widget()) : nullptr;
            // A row with no label item gives a null QString, which compares equal to the "" in the
            // table.
            EXPECT_EQ(text ? text->text() : QString(), c.labels[row]) << row;
            QLayoutItem *field = form->itemAt(row, QFormLayout::FieldRole);
            const QString cls = field && field->widget() ? field->widget()->metaObject()->className() : QString();
            // Pickers are recognised by exact class name, so a subclass of one of these four would
            // not count. A row without a field widget has an empty name and counts as no picker.
            const bool picker = QStringList{"tvn::widgets::ColorLayout", "tvn::widgets::ColorListLayout",
                                            "tvn::widgets::Fontlayout", "tvn::chart::Numberrow"}
                                    .contains(cls);
            const bool wanted = std::find(c.pickerRows.begin(), c.pickerRows.end(), row) != c.pickerRows.end();
            // Checked in both directions: a picker missing from its row fails, and so does one in
            // a row that should have none.
            EXPECT_EQ(picker, wanted) << row;
        }
    }
    // the header rows are bold in the forms' family
    Quartileform box(Dict{});
    EXPECT_TRUE(box.splinesLabel_9->font().bold());
    EXPECT_EQ(box.splinesLabel_9->font().families(), QStringList{"Microsoft YaHei UI"});
    EXPECT_FALSE(box.label_16->font().bold());
    // the pie's button spans the form and sends the record to the other pies
    Wedgeform pie(Dict{});
    EXPECT_EQ(pie.applyToAllButton(), pie.pbt_applytoall);
    // itemAt returns an item for SpanningRole only if it takes up both columns, so this shows that
    // the button fills the last row.
    EXPECT_EQ(pie.formLayout->itemAt(5, QFormLayout::SpanningRole)->widget(), pie.pbt_applytoall);
    QList<QString> senders;
    QObject::connect(&pie, &ElementEditor::applyall, [&](const QString &name, const Dict &) { senders << name; });
    pie.pbt_applytoall->click();
    // One click sends the signal once, and the name it carries is the form's object name.
    EXPECT_EQ(senders, QList<QString>{"wedgeformForm"});
    // the event editor's size bounds
    EventEditer ev(Dict{});
    EXPECT_EQ(ev.minimumSize(), QSize(400, 0));
    EXPECT_EQ(ev.maximumSize(), QSize(450, 600));
}

// The event editor's labels pass through the catalogue under its class name once, when it is
// built: a language installed later leaves an open editor as it is.
TEST(ShapeEditors, EventEditorLabelsAreSetOnceAtConstruction)
{
    // Answers each lookup with the context and the source joined by a bar, so a label shows both
    // that it was translated and under which class name.
    class MarkTranslator : public QTranslator {
    public:
        QString translate(const char *context, const char *source, const char *, int) const override
        {
            return QLatin1String(context) + '|' + QLatin1String(source);
        }
        // A QTranslator with nothing loaded counts as empty, and installing an empty one sends no
        // language change event. Without this override the open editor would never be put to the
        // test.
        bool isEmpty() const override { return false; }
    };
    const auto labels = [](const EventEditer &e) {
        return QStringList{e.label_0->text(), e.label_s->text(), e.label_1->text(), e.label_2->text(),
                           e.label_3->text()};
    };
    EventEditer before(Dict{});
    MarkTranslator mark;
    QCoreApplication::installTranslator(&mark);
    // Widgets get the language change as a posted event, so the queue is emptied here. Otherwise
    // the first editor's labels would be read before the event had reached it.
    QCoreApplication::sendPostedEvents();
    EventEditer after(Dict{});
    // Both editors are read while the translator is still installed; they differ only in having
    // been built before or after it.
    const QStringList untouched = labels(before), translated = labels(after);
    // Taken out before the checks, so neither a failed check nor a later test meets marked texts.
    QCoreApplication::removeTranslator(&mark);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(untouched, (QStringList{"linestyles", "linewidth", "color", "lineoffsets", "linelengths"}));
    EXPECT_EQ(translated, (QStringList{"EventEditer|linestyles", "EventEditer|linewidth", "EventEditer|color",
                                       "EventEditer|lineoffsets", "EventEditer|linelengths"}));
}

TEST(ShapeEditors, BoxEditorShowsTheGroupsItsRecordHoldsAndMarkersByKind)
{
    const Dict boxOnly{
        {"box",
         Dict{{"linewidth", 1.234}, {"fc", QVariantList{"#ff0000ff", "#00ff00ff"}}, {"ec", "#000000ff"}}.toVariant()}};
    Quartileform form(boxOnly);
    // writesetting fills the controls from the record given to the constructor, and readsetting
    // builds a record from the controls. The caps width set next has no group in the record to go
    // to.
    form.writesetting();
    form.cap_lw->setValue(5);
    const Dict back = form.readsetting();
    // the other rows stay editable but no group comes back that the record lacks
    EXPECT_EQ(back.keys(), QStringList{"box"});
    // The box holds two decimals, so 1.234 comes back as 1.23.
    EXPECT_EQ(back.dict("box").value("linewidth").toDouble(), 1.23);
    EXPECT_EQ(back.dict("box").value("fc").toList().size(), 2);

    // a text marker and a numbered one are different entries, "None" is the last
    const struct {
        QVariant code;
        const char *name;
    } markers[] = {{QStringLiteral("^"), "triangle_up"},
                   {4, "caretleft"},
                   {QStringLiteral("4"), "tri_right"},
                   {QStringLiteral("None"), "nothing"}};
    for (const auto &m : markers) {
        SCOPED_TRACE(m.name);
        Dict rec = boxOnly;
        rec.insert("means",
                   Dict{{"marker", m.code}, {"markersize", 6.0}, {"ec", "#000000ff"}, {"fc", "#ffffffff"}, {"ew", 1.0}}
                       .toVariant());
        Quartileform f(rec);
        f.writesetting();
        EXPECT_EQ(f.comboBox_markerstyle->currentText(), m.name);
        const QVariant got = f.readsetting().dict("means").value("marker");
        // Text must come back as text and a number as a number. The number 4 is caretleft and the
        // text "4" is tri_right, so a code that changed type would change the marker.
        EXPECT_EQ(got.typeId() == QMetaType::QString, m.code.typeId() == QMetaType::QString);
        EXPECT_TRUE(pyEqual(got, m.code));
    }
    // The codes and the names are two lists matched by position, 38 codes long.
    EXPECT_EQ(Quartileform::markerstyle().first.size(), 38);
    EXPECT_EQ(Quartileform::markerstyle().second.back(), "nothing");

    // a marker the list lacks stops before the mean size; a missing group key names the key
    Dict bad = boxOnly;
    bad.insert("means", Dict{{"marker", "Q"}, {"markersize", 6.0}}.toVariant());
    Quartileform wrong(bad);
    EXPECT_THROW(wrong.writesetting(), ValueError);
    // The box still has its starting 0, not the 6 from the record, because the style is set before
    // the size.
    EXPECT_EQ(wrong.markersize->value(), 0.0);
    Quartileform missing(Dict{{"box", Dict{{"linewidth", 1.0}}.toVariant()}});
    EXPECT_THROW(missing.writesetting(), KeyError);
    // The width is written before the missing fc is asked for. A failed fill keeps the rows
    // already done; nothing is rolled back.
    EXPECT_EQ(missing.box_lw->value(), 1.0);
}

TEST(ShapeEditors, NumbersPassThroughTheFormsBoxes)
{
    // widths are held within the boxes' ranges at two decimals; the event width within 0.1 to 10
    const struct {
        double given, read;
    } widths[] = {{1.234, 1.23}, {150, 99.99}, {-1, 0}};
    for (const auto &w : widths) {
        SCOPED_TRACE(w.given);
        Dict rec;
        // Every key first gets a colour, then the inserts below replace the list and the four
        // numbers. Done the other way round, this loop would overwrite them.
        for (const char *key : recordkeys::violin)
            rec.insert(key, "#000000ff");
        rec.insert("pygonfc", QVariantList{"#ff0000ff"});
        for (const char *key : {"edgewidth", "qlinewidth", "clinewidth", "centersize"})
            rec.insert(key, w.given);
        Fiddleform f(rec);
        f.writesetting();
        EXPECT_DOUBLE_EQ(f.readsetting().value("centersize").toDouble(), w.read);
    }
    // Several edge values in one record: an unknown line style, an offset of 120 above the cell
    // range, and a width of 12 that is held at 10.
    const Dict ev{{"linestyles", "wiggly"},
                  {"colors", QVariantList{"#ff0000ff"}},
                  {"lineoffsets", QVariantList{qlonglong(120)}},
                  {"linelengths", QVariantList{1}},
                  {"linewidths", 12.0}};
    EventEditer e(ev);
    e.writesetting();
    const Dict back = e.readsetting();
    // a style the list lacks leaves "solid"; an offset beyond the cells' range is shown as it is
    EXPECT_EQ(back.value("linestyles").toString(), "solid");
    EXPECT_EQ(back.value("linewidths").toDouble(), 10.0);
    EXPECT_EQ(e.lineoffsetsedit->htb()->item(0, 0)->text(), "120");
    // an offset never edited keeps its whole number
    EXPECT_TRUE(pyEqual(back.value("lineoffsets"), QVariantList{120}));
    // In Python 120.0 equals 120, so the type is checked by itself. A cell that was edited reads
    // back as a double instead.
    EXPECT_NE(back.value("lineoffsets").toList().value(0).typeId(), QMetaType::Double);
    Dict low = ev;
    low.insert("linewidths", 0.05);
    EventEditer l(low);
    l.writesetting();
    EXPECT_DOUBLE_EQ(l.readsetting().value("linewidths").toDouble(), 0.1);
    Dict noLengths = ev;
    noLengths.remove("linelengths");
    EventEditer n(noLengths);
    // A missing key stops the fill with a KeyError; no default length is put in its place.
    EXPECT_THROW(n.writesetting(), KeyError);
}

TEST(ShapeEditors, OpacityComesFromTheColourAndAnUntouchedOneKeepsTheStoredValue)
{
    // Hex 4d is 77, giving 77 / 255. A name has no alpha and counts as opaque, so the stored 0.3
    // gives way to 1. For hex 80, which is 128, the stored 0.5 stays because 0.5 * 255 = 127.5
    // rounds to 128; hex 40 is 64, a different byte, so the colour wins.
    const struct {
        const char *why;
        QVariant colour, stored;
        double alpha;
    } cases[] = {
        {"alpha byte 4d, no opacity stored", "#1f77b44d", QVariant(), 77 / 255.0},
        {"a colour without alpha", "red", 0.3, 1.0},
        {"the stored opacity of the same byte", "#1f77b480", 0.5, 0.5},
        {"a stored opacity of another byte", "#1f77b440", 0.5, 64 / 255.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        Outlineform span(Dict{{"fc", c.colour}, {"alpha", c.stored}});
        span.writesetting();
        EXPECT_DOUBLE_EQ(span.readsetting().value("alpha").toDouble(), c.alpha);
        // The second colour is fully transparent, yet the same opacity is expected as for the
        // span, so the list's first colour decides.
        KDEOutlineform layers(Dict{{"label", QVariantList{"a", "b"}},
                                   {"fc", QVariantList{c.colour, "#00000000"}},
                                   {"edgewidth", 1.0},
                                   {"ec", QVariantList{"k", "k"}},
                                   {"alpha", c.stored}});
        layers.writesetting();
        EXPECT_DOUBLE_EQ(layers.readsetting().value("alpha").toDouble(), c.alpha);
    }
    // labels: a blank after a comma stays, two commas give an empty label, a comma splits one
    KDEOutlineform layers(Dict{
        {"label", QVariantList{"a", "b"}}, {"fc", QVariantList{"red"}}, {"edgewidth", 1.0}, {"ec", QVariantList{"k"}}});
    layers.writesetting();
    EXPECT_EQ(layers.lineEdit->text(), "a,b");
    // This record has no num, so the point count and its label are hidden. isHidden is asked
    // because the form is never shown, and isVisible would be false for its other children too.
    EXPECT_TRUE(layers.spinBox_evnum->isHidden());
    EXPECT_TRUE(layers.label_14->isHidden());
    layers.lineEdit->setText("a, b,,c");
    // The text is split at each comma without trimming, and the number of parts is not held to the
    // record's two labels: four come back.
    EXPECT_EQ(layers.readsetting().value("label").toList(), (QVariantList{"a", " b", "", "c"}));
}

TEST(ShapeEditors, ColourListsComeBackAsGivenUntilTheUserTypesARow)
{
    // fractions and names, as an older figure may hold them
    const QVariantList given{QVariantList{1.0, 0.0, 0.0, 0.5}, "red", "#00ff00ff"};
    Fiddleform violin(Dict{{"pygonfc", given},
                           {"edgewidth", 1.0},
                           {"edgecolor", "#000000ff"},
                           {"qlinewidth", 1.0},
                           {"qlinecolor", "k"},
                           {"clinewidth", 1.0},
                           {"clinecolor", "k"},
                           {"centercolor", "w"},
                           {"centersize", 3.0}});
    violin.writesetting();
    // The first entry stays a list of fractions and the second stays a name, although both are
    // shown as colour rows. Turning them into hex on reading would make an untouched form count as
    // changed.
    EXPECT_TRUE(pyEqual(violin.readsetting().value("pygonfc"), given));
    EventEditer events(Dict{{"linestyles", "solid"},
                            {"linewidths", 1.5},
                            {"colors", given},
                            {"lineoffsets", QVariantList{2, 4, 6}},
                            {"linelengths", QVariantList{1, 1, 1}}});
    events.writesetting();
    EXPECT_TRUE(pyEqual(events.readsetting().value("colors"), given));
    // a row the user types over reads back as typed, the others as given
    QLineEdit *first = violin.polygoncolor->rows().front()->lineedit();
    // Ctrl+A selects the old text so that the typed characters replace it. Key events stand for a
    // real user here, since QLineEdit emits textEdited for typing but not for setText.
    QTest::keyClick(first, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(first, "#0000ffff");
    EXPECT_TRUE(pyEqual(violin.readsetting().value("pygonfc"), QVariantList{"#0000ffff", "red", "#00ff00ff"}));
}

TEST(ShapeEditors, PolygonTabsMergeEveryTabAndLeaveTheCallersRecord)
{
    // zorder is a key that the polygon form has no control for; it is here to see what becomes of
    // it.
    const Dict one{
        {"label", "one"}, {"pygonfc", "#ff0000ff"}, {"edgewidth", 1.0}, {"edgecolor", "#000000ff"}, {"zorder", 3}};
    Dict two = one;
    two.insert("label", "two");
    const Dict given{{"first", one.toVariant()}, {"second", two.toVariant()}};
    Outlineformlist tabs(given);
    ASSERT_EQ(tabs.tabwidget()->count(), 2);
    EXPECT_EQ(tabs.tabwidget()->tabText(0), "first");
    EXPECT_EQ(tabs.tabwidget()->tabText(1), "second");
    // A tab's form is reached by its key in the record, and only the second one is changed.
    tabs.columnform("second")->edgewidth->setValue(2.5);
    QList<Dict> sent;
    QObject::connect(&tabs, &Outlineformlist::applyall, [&](const Dict &d) { sent.append(d); });
    tabs.applytoall();
    // One signal carries the merged record of all tabs. The count must hold before the first entry
    // is read.
    ASSERT_EQ(sent.size(), 1);
    const Dict back = sent[0];
    EXPECT_EQ(back.keys(), (QStringList{"first", "second"}));
    EXPECT_EQ(back.dict("second").value("edgewidth").toDouble(), 2.5);
    // a key no tab shows stays with its entry; the caller's record is as it was
    EXPECT_EQ(back.dict("first").value("zorder").toInt(), 3);
    // The edit made in the tab must stay in the tabs' own data, so the record passed in still has
    // its width of 1.
    EXPECT_EQ(given.dict("second").value("edgewidth").toDouble(), 1.0);
    // the single form gives back its four keys alone
    Outlineformtwo form(one);
    form.writesetting();
    // The single form drops zorder, so keeping such keys is the work of the tab list and not of
    // the forms in it.
    EXPECT_EQ(form.readsetting().keys(), (QStringList{"label", "pygonfc", "edgewidth", "edgecolor"}));
    // An entry that is not itself a record is refused while the tabs are being constructed.
    EXPECT_THROW(Outlineformlist(Dict{{"bad", 3}}), TypeError);
}
