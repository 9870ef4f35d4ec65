// The figure export dialog hands back the record the project's export reads: five entries in
// their order, the name empty while each figure keeps its own, the format's suffix with its dot.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>

#include <gtest/gtest.h>

#include "chart/chartcore.h"
#include "chart/figexportdialog.h"
#include "chartdoc/xycurve.h"
#include "plot/figure.h"
#include "widgets/userdialogs.h"

using namespace tvn;
using namespace tvn::widgets;
using namespace tvn::chart;
using namespace tvn::chartdoc;

namespace {

// Answers the folder chooser with a fixed folder ("" = cancelled) and records where it opened.
class FolderAnswer : public UserDialogs {
public:
    // The string behind seen is not owned here. It must still be alive whenever the chooser is
    // called, as every call writes through the pointer.
    explicit FolderAnswer(QString answer, QString *seen) : m_answer(std::move(answer)), m_seen(seen) {}
    QString existingDirectory(QWidget *, const QString &, const QString &dir) override
    {
        *m_seen = dir;
        return m_answer;
    }

private:
    QString m_answer;
    QString *m_seen;
};

}  // namespace

TEST(FigureExportDialog, StartsWithTheCallersFolderAndTheFormatsInExtensionOrder)
{
    Sheetoutput dialog("/tmp/figs");
    EXPECT_TRUE(dialog.checkBox->isChecked());
    EXPECT_TRUE(dialog.alpha->isChecked());
    EXPECT_EQ(dialog.path->text(), "/tmp/figs");
    EXPECT_EQ(dialog.windowModality(), Qt::NonModal);
    // Taken before any widget is touched, so the record below is made of the defaults. Its keys
    // are compared as an ordered list, which a lookup by name would not check.
    const Dict start = dialog.getsaveparm();
    EXPECT_EQ(start.keys(), (QStringList{"fname", "path", "dpi", "transparent", "format"}));
    EXPECT_EQ(start.value("fname").toString(), "");
    EXPECT_EQ(start.value("path").toString(), "/tmp/figs");
    EXPECT_EQ(start.value("dpi").toLongLong(), 300);
    EXPECT_TRUE(start.value("transparent").toBool());
    EXPECT_EQ(start.value("format").toString(), ".jpeg");

    // item i names the extension of suffix i; every image format the figure writes, sorted
    const QStringList expected = {".jpeg", ".jpg", ".pdf", ".png", ".svg", ".tif", ".tiff", ".tvnfig"};
    // The position in this list is also the index in the combo box: item 3 is .png here, and the
    // tests below pick formats by that number. A format added in the middle moves all the later
    // ones.
    EXPECT_EQ(dialog.format(), expected);
    ASSERT_EQ(dialog.figformat->count(), expected.size());
    // The figure's own list lacks .tvnfig, hence the one added: seven image suffixes and the
    // figure file make eight. A new image format in the figure fails here until the expected list
    // has it too.
    EXPECT_EQ(qsizetype(plot::Figure::fileTypes().size()) + 1, expected.size());
    for (int i = 0; i < dialog.figformat->count(); ++i)
        EXPECT_TRUE(dialog.figformat->itemText(i).endsWith("(*" + expected[i] + ")"))
            << dialog.figformat->itemText(i).toStdString();
    EXPECT_EQ(dialog.figformat->itemText(3), "Portable Network Graphics (*.png)");
    dialog.figformat->setCurrentIndex(dialog.figformat->count() - 1);
    EXPECT_EQ(dialog.figformat->currentText(), "Tarvena Figure Format (*.tvnfig)");
    EXPECT_EQ(dialog.getfigformat(), ".tvnfig");
}

TEST(FigureExportDialog, RecordFollowsTheWidgetsAsTheyStand)
{
    // The format is an index into the combo box, in suffix order: 2 is .pdf, 3 .png, 4 .svg and 6
    // .tiff.
    struct Case {
        const char *what;
        bool ownNames;
        const char *typed;
        int format;
        const char *fname, *suffix;
    };
    const std::vector<Case> cases = {
        {"own names ignore the typed name", true, "run7", 3, "", ".png"},
        {"one name, kept exactly", false, "  run7 ", 4, "  run7 ", ".svg"},
        {"one name with the suffix already", false, "a.pdf", 2, "a.pdf", ".pdf"},
        {"an empty name is each figure's own", false, "", 6, "", ".tiff"},
    };
    for (const Case &c : cases) {
        // A new dialog for each row, so no widget state carries over from the row before.
        Sheetoutput dialog("/data");
        dialog.checkBox->setChecked(c.ownNames);
        EXPECT_EQ(dialog.lineEdit->isEnabled(), !c.ownNames) << c.what;
        // A disabled line edit still takes text set by code. The first row thus leaves "run7"
        // behind the ticked box, and the record's name must be empty all the same.
        dialog.lineEdit->setText(c.typed);
        dialog.figformat->setCurrentIndex(c.format);
        // 600 and the cleared box differ from the defaults of 300 and ticked, so a record filled
        // with defaults would fail.
        dialog.dpi->setValue(600);
        dialog.alpha->setChecked(false);
        const Dict rec = dialog.getsaveparm();
        EXPECT_EQ(rec.value("fname").toString(), c.fname) << c.what;
        EXPECT_EQ(rec.value("format").toString(), c.suffix) << c.what;
        EXPECT_EQ(rec.value("dpi").toLongLong(), 600) << c.what;
        EXPECT_FALSE(rec.value("transparent").toBool()) << c.what;
    }
}

