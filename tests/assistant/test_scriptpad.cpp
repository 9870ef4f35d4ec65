// The code pane: silent loading, the change signal, tabs, paste, and the colours of each rule.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <gtest/gtest.h>

#include "assistant/scriptpad.h"

using namespace tvn::assistant;

namespace {

// The colour each character of a one-line text gets, as the rule name (or "-" for none).
QStringList colours(const QString &line)
{
    Scriptpador pad;
    pad.loadcode(line);
    QHash<QRgb, QString> byColour;
    for (auto it = pad.highlighter->formats.cbegin(); it != pad.highlighter->formats.cend(); ++it)
        if (it.key() != "builtin")  // shares the text colour
            byColour.insert(it.value().foreground().color().rgb(), it.key());
    QStringList out(line.size(), "-");
    const QTextBlock block = pad.document()->firstBlock();
    for (const QTextLayout::FormatRange &r : block.layout()->formats()) {
        const QString name = r.format.hasProperty(QTextFormat::ForegroundBrush)
                                 ? byColour.value(r.format.foreground().color().rgb(), "builtin")
                                 : "-";
        for (int i = r.start; i < r.start + r.length; ++i)
            out[i] = name;
    }
    return out;
}

QString runs(const QString &line)
{
    // Compressed: one name per run of equally coloured characters.
    const QStringList c = colours(line);
    QStringList out;
    for (int i = 0; i < c.size(); ++i)
        if (i == 0 || c[i] != c[i - 1])
            out << c[i];
    return out.join(' ');
}

}  // namespace

TEST(Scriptpad, ReportsOnlyEditsAfterTheFirstLoad)
{
    Scriptpador pad;
    QSignalSpy spy(&pad, &Scriptpador::code_changed);
    EXPECT_TRUE(pad.isReadOnly());
    QTest::keyClicks(&pad, "x");
    QTest::keyClick(&pad, Qt::Key_Tab);
    EXPECT_EQ(pad.toPlainText(), "") << "a waiting editor takes no text";
    pad.setPlainText("hidden");
    EXPECT_EQ(spy.count(), 0);

    pad.loadcode("a\tb");
    EXPECT_EQ(spy.count(), 0);
    EXPECT_FALSE(pad.isReadOnly());
    EXPECT_EQ(pad.toPlainText(), "a\tb") << "loaded tabs stay";
    pad.moveCursor(QTextCursor::End);
    QTest::keyClick(&pad, Qt::Key_Tab);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.last().at(0).toString(), "a\tb    ");

    auto *rich = new QMimeData;
    rich->setHtml("<b>bold</b>");
    rich->setText("p\tq");
    QGuiApplication::clipboard()->setMimeData(rich);
    pad.paste();
    EXPECT_EQ(pad.toPlainText(), "a\tb    p    q");
    auto *none = new QMimeData;
    none->setData("application/octet-stream", "zz");
    QGuiApplication::clipboard()->setMimeData(none);
    pad.paste();
    EXPECT_EQ(pad.toPlainText(), "a\tb    p    q");
    // a paste goes in whole, however large
    auto *big = new QMimeData;
    big->setText(QString(10 << 20, QLatin1Char('x')) + "\ty");
    QGuiApplication::clipboard()->setMimeData(big);
    pad.paste();
    const QString all = pad.toPlainText();
    EXPECT_EQ(all.size(), 13 + (10 << 20) + 5);
    EXPECT_TRUE(all.endsWith("xx    y"));

    pad.loadcode("");
    EXPECT_FALSE(pad.isReadOnly());
}

TEST(Scriptpad, RulesColourAndTheLaterWins)
{
    const struct {
        const char *line;
        const char *runs;
    } cases[] = {
        {"x = \"a # b\"", "- operator - string comment"},
        {"# 42 +", "comment number comment operator"},
        {"\"if\"", "string"},
        {"is island", "keyword -"},
        {"isinstance", "builtin"},
        {"x1 3e5", "-"},
        {"1.5", "number - number"},
        {"'open", "-"},
        {"def f():", "keyword -"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(runs(c.line), c.runs) << c.line;
}

TEST(Scriptpad, TokenStyleToFormat)
{
    const QTextCharFormat plain = pygments_token_to_format({"", true, true});
    EXPECT_FALSE(plain.hasProperty(QTextFormat::ForegroundBrush)) << "no colour keeps the editor's";
    EXPECT_EQ(plain.fontWeight(), QFont::Bold);
    EXPECT_TRUE(plain.fontItalic());
    EXPECT_EQ(pygments_token_to_format({"66d9ef"}).foreground().color(), QColor("#66d9ef"));
}

// Each space gets a faint middle dot drawn over the text; without spaces, or with the marks
// switched off, nothing is added.
TEST(Scriptpad, MarksSpacesWhenShown)
{
    auto dots = [](const QString &text, bool show) {
        Scriptpador pad;
        pad.resize(300, 80);
        pad.loadcode(text);
        pad.show_whitespace = show;
        pad.show();
        QTest::qWait(1);
        const QImage image = pad.viewport()->grab().toImage();
        const QColor mark(QStringLiteral("#75715E"));
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                n += std::abs(c.red() - mark.red()) + std::abs(c.green() - mark.green()) +
                         std::abs(c.blue() - mark.blue()) <
                     40;
            }
        return n;
    };
    // The text's own edges come near the dot colour here and there; the marks add to that.
    EXPECT_GT(dots("x = 1  + 2", true), dots("x = 1  + 2", false) + 8);
    EXPECT_EQ(dots("x=1+2", true), dots("x=1+2", false));
}
