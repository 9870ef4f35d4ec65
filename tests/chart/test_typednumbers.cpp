// Numbers typed into the editors' fields are checked and read in one form whatever the system's
// locale: a dot before the decimals, no group separators. Each case types into the field as a
// user does and presses OK, under a system locale of decimal commas (de_DE), one whose group
// separator is a comma (zh_CN) and C.
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QDoubleValidator>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include "axeseditfixture.h"
#include "base/errorboundary.h"
#include "base/errors.h"
#include "chart/axesedit.h"
#include "chart/chartcore.h"
#include "chart/endlessbandform.h"
#include "chart/endlessruleform.h"
#include "chart/figsavedialog.h"
#include "chart/guidedialogs.h"
#include "chart/hostdialogs.h"
#include "chart/stateditors.h"
#include "chartdoc/recordkeys.h"
#include "typedcomma.h"
#include "widgets/typednumber.h"
#include "widgets/userdialogs.h"

using namespace tvn;
using namespace tvn::chart;

namespace {

class Messages : public widgets::UserDialogs {
public:
    QStringList shown;
    int information(QWidget *, const QString &title, const QString &text, int) override
    {
        shown << title + ": " + text;
        return QMessageBox::Ok;
    }
};

// The system's locale for one test; the process's own default comes back at its end.
class SystemLocale {
public:
    explicit SystemLocale(const char *name) : m_before(QLocale())
    {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
    }
    ~SystemLocale() { QLocale::setDefault(m_before); }

private:
    QLocale m_before;
};

void typeInto(QLineEdit *edit, const QString &keys)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, keys);
}

const char *const kSystems[] = {"C", "de_DE", "zh_CN"};

// The violin dialog's settings after typing and OK, or nothing where OK was refused.
std::optional<Dict> typedViolin(const std::function<void(Fiddleplotform &)> &type, Messages &messages,
                                Fiddleplotform **shown = nullptr)
{
    Fiddleplotform e(nullptr, {QVariantList{"Time", "Current", "None"}, QVariantList{"A", "B", QVariant()}});
    e.setDialogs(&messages);
    e.show();
    type(e);
    if (shown)
        *shown = &e;
    QTimer::singleShot(0, &e, [&e] {
        e.buttonBox->button(QDialogButtonBox::Ok)->click();
        if (e.isVisible())
            e.buttonBox->button(QDialogButtonBox::Cancel)->click();
    });
    return e.getValue();
}

}  // namespace

// A comma typed into a number field of the violin dialog stays in the field, where it used to be
// dropped ("0,5" became 5, "1,000" 1000): OK is refused naming the field and the text, on every
// system; the dots read as typed.
TEST(TypedNumbers, TheViolinDialogTakesDotsAndRefusesCommasOnEverySystem)
{
    struct Comma {
        QLineEdit *Fiddleplotform::*field;
        const char *typed;
        const char *refusal;
    };
    const Comma commas[] = {{&Fiddleplotform::lineEdit_cut, "0,5", "cut must be a number, not '0,5'"},
                            {&Fiddleplotform::lineEdit_gridsize, "1,000", "gridsize must be a number, not '1,000'"},
                            {&Fiddleplotform::lineEdit_width, "0,8", "width must be a number, not '0,8'"}};
    for (const char *system : kSystems) {
        SCOPED_TRACE(system);
        SystemLocale locale(system);
        for (const Comma &c : commas) {
            SCOPED_TRACE(c.typed);
            Messages messages;
            QString shown;
            const std::optional<Dict> refused = typedViolin(
                [&](Fiddleplotform &e) {
                    typeInto(e.*c.field, c.typed);
                    shown = (e.*c.field)->text();
                },
                messages);
            EXPECT_EQ(shown, c.typed);
            EXPECT_FALSE(refused);
            ASSERT_EQ(messages.shown.size(), 1);
            EXPECT_TRUE(messages.shown.front().endsWith(c.refusal)) << messages.shown.front().toStdString();
        }
        Messages messages;
        const std::optional<Dict> got = typedViolin(
            [&](Fiddleplotform &e) {
                typeInto(e.lineEdit_width, "0.8");
                typeInto(e.lineEdit_cut, "0.5");
                typeInto(e.lineEdit_gridsize, "1000");
            },
            messages);
        ASSERT_TRUE(got) << messages.shown.join('\n').toStdString();
        EXPECT_TRUE(messages.shown.isEmpty());
        EXPECT_EQ(got->value("width").toDouble(), 0.8);
        EXPECT_EQ(got->value("cut").toDouble(), 0.5);
        EXPECT_EQ(got->value("gridsize").toLongLong(), 1000);
    }
}

