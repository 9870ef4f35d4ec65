// The element editors: each fills its controls from its kind's record and reads the same record
// back; the OK / Apply / Cancel host; what an edit does to an element in a chart window.
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include "base/errorboundary.h"
#include "base/errors.h"
#include "chart/axesedit.h"
#include "chart/canvaseditor.h"
#include "chart/chartcore.h"
#include "chart/elementeditors.h"
#include "chart/lineeditors.h"
#include "chart/outlinepanel.h"
#include "chart/stateditors.h"
#include "chartdoc/dataelement.h"
#include "chartdoc/layeredarea.h"
#include "chartfixture.h"

using namespace tvn;
using namespace tvn::chart;
using namespace tvn::chartdoc;
using namespace tvn::chart::testing;

namespace {

// An element of a kind drawn from three points (with an error column for the band).
ElementPtr drawnElement(ChartFixture &f, const QString &kind)
{
    // The fixture's own helper makes the plain line. The kinds below start as blank elements and
    // are drawn by create().
    if (kind == "Line2d")
        return f.curve("ax0", {0, 1, 2}, {1, 3, 2});
    // The cast gives null for an element that is not drawn from data, and the result is used
    // unchecked, so callers must pass a data kind.
    auto el = std::dynamic_pointer_cast<Dataelement>(makeElement(kind));
    Dataelement::Columns cols = {{"x", {0, 1, 2}}, {"y", {1, 3, 2}}};
    // One error value for each of the three points, appended after x and y.
    if (kind == "Line2d_fill")
        cols.push_back({"yerr", {0.5, 0.5, 0.5}});
    QStringList names{"X", "Y"};
    // A stack is named by its layers: with a second y column the names become those of the two y
    // columns, and x has none.
    if (kind == "stackpolygon") {
        cols.push_back({"y", {2, 0, 1}});
        names = QStringList{"low", "high"};
    }
    el->create(f.ax(), cols, names);
    return el;
}

// The kinds the round-trip and apply-to-all tests walk through. Each must be one that
// drawnElement() can draw and makeEditor() knows.
const QStringList kEditedKinds = {"Line2d", "Line2d_fill", "stem", "scatter", "stackpolygon"};

}  // namespace

TEST(ElementEditors, EachEditorGivesBackTheRecordItWasFilledWith)
{
    for (const QString &kind : kEditedKinds) {
        SCOPED_TRACE(kind.toStdString());
        ChartFixture f;
        const ElementPtr el = drawnElement(f, kind);
        // Taken before the editor exists, as the fixed side of the comparison.
        const Dict rec = el->plotparm();
        auto editor = makeEditor(kind, rec);
        // The controls have to be filled before they are read; readsetting() reports what they
        // show, not the record given to the constructor.
        editor->writesetting();
        const Dict back = editor->readsetting();
        // This compares contents and disregards the order of the keys, which is why the order is
        // checked separately below.
        const QStringList diff = recordDifferences(back, rec);
        EXPECT_TRUE(diff.isEmpty()) << diff.join("; ").toStdString();
        // the layer editor reads its keys in its own order (labels first); the others in the record's
        QStringList keys = back.keys(), want = rec.keys();
        if (kind == "stackpolygon") {
            keys.sort();
            want.sort();
        }
        EXPECT_EQ(keys, want);
        // and the element takes it
        el->setPlotparm(back);
    }
}

