// The axes editor on the records of real axes: built by the sections present, an untouched OK
// on every axes kind changes nothing, the write rules (enabled states, clamping, number texts),
// reads that fail on a field without a number, the function formatter's validator, apply-to-all,
// and edits made in the form applied through the document as one undo step that undoes, redoes
// and survives saving the figure and opening it again.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidgetItemIterator>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "axeseditfixture.h"
#include "base/errors.h"
#include "chart/axesedit.h"
#include "chart/chartcore.h"
#include "chart/hostdialogs.h"
#include "chartdoc/figfile.h"
#include "h5/pytables.h"
#include "tabwalk.h"

using namespace tvn;
using namespace tvn::chart;
using namespace tvn::chartdoc;
using tvn::chart::testing::strict;
using namespace tvn::testing;

namespace {

// The record a host hands the editor: the axes' record, with a 3-D axes' z section.
Dict offeredRecord(FigureDocument &doc, const QString &name)
{
    return doc.record(RecordTarget::ofAxes(name));
}

}  // namespace

TEST(AxesEdit, SectionsPresentDecideTabsFieldsAndChoices)
{
    {
        // all four present, even as empty maps
        Dict all;
        for (const QString &k : axesrules::sectionKeys())
            all.insert(k, Dict().toVariant());
        AxesEdit ed(all, "ax0");
        EXPECT_EQ(ed.objectName(), "ax0");
        EXPECT_TRUE(ed.hasface && ed.hasxaxis && ed.hasyaxis && ed.haszaxis);
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(ed.tabWidget->isTabEnabled(i)) << i;
        for (QWidget *f : std::initializer_list<QWidget *>{ed.titlefont, ed.gridcolor, ed.xtcolor, ed.ytlfont,
                                                           ed.ztcolor, ed.ztlcolor, ed.allfont})
            EXPECT_NE(f, nullptr);
        EXPECT_EQ(ed.ytickpos->count(), 2);
        EXPECT_EQ(ed.ytickpos->itemText(0), "top");
        EXPECT_EQ(ed.xmajorlocator->count(), 9);
        EXPECT_EQ(ed.xtformatter->count(), 11);
        EXPECT_EQ(ed.xtformatter->itemText(7), "FixedFormatter");
        EXPECT_EQ(ed.gridls->count(), 5);
    }
    // no face (None), no x, no z: their tabs off, their lists empty, their fields never made
    Dict some;
    some.insert("type", "default");
    some.insert("faceparm", QVariant());
    some.insert("yaxisparm", Dict().toVariant());
    AxesEdit ed(some);
    EXPECT_FALSE(ed.hasface || ed.hasxaxis || ed.haszaxis);
    EXPECT_TRUE(ed.hasyaxis);
    EXPECT_FALSE(ed.tabWidget->isTabEnabled(0));
    EXPECT_FALSE(ed.tabWidget->isTabEnabled(1));
    EXPECT_TRUE(ed.tabWidget->isTabEnabled(2));
    EXPECT_FALSE(ed.tabWidget->isTabEnabled(3));
    EXPECT_EQ(ed.titlefont, nullptr);
    EXPECT_EQ(ed.xlfont, nullptr);
    EXPECT_EQ(ed.gridls->count(), 0);
    EXPECT_EQ(ed.xmajorlocator->count(), 0);
    EXPECT_EQ(ed.comboBox_xfunc->count(), 2);
    EXPECT_EQ(ed.ytickpos->itemText(0), "left");
    EXPECT_TRUE(ed.tabWidget_2->tabBar()->isHidden());
    EXPECT_FALSE(ed.tabWidget_6->tabBar()->isHidden());
    EXPECT_EQ(ed.tabWidget_2->height(), 35);
    EXPECT_EQ(ed.tabWidget_6->height(), 55);
    // only the sections present come back, and no other key (never written, so the limits are
    // typed in)
    ed.ylimmin->setText("0");
    ed.ylimmax->setText("1");
    EXPECT_EQ(ed.readsetting().keys(), QStringList{"yaxisparm"});
}

