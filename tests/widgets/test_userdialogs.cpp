// The plain dialogs behind every window's questions: what each opens with, what it answers, and
// notices that never wait.
#include <functional>

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "widgets/userdialogs.h"

using namespace tvn::widgets;

namespace {

// Runs `act` on the modal dialog of type D the next call opens; another (or none) fails the test
// and is closed, so nothing hangs.
template <class D> void whenOpen(std::function<void(D &)> act)
{
    // A zero timer fires once an event loop runs, here the one inside the blocking dialog call, so
    // whenOpen must come before that call. `act` is captured by copy because whenOpen has returned
    // by the time the timer fires.
    QTimer::singleShot(0, [act] {
        QWidget *w = QApplication::activeModalWidget();
        if (auto *d = qobject_cast<D *>(w))
            return act(*d);
        ADD_FAILURE() << "not the expected dialog: " << (w ? w->metaObject()->className() : "none");
        if (auto *other = qobject_cast<QDialog *>(w))
            other->reject();
    });
}

// Counts visible boxes only, so one that is closed but not yet deleted is left out.
QList<QMessageBox *> openBoxes(QWidget &parent)
{
    QList<QMessageBox *> out;
    for (QMessageBox *b : parent.findChildren<QMessageBox *>())
        if (b->isVisible())
            out << b;
    return out;
}

}  // namespace

TEST(UserDialogs, NoticesOpenWithoutWaitingAndOneNamedBoxTakesTheNextText)
{
    QWidget parent;
    parent.show();
    UserDialogs dialogs;
    dialogs.notice(&parent, {QMessageBox::Warning, "Alert", "<b>first</b>", Qt::PlainText, "oneBox"});
    // back at once, the box up over the window
    QList<QMessageBox *> boxes = openBoxes(parent);
    // The boxes are read by index below, so a wrong count must end the test first.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0]->windowTitle(), "Alert");
    EXPECT_EQ(boxes[0]->text(), "<b>first</b>");
    EXPECT_EQ(boxes[0]->textFormat(), Qt::PlainText);
    EXPECT_EQ(boxes[0]->icon(), QMessageBox::Warning);
    EXPECT_EQ(boxes[0]->standardButtons(), QMessageBox::Ok);
    // The same name "oneBox" is used again while the first box is still open: the count stays at
    // one and only its text changes.
    dialogs.notice(&parent, {QMessageBox::Warning, "Alert", "second", Qt::PlainText, "oneBox"});
    boxes = openBoxes(parent);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0]->text(), "second");
    // an unnamed notice is a box of its own
    dialogs.notice(&parent, {QMessageBox::Information, "Notice", "third"});
    EXPECT_EQ(openBoxes(parent).size(), 2);
    // closed, the boxes go
    for (QMessageBox *b : openBoxes(parent))
        b->button(QMessageBox::Ok)->click();
    // The test runs no event loop after the clicks, so pending deletions are delivered by hand
    // before the children are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(parent.findChildren<QMessageBox *>().isEmpty());
}