TEST(ElementEditors, ControlsEditTheRecord)
{
    ChartFixture f;
    auto c = f.curve("ax0", {0, 1}, {1, 0});
    Traceform form(c->plotparm());
    form.writesetting();
    const LineControls &w = form.controls();
    // The list shows a readable caption while the record holds the short code: "Solid" stands for
    // "-" and "Dotted" for ":".
    EXPECT_EQ(w.style->currentText(), "Solid");
    w.width->setValue(3.5);
    w.style->setCurrentIndex(w.style->findText("Dotted"));
    w.marker->setCurrentIndex(w.marker->findText("caretdown"));
    // The last two hex digits are the opacity, here 0x80, that is 128 of 255 or about one half.
    w.color->lineedit()->setText("#00ff0080");
    const Dict rec = form.readsetting();
    EXPECT_EQ(rec.value("linewidth").toDouble(), 3.5);
    EXPECT_EQ(rec.value("linestyle").toString(), ":");
    // the numbered markers stay numbers: 7 is not the text "7"
    EXPECT_EQ(rec.value("markerstyle").typeId(), QMetaType::Int);
    EXPECT_EQ(rec.value("markerstyle").toInt(), 7);
    c->setPlotparm(rec);
    EXPECT_EQ(c->line()->linestyle(), ":");
    EXPECT_EQ(c->detectsetupter().value("linecolor").toString(), "#00ff0080");

    // a band's alpha is the alpha of its colour; a line without a band keeps its line colour
    for (const bool band : {true, false}) {
        SCOPED_TRACE(band);
        auto el = std::dynamic_pointer_cast<Dataelement>(makeElement("Line2d_fill"));
        Dataelement::Columns cols = {{"x", {0, 1}}, {"y", {1, 0}}};
        // Without this column the element is still created, as a line that has no band to colour.
        if (band)
            cols.push_back({"yerr", {0.1, 0.1}});
        el->create(f.ax(), cols, {"X", "Y"});
        Shadedtraceform shaded(el->plotparm());
        shaded.writesetting();
        // The band's colour field is usable just when there is a band.
        EXPECT_EQ(shaded.bandColour()->isEnabled(), band);
        // Set in both rounds, even where the field is disabled, to show that its text is then
        // ignored: without a band the fill colour read back is the line's blue and not this red.
        shaded.bandColour()->lineedit()->setText("#ff000040");
        shaded.controls().color->lineedit()->setText("#0000ffff");
        const Dict pg = shaded.readsetting().dict("fillparm").dict("pgparm");
        // The order of the keys differs between the two cases, so it tells which path built the
        // fill record.
        EXPECT_EQ(pg.keys(), band ? QStringList({"fc", "alpha"}) : QStringList({"alpha", "fc"}));
        // With a band the opacity comes from the typed colour: 0x40 is 64, and 64/255 is about
        // 0.251. Without one the record's own 0.2 stays.
        EXPECT_NEAR(pg.value("alpha").toDouble(), band ? 64 / 255.0 : 0.2, 1e-9);
        EXPECT_EQ(pg.value("fc").toString(), band ? "#ff000040" : "#0000ffff");
    }
}

TEST(ElementEditors, TheStemEditorsMarkerRowsAreTheLineEditors)
{
    ChartFixture f;
    const ElementPtr stem = drawnElement(f, "stem");
    Stalkform form(stem->plotparm());
    Traceform line(drawnElement(f, "Line2d")->plotparm());
    // the same rows under the same captions, in the same order
    auto captions = [](QWidget &w, const MarkerRows &rows) {
        // The casts are unchecked, so this helper suits only forms laid out by a QFormLayout whose
        // captions are QLabels, and each of the listed fields must have a caption.
        auto *layout = static_cast<QFormLayout *>(w.layout());
        QStringList out;
        for (QWidget *field : std::initializer_list<QWidget *>{rows.marker, rows.markersize, rows.edgewidth,
                                                               rows.edgecolor, rows.facecolor, rows.fillstyle})
            out << static_cast<QLabel *>(layout->labelForField(field))->text();
        return out;
    };
    // The line editor's larger set of controls is accepted where MarkerRows is wanted, so both
    // forms can be compared through the same six fields.
    EXPECT_EQ(captions(form, form.markerRows), captions(line, line.controls()));
    form.writesetting();
    form.markerRows.marker->setCurrentIndex(form.markerRows.marker->findText("caretdown"));
    form.markerRows.facecolor->lineedit()->setText("#00ff0080");
    // The stem's marker settings sit in a nested record, unlike those of a line, where the same
    // keys stand at the top level.
    const Dict marker = form.readsetting().dict("markerparm");
    EXPECT_EQ(marker.value("markerstyle").typeId(), QMetaType::Int);
    EXPECT_EQ(marker.value("markerstyle").toInt(), 7);
    stem->setPlotparm(form.readsetting());
    EXPECT_EQ(stem->plotparm().dict("markerparm").value("markerfacecolor").toString(), "#00ff0080");
}