// The choice pages whose tab bars the editor hides hold no stop of their own: Tab from the field
// before one goes on into its page (it once stayed on that field).
TEST(AxesEdit, TabPassesIntoEachChoicePage)
{
    Dict all;
    for (const QString &k : axesrules::sectionKeys())
        all.insert(k, Dict().toVariant());
    AxesEdit ed(all, "ax0");
    ed.show();
    ed.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&ed));
    for (QTabWidget *t : {ed.tabWidget_2, ed.tabWidget_3, ed.tabWidget_4, ed.tabWidget_5}) {
        SCOPED_TRACE(t->objectName().toStdString());
        // the editor page holding the choice pages
        for (QWidget *p = t->parentWidget(); p; p = p->parentWidget())
            if (p->parentWidget() && p->parentWidget()->parentWidget() == ed.tabWidget)
                ed.tabWidget->setCurrentWidget(p);
        ASSERT_TRUE(t->isVisible());
        QWidget *before = fieldBefore(t);
        ASSERT_NE(before, t);
        before->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), before);
        QTest::keyClick(before, Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), before) << before->objectName().toStdString();
    }
}

TEST(AxesEdit, UntouchedOkOnEveryAxesKindChangesNothing)
{
    for (const QString &kind : tvn::chart::testing::axesKinds()) {
        SCOPED_TRACE(kind.toStdString());
        auto [doc, name] = tvn::chart::testing::kindDocument(kind);
        const Dict stored = offeredRecord(*doc, name);
        AxesEdit ed(stored, name);
        ed.writesetting();
        EXPECT_EQ(ed.haszaxis, kind == "3d");
        // a twin sharing x has no x section: its x tab is off
        EXPECT_EQ(ed.hasxaxis, kind != "twin");
        // long limits (a log axis') show from their first digit
        EXPECT_EQ(ed.ylimmax->cursorPosition(), 0);
        const Dict applied = ed.readsetting();
        for (const QString &k : applied.keys())
            EXPECT_EQ(pyRepr(applied.value(k)).toStdString(), pyRepr(stored.value(k)).toStdString()) << k.toStdString();
        EXPECT_FALSE(doc->setRecord(RecordTarget::ofAxes(name), applied));
        EXPECT_EQ(doc->undoStack().count(), 0);
        // the editor never changes its copy
        EXPECT_EQ(strict(ed.flatruler()), strict(stored));
    }
}

// The Z tab keeps its page titles in sight: a click on one turns the page and nothing else, the
// locator and formatter read back are those the lists hold.
TEST(AxesEdit, AClickOnAZTabPageTitleOnlyTurnsThePage)
{
    auto [doc, name] = tvn::chart::testing::kindDocument("3d");
    AxesEdit ed(offeredRecord(*doc, name), name);
    ed.writesetting();
    ed.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ed));
    ed.tabWidget->setCurrentWidget(ed.tabWidget->findChild<QWidget *>("zaxis"));
    // locators and formatters with fields show their pages
    ed.zmajorlocator->setCurrentText("LinearLocator");
    ed.ztformatter->setCurrentText("EngFormatter");
    const Dict before = ed.readsetting().dict("zaxisparm");
    const QString locator = ed.zmajorlocator->currentText(), formatter = ed.ztformatter->currentText();
    QTabBar *locators = ed.tabWidget_6->tabBar();
    ASSERT_TRUE(locators->isVisible());
    const int maxn = int(ed.locator.indexOf("MaxNLocator"));
    ASSERT_NE(ed.zmajorlocator->currentIndex(), maxn);
    QTest::mouseClick(locators, Qt::LeftButton, {}, locators->tabRect(maxn).center());
    EXPECT_EQ(ed.tabWidget_6->currentIndex(), maxn);
    EXPECT_EQ(ed.zmajorlocator->currentText(), locator);
    QTabBar *formatters = ed.tabWidget_7->tabBar();
    ASSERT_TRUE(formatters->isVisible());
    const int method = ed.tabWidget_7->indexOf(ed.tabWidget_7->findChild<QWidget *>("StrMethodFormatter_z"));
    ASSERT_GE(method, 0);
    QTest::mouseClick(formatters, Qt::LeftButton, {}, formatters->tabRect(method).center());
    EXPECT_EQ(ed.tabWidget_7->currentIndex(), method);
    EXPECT_EQ(ed.ztformatter->currentText(), formatter);
    const Dict after = ed.readsetting().dict("zaxisparm");
    EXPECT_EQ(after.value("zlocator"), before.value("zlocator"));
    EXPECT_EQ(after.value("zfmt"), before.value("zfmt"));
    EXPECT_TRUE(pyEqual(after.toVariant(), before.toVariant()));
}