TEST(TypedNumbers, SpinBoxesFollowTheSameRuleOnceTheProgramStarts)
{
    for (const char *system : kSystems) {
        SCOPED_TRACE(system);
        SystemLocale locale(system);
        widgets::useNumberLocale();  // what the application does at start-up
        Messages messages;
        QString shown;
        const std::optional<Dict> got = typedViolin(
            [&](Fiddleplotform &e) {
                QLineEdit *field = e.alpha->findChild<QLineEdit *>();
                ASSERT_NE(field, nullptr);
                shown = field->text();
                typeInto(field, "0.5");
                typeInto(e.lineEdit_width, "0.25");
            },
            messages);
        EXPECT_EQ(shown, "0.75");
        ASSERT_TRUE(got) << messages.shown.join('\n').toStdString();
        EXPECT_EQ(got->value("saturation").toDouble(), 0.5);
        EXPECT_EQ(got->value("width").toDouble(), 0.25);

        // a comma typed into the box stays in view and OK is refused by name, where the box
        // dropped the key ("0,5" became 5, held at its maximum of 1)
        Messages refused;
        QString kept;
        const std::optional<Dict> none = typedViolin(
            [&](Fiddleplotform &e) {
                e.alpha->setFocus();
                e.alpha->selectAll();
                QTest::keyClick(e.alpha, Qt::Key_Backspace);
                QTest::keyClicks(e.alpha, "0,5");
                QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
                QCoreApplication::sendEvent(e.alpha, &out);
                kept = e.alpha->text();
            },
            refused);
        EXPECT_EQ(kept, "0,5");
        EXPECT_FALSE(none);
        ASSERT_EQ(refused.shown.size(), 1);
        EXPECT_TRUE(refused.shown.front().endsWith("could not convert string to float: '0,5'"))
            << refused.shown.front().toStdString();
    }
}

TEST(TypedNumbers, TheAxesEditorReadsWhatItsFieldsLetThrough)
{
    for (const char *system : kSystems) {
        SCOPED_TRACE(system);
        SystemLocale locale(system);
        auto [doc, name] = tvn::chart::testing::kindDocument("linear");
        AxesEdit ed(doc->record(chartdoc::RecordTarget::ofAxes(name)), name);
        ed.writesetting();
        ed.show();
        typeInto(ed.xlimmin, "0.25");
        typeInto(ed.xlimmax, "1500");
        ed.xmajorlocator->setCurrentText("MultipleLocator");
        typeInto(ed.lineEdit_xMultipleLocatorbase, "0.5");
        ed.comboBox_xfunc->setCurrentText("None");
        ed.comboBox_xfunc->setCurrentText("Scale Factor");
        typeInto(ed.lineEdit_xfuncparm, "2.5");
        for (QLineEdit *e : {ed.xlimmin, ed.xlimmax, ed.lineEdit_xMultipleLocatorbase, ed.lineEdit_xfuncparm}) {
            QString text = e->text();
            int pos = 0;
            ASSERT_NE(e->validator(), nullptr) << e->objectName().toStdString();
            EXPECT_EQ(e->validator()->validate(text, pos), QValidator::Acceptable) << e->objectName().toStdString();
        }
        Dict x;
        ASSERT_NO_THROW(x = ed.readxaxisparm());
        EXPECT_EQ(x.value("xlim").toList(), (QVariantList{0.25, 1500.0}));
        EXPECT_EQ(x.dict("xlctvalue").value("base").toDouble(), 0.5);
    }
}