TEST(ElementEditors, LayerEditorEditsLayersAndShowsTheDensityRowsOnlyForADensityRecord)
{
    ChartFixture f;
    const ElementPtr el = drawnElement(f, "stackpolygon");
    KDEOutlineform form(el->plotparm());
    // Shown first because isVisible() is false for any child of a hidden window, and the checks
    // for hidden rows below would then prove nothing.
    form.show();
    form.writesetting();
    // All layer labels share one text field, joined by commas, and are split at the commas again
    // when read.
    EXPECT_EQ(form.lineEdit->text(), "low,high");
    ASSERT_EQ(form.polygonfccolor->rows().size(), 2u);
    ASSERT_EQ(form.polygonedgecolor->rows().size(), 2u);
    EXPECT_FALSE(form.comboBox_method->isVisible());
    EXPECT_FALSE(form.spinBox_evnum->isVisible());
    form.lineEdit->setText("floor,roof");
    // Changes the second layer's fill, whose opacity becomes about 0.5. The record's alpha is
    // expected to remain 0.8, which shows that it follows the first layer alone.
    form.polygonfccolor->rows()[1]->lineedit()->setText("#00ff0080");
    form.edgewidth->setValue(2.5);
    const Dict rec = form.readsetting();
    EXPECT_EQ(rec.keys(), (QStringList{"label", "fc", "edgewidth", "ec", "alpha"}));
    // the opacity is the first fill colour's
    EXPECT_NEAR(rec.value("alpha").toDouble(), 0.8, 1e-9);
    el->setPlotparm(rec);
    // Reads the drawn layers and not the record, so that a change which got no further than the
    // record would fail. The cast holds because a "stackpolygon" element was made above.
    const auto &layers = static_cast<Layeredarea &>(*el).layers();
    EXPECT_EQ(layers[1]->label(), "roof");
    // The line width of a layer is kept as a list, so its first entry is compared.
    EXPECT_EQ(layers[0]->get("linewidth").toList().value(0).toDouble(), 2.5);

    // a density outline's record brings its bandwidth rule and number of points
    Dict density = rec;
    // The presence of these two keys is what separates a density record from a plain stack; the
    // form shows its two extra rows for them.
    density.insert("bw_method", "silverman");
    density.insert("num", 300);
    KDEOutlineform kde(density);
    kde.show();
    kde.writesetting();
    EXPECT_TRUE(kde.comboBox_method->isVisible());
    EXPECT_EQ(kde.comboBox_method->currentText(), "silverman");
    kde.spinBox_evnum->setValue(120);
    const Dict back = kde.readsetting();
    EXPECT_EQ(back.keys(), (QStringList{"label", "fc", "edgewidth", "ec", "alpha", "bw_method", "num"}));
    EXPECT_EQ(back.value("num").toInt(), 120);
    // a bandwidth the list does not hold leaves the list on its item and comes back as stored
    // until another rule is picked
    for (const QVariant &bw : {QVariant(0.35), QVariant(2), QVariant("median")}) {
        SCOPED_TRACE(bw.toString().toStdString());
        // Replaces the value under the same key, so each round starts from an otherwise equal
        // record.
        density.insert("bw_method", bw);
        KDEOutlineform other(density);
        other.show();
        ASSERT_NO_THROW(other.writesetting());
        EXPECT_EQ(other.comboBox_method->currentText(), "scott");
        // Editing an unrelated field makes the form build a changed record, and the bandwidth it
        // cannot show must survive that.
        other.lineEdit->setText("a,b");
        const Dict kept = other.readsetting();
        // Value and kind are both compared, so an integer 2 may not come back as a floating-point
        // 2.
        EXPECT_TRUE(pyEqual(kept.value("bw_method"), bw) && pyKind(kept.value("bw_method")) == pyKind(bw));
        // The key press picks the next item as a user would, from "scott" to "silverman". From
        // then on the picked rule replaces the stored one.
        other.comboBox_method->setFocus();
        QTest::keyClick(other.comboBox_method, Qt::Key_Down);
        EXPECT_EQ(other.readsetting().value("bw_method"), QVariant("silverman"));
    }
}

