// Terminal colour codes of tracebacks become runs of coloured text, also when a code is split
// between two writes.
#include <gtest/gtest.h>

#include "console/ansitext.h"

using namespace tvn::console;

namespace {

QString show(const QList<AnsiRun> &runs)
{
    QString out;
    for (const AnsiRun &run : runs)
        out += QStringLiteral("[%1%2]%3").arg(run.style.colour).arg(run.style.bold ? "b" : "").arg(run.text);
    return out;
}

}  // namespace

TEST(AnsiParser, CodesOfTheTracebackSubset)
{
    struct Case {
        const char *input;
        const char *expected;
    };
    const Case cases[] = {
        {"plain", "[-1]plain"},
        {"\x1b[0;31mred\x1b[0m back", "[1]red[-1] back"},
        {"\x1b[1;32mbold green\x1b[22m thin", "[2b]bold green[2] thin"},
        {"\x1b[92mbright\x1b[39mdefault", "[10]bright[-1]default"},
        {"\x1b[mreset", "[-1]reset"},
        {"\x1b[2Kcleared\x1b[48;5;1mx\x1b[38;2;1;2;3;31my", "[-1]clearedx[1]y"},  // others are dropped
        {"a\x1b[31m\x1b[1mb", "[-1]a[1b]b"},
    };
    for (const Case &c : cases) {
        AnsiParser parser;
        EXPECT_EQ(show(parser.feed(QString::fromUtf8(c.input))), QString::fromUtf8(c.expected)) << c.input;
    }
}

TEST(AnsiParser, SequenceSplitBetweenWrites)
{
    AnsiParser parser;
    EXPECT_EQ(show(parser.feed(QStringLiteral("x\x1b[3"))), QStringLiteral("[-1]x"));
    EXPECT_EQ(show(parser.feed(QStringLiteral("1my"))), QStringLiteral("[1]y"));
    // The style carries on into the next write.
    EXPECT_EQ(show(parser.feed(QStringLiteral("z\x1b"))), QStringLiteral("[1]z"));
    EXPECT_EQ(show(parser.feed(QStringLiteral("[0mw"))), QStringLiteral("[-1]w"));
}
