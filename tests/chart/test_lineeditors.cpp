// The line, band, stem, marker-cloud and ellipse editors on their forms: what each form holds, and
// one table of edits made from a real chart window: each control changed once, the record that
// comes back, the undo step, and the figure file written after it.
#include <functional>

#include <QApplication>
#include <QDialogButtonBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "chart/bareditors.h"
#include "chart/chartcore.h"
#include "chart/lineeditors.h"
#include "chartdoc/chartelement.h"
#include "chartdoc/elementcatalogue.h"
#include "chartdoc/figfile.h"
#include "chartdoc/figuredocument.h"
#include "chartdoc/guides.h"
#include "chartfixture.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"

using namespace tvn;
using namespace tvn::chart;
using namespace tvn::chartdoc;
using namespace tvn::chart::testing;

namespace {

// Records the context of every lookup, and answers none.
class ContextSpy : public QTranslator {
public:
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        // A source text may be looked up under several contexts, and the multimap keeps them all.
        // The method is const, which is why the map is mutable.
        seen.insert(QString::fromLatin1(source), QString::fromLatin1(context));
        // A null string tells Qt that this translator has no answer, so the form still shows its
        // source texts and the text checks hold.
        return {};
    }
    // A QTranslator with nothing loaded reports itself as empty; this one claims content so that
    // it counts as a working translator.
    bool isEmpty() const override { return false; }
    mutable QMultiMap<QString, QString> seen;
};

QFormLayout *formOf(QWidget *w)
{
    return w->findChild<QFormLayout *>(QStringLiteral("formLayout"));
}

QString labelText(QFormLayout *form, int row, QFormLayout::ItemRole role = QFormLayout::LabelRole)
{
    // An empty cell has no item, and a cell holding a layout has no widget; both come back as an
    // empty string, as does a widget that is no label.
    QLayoutItem *item = form->itemAt(row, role);
    auto *label = item ? qobject_cast<QLabel *>(item->widget()) : nullptr;
    return label ? label->text() : QString();
}

}  // namespace