TEST(ElementEditors, ApplyToAllSendsTheEditorsNameAndRecordAndNothingListensInTheHost)
{
    for (const QString &kind : kEditedKinds) {
        SCOPED_TRACE(kind.toStdString());
        ChartFixture f;
        const ElementPtr el = drawnElement(f, kind);
        auto editor = makeEditor(kind, el->plotparm());
        // The editor sends its object name with the signal, so the name has to be set before the
        // click. It joins the axes name and the element name, as in "ax0/line0".
        editor->setObjectName("ax0/" + el->name());
        editor->writesetting();
        QList<std::pair<QString, Dict>> sent;
        QObject::connect(editor.get(), &ElementEditor::applyall, [&](const QString &name, const Dict &rec) {
            sent.append({name, rec});
        });
        // The layer editor has no such button and reports null, so there is nothing to click for
        // this kind.
        if (kind == "stackpolygon") {
            EXPECT_EQ(editor->applyToAllButton(), nullptr);
            continue;
        }
        ASSERT_NE(editor->applyToAllButton(), nullptr);
        editor->applyToAllButton()->click();
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent[0].first, "ax0/" + el->name());
        // The record is sent as the controls stand at the click, so reading the editor again must
        // give an equal one.
        EXPECT_TRUE(pyEqual(sent[0].second.toVariant(), editor->readsetting().toVariant()));
    }
    // in the host dialog the button sends nothing anywhere: no record reaches the element
    ChartFixture f;
    auto c = f.curve("ax0", {0, 1}, {1, 0});
    QWidget owner;
    int applied = 0;
    ArtistParmSetter *host = setterwidget(*c, &owner, [&](const Dict &) { ++applied; });
    // The width is changed first so that there is something to apply. An unchanged record is never
    // handed on by setterwidget(), and the zero below would then prove nothing about the button.
    static_cast<Traceform *>(host->setwidget())->controls().width->setValue(4);
    host->setwidget()->applyToAllButton()->click();
    EXPECT_EQ(applied, 0);
    host->close();
}

TEST(ElementEditors, ScatterMarkerListShowsEveryMarkerAsItDraws)
{
    ChartFixture f;
    const ElementPtr el = drawnElement(f, "scatter");
    Dotform form(el->plotparm());
    const QComboBox *markers = form.controls().marker;
    // One list entry for each row of the marker table, so the loop below covers them all.
    ASSERT_EQ(markers->count(), int(markerTable().size()));
    for (int i = 0; i < markers->count(); ++i) {
        SCOPED_TRACE(markers->itemText(i).toStdString());
        const QIcon icon = markers->itemIcon(i);
        ASSERT_FALSE(icon.isNull());
        // drawn, not an empty square: "nothing" alone shows no ink
        const QImage shot = icon.pixmap(24, 24).toImage();
        bool ink = false;
        // Looks for one pixel that is not fully transparent and stops at the first; colour and
        // shape do not matter here.
        for (int y = 0; y < shot.height() && !ink; ++y)
            for (int x = 0; x < shot.width() && !ink; ++x)
                ink = qAlpha(shot.pixel(x, y)) > 0;
        EXPECT_EQ(ink, markers->itemText(i) != "nothing");
    }
}

TEST(ElementEditors, RecordsTheEditorCannotShowFailWithoutADialog)
{
    ChartFixture f;
    auto c = f.curve("ax0", {0, 1}, {1, 0});
    // A record the line editor accepts. Several cases copy it and spoil a single entry, so that
    // this entry is the cause of the failure.
    const Dict good = c->plotparm();
    // The lambdas in this table are called on the spot, so the records are complete before the
    // loop starts and no case sees another's change.
    const struct {
        const char *why;
        QString kind;
        Dict rec;
    } cases[] = {
        {"style not in the list", "Line2d",
         [&] {
             Dict d = good;
             d.insert("linestyle", "wiggly");
             return d;
         }()},
        {"marker 3 as a number is another marker than '3'", "scatter",
         [&] {
             Dict d = markerRecord(*c->line());
             d.insert("markerstyle", 13);
             return d;
         }()},
        {"missing key", "Line2d",
         [&] {
             Dict d = good;
             d.remove("drawstyle");
             return d;
         }()},
        {"band without its fill record", "Line2d_fill", Dict{{"lineparm", good.toVariant()}}},
        {"stem without its base line", "stem", Dict{{"label", "s"}}},
        // a layer's label is shown in the joined line: a number there is no label
        {"layer label that is no text", "stackpolygon",
         [&] {
             Dict d = drawnElement(f, "stackpolygon")->plotparm();
             d.insert("label", QVariantList{"low", 2});
             return d;
         }()},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.why);
        // Building the editor stands outside the expectation on purpose: it must succeed, and the
        // record is to be refused when the controls are filled.
        auto editor = makeEditor(k.kind, k.rec);
        EXPECT_ANY_THROW(editor->writesetting());
    }
    // An unknown kind fails earlier than a bad record, already when the editor or its host is
    // constructed.
    EXPECT_THROW(makeEditor("hist", good), KeyError);
    EXPECT_THROW(ArtistParmSetter(good, "hist"), KeyError);
}