TEST(AxesEdit, WritingAnAxisSetsChoicesAndEnabledStatesAsItsKindsSay)
{
    auto [doc, name] = tvn::chart::testing::kindDocument("linear");
    const Dict base = offeredRecord(*doc, name);
    struct Case {
        const char *what;
        const char *locator;
        QVariant lct;
        const char *minor;
        QVariant mlct;
        // x tab: major, minor, count field; y tab: major, minor
        bool xMajor, xMinor, xNum, yMajor, yMinor;
        const char *minorShown;
    };
    const Dict none;
    const Case cases[] = {
        {"auto, no minor", "AutoLocator", none.toVariant(), "NullLocator", none.toVariant(), true, true, false, true,
         true, "NullLocator"},
        {"categories", "StrCategoryLocator", none.toVariant(), "NullLocator", none.toVariant(), false, true, false,
         false, false, "NullLocator"},
        // a log major offers only the two log minors: the stored NullLocator is not among them
        {"log major", "LogLocator", Dict{{"base", 10.0}, {"numticks", 15}}.toVariant(), "NullLocator", none.toVariant(),
         true, true, false, true, false, "LogLocator"},
        {"fixed", "FixedLocator", Dict{{"nbins", QVariant()}}.toVariant(), "NullLocator", none.toVariant(), false, true,
         false, false, false, "NullLocator"},
        {"counted minor", "AutoLocator", none.toVariant(), "MaxNLocator", Dict{{"nbins", 4}}.toVariant(), true, true,
         true, true, true, "MaxNLocator"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AxesEdit ed(base, name);
        Dict rec = base;
        for (const char *sec : {"xaxisparm", "yaxisparm"}) {
            const QString a = QString::fromLatin1(sec).left(1);
            Dict s = rec.dict(sec);
            s.insert(a + "locator", c.locator);
            s.insert(a + "lctvalue", c.lct);
            s.insert(a + "mlocator", c.minor);
            s.insert(a + "mlctvalue", c.mlct);
            rec.insert(sec, s.toVariant());
        }
        ed.setFlatruler(rec);
        ed.writesetting();
        EXPECT_EQ(ed.xmajorlocator->currentText(), c.locator);
        EXPECT_EQ(ed.xmajorlocator->isEnabled(), c.xMajor);
        EXPECT_EQ(ed.xminorlocator->isEnabled(), c.xMinor);
        EXPECT_EQ(ed.xmlNum->isEnabled(), c.xNum);
        EXPECT_FALSE(ed.xmlBase->isEnabled());
        EXPECT_EQ(ed.ymajorlocator->isEnabled(), c.yMajor);
        EXPECT_EQ(ed.yminorlocator->isEnabled(), c.yMinor);
        EXPECT_EQ(ed.xminorlocator->currentText(), c.minorShown);
    }
}

TEST(AxesEdit, NumbersShowAsTheirTextsAndFieldsClamp)
{
    auto [doc, name] = tvn::chart::testing::kindDocument("linear");
    Dict rec = offeredRecord(*doc, name);
    Dict x = rec.dict("xaxisparm");
    x.insert("xlim", QVariantList{1e16, 2.5e-07});
    x.insert("pad_xl", 250.0);
    x.insert("xtl_deg", 400.0);
    x.insert("xlocator", "MultipleLocator");
    x.insert("xlctvalue", Dict{{"base", 2}}.toVariant());
    x.insert("xfmt", "FuncFormatter");
    x.insert("xfmtvalue",
             Dict{{"func", "Scale Factor"}, {"parm", Dict{{"scalfactor", 1e-06}}.toVariant()}}.toVariant());
    rec.insert("xaxisparm", x.toVariant());
    Dict y = rec.dict("yaxisparm");
    y.insert("ylim", QVariantList{5.0, -5.0});
    y.insert("yfmt", "FuncFormatter");
    y.insert("yfmtvalue", Dict{{"func", QVariant()}}.toVariant());
    rec.insert("yaxisparm", y.toVariant());
    AxesEdit ed(rec, name);
    ed.writesetting();
    EXPECT_EQ(ed.xlimmin->text(), "1e+16");
    EXPECT_EQ(ed.xlimmax->text(), "2.5e-07");
    EXPECT_EQ(ed.ylimmin->text(), "5.0");
    EXPECT_EQ(ed.ylimmax->text(), "-5.0");
    EXPECT_EQ(ed.xlpad->value(), 200.0);
    EXPECT_EQ(ed.xtldeg->value(), 360);
    EXPECT_EQ(ed.lineEdit_xMultipleLocatorbase->text(), "2");
    EXPECT_EQ(ed.lineEdit_xfuncparm->text(), "1e-06");
    EXPECT_FALSE(ed.tabWidget_4->isHidden());
    // a null function: "None" shown, the factor field off; on y the function choice stays on
    EXPECT_EQ(ed.comboBox_yfunc->currentText(), "None");
    EXPECT_FALSE(ed.lineEdit_yfuncparm->isEnabled());
    EXPECT_TRUE(ed.comboBox_yfunc->isEnabled());
    // the raw reading is what the widgets hold; the record keeps what was not touched
    EXPECT_EQ(ed.readxaxisparm().value("pad_xl").toDouble(), 200.0);
    EXPECT_EQ(ed.readsetting().dict("xaxisparm").value("pad_xl").toDouble(), 250.0);
    const Dict lim = ed.readyaxisparm();
    EXPECT_EQ(pyRepr(lim.value("ylim")), "[5.0, -5.0]");
}

TEST(AxesEdit, ReadingFailsOnAFieldWithoutANumberAndGivesNothing)
{
    auto [doc, name] = tvn::chart::testing::kindDocument("linear");
    AxesEdit ed(offeredRecord(*doc, name), name);
    ed.writesetting();
    QSignalSpy sent(&ed, &AxesEdit::applyall);
    for (const char *bad : {"", "-", "abc"}) {
        SCOPED_TRACE(bad);
        ed.xlimmin->setText(QString::fromLatin1(bad));
        EXPECT_THROW(ed.readsetting(), ValueError);
        ed.applytoall();
        EXPECT_EQ(sent.count(), 0);
    }
    ed.xlimmin->setText(" 2.5 ");
    ed.xlimmax->setText("1e3");
    EXPECT_EQ(pyRepr(ed.readxaxisparm().value("xlim")), "[2.5, 1000.0]");
    // the multiple locator's base is read only while that locator is chosen
    ed.lineEdit_xMultipleLocatorbase->setText("");
    EXPECT_NO_THROW(ed.readsetting());
    ed.xmajorlocator->setCurrentText("MultipleLocator");
    EXPECT_THROW(ed.readsetting(), ValueError);
    ed.lineEdit_xMultipleLocatorbase->setText("0.5");
    ed.applytoall();
    ASSERT_EQ(sent.count(), 1);
    EXPECT_EQ(sent[0][0].toString(), name);
    const Dict rec = sent[0][1].value<Dict>();
    EXPECT_EQ(rec.dict("xaxisparm").dict("xlctvalue").value("base").toDouble(), 0.5);
    ed.applytoall();
    EXPECT_EQ(sent.count(), 2);
}

TEST(AxesEdit, ScaleFactorFieldGetsItsValidatorWhenChosen)
{
    auto [doc, name] = tvn::chart::testing::kindDocument("linear");
    AxesEdit ed(offeredRecord(*doc, name), name);
    EXPECT_EQ(ed.comboBox_xfunc->currentText(), "Scale Factor");
    EXPECT_EQ(ed.lineEdit_xfuncparm->validator(), nullptr);
    ed.comboBox_xfunc->setCurrentText("None");
    EXPECT_EQ(ed.lineEdit_xfuncparm->validator(), nullptr);
    ed.comboBox_xfunc->setCurrentText("Scale Factor");
    const auto *v = qobject_cast<const QDoubleValidator *>(ed.lineEdit_xfuncparm->validator());
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->decimals(), 4);
    ed.comboBox_xfunc->setCurrentText("None");
    EXPECT_EQ(ed.lineEdit_xfuncparm->validator(), v);
    // the limit fields take four decimals, the x and y multiple bases two, the z base anything
    const auto *lim = qobject_cast<const QDoubleValidator *>(ed.xlimmin->validator());
    ASSERT_NE(lim, nullptr);
    EXPECT_EQ(lim->decimals(), 4);
    EXPECT_EQ(qobject_cast<const QDoubleValidator *>(ed.lineEdit_yMultipleLocatorbase->validator())->decimals(), 2);
    EXPECT_EQ(ed.lineEdit_zMultipleLocatorbase->validator(), nullptr);
}