TEST(LineEditorForms, EachFormHasItsNameSizeRowsHeadingsAndPickers)
{
    // Rows count from 0. Each entry gives the fixed facts of one form, so a row added to a form
    // shifts the numbers in colourRows and headings as well as the total.
    const struct {
        QString kind, name;
        QSize size, maxSize;
        int rows;
        std::vector<int> colourRows;
        std::vector<std::pair<int, QString>> headings;  // row and text, bold
        bool headingFamily;                             // "Microsoft YaHei UI" set on the headings
        QString applyText;
        std::vector<std::pair<QString, int>> lists;  // combo box and its number of entries
    } forms[] = {
        {"Line2d",
         "TraceformForm",
         {400, 469},
         {450, 469},
         14,
         {5, 10, 11},
         {{1, "Line"}, {6, "Marker"}},
         false,
         "Applied to all Lines",
         {{"comboBox_linestyle", 5}, {"comboBox_drawstyle", 5}, {"comboBox_markerstyle", 38}, {"comboBox_fs", 6}}},
        {"Line2d_fill",
         "ShadedtraceformForm",
         {400, 469},
         {450, 469},
         15,
         {5, 10, 11},
         {{1, "Line"}, {6, "Marker"}, {13, "Polygon"}},
         true,
         "Applied to all Lines",
         {{"comboBox_linestyle", 5}, {"comboBox_drawstyle", 5}, {"comboBox_markerstyle", 38}, {"comboBox_fs", 6}}},
        {"stem",
         "stalkformForm",
         {400, 538},
         {450, 600},
         17,
         {5, 6, 11, 15},
         {{1, "Marker"}, {8, "stemline"}, {12, "baseline"}},
         true,
         "Applied to all stem",
         {{"comboBox_markerstyle", 38}, {"comboBox_fs", 6}, {"comboBox_linestyle", 5}, {"comboBox_baselinestyle", 5}}},
        {"scatter",
         "DotformForm",
         {400, 320},
         {450, 469},
         9,
         {5, 6},
         {{1, "Marker"}},
         true,
         "Applied to all scatter",
         {{"comboBox_markerstyle", 38}, {"comboBox_fs", 6}}},
        {"ellipse",
         "ovaldotformForm",
         {400, 579},
         {450, 600},
         22,
         {9, 10, 18, 19},
         {{2, "Marker"}, {13, "ellipse"}},
         true,
         "Applied to all scatter",
         {{"comboBox_markerstyle", 38}, {"comboBox_fs", 6}, {"comboBox_linestyle", 5}}},
        {"histpatch",
         "BinstackformForm",
         {400, 435},
         {450, 469},
         14,
         {6, 7},
         {{1, "Bins"}},
         true,
         "Applied to all hist",
         {{"binstg", 8}, {"histtype", 4}, {"comboBox_fs", 2}, {"comboBox", 21}}},
    };
    for (const auto &f : forms) {
        SCOPED_TRACE(f.kind.toStdString());
        ContextSpy spy;
        // The spy is installed only while the editor is built, so it records the lookups of that
        // one form. It must be taken out again before it goes out of scope at the end of the pass.
        QCoreApplication::installTranslator(&spy);
        std::unique_ptr<ElementEditor> editor = makeEditor(f.kind, Dict{});
        QCoreApplication::removeTranslator(&spy);
        EXPECT_EQ(editor->objectName(), f.name);
        EXPECT_EQ(editor->windowTitle(), "Form");
        EXPECT_EQ(editor->size(), f.size);
        EXPECT_EQ(editor->minimumSize(), QSize(400, 0));
        EXPECT_EQ(editor->maximumSize(), f.maxSize);
        // every text of the form is looked up under the form's own name
        ASSERT_FALSE(spy.seen.isEmpty());
        // Only the window title and the apply button's text are checked for their context; other
        // lookups made during the build may come from elsewhere and are passed over.
        for (auto it = spy.seen.begin(); it != spy.seen.end(); ++it)
            if (it.key() == "Form" || it.key() == f.applyText) {
                EXPECT_EQ(it.value(), f.name) << it.key().toStdString();
            }
        QFormLayout *form = formOf(editor.get());
        ASSERT_TRUE(form);
        EXPECT_EQ(form->rowCount(), f.rows);
        for (int row : f.colourRows) {
            QLayoutItem *item = form->itemAt(row, QFormLayout::FieldRole);
            ASSERT_TRUE(item && item->widget()) << row;
            EXPECT_TRUE(qobject_cast<ColorLayout *>(item->widget())) << row;
        }
        for (const auto &[row, text] : f.headings) {
            QLayoutItem *item = form->itemAt(row, QFormLayout::LabelRole);
            // A heading may sit in the label cell or span both columns. The label cell of a
            // spanning row is empty, so the second lookup finds it there.
            if (!item)
                item = form->itemAt(row, QFormLayout::SpanningRole);
            ASSERT_TRUE(item && item->widget()) << row;
            auto *heading = qobject_cast<QLabel *>(item->widget());
            ASSERT_TRUE(heading);
            EXPECT_EQ(heading->text(), text);
            EXPECT_TRUE(heading->font().bold()) << row;
            EXPECT_EQ(heading->font().families().contains("Microsoft YaHei UI"), f.headingFamily) << row;
        }
        ASSERT_TRUE(editor->applyToAllButton());
        EXPECT_EQ(editor->applyToAllButton()->objectName(), "pbt_applytoall");
        EXPECT_EQ(editor->applyToAllButton()->text(), f.applyText);
        for (const auto &[name, count] : f.lists) {
            auto *box = editor->findChild<QComboBox *>(name);
            ASSERT_TRUE(box) << name.toStdString();
            EXPECT_EQ(box->count(), count) << name.toStdString();
        }
    }

    // the rows the Parts place by number: the band's colour beside its caption inside row 13, the
    // ellipse's number of deviations below the apply button's row, the histogram's empty row 12
    Shadedtraceform band(Dict{});
    // The field of row 13 is a layout and not a widget, so the check of the colour rows above
    // could not find the picker; that is why the table leaves row 13 out and it is checked here.
    EXPECT_EQ(band.formLayout->itemAt(13, QFormLayout::FieldRole)->layout(), band.gridLayout);
    EXPECT_EQ(band.gridLayout->itemAtPosition(0, 0)->widget(), band.label_12);
    EXPECT_EQ(band.gridLayout->itemAtPosition(0, 1)->widget(), band.pgfc);
    EXPECT_EQ(band.formLayout->itemAt(14, QFormLayout::SpanningRole)->widget(), band.pbt_applytoall);
    Ovaldotform oval(Dict{});
    // The caption is in row 20 and the button in row 21, the last of the form's 22 rows.
    EXPECT_EQ(labelText(oval.formLayout, 20), "n_std");
    EXPECT_EQ(oval.formLayout->itemAt(21, QFormLayout::FieldRole)->widget(), oval.pbt_applytoall);
    for (int empty : {1, 4, 6, 8, 12, 15, 17})
        EXPECT_FALSE(oval.formLayout->itemAt(empty, QFormLayout::LabelRole)) << empty;
    EXPECT_DOUBLE_EQ(oval.nstd->value(), 3.0);
    // One step down from 0.6 lands on 0.5 and a second one stays there, so 0.5 is the lower bound
    // of the box.
    oval.nstd->setValue(0.6);
    oval.nstd->stepDown();
    EXPECT_DOUBLE_EQ(oval.nstd->value(), 0.5);
    oval.nstd->stepDown();
    EXPECT_DOUBLE_EQ(oval.nstd->value(), 0.5);
    Binstackform hist(Dict{});
    EXPECT_FALSE(hist.formLayout->itemAt(12, QFormLayout::LabelRole));
    // With an empty record the bin width stands at -1 and cannot be typed over.
    EXPECT_DOUBLE_EQ(hist.binwidth->value(), -1.0);
    EXPECT_TRUE(hist.binwidth->isReadOnly());
    EXPECT_EQ(hist.binmin->minimum(), -1e52);
    EXPECT_EQ(hist.binmax->minimum(), -1e43);
}