TEST(ElementEditors, HostSendsOnApplyAndOkAndNothingOnCancel)
{
    ChartFixture f;
    auto c = f.curve("ax0", {0, 1}, {1, 0});
    QWidget owner;
    QList<std::pair<Dict, bool>> sent;
    {
        // Kept in a scope of its own because closing the dialog schedules its deletion, after
        // which this plain pointer must not be used.
        auto *host = new ArtistParmSetter(c->plotparm(), "Line2d", &owner);
        QObject::connect(host, &ArtistParmSetter::parmSignal, [&](const Dict &d, bool ok) { sent.append({d, ok}); });
        host->writesetting();
        host->show();
        EXPECT_TRUE(host->testAttribute(Qt::WA_DeleteOnClose));
        EXPECT_EQ(host->windowModality(), Qt::WindowModal);
        host->applyButton()->click();
        ASSERT_EQ(sent.size(), 1);
        // The flag that goes with the record says whether the dialog closes: false for Apply and
        // true for OK.
        EXPECT_FALSE(sent[0].second);
        EXPECT_TRUE(host->isVisible());
        host->cancelButton()->click();
        // Still the one record from Apply. That record was unchanged, which shows that the host
        // itself sends whatever it holds; leaving out unchanged records is the work of
        // setterwidget().
        EXPECT_EQ(sent.size(), 1);
    }
    // A QPointer turns null when its object is destroyed, which lets the end of the test observe
    // the deletion without touching a dead dialog.
    QPointer<ArtistParmSetter> host = new ArtistParmSetter(c->plotparm(), "Line2d", &owner);
    QObject::connect(host, &ArtistParmSetter::parmSignal, [&](const Dict &d, bool ok) { sent.append({d, ok}); });
    host->writesetting();
    host->show();
    host->okButton()->click();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_TRUE(sent[1].second);
    EXPECT_TRUE(pyEqual(sent[1].first.toVariant(), c->plotparm().toVariant()));
    // The delete-on-close attribute only posts a deferred deletion, and no event loop runs here to
    // carry it out, so it is sent by hand.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(host.isNull());
}

TEST(ElementEditors, UnchangedLinesAndStemsAreNotAppliedAgain)
{
    const Dict stored{{"linelabel", "a"}, {"linewidth", 1.5}};
    Dict changed = stored;
    changed.insert("linewidth", 2.0);
    // one rule for every kind: by content, whatever objects hold the values
    EXPECT_TRUE(keepsRecord(stored, stored));
    // A separately built record with the same entries counts as kept; the comparison is not one of
    // identity.
    EXPECT_TRUE(keepsRecord(stored, Dict{{"linelabel", "a"}, {"linewidth", 1.5}}));
    EXPECT_FALSE(keepsRecord(stored, changed));

    ChartFixture f;
    auto c = f.curve("ax0", {0, 1}, {1, 0});
    QWidget owner;
    QList<Dict> applied;
    // The callback does what a chart window would do, recording the call and giving the record to
    // the element, so both the number of calls and their effect can be checked.
    ArtistParmSetter *host = setterwidget(*c, &owner, [&](const Dict &d) {
        applied.append(d);
        c->setPlotparm(d);
    });
    EXPECT_EQ(host->windowTitle(), "line0 Parameter Setting");
    EXPECT_TRUE(host->isVisible());
    // Nothing has been edited yet, so the record equals the element's own and the callback must
    // not run.
    host->applyButton()->click();
    EXPECT_TRUE(applied.isEmpty());
    static_cast<Traceform *>(host->setwidget())->controls().width->setValue(4);
    host->applyButton()->click();
    ASSERT_EQ(applied.size(), 1);
    EXPECT_EQ(c->line()->linewidth(), 4.0);
    // OK after that Apply, nothing changed since: nothing more is applied
    host->okButton()->click();
    // The applied record has become the new basis of comparison: OK sends width 4 again, finds it
    // equal and leaves the count at one.
    EXPECT_EQ(applied.size(), 1);
}