TEST(FigureExportDialog, FolderChooserAndTheEndsOfTheDialog)
{
    for (const char *answer : {"/chosen", ""}) {
        Sheetoutput dialog("/start");
        QString seen;
        // The dialog takes over the answerer, which leaves the test no pointer to it. What it saw
        // comes back through the string.
        dialog.setDialogs(std::make_unique<FolderAnswer>(answer, &seen));
        // click() runs the connected slots before it returns, so both checks can follow directly.
        dialog.pbt_path->click();
        EXPECT_EQ(seen, "/start");
        // a cancelled chooser keeps the folder shown
        EXPECT_EQ(dialog.path->text(), *answer ? QString(answer) : QString("/start"));
    }
    for (const bool ok : {false, true}) {
        Sheetoutput dialog("/tmp");
        // Queued before getValue(), which waits for a button: the zero timer fires once an event
        // loop runs. Without it nobody would press anything and the test would hang.
        QTimer::singleShot(0, &dialog, [&] {
            (ok ? dialog.buttonBox->button(QDialogButtonBox::Ok) : dialog.buttonBox->button(QDialogButtonBox::Cancel))
                ->click();
        });
        const std::optional<Dict> got = dialog.getValue();
        EXPECT_EQ(got.has_value(), ok);
        if (got) {
            EXPECT_EQ(got->value("path").toString(), "/tmp");
        }
    }
    QTranslator zh;
    // Without this check a missing catalogue would go unnoticed, since the English texts expected
    // below would then appear anyway.
    ASSERT_TRUE(zh.load(QStringLiteral(":/lang/zh-CN.qm")));
    // Installed just around the constructor, where the dialog sets its texts, and taken out again
    // so that later tests run untranslated.
    QCoreApplication::installTranslator(&zh);
    Sheetoutput dialog("/tmp");
    QCoreApplication::removeTranslator(&zh);
    // the dialog's title has no catalogue entry
    EXPECT_EQ(dialog.windowTitle(), "Export Figures");
    // format names are not translated
    EXPECT_EQ(dialog.figformat->itemText(3), "Portable Network Graphics (*.png)");
}

TEST(FigureExportDialog, EachImageFormatIsWrittenThroughTheFigureDocument)
{
    QTemporaryDir dir;
    Fig2DCore w;
    // This has to come first, as it makes the "ax0" that the curve is created on.
    w.buildgridspec(1, 1, true);
    w.settings().addartist("ax0", "line0",
                           Xycurve::create(w.settings().axesItem("ax0").ax, {0, 1, 2}, {0, 1, 4}, {"X", "Y"}));
    struct Case {
        // The first bytes of a file of that format. They show that the content, and not just the
        // name, follows the suffix.
        const char *suffix;
        QByteArray magic;
    };
    const std::vector<Case> cases = {
        {".png", "\x89PNG"}, {".svg", "<?xml"}, {".pdf", "%PDF"}, {".tiff", "II*"}, {".jpeg", "\xff\xd8\xff"}};
    for (const Case &c : cases) {
        const QString path = dir.filePath(QStringLiteral("fig") + c.suffix);
        // The path's suffix is the one thing in this call that names a format.
        w.savefig(path, 100, true);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.suffix;
        EXPECT_TRUE(f.read(c.magic.size()) == c.magic) << c.suffix;
    }
    // a format the figure cannot write leaves the file that was there, and no stray temporary
    const QString kept = dir.filePath("fig.bmp");
    {
        // The inner scope closes the file, and so flushes "old" to disk, before savefig() is given
        // the same path.
        QFile f(kept);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    EXPECT_ANY_THROW(w.savefig(kept, 100, false));
    QFile f(kept);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "old");
    // Five images and the kept file make six. A temporary left behind by the failed save would be
    // a seventh.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), qsizetype(cases.size()) + 1);
}
