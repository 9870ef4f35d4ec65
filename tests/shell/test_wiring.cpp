// The launcher's wiring: every hook it installs is in place while the window lives, and an
// exception behind a menu action is shown once while the window goes on.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include "app/wiring.h"
#include "base/errors.h"
#include "plot/figure.h"
#include "trace/tracebench.h"

using namespace tvn;

namespace {

class ScriptedDialogs : public shell::UserDialogs {
public:
    QStringList texts;  // the texts of the message boxes, in order
    int information(QWidget *, const QString &, const QString &text, int) override
    {
        texts << text;
        return QMessageBox::Ok;
    }
    int warning(QWidget *, const QString &, const QString &text, int) override
    {
        texts << text;
        return QMessageBox::Ok;
    }
};

struct Window {
    Tarvena w;
    ScriptedDialogs *dialogs;
    Window()
    {
        auto d = std::make_unique<ScriptedDialogs>();
        dialogs = d.get();
        w.setDialogs(std::move(d));
    }
};

// Five voltage steps with a current of twice the voltage.
TvnSamData ivRecording()
{
    TvnSamData rec;
    const double volts[] = {-40, -20, 0, 20, 40};
    for (int k = 0; k < 5; ++k) {
        ChannelMap m;
        m.insert("Voltage", std::make_shared<TvnChannel>(SampleArray(std::vector<double>(10, volts[k])),
                                                         Dict{{"channelname", "Voltage"}, {"unit", "mV"}}));
        m.insert("Current", std::make_shared<TvnChannel>(SampleArray(std::vector<double>(10, 2 * volts[k])),
                                                         Dict{{"channelname", "Current"}, {"unit", "pA"}}));
        const QString name = QStringLiteral("sweep%1").arg(k);
        rec.insert(name, std::make_shared<TracestoreSweep>(std::move(m), name));
    }
    rec.setFileinfo(Dict{{"filename", "/data/run7.dat"}});
    return rec;
}

QWidget *topLevelTitled(const QString &title)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->windowTitle() == title && w->isVisible())
            return w;
    return nullptr;
}

// plot::show with the modal window closed as soon as it is up; the title it had, or empty when
// no window came.
QString showAndClose()
{
    QString title;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            title = modal->windowTitle();
            modal->reject();
        }
    });
    poll.start(10);
    plot::show(plot::figure());
    return title;
}

}  // namespace

TEST(Wiring, InstallsEveryHookWhileTheWindowLives)
{
    Window win;
    const TvnSamData rec = ivRecording();
    {
        const app::Wiring wiring(win.w);
        EXPECT_TRUE(win.w.pid);

        ::testing::internal::CaptureStdout();
        rec.ivcurve("Voltage", "Current", SampleRange{}, true);
        ::testing::internal::GetCapturedStdout();
        QWidget *iv = topLevelTitled("I-V analysis_run7.dat");
        ASSERT_TRUE(iv) << "the current-voltage presenter opens its window";
        delete iv;

        EXPECT_TRUE(showAndClose().startsWith("Figure ")) << "plot::show opens the figure window";

        reportError({"Open Table", "KeyError", "'Table9'"});
        ASSERT_EQ(win.dialogs->texts.size(), 1) << "the error reporter shows the report";
        EXPECT_TRUE(win.dialogs->texts[0].contains("KeyError: 'Table9'"));
    }
    // Gone with the wiring: nothing refers to the window any more.
    ::testing::internal::CaptureStdout();
    rec.ivcurve("Voltage", "Current", SampleRange{}, true);
    ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(topLevelTitled("I-V analysis_run7.dat"));
    EXPECT_TRUE(showAndClose().isEmpty());
    reportError({"Open Table", "KeyError", "'Table9'"});
    EXPECT_EQ(win.dialogs->texts.size(), 1);
}

TEST(Wiring, AnExceptionBehindAnActionIsShownOnceAndTheWindowGoesOn)
{
    Window win;
    const app::Wiring wiring(win.w);
    win.w.windows.sheet = [](QWidget *) -> shell::SheetWindow * {
        throw ValueError("the sheet window cannot be built");
    };
    win.w.treeWidget_PE->setCurrentItem(win.w.treeRoot["Folder1"].subtree["Table"]);
    win.w.projecttree->addTableItem(std::make_shared<TvnTbModel>(), QString("tb"));
    win.w.tableWidget_PE->selectRow(0);

    win.w.actionContainer["actionOpenDataTable"]->trigger();
    ASSERT_EQ(win.dialogs->texts.size(), 1);
    EXPECT_EQ(win.dialogs->texts[0], "Open Table\n\nValueError: the sheet window cannot be built");
    const auto workbook = win.w.projecttree->getitem({"Folder1", "Table", "tb"}).workbook();
    EXPECT_FALSE(workbook->viewed()) << "a window that failed to build is not recorded";
    EXPECT_TRUE(win.w.mdiMain->subWindowList().isEmpty());

    // The window goes on: other actions work, and a second failure is shown again, once.
    win.w.actionContainer["actionNewFolder"]->trigger();
    EXPECT_EQ(win.w.projecttree->project.keys(), QList<QString>({"Folder1", "Folder2"}));
    win.w.treeWidget_PE->setCurrentItem(win.w.treeRoot["Folder1"].subtree["Table"]);
    win.w.tableWidget_PE->selectRow(0);
    emit win.w.tableWidget_PE->doubleClicked(win.w.projecttree->index(0, 1));
    EXPECT_EQ(win.dialogs->texts.size(), 2);
}

TEST(Wiring, TheRecordingWindowAsksForExtractionParametersInTheToolboxDialog)
{
    const shell::WindowKinds kinds = app::windowKinds();
    std::unique_ptr<shell::RecordingWindow> window(kinds.recording(nullptr));
    auto *bench = dynamic_cast<trace::Tracebench *>(window.get());
    ASSERT_TRUE(bench);
    QString seen;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            seen = QString::fromLatin1(modal->metaObject()->className());
            modal->reject();
        }
    });
    poll.start(10);
    EXPECT_FALSE(bench->extractDialog(std::nullopt, {100.0, 80.0}));
    EXPECT_EQ(seen, QStringLiteral("tvn::Extractdialog"));
}

TEST(Wiring, TheFittedSignalViewAsksForItsReferenceSheetInTheSheetChooser)
{
    const shell::WindowKinds kinds = app::windowKinds();
    ASSERT_TRUE(kinds.referenceSheet);
    QString seen;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            seen = QString::fromLatin1(modal->metaObject()->className());
            modal->reject();
        }
    });
    poll.start(10);
    EXPECT_FALSE(kinds.referenceSheet(nullptr, {QStringLiteral("result"), QStringLiteral("events")}));
    EXPECT_EQ(seen, QStringLiteral("tvn::tools::Sheetchoiceform"));
}