TEST(AxesEdit, LegendPlaceAndGridStyleGoThroughTheFrameTab)
{
    auto [doc, name] = tvn::chart::testing::kindDocument("linear");
    Dict rec = offeredRecord(*doc, name);
    Dict face = rec.dict("faceparm");
    face.insert("lengedloc", QVariantList{0.2, 0.7});
    face.insert("gridls", "-.");
    face.insert("leftwidth", 1.5);
    face.insert("bottomwidth", 0.8);
    face.insert("lgncol", 0);
    rec.insert("faceparm", face.toVariant());
    AxesEdit ed(rec, name);
    ed.writesetting();
    EXPECT_EQ(ed.comboBox_legendloc->currentIndex(), 11);
    EXPECT_EQ(ed.gridls->currentText(), "Dash_dot");
    const Dict raw = ed.readfaceparm();
    EXPECT_EQ(raw.size(), 38);
    EXPECT_EQ(pyRepr(raw.value("lengedloc")), "[0.2, 0.7]");
    EXPECT_EQ(raw.value("bottomwidth").toDouble(), 1.5);
    EXPECT_EQ(raw.value("lgncol").toLongLong(), 1);
    EXPECT_EQ(raw.value("gridls").toString(), "-.");
    ed.comboBox_legendloc->setCurrentIndex(3);
    ed.gridls->setCurrentIndex(4);
    const Dict back = ed.readsetting().dict("faceparm");
    EXPECT_EQ(pyRepr(back.value("lengedloc")), "3");
    EXPECT_EQ(pyRepr(back.value("gridls")), "'None'");
    // the untouched widths stay as they were, one per side
    EXPECT_EQ(back.value("bottomwidth").toDouble(), 0.8);
}