TEST(ElementEditors, DoubleClickInTheTreeEditsTheElementAsOneUndoStep)
{
    auto w = std::make_unique<Fig2DCore>();
    w->setEditorHost(std::make_shared<ElementEditorHost>());
    w->buildgridspec(1, 1, true);
    auto c = Xycurve::create(w->settings().axesItem("ax0").ax, {0, 1, 2}, {0, 1, 4}, {"X", "Y"});
    // The element must be registered before treeInit() builds the tree, as the node "line0" looked
    // for below comes from this entry.
    w->settings().addartist("ax0", "line0", c);
    w->treeInit();
    w->show();
    QTreeWidgetItem *item = nullptr;
    for (QTreeWidgetItemIterator it(w->tree()); *it; ++it)
        if ((*it)->text(0) == "line0")
            item = *it;
    ASSERT_TRUE(item);
    // The signal is emitted directly, which spares the test from working out where the row lies on
    // screen.
    emit w->tree()->itemDoubleClicked(item, 0);
    // The dialog is created as a child of the window, so it can be found there although the double
    // click returns nothing.
    ArtistParmSetter *host = w->findChild<ArtistParmSetter *>();
    ASSERT_TRUE(host);
    EXPECT_TRUE(host->isVisible());
    // The record is copied before the edit, to be compared with what undo restores.
    const Dict before = c->plotparm();
    auto *form = static_cast<Traceform *>(host->setwidget());
    form->controls().style->setCurrentIndex(form->controls().style->findText("dashed"));
    host->okButton()->click();
    EXPECT_EQ(c->line()->linestyle(), "--");
    EXPECT_EQ(w->undoStack().count(), 1);
    w->undoStack().undo();
    EXPECT_TRUE(pyEqual(c->plotparm().toVariant(), before.toVariant()));
    // The drawn line is checked along with the record, since undo has to reach the artist as well.
    EXPECT_EQ(c->line()->linestyle(), "-");
}

TEST(EditorRegistry, OneOrderedTableWithSharedClassesAndUnbuiltKindsRefused)
{
    // The order is part of the check: the table is walked from front to back and compared as a
    // list, so a moved row fails like a missing one.
    const QStringList order = {"SNS_DIS",        "Line2d_fill",
                               "Hist2d",         "Line2d",
                               "histpatch",      "Columnbinchart",
                               "polygon",        "polygonv2",
                               "kdePolygon",     "stackpolygon",
                               "histmesh",       "scatterkde",
                               "scatterkde2",    "scatter",
                               "barpatch",       "errorbar",
                               "barpatchsets",   "quadmesh",
                               "colormesh",      "heatmesh",
                               "QuadContourSet", "QuadContourSetfill",
                               "violin",         "box",
                               "ellipse",        "ev",
                               "stem",           "pie",
                               "scatter3d",      "line3d",
                               "surface3d"};
    QStringList keys;
    QMap<QString, QString> classOf;
    for (const EditorKind &k : artristwholefigtreeer()) {
        keys << k.artisttype;
        classOf[k.artisttype] = k.editorClass;
    }
    EXPECT_EQ(keys, order);
    // Each pair names two kinds edited by the same class. Kinds that share a class must be able to
    // have their records shown by the same controls.
    for (auto [a, b] : {std::pair{"heatmesh", "quadmesh"},
                        {"surface3d", "quadmesh"},
                        {"scatter3d", "scatter"},
                        {"line3d", "Line2d"},
                        {"stackpolygon", "kdePolygon"},
                        {"histmesh", "Columnbinchart"},
                        {"QuadContourSetfill", "QuadContourSet"}})
        EXPECT_EQ(classOf[a], classOf[b]) << a;

    // a kind that is no key and a key in another case fail the same way, and no host is built
    for (const char *kind : {"wireframe3d", "TextNote", "line2d", "InfSpan"}) {
        // "wireframe3d" and "TextNote" are real element kinds, so being in the element catalogue
        // does not imply having an editor; a caller must ask hasEditor() or expect the KeyError.
        EXPECT_FALSE(hasEditor(kind)) << kind;
        try {
            makeEditor(kind, Dict{});
            ADD_FAILURE() << kind;
        } catch (const KeyError &e) {
            EXPECT_EQ(QString(e.what()), QStringLiteral("'%1'").arg(kind));
        }
        EXPECT_THROW(ArtistParmSetter(Dict{}, kind), KeyError);
    }
    // every built kind gives a new editor of its class at each lookup (an editor that needs its
    // record to be built is checked by the tests of its own form)
    for (const EditorKind &k : artristwholefigtreeer()) {
        EXPECT_TRUE(k.make) << k.artisttype.toStdString();
        // A row without a maker cannot be called and was already reported by the line above. The
        // distribution row has its own test below.
        if (!k.make || k.artisttype == "SNS_DIS")
            continue;
        try {
            // Two lookups must give two objects: a shared editor would show one element's record
            // in another element's dialog.
            auto one = makeEditor(k.artisttype, Dict{}), two = makeEditor(k.artisttype, Dict{});
            EXPECT_NE(one.get(), two.get());
            // The class name Qt reports includes the namespace, while the table holds the bare
            // name, so the prefix is added before comparing.
            EXPECT_EQ(QString(one->metaObject()->className()), "tvn::chart::" + k.editorClass)
                << k.artisttype.toStdString();
        } catch (const Error &) {
        }
    }
}

