/*
 * Checks the small helpers behind names, column keys, shared parameters, colour palettes and the
 * Chinese translation. The name and palette tests compare results with fixed tables, so a change
 * in order, size or spelling shows up at the entry concerned. The shared parameter and translation
 * tests also touch state of the whole process: they empty the copy slot and remove the translator
 * before they end, so that later tests start from English texts and an empty slot.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTranslator>

#include "config/func.h"
#include "config/sharedparams.h"
#include "config/swatchbook.h"
#include "config/translationpack.h"

using namespace tvn;
using namespace tvn::config;

// The next name is the old one with the number at its end raised by one, or with a 0 appended when
// it ends in no number.
TEST(NameHelpers, NextnameTable)
{
    const QString twentyNines(20, '9');
    // Leading zeros are not kept as padding: "a007" gives "a8". A minus or a point belongs to the
    // text before the number, so "a-5" goes to "a-6", not "a-4". One final newline is dropped, but
    // two hide the number and a 0 is appended. Twenty nines are beyond a 64-bit integer and must
    // still carry into a 1 with twenty zeros. Digits of other scripts count by value and come out
    // as ASCII.
    const std::pair<QString, QString> cases[] = {
        {"ax", "ax0"},
        {"ax0", "ax1"},
        {"ax9", "ax10"},
        {"Sheet09", "Sheet10"},
        {"a007", "a8"},
        {"123", "124"},
        {"", "0"},
        {"x1y", "x1y0"},
        {"ab12\n", "ab13"},
        {"a-5", "a-6"},
        {"1.5", "1.6"},
        {"a12\n\n", "a12\n\n0"},
        {QString("a") + QChar(0x0663), "a4"},  // an Arabic-Indic three
        {twentyNines, "1" + QString(20, '0')},
        {QString("n") + QString::fromUcs4(U"\U0001D7DC"), "n5"},  // a mathematical digit four
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(nextname(in), out) << in.toStdString();
    // With no argument the result is what the name "test" would give.
    EXPECT_EQ(nextname(), "test0");
}

// The number comes back as text with its leading zeros removed, though "a000" keeps a single "0".
// A name without digits at its end has no number at all, which differs from an empty string; the 1
// inside "x1y" does not count.
TEST(NameHelpers, SplitStringByNumber)
{
    EXPECT_EQ(split_string_by_number("a-5"), (SplitName{"a-", QString("5")}));
    EXPECT_EQ(split_string_by_number("1.5"), (SplitName{"1.", QString("5")}));
    EXPECT_EQ(split_string_by_number("123"), (SplitName{"", QString("123")}));
    EXPECT_EQ(split_string_by_number("ab12\n"), (SplitName{"ab", QString("12")}));
    EXPECT_EQ(split_string_by_number("a000"), (SplitName{"a", QString("0")}));
    EXPECT_EQ(split_string_by_number(""), (SplitName{"", std::nullopt}));
    EXPECT_EQ(split_string_by_number("x1y"), (SplitName{"x1y", std::nullopt}));
}

// Keys run like spreadsheet columns, from index 0. There is no zero digit, so AA follows Z
// directly, and a count of zero or less gives an empty list.
TEST(NameHelpers, ColumnKeys)
{
    const QStringList keys = iter_all_strings(28);
    ASSERT_EQ(keys.size(), 28);
    EXPECT_EQ(keys.front(), "A");
    EXPECT_EQ(keys[25], "Z");
    EXPECT_EQ(keys[26], "AA");
    EXPECT_EQ(keys[27], "AB");
    EXPECT_TRUE(iter_all_strings(0).isEmpty());
    EXPECT_TRUE(iter_all_strings(-3).isEmpty());
    // There are 26 one-letter and 26 * 26 = 676 two-letter keys, 702 in all. Index 701 is
    // therefore the last of them, ZZ, and index 702 starts the three-letter keys.
    EXPECT_EQ(columnKey(26 + 26 * 26 - 1), "ZZ");
    EXPECT_EQ(columnKey(26 + 26 * 26), "AAA");
}

TEST(SharedParams, GvparmAndCopyObject)
{
    Gvparm g;
    // Reads before a mapping is set must work and fall back to the default, or to an invalid value
    // without one.
    EXPECT_FALSE(g.get_value("k").isValid());
    EXPECT_EQ(g.get_value("k", "d").toString(), "d");
    EXPECT_FALSE(g.setupio().has_value());

    auto mapping = std::make_shared<Gvparm::Mapping>();
    // The key is present but its value is null. The lookup has to go by presence, or the default
    // "d" would wrongly replace the stored null.
    mapping->insert("k", QVariant());
    mapping->insert("line", 3);
    // The whole mapping is taken over, not just the entry named in the first argument: "k" can be
    // read afterwards too.
    g.set_value("line", mapping);
    EXPECT_FALSE(g.get_value("k", "d").isValid()) << "a present null entry is returned as null";
    EXPECT_EQ(g.get_value("line").toInt(), 3);
    EXPECT_EQ(g.get_value("absent", "d").toString(), "d");
    EXPECT_FALSE(g.setupio().has_value()) << "set_value leaves the settings store alone";

    auto store = std::make_shared<QString>("a settings store");
    g.setSetupio(store);
    EXPECT_EQ(g.get_value("line").toInt(), 3) << "setupio leaves the mapping alone";
    store.reset();  // the holder keeps the object alive
    // The cast must name the exact type that was stored, a shared pointer to QString;
    // std::any_cast throws on a different one.
    EXPECT_EQ(*std::any_cast<std::shared_ptr<QString>>(g.setupio()), "a settings store");
    // Clearing drops both the mapping and the settings store, so "line" falls back to its default
    // again.
    g.clear();
    EXPECT_FALSE(g.setupio().has_value());
    EXPECT_EQ(g.get_value("line", "d").toString(), "d");
    EXPECT_FALSE(g.figtype().isValid());

    // Each accessor returns one and the same object on repeated calls, so what is set here stays
    // visible to the rest of the process until it is reset.
    EXPECT_EQ(&glchartopts(), &glchartopts());
    EXPECT_EQ(&copyobject(), &copyobject());
    auto element = std::make_shared<int>(7);
    copyobject().setCopyfunc(element);
    // Pointers are compared, so the slot must hand back the same element and not an equal copy.
    EXPECT_EQ(std::any_cast<std::shared_ptr<int>>(copyobject().copyfunc()), element);
    copyobject().setCopyfunc({});
    EXPECT_FALSE(copyobject().copyfunc().has_value());
}

TEST(Swatchbook, PalettesInOrderWithTheirSizes)
{
    const std::pair<const char *, int> expected[] = {
        {"npg", 10},
        {"aaas", 10},
        {"nejm", 8},
        {"lancet", 9},
        {"jama", 7},
        {"jco", 10},
        {"ucscgb", 26},
        {"d3_10", 10},
        {"d3_20", 20},
        {"d3_20b", 20},
        {"d3_20c", 20},
        {"locuszoom", 7},
        {"igv", 51},
        {"igv_alternating", 2},
        {"cosmic_hallmarks_dark", 10},
        {"cosmic_hallmarks_light", 10},
        {"cosmic_signature_substitutions", 6},
        {"uchicago", 9},
        {"uchicago_light", 9},
        {"uchicago_dark", 9},
        {"startrek", 7},
        {"tron", 7},
        {"futurama", 12},
        {"rickandmorty", 12},
        {"simpsons", 16},
        {"economist", 10},
        {"economist_alternative", 8},
        {"economist_primary", 3},
        {"starrynight", 5},
        {"monalisa", 5},
        {"scream", 5},
        {"lastsupper", 5},
        {"afternoon", 5},
        {"optometrist", 5},
        {"kanagawa", 5},
        {"kanagawa_alternative", 5},
        {"kiss", 5},
        {"memory", 5},
        {"lilies", 5},
        {"antique", 12},
        {"bold", 12},
        {"pastel", 12},
        {"prism", 12},
        {"safe", 12},
        {"vivid", 12},
        {"mario", 5},
        {"luigi", 5},
        {"yoshi", 4},
        {"isabelle", 4},
        {"tomnook", 5},
        {"glasbey", 256},
        {"glasbey_bw", 256},
        {"glasbey_category10", 256},
        {"glasbey_cool", 256},
        {"glasbey_dark", 256},
        {"glasbey_hv", 256},
        {"glasbey_light", 256},
        {"glasbey_warm", 256},
        {"bottlerocket1", 7},
        {"bottlerocket2", 5},
        {"rushmore1", 5},
        {"rushmore2", 5},
        {"royal1", 4},
        {"royal2", 5},
        {"rissou", 5},
        {"darjeeling1", 5},
        {"darjeeling2", 5},
        {"chevalier", 4},
        {"fantasticfox", 5},
        {"moonrise1", 4},
        {"moonrise2", 4},
        {"moonrise3", 5},
        {"cavalcanti", 5},
        {"grandbudapest1", 4},
        {"grandbudapest2", 4},
        {"isleofdogs1", 6},
        {"isleofdogs2", 5},
    };
    const auto all = swatchbook::palettes();
    // The loop below indexes the expected table by position, so a longer palette list has to stop
    // the test here before it reads past the end.
    ASSERT_EQ(all.size(), std::size(expected));
    size_t total = 0;
    // Six hex digits, with two more allowed for the alpha channel; both letter cases pass.
    const QRegularExpression colour("^#[0-9A-Fa-f]{6}([0-9A-Fa-f]{2})?$");
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_STREQ(all[i].name, expected[i].first);
        EXPECT_EQ(int(all[i].colours.size()), expected[i].second) << expected[i].first;
        total += all[i].colours.size();
        for (const char *c : all[i].colours)
            EXPECT_TRUE(colour.match(c).hasMatch()) << expected[i].first << " " << c;
    }
    // The eight glasbey palettes give 8 * 256 = 2048 colours and the others 580.
    EXPECT_EQ(total, 2628u);
}

TEST(Swatchbook, ExactPalettesAndRelations)
{
    EXPECT_EQ(swatchbook::palette("npg"), QStringList({"#E64B35", "#4DBBD5", "#00A087", "#3C5488", "#F39B7F", "#8491B4",
                                                       "#91D1C2", "#DC0000", "#7E6148", "#B09C85"}));
    // Colours keep their spelling, so one palette may mix upper case with an alpha pair and lower
    // case without one.
    EXPECT_STREQ(swatchbook::economist[6], "#91D1C2FF");
    EXPECT_STREQ(swatchbook::economist[0], "#6794a7");
    // Repeated colours stay in place; dropping them would shift the later positions.
    EXPECT_EQ(swatchbook::palette("tomnook"), QStringList({"#EF902E", "#8B534C", "#8B534C", "#7ACABB", "#7ACABB"}));
    EXPECT_EQ(swatchbook::palette("mario"), QStringList({"#df281d", "#0058c7", "#602c18", "#FFFFFF", "#f0dbb6"}));
    // Palette names are case-sensitive, and an unknown name gives an empty list instead of an
    // error.
    EXPECT_TRUE(swatchbook::palette("NPG").isEmpty());
    const QStringList d3 = swatchbook::palette("d3_10");
    const QStringList cat10 = swatchbook::palette("glasbey_category10");
    // The first ten colours match those of d3_10 once the letter case is evened out.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(cat10[i], d3[i].toLower());
    EXPECT_EQ(swatchbook::palette("glasbey_bw").mid(0, 8), swatchbook::palette("glasbey").mid(0, 8));
    EXPECT_EQ(swatchbook::palette("glasbey_dark").mid(0, 4), swatchbook::palette("glasbey").mid(0, 4));
    EXPECT_STREQ(swatchbook::glasbey_light[0], "#d70000");
    EXPECT_STREQ(swatchbook::glasbey_warm[0], "#d70000");
    EXPECT_EQ(swatchbook::palette("igv").count("#CC9900"), 2);
    EXPECT_EQ(swatchbook::palette("igv").count("#99CC00"), 2);
}

TEST(Translation, InstallAndRemoveSwitchTexts)
{
    // The resource is registered, dropped and registered again, which shows that the pair can be
    // repeated and leaves the translation file available for the install below.
    translationpack::qInitResources();
    EXPECT_TRUE(QFile::exists(":/lang/zh-CN.qm"));
    translationpack::qCleanupResources();
    EXPECT_FALSE(QFile::exists(":/lang/zh-CN.qm"));
    translationpack::qInitResources();
    EXPECT_TRUE(QFile::exists(":/lang/zh-CN.qm"));
    QTranslator translator;
    ASSERT_TRUE(translationpack::install(translator));
    EXPECT_EQ(translator.language(), "zh_CN");
    EXPECT_EQ(QCoreApplication::translate("Shellframe", "Help"), QString::fromUtf8("帮助"));
    // When no translation is found, translate returns the source text, so equality with the
    // English text means that the entry has none.
    EXPECT_EQ(QCoreApplication::translate("Tracebench", "Save music file"), "Save music file");
    EXPECT_EQ(QCoreApplication::translate("Ledgerdesk", "X"), "X");
    // texts of other contexts stay English: a dialog's, an undo command's, Qt's own dialogs and
    // buttons, and a main window text outside the main window's context
    const std::pair<const char *, const char *> english[] = {
        {"DialogAbout", "Version: %1"}, {"Plotchart", "Set columns"},  {"Deletesheetcommand", "delete sheet"},
        {"QFileDialog", "Look in:"},    {"QPlatformTheme", "Discard"}, {"Shellframe", "Project tree"},
    };
    // A lookup goes by context and source text together, so a text translated in one context stays
    // English in another.
    for (const auto &[context, text] : english)
        EXPECT_EQ(QCoreApplication::translate(context, text), text) << context;
    translationpack::remove(translator);
    EXPECT_EQ(QCoreApplication::translate("Shellframe", "Help"), "Help");
    // a second switch installs it again
    ASSERT_TRUE(translationpack::install(translator));
    // The same translator object works again after its removal.
    EXPECT_EQ(QCoreApplication::translate("Shellframe", "Help"), QString::fromUtf8("帮助"));
    translationpack::remove(translator);
}
