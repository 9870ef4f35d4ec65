// "Paste all setup" of the chart window between two charts holding a text note: the note is set
// once where it is added, so it keeps its own text and place, is named among the elements that
// kept their own settings, and the pairs after it are pasted as usual.
#include <QAction>
#include <QMessageBox>

#include <gtest/gtest.h>

#include "base/pyrepr.h"
#include "chart/chartcore.h"
#include "chartdoc/arrowcallout.h"
#include "chartdoc/xycurve.h"
#include "widgets/userdialogs.h"

using namespace tvn;
using namespace tvn::chart;
using namespace tvn::chartdoc;

namespace {

// Remembers what the window tells ("title/text").
class TellingDialogs : public widgets::UserDialogs {
public:
    QStringList told;
    int question(QWidget *, const QString &, const QString &, int) override { return QMessageBox::Yes; }
    int information(QWidget *, const QString &title, const QString &text, int) override
    {
        told << title + "/" + text;
        return QMessageBox::Yes;
    }
};

// A chart of one axes holding a note (text at figure fractions) and then a line.
std::unique_ptr<Fig2DCore> chartWithNote(const QString &text, double fx, double fy, double linewidth)
{
    auto w = std::make_unique<Fig2DCore>();
    w->buildgridspec(1, 1, true);
    plot::Axes *ax = w->settings().axesItem("ax0").ax;
    w->settings().addartist("ax0", "note0",
                            Arrowcallout::create(ax, Arrowcallout::defaultRecord(fx, fy, text), "note0"));
    auto line = Xycurve::create(ax, {0, 1, 2}, {0, 1, 4}, {"X", "Y"});
    Dict look = line->plotparm();
    look.insert("linewidth", linewidth);
    line->setPlotparm(look);
    w->settings().addartist("ax0", "line0", line);
    w->treeInit();
    w->closewithoutconfirm = true;
    return w;
}

}  // namespace

TEST(PasteAllSetup, ATextNoteKeepsItsOwnAndIsNamedWhileTheRestIsPasted)
{
    auto source = chartWithNote("from the source", 0.2, 0.3, 4.5);
    source->findChild<QAction *>("actioncopyallchartopts")->trigger();

    auto target = chartWithNote("the target's own", 0.7, 0.8, 1.0);
    auto dialogs = std::make_shared<TellingDialogs>();
    target->setDialogs(dialogs);
    const auto note = std::dynamic_pointer_cast<Arrowcallout>(target->settings().getartist("ax0", "note0"));
    ASSERT_TRUE(note);
    const Dict ownNote = note->plotparm();
    target->findChild<QAction *>("actionpasteallsetup")->trigger();

    EXPECT_EQ(pyRepr(note->plotparm().toVariant()).toStdString(), pyRepr(ownNote.toVariant()).toStdString());
    EXPECT_EQ(note->artist()->text().toStdString(), "the target's own");
    EXPECT_EQ(target->settings().getartist("ax0", "line0")->plotparm().value("linewidth").toDouble(), 4.5);
    ASSERT_EQ(dialogs->told.size(), 1);
    EXPECT_TRUE(
        dialogs->told.front().startsWith("paste all setup/These elements kept their own settings:\nax0/note0: "))
        << dialogs->told.front().toStdString();
    EXPECT_FALSE(dialogs->told.front().contains("line0"));
    // the rest is one step; its undo leaves the note as it is too
    EXPECT_EQ(target->undoStack().count(), 1);
    target->undoStack().undo();
    EXPECT_EQ(target->settings().getartist("ax0", "line0")->plotparm().value("linewidth").toDouble(), 1.0);
    EXPECT_EQ(pyRepr(note->plotparm().toVariant()).toStdString(), pyRepr(ownNote.toVariant()).toStdString());
    copiedSettings().reset();
}