TEST(EditorRegistry, TheDistributionRowHostsTheDistributionDialog)
{
    // the dialog's own settings: the defaults and the column list of a sheet of three columns
    Dict base{{"x", "A"},
              {"y", QVariant()},
              {"hue", QVariant()},
              {"row", QVariant()},
              {"col", QVariant()},
              {"kind", "hist"},
              {"rug", false},
              {"color", "#1f77b4ff"},
              {"hue_norm",
               Dict{{"normtype", "Normalize"}, {"value", Dict{{"vmax", 0}, {"vmin", 1}}.toVariant()}}.toVariant()},
              {"palette", "Set2"},
              {"log_scale", false}};
    // The two inner lists of "datalist" run in parallel, shown names first and column keys second,
    // with "None" paired to a null. The stored x "A" is therefore shown as "Time", its partner at
    // the same position.
    const Dict dispsetting{{"baseparm", base.toVariant()},
                           {"datalist", QVariantList{QVariantList{"Time", "Current", "state", "None"},
                                                     QVariantList{"A", "B", "C", QVariant()}}}};
    EXPECT_TRUE(hasEditor("SNS_DIS"));
    // The editor can be built without a record; it fails when it is filled, because the keys it
    // needs are absent.
    EXPECT_THROW(makeEditor("SNS_DIS", Dict{})->writesetting(), KeyError);

    QWidget owner;
    ArtistParmSetter host(dispsetting, "SNS_DIS", &owner);
    std::vector<std::pair<Dict, bool>> sent;
    QObject::connect(&host, &ArtistParmSetter::parmSignal,
                     [&](const Dict &parm, bool closes) { sent.emplace_back(parm, closes); });
    host.writesetting();
    host.show();
    auto *dialog = host.findChild<SNSDISEditer *>();
    ASSERT_NE(dialog, nullptr);
    // shown inside the host, which gives the buttons
    EXPECT_FALSE(dialog->isWindow());
    // The host has OK, Apply and Cancel of its own, so the dialog's button row must stay hidden or
    // the user would see two sets.
    EXPECT_FALSE(dialog->buttonBox->isVisible());
    EXPECT_EQ(dialog->combox_xdata->currentText(), "Time");
    EXPECT_EQ(dialog->comboBox_cmap->currentText(), "Set2");
    dialog->combox_ydata->setCurrentText("Current");
    QTest::mouseClick(host.findChild<QPushButton *>("bt_apply"), Qt::LeftButton);
    QTest::mouseClick(host.findChild<QPushButton *>("bt_ok"), Qt::LeftButton);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_FALSE(sent[0].second);
    EXPECT_TRUE(sent[1].second);
    // What is sent back is the shown name "Time", not the key "A" that went in.
    EXPECT_EQ(sent[1].first.value("x"), QVariant("Time"));
    EXPECT_EQ(sent[1].first.value("y"), QVariant("Current"));
    EXPECT_EQ(sent[1].first.value("palette"), QVariant("Set2"));
    // The second click, on OK, also closes the host; after Apply alone it would still be open.
    EXPECT_FALSE(host.isVisible());
}