// A comma typed into a dot-only field of the axes editor stays in the field, where it used to be
// dropped ("1,5" became 15): OK through the editor's host is refused with the text named, the
// axes keep their limits and no step is added, on every system; the dot reads as typed.
TEST(TypedNumbers, TheAxesEditorRefusesATypedCommaInsteadOfReadingItAway)
{
    std::vector<ErrorReport> reports;
    setErrorReporter([&](const ErrorReport &r) { reports.push_back(r); });
    for (const char *system : kSystems) {
        SCOPED_TRACE(system);
        SystemLocale locale(system);
        auto [doc, name] = tvn::chart::testing::kindDocument("linear");
        Fig2DCore window(doc);
        window.treeInit();
        plot::Axes *ax = doc->settings().axesItem(name).ax;
        const std::pair<double, double> before = ax->xlim();
        const auto open = [&, name = name]() -> AxesParmSetter * {
            for (QTreeWidgetItemIterator it(window.tree()); *it; ++it)
                if ((*it)->text(0) == name)
                    emit window.tree()->itemDoubleClicked(*it, 0);
            return window.findChild<AxesParmSetter *>();
        };
        AxesParmSetter *host = open();
        ASSERT_NE(host, nullptr);
        auto *ed = qobject_cast<AxesEdit *>(host->setwidget());
        ASSERT_NE(ed, nullptr);
        host->show();
        typeInto(ed->xlimmax, "1,5");
        EXPECT_EQ(ed->xlimmax->text(), "1,5");
        EXPECT_FALSE(ed->xlimmax->hasAcceptableInput());
        reports.clear();
        host->bt_ok->click();
        ASSERT_EQ(reports.size(), 1u);
        // named by the label beside the field
        EXPECT_EQ(reports.front().text.toStdString(), "To: could not convert string to float: '1,5'");
        EXPECT_EQ(doc->undoStack().count(), 0);
        EXPECT_EQ(ax->xlim(), before);

        typeInto(ed->xlimmax, "1.5");
        host->bt_ok->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(doc->undoStack().count(), 1);
        EXPECT_EQ(ax->xlim().second, 1.5);
        window.closewithoutconfirm = true;
    }
    setErrorReporter({});
}

