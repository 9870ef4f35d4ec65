/*
 * Pins how a dotted version becomes one integer, 2.4.0 giving 240, and that text without a number
 * gives -1.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "base/version.h"

TEST(Version, ProgramVersionIsThreeNumbersAndNewerThanOldLayouts)
{
    const QString v = tvn::programVersion();
    EXPECT_EQ(v.split('.').size(), 3);
    EXPECT_GE(tvn::versionNumber(v), 307);
}

TEST(Version, NumberDropsDots)
{
    EXPECT_EQ(tvn::versionNumber("2.4.0"), 240);
    EXPECT_EQ(tvn::versionNumber("3.0.7"), 307);
    EXPECT_EQ(tvn::versionNumber("abc"), -1);
    EXPECT_EQ(tvn::versionNumber(""), -1);
}