TEST(AxesEdit, EachAxisTabShowsItsScaleFirstAndTheScaleChoosesTheLocator)
{
    auto [doc, name] = tvn::chart::testing::kindDocument("log");
    AxesEdit ed(offeredRecord(*doc, name), name);
    ed.writesetting();
    // the scale row stands above the tab's scrolling form, shown as the major locator gives it
    for (auto [tab, scale] : {std::pair{ed.xaxis, ed.xscale}, std::pair{ed.yaxis, ed.yscale}}) {
        QWidget *first = tab->layout()->itemAt(0)->widget();
        ASSERT_TRUE(first);
        EXPECT_TRUE(first->isAncestorOf(scale));
    }
    EXPECT_EQ(ed.xscale->currentText(), "linear");
    EXPECT_EQ(ed.yscale->currentText(), "log");

    // a scale chosen picks its locator; a locator chosen shows its scale
    const auto choose = [](QComboBox *box, const QString &text) {
        box->setCurrentText(text);
        emit box->activated(box->currentIndex());
    };
    choose(ed.xscale, "symlog");
    EXPECT_EQ(ed.xmajorlocator->currentText(), "SymmetricalLogLocator");
    choose(ed.yscale, "linear");
    EXPECT_EQ(ed.ymajorlocator->currentText(), "AutoLocator");
    ed.ymajorlocator->setCurrentText("LogLocator");
    EXPECT_EQ(ed.yscale->currentText(), "log");
    choose(ed.xscale, "log");
    EXPECT_EQ(ed.xmajorlocator->currentText(), "LogLocator");
    ASSERT_TRUE(doc->setRecord(RecordTarget::ofAxes(name), ed.readsetting()));
    EXPECT_EQ(doc->settings().axesItem(name).ax->xscale(), "log");
    EXPECT_EQ(doc->settings().axesItem(name).ax->yscale(), "log");

    // a category axis's fixed locator leaves the scale fixed too
    auto [cats, catName] = tvn::chart::testing::kindDocument("category");
    AxesEdit onCategories(offeredRecord(*cats, catName), catName);
    onCategories.writesetting();
    EXPECT_EQ(onCategories.xscale->isEnabled(), onCategories.xmajorlocator->isEnabled());
}