// The axes editor's spin boxes take the same rule once the program has started: a comma typed
// into one stays in view and OK refuses it by name, where the box used to drop the key ("2,5"
// became 25) or put its last value back; a dot reads as typed.
TEST(TypedNumbers, TheAxesEditorsSpinBoxesKeepATypedCommaToRefuseIt)
{
    std::vector<ErrorReport> reports;
    setErrorReporter([&](const ErrorReport &r) { reports.push_back(r); });
    const auto typeIntoBox = [](QAbstractSpinBox *box, const QString &keys) {
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, keys);
    };
    for (const char *system : kSystems) {
        SCOPED_TRACE(system);
        SystemLocale locale(system);
        widgets::useNumberLocale();  // what the application does at start-up
        auto [doc, name] = tvn::chart::testing::kindDocument("linear");
        Fig2DCore window(doc);
        window.treeInit();
        for (QTreeWidgetItemIterator it(window.tree()); *it; ++it)
            if ((*it)->text(0) == name)
                emit window.tree()->itemDoubleClicked(*it, 0);
        auto *host = window.findChild<AxesParmSetter *>();
        ASSERT_NE(host, nullptr);
        auto *ed = qobject_cast<AxesEdit *>(host->setwidget());
        ASSERT_NE(ed, nullptr);
        host->show();
        struct Case {
            QAbstractSpinBox *box;
            const char *typed, *refusal;
        };
        for (const Case &c : {Case{ed->xticklength, "2,5", "Length: could not convert string to float: '2,5'"},
                              Case{ed->lgncol, "1,5", "ncol: invalid literal for int() with base 10: '1,5'"}}) {
            SCOPED_TRACE(c.typed);
            ASSERT_TRUE(c.box->isEnabled());
            typeIntoBox(c.box, c.typed);
            EXPECT_EQ(c.box->text().toStdString(), c.typed);
            // a click on OK takes the focus from the box first
            QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
            QCoreApplication::sendEvent(c.box, &out);
            EXPECT_EQ(c.box->text().toStdString(), c.typed) << "the box put its last value back";
            reports.clear();
            host->bt_ok->click();
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_EQ(reports.front().text.toStdString(), c.refusal);
            EXPECT_EQ(doc->undoStack().count(), 0);
            EXPECT_TRUE(host->isVisible());
            typeIntoBox(c.box, QString::fromLatin1(c.typed).replace(',', '.').section('.', 0, 0));
        }
        typeIntoBox(ed->xticklength, "2.5");
        reports.clear();
        host->bt_ok->click();
        EXPECT_TRUE(reports.empty());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(doc->undoStack().count(), 1);
        const Dict axis = doc->record(chartdoc::RecordTarget::ofAxes(name)).dict("xaxisparm");
        EXPECT_EQ(axis.value(chartdoc::recordkeys::axis::majorLength.of("x")).toDouble(), 2.5);
        window.closewithoutconfirm = true;
    }
    setErrorReporter({});
}

// So do the spin boxes of the element and canvas editors (a line's width, the figure's size):
// "2,5" stays in the box and OK refuses it naming the field as its label reads, in either
// language, nothing applied; the refusal is logged as a warning, no failure of the program.
TEST(TypedNumbers, TheElementAndCanvasEditorsRefuseATypedCommaByTheFieldsName)
{
    tvn::testing::GermanSystem german;
    if (!german.active())
        GTEST_SKIP() << "no de_DE locale on this system";
    std::vector<ErrorReport> reports;
    setErrorReporter([&](const ErrorReport &r) { reports.push_back(r); });
    static QList<QPair<QtMsgType, QString>> logged;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &msg) {
            logged.append({type, msg});
        });
    auto [doc, name] = tvn::chart::testing::kindDocument("linear");
    Fig2DCore window(doc);
    window.treeInit();
    const QString element = doc->settings().axesItem(name).elements.keys().value(0);
    ASSERT_FALSE(element.isEmpty());
    struct Case {
        QString item;
        const char *english, *chinese;
    };
    int language = 0;
    tvn::testing::inEnglishAndChinese([&] {
        // the editors' forms keep their labels English in both interfaces
        for (const Case &c : {Case{element, "linewidth", "linewidth"}, Case{QString(), "Width(cm)", "Width(cm)"}}) {
            SCOPED_TRACE(c.item.toStdString());
            QTreeWidgetItem *shown = c.item.isEmpty() ? window.tree()->topLevelItem(0) : nullptr;  // the figure
            for (QTreeWidgetItemIterator it(window.tree()); *it && !shown; ++it)
                if ((*it)->text(0) == c.item)
                    shown = *it;
            ASSERT_NE(shown, nullptr);
            emit window.tree()->itemDoubleClicked(shown, 0);
            QDialog *host = nullptr;
            for (QDialog *d : window.findChildren<QDialog *>())
                if (qobject_cast<ArtistParmSetter *>(d) || qobject_cast<CanvasParmSetter *>(d))
                    host = d;
            ASSERT_NE(host, nullptr);
            host->show();
            QDoubleSpinBox *box = nullptr;
            for (QDoubleSpinBox *b : host->findChildren<QDoubleSpinBox *>())
                if (!box && b->isVisible() && b->isEnabled())
                    box = b;
            ASSERT_NE(box, nullptr);
            tvn::testing::typeIntoBox(box, "2,5");
            EXPECT_EQ(box->text().toStdString(), "2,5") << box->objectName().toStdString();
            reports.clear();
            logged.clear();
            host->findChild<QPushButton *>("bt_ok")->click();
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_EQ(reports.front().text.toStdString(), std::string(language == 0 ? c.english : c.chinese) +
                                                              ": could not convert string to float: '2,5'");
            for (const auto &[type, text] : logged)
                EXPECT_NE(type, QtCriticalMsg) << "a refused entry logged as a failure: " << text.toStdString();
            EXPECT_FALSE(logged.isEmpty()) << "the refusal is not logged";
            EXPECT_EQ(doc->undoStack().count(), 0);
            EXPECT_TRUE(host->isVisible());
            delete host;
        }
        ++language;
    });
    qInstallMessageHandler(previous);
    window.closewithoutconfirm = true;
    setErrorReporter({});
}