TEST(LineEditors, CodesKeepTheirTypeAndNumbersTheBoxesRange)
{
    Traceform form(Dict{});
    // a new editor reads back the first entry of every list
    const Dict fresh = form.readsetting();
    // The list comparison fixes the order of the keys too, not only which ones there are.
    EXPECT_EQ(fresh.keys(),
              (QStringList{"linelabel", "linewidth", "linestyle", "drawstyle", "linecolor", "markerstyle", "markersize",
                           "markeredgewidth", "markeredgecolor", "markerfacecolor", "fillstyle"}));
    EXPECT_EQ(fresh.value("linestyle"), "-");
    EXPECT_EQ(fresh.value("markerstyle"), ".");
    EXPECT_EQ(fresh.value("fillstyle"), "full");

    const Dict base{{"linelabel", "a"},
                    {"linewidth", 1},
                    {"linestyle", "-"},
                    {"drawstyle", "default"},
                    {"linecolor", "#ff0000ff"},
                    {"markerstyle", "o"},
                    {"markersize", 6},
                    {"markeredgewidth", 1},
                    {"markeredgecolor", "#000000ff"},
                    {"markerfacecolor", "#ffffffff"},
                    {"fillstyle", "full"}};
    // One form serves all the rows in turn, so their order matters: "sideways" must directly
    // follow "top", because a refused fill style leaves the list on the entry of the row before.
    // The number boxes clamp and round: 120 becomes 99.99, 1.234 becomes 1.23 and -2 becomes 0.
    const struct {
        const char *key;
        QVariant in;
        QString shown;  // the text the control shows (empty: a number box)
        QVariant out;
    } cases[] = {
        {"markerstyle", 1, "tickright", 1},
        {"markerstyle", "1", "tri_down", "1"},
        {"markerstyle", "None", "nothing", "None"},
        {"markerstyle", 0, "tickleft", 0},
        {"linestyle", "None", "None", "None"},
        {"linestyle", "--", "dashed", "--"},
        {"drawstyle", "steps", "steps", "steps"},
        {"drawstyle", "steps-pre", "steps-pre", "steps-pre"},
        {"fillstyle", "top", "top", "top"},
        {"fillstyle", "sideways", "top", "top"},  // not in the list: the list stays where it was
        {"linewidth", 120, {}, 99.99},
        {"linewidth", 1.234, {}, 1.23},
        {"markersize", -2, {}, 0.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.in.toString().toStdString());
        Dict rec = base;
        rec.insert(c.key, c.in);
        // Handing over the record does not yet fill the controls; writesetting does that, and
        // readsetting then builds a record from what they show.
        form.setSettingparm(rec);
        form.writesetting();
        const QVariant back = form.readsetting().value(c.key);
        // The type is checked apart from the value because it carries meaning: the integer 1 is
        // the marker "tickright" and the string "1" is "tri_down".
        EXPECT_EQ(back.typeId(), c.out.typeId());
        EXPECT_TRUE(pyEqual(back, c.out)) << back.toString().toStdString();
        if (!c.shown.isEmpty()) {
            const QString key = c.key;
            // Only the rows for lists get here, since the number rows have no shown text; what is
            // left after the three named keys is the fill style.
            const QComboBox *box = key == "markerstyle" ? form.comboBox_markerstyle
                                   : key == "linestyle" ? form.comboBox_linestyle
                                   : key == "drawstyle" ? form.comboBox_drawstyle
                                                        : form.comboBox_fs;
            EXPECT_EQ(box->currentText(), c.shown);
        }
        // reading changes nothing of the record the editor holds
        EXPECT_TRUE(pyEqual(form.settingparm().toVariant(), rec.toVariant()));
    }
    // a stored marker or style that is no code of its list stops the write with Python's words,
    // so a host opens no page for it and the element keeps what it has (a null is not "tickleft")
    const struct {
        // The match is exact in type and case: "0" is refused although the integer 0 is a marker,
        // and "none" although "None" is one. The messages print values as Python does, with
        // strings in quotes and lists in brackets.
        const char *key;
        QVariant in;
        const char *message;
    } refused[] = {
        {"markerstyle", QVariant(), "None is not in list"},
        {"markerstyle", QVariantList{0, 1}, "[0, 1] is not in list"},
        {"markerstyle", "none", "'none' is not in list"},
        {"markerstyle", "0", "'0' is not in list"},
        {"linestyle", QVariant(), "None is not in list"},
        {"linestyle", "solid", "'solid' is not in list"},
        {"drawstyle", QVariantList{}, "[] is not in list"},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(std::string(r.key) + " " + r.message);
        Dict rec = base;
        rec.insert(r.key, r.in);
        form.setSettingparm(rec);
        // EXPECT_THROW could not look at the message, so the exception is caught by hand; reaching
        // the line after the write counts as a failure.
        try {
            form.writesetting();
            ADD_FAILURE() << "written";
        } catch (const ValueError &e) {
            EXPECT_EQ(e.message(), r.message);
        }
    }
    // a long style name is not a stored code: the write stops there, the fields before it are set
    Dict wrong = base;
    wrong.insert("linelabel", "before");
    wrong.insert("linestyle", "dashed");
    form.setSettingparm(wrong);
    // After such an error the form holds a mixture, the new label beside the line style of an
    // earlier write, so its reading should not be taken for the record.
    EXPECT_THROW(form.writesetting(), ValueError);
    EXPECT_EQ(form.linelabeledit->text(), "before");
}

