/*
 * Checks that INI text is read into a tree of ordered sections and written back with its values,
 * comments and order intact. Parsing also keeps the indent and line ending, which serializing uses
 * again; the quoting rules decide how each value must be written to read back the same. One
 * hand-edited sample feeds both the parsing and the round-trip test, so a change to it affects
 * both. The last test covers the section type alone, without any text.
 */
#include <gtest/gtest.h>

#include "base/errors.h"
#include "config/inicodec.h"

using namespace tvn::config;

using tvn::config::IniDocument;
using tvn::config::IniSection;

namespace {

// A hand-edited file: comments at the top, before entries and at line ends, an indented
// sub-section, quoting, lists and a multi-line value.
const char *kHandEdited = "# settings of the workbench\n"
                          "\n"
                          "top = 1\n"
                          "[General]\n"
                          "    # the running version\n"
                          "    version = 3.1.0\n"
                          "    theme = dark   # picked by the user\n"
                          "    title = \"  padded  \"\n"
                          "    quote = 'say \"hi\"'\n"
                          "    colour = \"#1f77b4ff\"\n"
                          "    items = a, \"b, c\", d\n"
                          "    one = solo,\n"
                          "    none = ,\n"
                          "    empty = \"\"\n"
                          "    bare =\n"
                          "    text = \"\"\"first\n"
                          "second\"\"\"\n"
                          "[raridovuvuzured]\n"
                          "    [[gpt]]\n"
                          "        backend = Ollama\n"
                          "        api_key = \"\"\n"
                          "[zeta]\n"
                          "    k = v\n"
                          "# trailing note\n";

}  // namespace

TEST(IniCodec, ParsesValuesListsAndNesting)
{
    const IniDocument doc = IniDocument::parse(kHandEdited);
    const IniSection &g = doc.root().section("General");
    // Plain values and sections share one key order, that of the file.
    EXPECT_EQ(doc.root().keys(), QStringList({"top", "General", "raridovuvuzured", "zeta"}));
    EXPECT_EQ(g.value("version").toString(), "3.1.0");
    EXPECT_EQ(g.value("theme").toString(), "dark");
    // The comment at the line's end is split from the value, and the spaces between them belong to
    // neither.
    EXPECT_EQ(g.inlineComment("theme"), "# picked by the user");
    EXPECT_EQ(g.value("title").toString(), "  padded  ");
    EXPECT_EQ(g.value("quote").toString(), "say \"hi\"");
    // Inside quotes a # is part of the value and starts no comment.
    EXPECT_EQ(g.value("colour").toString(), "#1f77b4ff");
    // The comma makes a value a list, except inside quotes: "b, c" stays one item. A trailing
    // comma gives a list of one, and a comma alone an empty list.
    EXPECT_EQ(g.value("items").toStringList(), QStringList({"a", "b, c", "d"}));
    EXPECT_EQ(g.value("one").toStringList(), QStringList({"solo"}));
    EXPECT_EQ(g.value("none").toStringList(), QStringList());
    // An invalid value would also convert to an empty list, so the type is checked as well.
    EXPECT_EQ(g.value("none").typeId(), QMetaType::QStringList);
    EXPECT_EQ(g.value("empty").toString(), "");
    EXPECT_EQ(g.value("bare").toString(), "");
    EXPECT_EQ(g.value("text").toString(), "first\nsecond");
    // Comment lines above an entry are kept with their own indent.
    EXPECT_EQ(g.comments("version"), QStringList({"    # the running version"}));
    EXPECT_EQ(doc.root().section("raridovuvuzured").section("gpt").value("backend").toString(), "Ollama");
    // The blank line after the top comment belongs to it, which is how the gap before the first
    // entry survives a rewrite.
    EXPECT_EQ(doc.initialComment, QStringList({"# settings of the workbench", ""}));
    EXPECT_EQ(doc.finalComment, QStringList({"# trailing note"}));
    EXPECT_EQ(doc.indent, "    ");
}