TEST(UserDialogs, InputDialogsOpenOnTheirStartAndAnswerOrCancel)
{
    UserDialogs dialogs;
    struct Case {
        const char *what;
        std::function<void(QInputDialog &)> expectAtOpen;
        QString typed;  // entered before accepting; empty: cancelled
        // The four calls return different types; wrapping each one to give a QString lets a single
        // loop compare all the answers.
        std::function<QString(bool *ok)> ask;
        QString answer;
    };
    // Every row starts from a value that differs from the one typed, so an answer equal to the
    // start would show that the entry was lost. The text row also checks that the spaces around
    // the comma in " , " are kept.
    const std::vector<Case> cases{
        {"text",
         [](QInputDialog &d) {
             EXPECT_EQ(d.windowTitle(), "Split");
             EXPECT_EQ(d.labelText(), "by");
             EXPECT_EQ(d.textValue(), "start");
         },
         " , ", [&](bool *ok) { return dialogs.text(nullptr, "Split", "by", "start", ok); }, " , "},
        {"item from the current one, not editable",
         [](QInputDialog &d) {
             EXPECT_EQ(d.textValue(), "c");
             EXPECT_FALSE(d.isComboBoxEditable());
             EXPECT_EQ(d.comboBoxItems(), (QStringList{"a", "b", "c"}));
         },
         "b",
         [&](bool *ok) {
             // The last argument is the index of the current item: 2 selects "c" in the list,
             // which is what the dialog must show at opening.
             return dialogs.item(nullptr, "T", "L", {"a", "b", "c"}, false, ok, 2);
         },
         "b"},
        {"number",
         [](QInputDialog &d) {
             EXPECT_EQ(d.doubleValue(), 1.5);
             EXPECT_EQ(d.doubleMinimum(), -3);
             EXPECT_EQ(d.doubleMaximum(), 7);
             EXPECT_EQ(d.doubleDecimals(), 4);
         },
         "2.25", [&](bool *ok) { return QString::number(dialogs.number(nullptr, "T", "L", 1.5, -3, 7, 4, ok)); },
         "2.25"},
        {"whole number",
         [](QInputDialog &d) {
             EXPECT_EQ(d.intValue(), 3);
             EXPECT_EQ(d.intMinimum(), 1);
             EXPECT_EQ(d.intMaximum(), 9);
         },
         "5", [&](bool *ok) { return QString::number(dialogs.whole(nullptr, "T", "L", 3, 1, 9, ok)); }, "5"},
    };
    for (const Case &c : cases)
        for (const bool cancel : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (cancel ? ", cancelled" : ""));
            // Capturing by reference is sound because c.ask below blocks until the dialog closes,
            // so `c` and `cancel` are still alive when this runs.
            whenOpen<QInputDialog>([&](QInputDialog &d) {
                c.expectAtOpen(d);
                if (cancel)
                    return d.reject();
                // The typed text is converted to suit the dialog's mode: "2.25" becomes a double,
                // "5" an int, and text and list items go in as they are.
                if (d.inputMode() == QInputDialog::DoubleInput)
                    d.setDoubleValue(c.typed.toDouble());
                else if (d.inputMode() == QInputDialog::IntInput)
                    d.setIntValue(c.typed.toInt());
                else
                    d.setTextValue(c.typed);
                d.accept();
            });
            bool ok = !cancel;
            const QString answer = c.ask(&ok);
            EXPECT_EQ(ok, !cancel);
            // After a cancel the returned value is left unchecked; only `ok` counts there.
            if (!cancel) {
                EXPECT_EQ(answer, c.answer);
            }
        }
}

TEST(UserDialogs, SaveDialogStartsOnTheGivenFilterAndQuestionsOnTheirDefault)
{
    UserDialogs dialogs;
    // One start is the second filter of the list, so opening on the first would be noticed; the
    // empty one must fall back to the first, "A (*.a)".
    for (const QString &start : {QString("B (*.b)"), QString()}) {
        QString shown;
        whenOpen<QFileDialog>([&](QFileDialog &d) {
            // The filter is read while the dialog is open and compared after saveFileName has
            // returned; rejecting the dialog makes that call return an empty name.
            shown = d.selectedNameFilter();
            d.reject();
        });
        EXPECT_TRUE(dialogs.saveFileName(nullptr, "Save", QString(), "A (*.a);;B (*.b)", start).isEmpty());
        EXPECT_EQ(shown, start.isEmpty() ? "A (*.a)" : start);
    }
    // Return takes the default: No here, where a plain question would say Yes
    whenOpen<QMessageBox>([](QMessageBox &box) {
        // The button pointer is compared before the key press, so a wrong default is told apart
        // from a wrong answer.
        EXPECT_EQ(box.defaultButton(), box.button(QMessageBox::No));
        EXPECT_EQ(box.textFormat(), Qt::PlainText);
        // The markup stands for a file name that looks like HTML; together with the plain text
        // format it must appear literally and not as italics.
        EXPECT_EQ(box.text(), "<i>a.csv</i> exists");
        QTest::keyClick(&box, Qt::Key_Return);
    });
    // Blocks until the handler queued above has pressed Return, then gives back the button that
    // was chosen.
    EXPECT_EQ(dialogs.ask(nullptr, QMessageBox::Question, "Replace", "<i>a.csv</i> exists",
                          QMessageBox::Yes | QMessageBox::No, QMessageBox::No, Qt::PlainText),
              QMessageBox::No);
}