TEST(LineEditors, TheDialogReturnsTheEditedRecordOnOkAndNothingOtherwise)
{
    const Dict linebase{{"linelabel", ""},
                        {"linewidth", 1},
                        {"linestyle", "-"},
                        {"drawstyle", "default"},
                        {"linecolor", "#1f77b4ff"},
                        {"markerstyle", "None"},
                        {"markersize", 3},
                        {"markeredgewidth", 0},
                        {"markeredgecolor", "#1f77b4ff"},
                        {"markerfacecolor", "#1f77b4ff"},
                        {"fillstyle", "full"}};
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok);
        // The owner is declared first and so destroyed last; both live on the stack, and a parent
        // that went first would try to delete the dialog itself.
        QWidget owner;
        FigTracepanel dialog(linebase, &owner);
        EXPECT_EQ(dialog.windowTitle(), "Line Setting");
        // The dialog is not shown yet, so isVisible() would be false for any child. isVisibleTo
        // asks whether the button would appear once the dialog does.
        EXPECT_FALSE(dialog.pbt_applytoall->isVisibleTo(&dialog));
        // The line form has 14 rows, 0 to 13, so the dialog's buttons take the next one.
        EXPECT_EQ(dialog.formLayout->itemAt(14, QFormLayout::SpanningRole)->widget(), dialog.buttonBox);
        // it opens on the record
        EXPECT_EQ(dialog.comboBox_markerstyle->currentText(), "nothing");
        dialog.linewidth->setValue(2.5);
        dialog.comboBox_markerstyle->setCurrentIndex(dialog.comboBox_markerstyle->findText("caretup"));
        // getValue blocks until a button is pressed, so the click has to be queued beforehand; it
        // is delivered by the event loop that runs inside the call. A click made here directly
        // would come too early, and one placed after the call would not be reached.
        QTimer::singleShot(0, &dialog, [&] {
            dialog.buttonBox->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        });
        const std::optional<Dict> got = dialog.getValue();
        // This has to stop the test on a mismatch, because the lines below read through the
        // optional.
        ASSERT_EQ(got.has_value(), ok);
        if (ok) {
            Dict want = linebase;
            want.insert("linewidth", 2.5);
            // The list shows "caretup", but the record stores that marker as the integer 6.
            want.insert("markerstyle", 6);
            EXPECT_EQ(got->keys(), linebase.keys());
            EXPECT_TRUE(pyEqual(got->toVariant(), want.toVariant()))
                << recordDifferences(*got, want).join("; ").toStdString();
            EXPECT_EQ(got->value("linewidth").typeId(), QMetaType::Double);
        }
    }
    // The dialog fills its controls in the constructor, so a missing key already throws there.
    // Traceform differs: it can be built from an empty record and reads the record only in
    // writesetting.
    Dict broken = linebase;
    broken.remove("fillstyle");
    EXPECT_THROW(FigTracepanel{broken}, KeyError);
}