TEST(IniCodec, RoundTripKeepsOrderCommentsQuotingAndIndent)
{
    const IniDocument doc = IniDocument::parse(kHandEdited);
    const QByteArray once = doc.serialize();
    const IniDocument again = IniDocument::parse(once);
    // The first write may differ from a hand-edited text, so it is compared with the second write
    // and not with the source. For example, the three spaces before the theme's comment become
    // four, and a bare value becomes a pair of quotes.
    EXPECT_EQ(again.serialize(), once);  // stable from the first write on
    const QString text = QString::fromUtf8(once);
    EXPECT_TRUE(text.startsWith("# settings of the workbench\n\ntop = 1\n[General]\n    # the running version\n"
                                "    version = 3.1.0\n    theme = dark    # picked by the user\n"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("    title = \"  padded  \"\n"));
    EXPECT_TRUE(text.contains("    quote = 'say \"hi\"'\n"));
    EXPECT_TRUE(text.contains("    colour = \"#1f77b4ff\"\n"));
    EXPECT_TRUE(text.contains("    items = a, \"b, c\", d\n"));
    EXPECT_TRUE(text.contains("    one = solo,\n    none = ,\n    empty = \"\"\n    bare = \"\"\n"));
    EXPECT_TRUE(text.contains("    text = \"\"\"first\nsecond\"\"\"\n"));
    EXPECT_TRUE(text.contains("[raridovuvuzured]\n    [[gpt]]\n        backend = Ollama\n        api_key = \"\"\n"));
    EXPECT_TRUE(text.endsWith("[zeta]\n    k = v\n# trailing note\n"));
    // This section holds values only. Asking for the value of a sub-section would throw.
    for (const QString &key : doc.root().section("General").keys())
        EXPECT_EQ(again.root().section("General").value(key), doc.root().section("General").value(key))
            << key.toStdString();
}

TEST(IniCodec, NewDocumentWritesFlatWithValuesBeforeSections)
{
    IniDocument doc;
    IniSection gpt;
    gpt.set("backend", "Ollama");
    gpt.set("api_key", QString(""));
    IniSection chat;
    chat.setSection("gpt", gpt);
    // Set after the sub-section, yet it must come out first: once the [[gpt]] heading is written,
    // a following line would be read as part of gpt.
    chat.set("after", 12);  // values are written before the sub-sections of their section
    doc.root().setSection("raridovuvuzured", chat);
    // The document took a copy of chat, so later changes go through the reference that section
    // returns.
    doc.root().section("raridovuvuzured").set("ratio", 0.5);
    doc.root().section("raridovuvuzured").set("flag", true);
    // A new document has no indent to carry over, so nested entries start at the margin. Booleans
    // are written capitalised, as True.
    EXPECT_EQ(QString::fromUtf8(doc.serialize()), "[raridovuvuzured]\nafter = 12\nratio = 0.5\nflag = "
                                                  "True\n[[gpt]]\nbackend = Ollama\napi_key = \"\"\n");
}

// Quotes are added only where the bare text would read back differently. An apostrophe inside a
// word needs none, while a # or a comma, a leading space or a leading quote does. Double quotes
// are the first choice, single ones serve a value that contains double quotes, and triple ones a
// value with both kinds or a line break. The value ending in a double quote is written with four
// at its end: its own, then the closing three.
TEST(IniCodec, QuotingTable)
{
    struct Case {
        QVariant value;
        const char *written;
    };
    const Case cases[] = {
        {QString("plain"), "plain"},
        {QString("#DAA520"), "\"#DAA520\""},
        {QString("a,b"), "\"a,b\""},
        {QString(" lead"), "\" lead\""},
        {QString("it's"), "it's"},
        {QString("'q'"), "\"'q'\""},
        {QString("say \"x\""), "'say \"x\"'"},
        {QString("both ' and \""), "\"\"\"both ' and \"\"\"\""},
        {QString("two\nlines"), "\"\"\"two\nlines\"\"\""},
        {QString("has \"\"\" in\nit"), "'''has \"\"\" in\nit'''"},
        {QStringList{"a", "b c"}, "a, b c"},
        {QStringList{"x"}, "x,"},
        {QStringList{}, ","},
        {QStringList{"with,comma", "#hash"}, "\"with,comma\", \"#hash\""},
        {12, "12"},
        {1e-5, "1e-05"},
        {250000.0, "250000.0"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(IniDocument::quoteValue(c.value), QString::fromUtf8(c.written)) << c.written;
        // Every written form reads back as the same value.
        const IniDocument doc =
            IniDocument::parse(QByteArray("k = ") + IniDocument::quoteValue(c.value).toUtf8() + "\n");
        // Scalars read back as text, so a number is compared through its written form: 1e-5 as
        // "1e-05", and 250000.0 with its ".0".
        const QVariant back = doc.root().value("k");
        if (c.value.typeId() == QMetaType::QStringList)
            EXPECT_EQ(back.toStringList(), c.value.toStringList()) << c.written;
        else
            EXPECT_EQ(back.toString(), IniDocument::valueText(c.value)) << c.written;
    }
    // With both kinds of triple quote in the value, no delimiter is left to enclose it.
    EXPECT_THROW(IniDocument::quoteValue(QString("''' and \"\"\"\n")), tvn::ValueError);
    // List items have no triple-quoted form, so a line break, or both kinds of quote in one item,
    // is refused although a single value could hold it.
    EXPECT_THROW(IniDocument::quoteValue(QStringList{"line\nbreak"}), tvn::ValueError);
    EXPECT_THROW(IniDocument::quoteValue(QStringList{"both ' \""}), tvn::ValueError);
}

TEST(IniCodec, BrokenDocumentsAreRefused)
{
    const char *broken[] = {
        "[a]\nx = 1\nx = 2\n",             // duplicate key
        "[a]\n[a]\n",                      // duplicate section
        "[a]\n[[[b]]]\n",                  // too deep
        "[a]]\n",                          // brackets do not match
        "just words\n",                    // neither section nor key
        "k = \"\"\"never closed\nmore\n",  // open multi-line value
    };
    // A broken text throws as a whole; no partly filled document comes back.
    for (const char *text : broken)
        EXPECT_THROW(IniDocument::parse(text), tvn::FormatError) << text;
    try {
        IniDocument::parse("[a]\nok = 1\nnot a line\n");
        FAIL();
    } catch (const tvn::FormatError &e) {
        EXPECT_TRUE(e.message().contains("line 3")) << e.message().toStdString();
    }
}

TEST(IniCodec, SectionDepthsReturnToOuterLevels)
{
    // The number of brackets gives the depth. After [[[c]]], the heading [[d]] closes both c and b
    // and lands in a, and [e] returns to the root. Going inwards may only add one level at a time.
    const IniDocument doc = IniDocument::parse("[a]\n[[b]]\n[[[c]]]\nk = 1\n[[d]]\nm = 2\n[e]\nn = 3\n");
    EXPECT_EQ(doc.root().keys(), QStringList({"a", "e"}));
    EXPECT_EQ(doc.root().section("a").keys(), QStringList({"b", "d"}));
    EXPECT_EQ(doc.root().section("a").section("b").section("c").value("k").toString(), "1");
    EXPECT_EQ(doc.root().section("a").section("d").value("m").toString(), "2");
    // The byte order mark must not become part of the first key, nor the carriage return part of
    // the value. Writing drops the mark but keeps the CRLF ending.
    const IniDocument bom = IniDocument::parse("\xEF\xBB\xBFk = v\r\n");
    EXPECT_EQ(bom.root().value("k").toString(), "v");
    EXPECT_EQ(bom.serialize(), QByteArray("k = v\r\n"));
}

TEST(IniSection, CopiesAreDeepAndReassignmentKeepsPlace)
{
    IniSection inner;
    inner.set("x", 1);
    IniSection s;
    s.set("a", 1);
    s.setSection("sub", inner);
    s.set("b", 2);
    inner.set("x", 99);  // the section holds its own copy
    EXPECT_EQ(s.section("sub").value("x").toInt(), 1);
    IniSection copy = s;
    // Copying a section copies its sub-sections too, so a change inside the copy must not reach
    // the original.
    copy.section("sub").set("x", 5);
    EXPECT_EQ(s.section("sub").value("x").toInt(), 1);
    // A new value for an existing key stays at the key's old position; moving it to the end would
    // reorder the user's file.
    s.set("a", "again");
    EXPECT_EQ(s.keys(), QStringList({"a", "sub", "b"}));
    // A sub-section is not a value and gives a type error, a missing key a key error. Only get
    // turns a missing key into the default.
    EXPECT_THROW(s.value("sub"), tvn::TypeError);
    EXPECT_THROW(s.value("missing"), tvn::KeyError);
    EXPECT_EQ(s.get("missing", "d").toString(), "d");
}