TEST(ElementEditors, OpenEditorsShowWhatAnUndoPutsBack)
{
    // the element, axes and figure editors opened from the tree each make one step with Apply;
    // undone and redone while they stay open, each shows the record the figure holds again
    auto w = std::make_unique<Fig2DCore>();
    w->buildgridspec(1, 1, true);
    auto c = Xycurve::create(w->settings().axesItem("ax0").ax, {0, 1, 2}, {0, 1, 4}, {"X", "Y"});
    w->settings().addartist("ax0", "line0", c);
    w->treeInit();
    w->show();
    // Finds a tree row by the text of its first column and gives null when there is none, so each
    // use asserts the result.
    const auto node = [&](const QString &text) {
        for (QTreeWidgetItemIterator it(w->tree()); *it; ++it)
            if ((*it)->text(0) == text)
                return *it;
        // The cast gives both returns the same pointer type, which a lambda with a deduced return
        // type requires.
        return static_cast<QTreeWidgetItem *>(nullptr);
    };
    // Each row gives the tree node to open, the way to a text field in its editor and the text to
    // type. The casts in the field functions rely on that node opening exactly that dialog type.
    const struct {
        const char *node;
        std::function<QLineEdit *(QDialog *)> field;  // a text the editor shows
        const char *typed;
    } cases[] = {
        {"line0",
         [](QDialog *d) {
             return static_cast<Traceform *>(static_cast<ArtistParmSetter *>(d)->setwidget())->controls().label;
         },
         "first run"},
        {"ax0",
         [](QDialog *d) { return static_cast<AxesEdit *>(static_cast<AxesParmSetter *>(d)->setwidget())->axtitleEdit; },
         "run 7"},
        {"Figure", [](QDialog *d) { return static_cast<CanvasParmSetter *>(d)->setwidget()->figfc->lineedit(); },
         "#ff0000ff"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.node);
        // Starts every round from an empty stack, so the count of one below refers to this
        // editor's Apply alone.
        w->undoStack().clear();
        QTreeWidgetItem *item = node(k.node);
        ASSERT_TRUE(item);
        emit w->tree()->itemDoubleClicked(item, 0);
        QDialog *open = nullptr;
        // Only visible direct children count, so a dialog hidden in the window or nested in
        // another one is not taken for the editor just opened.
        for (QDialog *d : w->findChildren<QDialog *>(QString(), Qt::FindDirectChildrenOnly))
            if (d->isVisible())
                open = d;
        ASSERT_TRUE(open);
        QLineEdit *field = k.field(open);
        const QString before = field->text();
        // Selecting the old text first makes the typed characters replace it instead of being
        // added to it.
        field->selectAll();
        QTest::keyClicks(field, k.typed);
        open->findChild<QPushButton *>("bt_apply")->click();
        ASSERT_EQ(w->undoStack().count(), 1);
        w->undoStack().undo();
        // The same field pointer is read without reopening anything, so the open editor itself
        // must have been refilled by the undo.
        EXPECT_EQ(field->text(), before);
        w->undoStack().redo();
        EXPECT_EQ(field->text(), k.typed);
        open->close();
        // Carries out a deletion scheduled by closing, so that the next round does not start with
        // this editor still among the window's children.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST(ElementEditors, ARefusedRecordIsRefusedAgainWhenSentAgain)
{
    // a record the figure refuses leaves no step and is not taken as sent: sending it again is
    // refused (and said) again, not skipped as unchanged
    QStringList reports;
    // The reporter is set for the whole program and writes into a local list, so it must be taken
    // out again before that list goes out of scope.
    setErrorReporter([&](const ErrorReport &r) { reports << r.text; });
    auto w = std::make_unique<Fig2DCore>();
    w->buildgridspec(1, 1, true);
    auto c = Xycurve::create(w->settings().axesItem("ax0").ax, {0, 1, 2}, {0, 1, 4}, {"X", "Y"});
    w->settings().addartist("ax0", "line0", c);
    w->treeInit();
    w->show();
    for (QTreeWidgetItemIterator it(w->tree()); *it; ++it)
        if ((*it)->text(0) == "line0")
            emit w->tree()->itemDoubleClicked(*it, 0);
    ArtistParmSetter *host = w->findChild<ArtistParmSetter *>();
    ASSERT_TRUE(host);
    // The text is no colour name, so the record is sent but the figure cannot take it.
    static_cast<Traceform *>(host->setwidget())->controls().color->lineedit()->setText("blueish");
    host->applyButton()->click();
    // The second press sends the same record. Had the first been noted as applied, this one would
    // be dropped as unchanged and just one report would arrive.
    host->applyButton()->click();
    // Restored ahead of the checks and the closing, so nothing reported later reaches the list.
    setErrorReporter({});
    EXPECT_EQ(reports.size(), 2) << reports.join("; ").toStdString();
    // A refused record must not leave an undo step, since there would be no change for it to take
    // back.
    EXPECT_EQ(w->undoStack().count(), 0);
    host->close();
}
