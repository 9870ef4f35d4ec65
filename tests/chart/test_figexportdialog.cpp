// The figure export dialog hands back the save record the controller's export reads: every
// entry present with its type, the format one the figure can write or the figure file.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

#include "chart/figexportdialog.h"
#include "plot/figure.h"

using namespace tvn;
using namespace tvn::chart;

TEST(FigureExportDialog, RecordHoldsWhatTheDialogShows)
{
    Sheetoutput dialog("/tmp/figs");
    const Dict start = dialog.getsaveparm();
    EXPECT_EQ(start.keys(), (QStringList{"fname", "path", "format", "dpi", "transparent", "metadata"}));
    EXPECT_EQ(start.value("path").toString(), "/tmp/figs");
    EXPECT_EQ(start.value("fname").toString(), "");  // each figure under its item name
    EXPECT_EQ(start.value("format").toString(), ".png");
    EXPECT_EQ(start.value("dpi").typeId(), QMetaType::LongLong);
    EXPECT_EQ(start.value("dpi").toLongLong(), 300);
    EXPECT_FALSE(start.value("transparent").toBool());
    EXPECT_TRUE(Dict::isDict(start.value("metadata")));

    // every image format offered is one the figure writes; the figure file comes last
    const QStringList formats = Sheetoutput::formats();
    EXPECT_EQ(formats.last(), ".tvnfig");
    for (const auto &[ext, desc] : plot::Figure::fileTypes())
        EXPECT_TRUE(formats.contains("." + ext)) << ext.toStdString();
    EXPECT_EQ(formats.size(), qsizetype(plot::Figure::fileTypes().size()) + 1);

    dialog.nameEdit()->setText("  run7 ");
    dialog.formatBox()->setCurrentText(".svg");
    dialog.dpiBox()->setValue(600);
    dialog.transparentBox()->setChecked(true);
    const Dict chosen = dialog.getsaveparm();
    EXPECT_EQ(chosen.value("fname").toString(), "run7");
    EXPECT_EQ(chosen.value("format").toString(), ".svg");
    EXPECT_EQ(chosen.value("dpi").toLongLong(), 600);
    EXPECT_TRUE(chosen.value("transparent").toBool());
    // a figure file has no resolution or background to choose
    dialog.formatBox()->setCurrentText(".tvnfig");
    EXPECT_FALSE(dialog.dpiBox()->isEnabled());
    EXPECT_FALSE(dialog.transparentBox()->isEnabled());
}

TEST(FigureExportDialog, CancelGivesNothingAndOkTheRecord)
{
    for (const bool ok : {false, true}) {
        Sheetoutput dialog("/tmp");
        QTimer::singleShot(0, &dialog, [&] { ok ? dialog.accept() : dialog.reject(); });
        const std::optional<Dict> got = dialog.getValue();
        EXPECT_EQ(got.has_value(), ok);
        if (got) {
            EXPECT_EQ(got->value("path").toString(), "/tmp");
        }
    }
}