namespace {

// What one edit does: the kind, how its element is drawn, the change of each control, and the
// record it must give back made from the record the element held.
struct EditCase {
    // The kind selects how the element is made and also names the saved file, so it must be unique
    // in the table. An ending of "3d" asks for three-dimensional axes.
    QString kind;
    // Empty for the reference line, which is built from a default record instead of data.
    Dataelement::Columns columns;
    // The function casts the editor to its concrete form with static_cast, so it must name the
    // form that the kind really opens; a wrong pair is not detected.
    std::function<void(ElementEditor *)> change;
    // It receives the record as it was before the edit, so the keys that no control touches are
    // carried over and compared too.
    std::function<Dict(const Dict &)> expected;
    // the editor shows a part of the record (a reference line's look, not its place)
    bool part = false;
};

// The keys of `rec` that `keys` names, in the order of `rec`.
Dict partOf(const Dict &rec, const QStringList &keys)
{
    Dict out;
    // A name in `keys` that the record lacks is left out without an error.
    for (auto it = rec.begin(); it != rec.end(); ++it)
        if (keys.contains(it.key()))
            out.insert(it.key(), it.value());
    return out;
}

Dict withKeys(Dict rec, const std::vector<std::pair<QString, QVariant>> &values)
{
    // A key that is already there gets its new value in its old place; the comparison of key lists
    // after each edit relies on that.
    for (const auto &[k, v] : values)
        rec.insert(k, v);
    return rec;
}

// One change per control of the line rows, and the eleven values they give.
void changeLine(LineControls c)
{
    // The lists are set by their shown text while the record holds codes: "Dash_dot" is stored as
    // "-." and "caretdown" as 7. A text that a list lacks gives index -1 and clears the box, which
    // the comparison with the expected record then brings to light.
    c.label->setText("edited");
    c.width->setValue(2.5);
    c.style->setCurrentIndex(c.style->findText("Dash_dot"));
    c.drawstyle->setCurrentIndex(c.drawstyle->findText("steps-mid"));
    c.color->initsetcolor("#00ff0080");
    c.marker->setCurrentIndex(c.marker->findText("caretdown"));
    c.markersize->setValue(7.5);
    c.edgewidth->setValue(1.5);
    c.edgecolor->initsetcolor("#112233ff");
    c.facecolor->initsetcolor("#445566ff");
    c.fillstyle->setCurrentIndex(c.fillstyle->findText("left"));
}

Dict changedLine(const Dict &rec)
{
    // This mirrors changeLine value by value, so a control added there needs its key here. Keys
    // outside the eleven keep what the record had.
    return withKeys(rec, {{"linelabel", "edited"},
                          {"linewidth", 2.5},
                          {"linestyle", "-."},
                          {"drawstyle", "steps-mid"},
                          {"linecolor", "#00ff0080"},
                          {"markerstyle", 7},
                          {"markersize", 7.5},
                          {"markeredgewidth", 1.5},
                          {"markeredgecolor", "#112233ff"},
                          {"markerfacecolor", "#445566ff"},
                          {"fillstyle", "left"}});
}

void changeDots(ElementEditor *e)
{
    // Serves the flat and the three-dimensional cloud, which both open this form.
    auto *f = static_cast<Dotform *>(e);
    f->linelabeledit->setText("dots");
    f->comboBox_markerstyle->setCurrentIndex(f->comboBox_markerstyle->findText("tri_down"));
    f->markersize->setValue(4.25);
    f->markeredgewidth->setValue(0.75);
    f->eccolor->initsetcolor("#112233ff");
    f->fccolor->initsetcolor("#44556680");
    f->comboBox_fs->setCurrentIndex(f->comboBox_fs->findText("none"));
}

Dict changedDots(const Dict &rec)
{
    // "tri_down" is stored as the string "1", not the integer, so this row also covers a marker
    // code that could be confused with a number.
    return withKeys(rec, {{"linelabel", "dots"},
                          {"markerstyle", "1"},
                          {"markersize", 4.25},
                          {"markeredgewidth", 0.75},
                          {"markeredgecolor", "#112233ff"},
                          {"markerfacecolor", "#44556680"},
                          {"fillstyle", "none"}});
}

const Dataelement::Columns kXY = {{"x", {0, 1, 2, 3}}, {"y", {1, 3, 2, 5}}};
const Dataelement::Columns kXYZ = {{"x", {0, 1, 2, 3}}, {"y", {1, 3, 2, 5}}, {"z", {2, 0, 1, 4}}};

std::vector<EditCase> editCases()
{
    // The band takes the curve's columns and a third one, the half-width at each of the four
    // points.
    Dataelement::Columns band = kXY;
    band.push_back({"yerr", {0.5, 0.5, 0.5, 0.5}});
    return {
        {"Line2d", kXY, [](ElementEditor *e) { changeLine(static_cast<Traceform *>(e)->controls()); }, changedLine},
        {"Line2d_fill", band,
         [](ElementEditor *e) {
             auto *f = static_cast<Shadedtraceform *>(e);
             changeLine(f->controls());
             f->pgfc->initsetcolor("#ff000040");
         },
         [](const Dict &rec) {
             // The last two digits of the colour are its alpha, and the record repeats it as a
             // fraction: hex 40 is 64, and 64 / 255 is about 0.251. Both values must follow from
             // the one picker.
             Dict pg{{"fc", "#ff000040"}, {"alpha", 64 / 255.0}};
             // Only pgparm is replaced, and as a whole; the other keys of fillparm are kept from
             // the old record.
             Dict fill = rec.dict("fillparm");
             fill.insert("pgparm", pg.toVariant());
             return withKeys(
                 rec, {{"lineparm", changedLine(rec.dict("lineparm")).toVariant()}, {"fillparm", fill.toVariant()}});
         }},
        {"stem", kXY,
         [](ElementEditor *e) {
             // The form covers three groups, marker, stem line and base line, each given values of
             // its own, so that a control wired to the wrong group shows up in the comparison.
             auto *f = static_cast<Stalkform *>(e);
             f->linelabeledit->setText("stems");
             f->comboBox_markerstyle->setCurrentIndex(f->comboBox_markerstyle->findText("square"));
             f->markersize->setValue(9);
             f->markeredgewidth->setValue(2);
             f->eccolor->initsetcolor("#112233ff");
             f->fccolor->initsetcolor("#445566ff");
             f->comboBox_fs->setCurrentIndex(f->comboBox_fs->findText("bottom"));
             f->linewidth->setValue(3);
             f->comboBox_linestyle->setCurrentIndex(f->comboBox_linestyle->findText("dashed"));
             f->stemlinecolor->initsetcolor("#aa0000ff");
             f->baselinewidth->setValue(0.5);
             f->comboBox_baselinestyle->setCurrentIndex(f->comboBox_baselinestyle->findText("Dotted"));
             f->baselinecolor->initsetcolor("#0000aaff");
         },
         [](const Dict &rec) {
             // The marker record is edited in place and keeps any further keys, while the two line
             // records below are built anew and so must consist of just these three keys. Whole
             // numbers set in the boxes, such as 9, come back as doubles.
             const Dict marker = withKeys(rec.dict("markerparm"), {{"markerstyle", "s"},
                                                                   {"markersize", 9.0},
                                                                   {"markeredgewidth", 2.0},
                                                                   {"markeredgecolor", "#112233ff"},
                                                                   {"markerfacecolor", "#445566ff"},
                                                                   {"fillstyle", "bottom"}});
             const Dict stem{{"linewidth", 3.0}, {"linestyle", "--"}, {"linecolor", "#aa0000ff"}};
             const Dict base{{"linewidth", 0.5}, {"linestyle", ":"}, {"linecolor", "#0000aaff"}};
             return withKeys(rec, {{"label", "stems"},
                                   {"markerparm", marker.toVariant()},
                                   {"stemlineparm", stem.toVariant()},
                                   {"hlineparm", base.toVariant()}});
         }},
        {"scatter", kXY, changeDots, changedDots},
        // a reference line edits its look in the line editor
        {"InfLine",
         {},
         [](ElementEditor *e) { changeLine(static_cast<Traceform *>(e)->controls()); },
         changedLine,
         true},
        // the three-dimensional line and cloud share the two-dimensional editors
        {"line3d", kXYZ, [](ElementEditor *e) { changeLine(static_cast<Traceform *>(e)->controls()); }, changedLine},
        {"scatter3d", kXYZ, changeDots, changedDots},
        {"ellipse", kXY,
         [](ElementEditor *e) {
             auto *f = static_cast<Ovaldotform *>(e);
             f->linelabeledit->setText("cloud");
             f->comboBox_markerstyle->setCurrentIndex(f->comboBox_markerstyle->findText("diamond"));
             f->markersize->setValue(5);
             f->markeredgewidth->setValue(0.5);
             f->eccolor->initsetcolor("#112233ff");
             f->fccolor->initsetcolor("#445566ff");
             f->comboBox_fs->setCurrentIndex(f->comboBox_fs->findText("right"));
             f->linewidth->setValue(2);
             f->comboBox_linestyle->setCurrentIndex(f->comboBox_linestyle->findText("Dotted"));
             // The two pickers ending in 2 belong to the ellipse and give "ec" and "fc"; the pair
             // without the digit belongs to the markers. All four get different colours, so a swap
             // would be noticed.
             f->eccolor2->initsetcolor("#aa0000ff");
             f->fccolor2->initsetcolor("#00aa0033");
             f->nstd->setValue(1.5);
         },
         [](const Dict &rec) {
             // the editor's order: the face colour before the edge colour
             Dict out;
             // Copying just these twelve keys sets their order first; withKeys then replaces the
             // values without moving them.
             for (const char *key : {"linelabel", "markerstyle", "markersize", "markeredgewidth", "markeredgecolor",
                                     "markerfacecolor", "fillstyle", "linewidth", "linestyle", "fc", "ec", "nstd"})
                 out.insert(key, rec.value(key));
             return withKeys(out, {{"linelabel", "cloud"},
                                   {"markerstyle", "D"},
                                   {"markersize", 5.0},
                                   {"markeredgewidth", 0.5},
                                   {"markeredgecolor", "#112233ff"},
                                   {"markerfacecolor", "#445566ff"},
                                   {"fillstyle", "right"},
                                   {"linewidth", 2.0},
                                   {"linestyle", ":"},
                                   {"fc", "#00aa0033"},
                                   {"ec", "#aa0000ff"},
                                   {"nstd", 1.5}});
         }},
    };
}

QTreeWidgetItem *treeItem(Fig2DCore &w, const QString &text)
{
    // The search goes through all levels, and value(0) gives null instead of failing when nothing
    // matches.
    return w.tree()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive).value(0);
}

