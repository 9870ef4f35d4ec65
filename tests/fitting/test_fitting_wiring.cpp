// The installed curve-fitting pieces: the tool factory, and the step that files a fitted sheet
// through a real sheet window's undo history.
#include <gtest/gtest.h>

#include <QUndoStack>

#include "app/wiring.h"
#include "fittingtest.h"
#include "sheet/ledgerdesk.h"

using namespace tvn;

TEST(CurveFitWiring, FittedSheetIsOneUndoableStepOfTheSheetWindow)
{
    const shell::WindowKinds kinds = app::windowKinds();
    ASSERT_TRUE(kinds.curvefit && kinds.addFitSheet);
    sheet::Ledgerdesk desk;
    auto workbook = std::make_shared<TvnTbModel>();
    workbook->addsheet(QStringLiteral("Sheet1"), fitting::testing::makeSheet({{1, 2, 3}, {4, 5, 6}}, {"x", "y"}));
    desk._initdataset(workbook);
    const int before = desk.undoStack->count();
    const auto fitted = fitting::testing::makeSheet({{1, 2, 3}, {4.1, 4.9, 6.0}}, {"x", "y_fit"});
    ASSERT_TRUE(kinds.addFitSheet(desk, QStringLiteral("Sheet1_fit0"), *fitted, QStringLiteral("## Fitting Report")));
    EXPECT_TRUE(workbook->datalist().contains("Sheet1_fit0"));
    EXPECT_TRUE(workbook->tvnlog.endsWith("## Fitting Report"));
    EXPECT_EQ(desk.undoStack->count(), before + 1);
    desk.undoStack->undo();
    EXPECT_FALSE(workbook->datalist().contains("Sheet1_fit0"));
}