TEST(AxesEdit, BoxesOfTheScrollingFormTakeTheWheelOnlyWhenFocused)
{
    // rolling the wheel over the form scrolls it; a box changes only once clicked or tabbed to
    auto [doc, name] = tvn::chart::testing::kindDocument("linear");
    auto *host = new AxesParmSetter(offeredRecord(*doc, name), name);
    host->writesetting();
    host->resize(520, 400);
    host->show();
    auto *ed = qobject_cast<AxesEdit *>(host->setwidget());
    ed->tabWidget->setCurrentWidget(ed->xaxis);
    QComboBox *box = ed->xmajorlocator;
    const auto roll = [](QWidget *w) {
        const QPointF at(w->width() / 2.0, w->height() / 2.0);
        QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
    };
    const int index = box->currentIndex();
    roll(box);
    EXPECT_EQ(box->currentIndex(), index);
    EXPECT_FALSE(box->hasFocus());
    EXPECT_EQ(box->focusPolicy(), Qt::StrongFocus);
    QDoubleSpinBox *pad = ed->xlpad;
    const double padValue = pad->value();
    roll(pad);
    EXPECT_EQ(pad->value(), padValue);
    box->setFocus();
    QApplication::processEvents();
    if (box->hasFocus()) {
        roll(box);
        EXPECT_NE(box->currentIndex(), index);
    }
    delete host;
}

TEST(AxesEdit, OpensFromTheTreeAndOkAppliesAsOneStep)
{
    auto [doc, name] = tvn::chart::testing::kindDocument("linear");
    Fig2DCore window(doc);
    window.treeInit();
    const RecordTarget target = RecordTarget::ofAxes(name);
    const Dict before = doc->record(target);
    auto open = [&]() -> AxesParmSetter * {
        for (QTreeWidgetItemIterator it(window.tree()); *it; ++it)
            if ((*it)->text(0) == name)
                emit window.tree()->itemDoubleClicked(*it, 0);
        return window.findChild<AxesParmSetter *>();
    };
    auto close = [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); };

    AxesParmSetter *host = open();
    ASSERT_NE(host, nullptr);
    ASSERT_NE(qobject_cast<AxesEdit *>(host->setwidget()), nullptr);
    host->bt_ok->click();
    close();
    EXPECT_EQ(doc->undoStack().count(), 0);
    EXPECT_EQ(strict(doc->record(target)), strict(before));

    host = open();
    ASSERT_NE(host, nullptr);
    auto *ed = qobject_cast<AxesEdit *>(host->setwidget());
    ed->xlabeledit->setText("time (s)");
    ed->gridshow->setChecked(true);
    host->bt_ok->click();
    close();
    EXPECT_EQ(doc->undoStack().count(), 1);
    plot::Axes *ax = doc->settings().axesItem(name).ax;
    EXPECT_EQ(std::as_const(ax->xaxis()).label().text(), "time (s)");
    EXPECT_TRUE(std::as_const(ax->xaxis()).tickStyle(true).gridOn);
    doc->undoStack().undo();
    EXPECT_EQ(strict(doc->record(target)), strict(before));
    window.closewithoutconfirm = true;
}