// The host the tree opens on the element.
ArtistParmSetter *openFromTree(Fig2DCore &w, const QString &name)
{
    QTreeWidgetItem *item = treeItem(w, name);
    if (!item)
        return nullptr;
    // The signal is emitted directly, so the test needs no mouse position and runs the same slots
    // as a double click would.
    emit w.tree()->itemDoubleClicked(item, 0);
    // This returns a host found among the window's children, so a closed one must be gone before
    // the next is opened, or the old one could be returned.
    return w.findChild<ArtistParmSetter *>();
}

}  // namespace

TEST(LineEditors, EachControlEditsItsKeyAsOneStepThatUndoesAndIsSaved)
{
    QTemporaryDir dir;
    // Each kind goes through the same course in a window of its own: open and close untouched,
    // edit all the controls, undo, redo, save, and read the file back.
    for (const EditCase &c : editCases()) {
        SCOPED_TRACE(c.kind.toStdString());
        auto w = std::make_unique<Fig2DCore>();
        w->closewithoutconfirm = true;
        w->setEditorHost(std::make_shared<ElementEditorHost>());
        const bool space = c.kind.endsWith("3d");
        if (space) {
            // The three-dimensional axes are set up by hand: a grid of one cell, a subplot with
            // the "3d" projection, and its registration as "ax0", the name under which the code
            // below looks up the axes in both branches.
            Chartsettings &s = w->settings();
            s.gs = w->document().figure()->addGridspec(1, 1);
            s.addaxs(w->document().figure()->addSubplot(s.gs->cell(0, 0), "3d"), "ax0", "3d",
                     Dict{{"row", QVariantList{0, 0}}, {"col", QVariantList{0, 0}}});
        } else {
            w->buildgridspec(1, 1, true);
        }
        plot::Axes *ax = w->settings().axesItem("ax0").ax;
        ElementPtr el;
        if (space) {
            el = c.kind == "line3d" ? Artistobj::createline3d(c.columns, ax, {"X", "Y", "Z"}, {"", "", ""}, "line3d0")
                                    : Artistobj::createscatter3d(c.columns, ax, {"X", "Y", "Z"}, {"", "", ""}, "sc3d0");
        } else if (c.kind == "InfLine") {
            el = Guiderule::create(ax, Guiderule::defaultRecord(ax), "infline0");
        } else if (c.kind == "Line2d") {
            el = Xycurve::create(ax, {0, 1, 2, 3}, {1, 3, 2, 5}, {"X", "Y"});
        } else {
            auto data = std::dynamic_pointer_cast<Dataelement>(makeElement(c.kind));
            // A kind that is not drawn from columns fails the cast. The assertion then ends the
            // whole test, not only this pass of the loop.
            ASSERT_TRUE(data);
            data->create(ax, c.columns, {"X", "Y"});
            el = data;
        }
        const QString name = el->name();
        w->settings().addartist("ax0", name, el);
        // The tree is filled after the element has been added to the axes; the other way round it
        // would have no item for openFromTree to find.
        w->treeInit();
        w->expandall();
        w->show();
        const RecordTarget target = RecordTarget::ofElement("ax0", name);
        const Dict before = w->document().record(target);

        // opened and closed with OK untouched: the same record, no step
        ArtistParmSetter *host = openFromTree(*w, name);
        ASSERT_TRUE(host);
        // The reference line's editor shows only some of the record's keys, so the comparison is
        // cut down to the keys it returns. For the other kinds the whole record must come back.
        const Dict shown = c.part ? partOf(before, host->readsetting().keys()) : before;
        EXPECT_TRUE(pyEqual(host->readsetting().toVariant(), shown.toVariant()))
            << recordDifferences(host->readsetting(), shown).join("; ").toStdString();
        host->okButton()->click();
        // The closed host is deleted by a posted event, and no event loop is running here to
        // deliver it. Sending it now makes sure that the next lookup finds the newly opened host.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(w->undoStack().count(), 0);

        host = openFromTree(*w, name);
        ASSERT_TRUE(host);
        c.change(host->setwidget());
        // The expectation is derived from the record taken before either opening, so a change
        // slipped in by the untouched opening would not be hidden.
        const Dict want = c.expected(before);
        const Dict read = host->readsetting();
        // The editor's reading is held against the part it shows, while the document's record
        // further down is held against the full expectation.
        const Dict wantRead = c.part ? partOf(want, shown.keys()) : want;
        EXPECT_EQ(read.keys(), wantRead.keys());
        EXPECT_TRUE(pyEqual(read.toVariant(), wantRead.toVariant()))
            << recordDifferences(read, wantRead).join("; ").toStdString();
        host->okButton()->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // However many controls were changed, OK must give a single undo step; the count was 0
        // after the untouched round.
        ASSERT_EQ(w->undoStack().count(), 1);
        const Dict edited = w->document().record(target);
        // For the reference line this also proves that the keys its editor does not show survived
        // the edit.
        EXPECT_TRUE(pyEqual(edited.toVariant(), want.toVariant()))
            << recordDifferences(edited, want).join("; ").toStdString();

        w->undoStack().undo();
        EXPECT_TRUE(pyEqual(w->document().record(target).toVariant(), before.toVariant()))
            << recordDifferences(w->document().record(target), before).join("; ").toStdString();
        // Redo puts the edit back before the file is written, since the saved figure is compared
        // with the edited record.
        w->undoStack().redo();
        EXPECT_TRUE(pyEqual(w->document().record(target).toVariant(), want.toVariant()));

        // written after the edit, the figure reopens with it
        const QString path = dir.filePath(c.kind + ".tvnfig");
        {
            // The file is written inside a block of its own, so that its handle is closed before
            // the same path is opened for reading.
            h5::File file = h5::createPyTablesFile(path);
            h5::writeAttribute(file.root().id(), "version", h5::PyValue(figversion()));
            Dict tag, info;
            tag.insert("figtype", "Curvechart1ax");
            info.insert("itemname", "fig");
            // The figure is written from the window's settings, so this also shows that the edit
            // reached them and not only the document's record.
            writeFigureGroup(w->settings(), tag, info, h5::createPyGroup(file.root(), "fig"));
            file.commit();
        }
        auto fig = std::make_shared<plot::Figure>(QSizeF(4, 3), 100);
        // Reading goes into new settings on a new figure, so nothing from the window can stand in
        // for what the file lacks.
        Chartsettings back(fig);
        h5::File file = h5::File::openRead(path);
        const QStringList problems = loadProblemTexts(readFigureGroup(back, file.root().openGroup("fig")));
        EXPECT_TRUE(problems.isEmpty()) << problems.join("; ").toStdString();
        const ElementPtr reopened = back.getartist("ax0", name);
        // Without this stop a missing element would be dereferenced in the comparison below.
        ASSERT_TRUE(reopened);
        EXPECT_TRUE(pyEqual(reopened->plotparm().toVariant(), want.toVariant()))
            << recordDifferences(reopened->plotparm(), want).join("; ").toStdString();
    }
}