// The guide dialogs and the figure's save dialog refuse a comma typed into a box they read at OK
// under a German system, reported by name with the dialog open and nothing sent, where the box
// read "1,5" as 15; the dot form goes out.
TEST(TypedNumbers, TheGuideAndSaveDialogsRefuseATypedCommaAtOk)
{
    tvn::testing::GermanSystem german;
    if (!german.active())
        GTEST_SKIP() << "no de_DE locale on this system";
    std::vector<ErrorReport> reports;
    setErrorReporter([&](const ErrorReport &r) { reports.push_back(r); });
    struct Case {
        const char *dialog, *typed, *refusal;
        std::function<bool(const char *typed)> openAfterOk;  // types, presses OK
    };
    const auto okOf = [](QDialog &d) {
        return d.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok);
    };
    const Case cases[] = {
        {"line", "1,5", "coord: could not convert string to float: '1,5'",
         [&](const char *typed) {
             InfinityLineparm d;
             bool open = false;
             QTimer::singleShot(0, &d, [&] {
                 tvn::testing::typeIntoBox(d.form().parmpos, typed);
                 okOf(d)->click();
                 open = d.isVisible();
                 d.reject();
             });
             d.getValue();
             return open;
         }},
        {"span", "0,25", "ymin: could not convert string to float: '0,25'",
         [&](const char *typed) {
             InfinitySpanparm d;
             bool open = false;
             QTimer::singleShot(0, &d, [&] {
                 tvn::testing::typeIntoBox(d.form().ymin, typed);
                 okOf(d)->click();
                 open = d.isVisible();
                 d.reject();
             });
             d.getValue();
             return open;
         }},
        {"save", "1,5", "Dpi: invalid literal for int() with base 10: '1,5'",
         [&](const char *typed) {
             Sheetstoreform d;
             int saved = 0;
             QObject::connect(&d, &Sheetstoreform::saveSignal, &d, [&](bool ok, const Dict &) { saved += ok; });
             d.show();
             tvn::testing::typeIntoBox(d.dpi, typed);
             okOf(d)->click();
             EXPECT_EQ(saved, QByteArray(typed).contains(',') ? 0 : 1);
             return d.isVisible();
         }},
    };
    tvn::testing::inEnglishAndChinese([&] {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.dialog);
            reports.clear();
            EXPECT_TRUE(c.openAfterOk(c.typed));
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_EQ(reports.front().text.toStdString(), c.refusal);
            reports.clear();
            const QString dot = QString::fromLatin1(c.typed).replace(',', '.');
            const QByteArray dotted = (c.dialog == std::string("save") ? QByteArray("150") : dot.toLatin1());
            EXPECT_FALSE(c.openAfterOk(dotted.constData()));
            EXPECT_TRUE(reports.empty());
        }
    });
    setErrorReporter({});
}