TEST(LineEditors, ApplyToAllSendsTheEllipseRecordUnderTheEditorsName)
{
    // The record leaves out "nstd" on purpose, and its ellipse colours come in two forms other
    // than hex text: a list of four numbers and the word "none".
    Dict rec{{"linelabel", "e"},
             {"markerstyle", "o"},
             {"markersize", 3},
             {"markeredgewidth", 0},
             {"markeredgecolor", "#1f77b4ff"},
             {"markerfacecolor", "#1f77b4ff"},
             {"fillstyle", "full"},
             {"linewidth", 1},
             {"linestyle", "-"},
             {"ec", QVariantList{1.0, 0.0, 0.0, 1.0}},
             {"fc", "none"}};
    Ovaldotform form(rec);
    form.writesetting();
    // no "nstd": the box keeps its 3 and the record gets none; the ellipse colours come back as given
    Dict back = form.readsetting();
    EXPECT_FALSE(back.contains("nstd"));
    EXPECT_DOUBLE_EQ(form.nstd->value(), 3.0);
    // An untouched picker returns the value it was given in its stored form, so the list is not
    // turned into a hex string.
    EXPECT_EQ(back.value("ec").typeId(), QMetaType::QVariantList);
    EXPECT_TRUE(pyEqual(back.value("ec"), rec.value("ec")));
    EXPECT_EQ(back.value("fc"), "none");
    // With the key present the form reads it back, and as the last key of the record.
    rec.insert("nstd", 2);
    form.setSettingparm(rec);
    form.writesetting();
    back = form.readsetting();
    EXPECT_EQ(back.keys().last(), "nstd");
    // The signal's first argument is the editor's object name, so the name has to be set before
    // the click.
    form.setObjectName("ax0/ellipse0");
    QList<std::pair<QString, Dict>> sent;
    QObject::connect(&form, &ElementEditor::applyall, [&](const QString &n, const Dict &d) { sent.append({n, d}); });
    // The connected function runs during click(), so the list is already filled when the call
    // returns.
    form.pbt_applytoall->click();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].first, "ax0/ellipse0");
    EXPECT_TRUE(pyEqual(sent[0].second.toVariant(), back.toVariant()));
    // a line style the list lacks stops the write after the marker rows
    rec.insert("linestyle", "wavy");
    rec.insert("linelabel", "before");
    // The same form is filled again, so the label read below can be "before" only if this write
    // reached the label before it failed.
    form.setSettingparm(rec);
    EXPECT_THROW(form.writesetting(), ValueError);
    EXPECT_EQ(form.linelabeledit->text(), "before");
}
