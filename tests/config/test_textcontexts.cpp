// The Chinese catalogue holds the texts of the interface's own contexts and nothing else: every
// other text stays English under Chinese. Read here: the Linguist source, the compiled catalogue
// in the resource the program loads, and the sources, so that an entry no lookup reaches, or a
// catalogue text looked up under another context name, shows.
#include <algorithm>

#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>
#include <QtEndian>

#include <gtest/gtest.h>

#include "config/translationpack.h"

namespace {

using Key = std::pair<QString, QString>;  // context, English text

QString readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

struct SourceCatalogue {
    QList<QString> contexts;            // in file order, each once
    QMap<Key, QString> translated;      // non-empty translations
    QSet<Key> unfinished;               // kept in the source, left out of the compiled catalogue
    QMap<QString, int> messages, done;  // per context
};

SourceCatalogue readSource()
{
    QFile f(QStringLiteral(TVN_SOURCE_ROOT "/resources/translations/zh-CN.ts"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&f);
    SourceCatalogue out;
    QString context, source;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("context")) {
            context.clear();
        } else if (xml.name() == QLatin1String("name") && context.isEmpty()) {
            context = xml.readElementText();
            EXPECT_FALSE(out.contexts.contains(context)) << "a second block of " << context.toStdString();
            out.contexts << context;
        } else if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
            ++out.messages[context];
        } else if (xml.name() == QLatin1String("translation")) {
            const bool open = xml.attributes().value("type") == QLatin1String("unfinished");
            const QString text = xml.readElementText();
            if (open) {
                EXPECT_TRUE(text.isEmpty()) << source.toStdString();
                out.unfinished.insert({context, source});
            } else {
                EXPECT_FALSE(text.isEmpty()) << context.toStdString() << " " << source.toStdString();
                out.translated.insert({context, source}, text);
                ++out.done[context];
            }
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return out;
}

// The messages of a compiled catalogue: magic, then tagged blocks (tag, 32-bit length, data); the
// messages block holds per message tagged fields up to an end tag.
QMap<Key, QString> readCompiled(const QByteArray &qm)
{
    static const QByteArray magic = QByteArray::fromHex("3cb86418caef9c95cd211cbf60a1bddd");
    EXPECT_TRUE(qm.startsWith(magic));
    QMap<Key, QString> out;
    qsizetype at = magic.size();
    const auto u32 = [&qm](qsizetype i) { return qFromBigEndian<quint32>(qm.constData() + i); };
    while (at + 5 <= qm.size()) {
        const quint8 tag = quint8(qm[at]);
        const qsizetype length = u32(at + 1), start = at + 5;
        at = start + length;
        if (tag != 0x69)
            continue;
        QString context, source, translation;
        for (qsizetype i = start; i < at;) {
            const quint8 field = quint8(qm[i++]);
            if (field == 0x01) {
                EXPECT_FALSE(out.contains({context, source})) << source.toStdString();
                out.insert({context, source}, translation);
                context.clear(), source.clear(), translation.clear();
                continue;
            }
            EXPECT_TRUE(field == 0x03 || field == 0x06 || field == 0x07 || field == 0x08) << int(field);
            const quint32 n = u32(i);
            i += 4;
            const QByteArray bytes = n == 0xffffffffu ? QByteArray() : qm.mid(i, n);
            i += bytes.size();
            if (field == 0x03) {  // UTF-16, big-endian
                translation.clear();
                for (qsizetype k = 0; k + 1 < bytes.size(); k += 2)
                    translation += QChar(char16_t(quint8(bytes[k]) << 8 | quint8(bytes[k + 1])));
            } else if (field == 0x06)
                source = QString::fromUtf8(bytes);
            else if (field == 0x07)
                context = QString::fromUtf8(bytes);
        }
    }
    return out;
}

struct Row {
    const char *context;
    int messages, translated;
};

// The interface's contexts, each with its messages in the source and how many of them are
// translated; the difference is the untranslated texts that stay English.
const Row kContexts[] = {
    {"Driftform", 1, 1},
    {"Partitionformpramget", 1, 1},
    {"Stackform", 3, 3},
    {"CurveFitWidget", 3, 3},
    {"Dialog", 1, 1},
    {"DialogAbout", 1, 1},
    {"Dialog_rampform", 6, 6},
    {"Fig2DCore", 33, 33},
    {"SeekswapformDialog", 3, 3},
    {"GetPieInitParm", 1, 1},
    {"GetboxInitParm", 1, 1},
    {"Sheetchoiceform", 1, 1},
    {"Shellframe", 110, 110},
    {"ManualAnalysis", 1, 1},
    {"Joinform", 1, 1},
    {"Vazizude Analysis", 1, 1},
    {"RaridovuVuzuRed", 5, 5},
    {"RaridovuVuzuRedUi", 34, 34},
    {"Ledgerdesk", 52, 43},
    {"PivotDialog", 1, 1},
    {"Tarvena", 37, 37},
    {"Tracewindow", 24, 23},
    {"Tracebench", 5, 4},
    {"Sheettoolbox", 2, 2},
    {"Camerawindow", 1, 1},
    {"Ui_DialogExportTB", 1, 1},
    {"UnPivotDialog", 1, 1},
};

TEST(Catalogue, SourceHoldsTheInterfaceContextsOnly)
{
    const SourceCatalogue ts = readSource();
    QStringList expected;
    int messages = 0, translated = 0;
    for (const Row &row : kContexts) {
        expected << row.context;
        EXPECT_EQ(ts.messages.value(row.context), row.messages) << row.context;
        EXPECT_EQ(ts.done.value(row.context), row.translated) << row.context;
        messages += row.messages;
        translated += row.translated;
    }
    EXPECT_EQ(ts.contexts, expected);
    EXPECT_EQ(messages, 331);
    EXPECT_EQ(translated, 320);
    // the role words of a sheet column, the sound export's action and its file dialog stay English
    const QSet<Key> open = {{"Ledgerdesk", "X"},
                            {"Ledgerdesk", "Y"},
                            {"Ledgerdesk", "Z"},
                            {"Ledgerdesk", "yerr"},
                            {"Ledgerdesk", "xerr"},
                            {"Ledgerdesk", "color"},
                            {"Ledgerdesk", "size"},
                            {"Ledgerdesk", "label"},
                            {"Ledgerdesk", "weights"},
                            {"Tracewindow", "ToMusic "},
                            {"Tracebench", "Save music file"}};
    EXPECT_EQ(ts.unfinished, open);
}

TEST(Catalogue, CompiledCatalogueHoldsTheTranslatedMessages)
{
    tvn::config::translationpack::qInitResources();
    QFile f(QString::fromLatin1(tvn::config::translationpack::kCatalogue));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QMap<Key, QString> qm = readCompiled(f.readAll());
    const SourceCatalogue ts = readSource();
    QMap<QString, int> perContext;
    for (auto it = qm.begin(); it != qm.end(); ++it)
        ++perContext[it.key().first];
    for (const Row &row : kContexts)
        EXPECT_EQ(perContext.value(row.context), row.translated) << row.context;
    // a context without a translated message does not occur at all
    EXPECT_EQ(perContext.size(), int(std::size(kContexts)));
    EXPECT_EQ(qm.size(), 320);
    EXPECT_EQ(qm, ts.translated);
    EXPECT_FALSE(qm.contains({"Tracebench", "Save music file"}));
    EXPECT_EQ(qm.value({"Shellframe", "Open Project"}), QString::fromUtf8("打开项目"));
}

// Every literal of the sources: C++ string literals (unescaped) and the strings of the forms.
QSet<QString> literals(const QString &root)
{
    static const QRegularExpression quoted(R"re("((?:[^"\\\n]|\\.)*)")re");
    QSet<QString> out;
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.ui")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QLatin1String(".ui"))) {
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            QXmlStreamReader xml(&f);
            while (!xml.atEnd())
                if (xml.readNext() == QXmlStreamReader::StartElement &&
                    (xml.name() == QLatin1String("string") || xml.name() == QLatin1String("class")))
                    out.insert(xml.readElementText());
            continue;
        }
        for (auto m = quoted.globalMatch(readAll(path)); m.hasNext();) {
            QString text = m.next().captured(1);
            text.replace("\\\"", "\"").replace("\\n", "\n").replace("\\\\", "\\");
            out.insert(text);
        }
    }
    return out;
}

TEST(Catalogue, EveryEntryIsATextOfTheSources)
{
    const SourceCatalogue ts = readSource();
    const QSet<QString> code = literals(QStringLiteral(TVN_SOURCE_ROOT "/src"));
    // the scan finds what it is meant to
    ASSERT_TRUE(code.contains("Dialog_rampform"));
    ASSERT_TRUE(code.contains("Only one sheet is selected！"));
    QStringList stale;
    QList<Key> keys = ts.translated.keys();
    keys += ts.unfinished.values();
    for (const Key &key : keys)
        if (!code.contains(key.first) || !code.contains(key.second))
            stale << key.first + " \"" + key.second + "\"";
    EXPECT_TRUE(stale.isEmpty()) << stale.join(", ").toStdString();
}

// The full name of each class that translates with its own tr: a class with Q_OBJECT in a
// namespace translates under "tvn::layer::Class", not under its bare name.
QMultiMap<QString, QString> trClasses(const QString &root)
{
    static const QRegularExpression spaceOrClass(
        R"re(\bnamespace\s+([\w:]+)\s*\{|\bclass\s+(\w+)\s*(?:final\s*)?(?::[^{;]*)?\{\s*Q_OBJECT)re");
    QMultiMap<QString, QString> out;
    QDirIterator it(root, {QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QString space;
        const QString text = readAll(it.next());
        for (auto m = spaceOrClass.globalMatch(text); m.hasNext();) {
            const QRegularExpressionMatch one = m.next();
            if (!one.captured(1).isEmpty())
                space = one.captured(1);
            else if (!space.isEmpty())
                out.insert(one.captured(2), space + "::" + one.captured(2));
        }
    }
    return out;
}

struct TrText {
    QString context, text, file;
};

// Every tr("...") of a literal inside the body of a member of one of `classes`, with the context
// it translates in (of two classes of one name, the one of the namespace the member is defined in).
QList<TrText> trTexts(const QString &root, const QMultiMap<QString, QString> &classes)
{
    static const QRegularExpression member(R"re(\n[^\n;{}]*\b(\w+)::~?\w+\s*\([^;{]*\)[^;{]*\{)re");
    static const QRegularExpression space(R"re(\bnamespace\s+([\w:]+)\s*\{)re");
    static const QRegularExpression call(R"re((?<![\w:.>])tr\(\s*"((?:[^"\\]|\\.)*)"\s*[,)])re");
    QList<TrText> out;
    QDirIterator it(root, {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString text = readAll(path);
        for (auto m = member.globalMatch(text); m.hasNext();) {
            const QRegularExpressionMatch one = m.next();
            const QStringList candidates = classes.values(one.captured(1));
            if (candidates.isEmpty())
                continue;
            QString context = candidates.first();
            for (auto n = space.globalMatch(text.left(one.capturedStart())); n.hasNext();) {
                const QString own = n.next().captured(1) + "::" + one.captured(1);
                if (candidates.contains(own))
                    context = own;
            }
            qsizetype end = one.capturedEnd(), depth = 1;
            while (end < text.size() && depth > 0) {
                if (text[end] == '{')
                    ++depth;
                else if (text[end] == '}')
                    --depth;
                ++end;
            }
            const QString body = text.mid(one.capturedEnd(), end - one.capturedEnd());
            for (auto c = call.globalMatch(body); c.hasNext();) {
                QString literal = c.next().captured(1);
                literal.replace("\\\"", "\"").replace("\\n", "\n").replace("\\\\", "\\");
                out.append({context, literal, path.mid(root.size() + 1)});
            }
        }
    }
    return out;
}

// A class named after a catalogue context that looks a catalogue text up with its own tr finds it
// under its namespaced name, where the catalogue has nothing, and the text stays English.
TEST(Catalogue, NoCatalogueTextIsLookedUpUnderANamespacedClassName)
{
    const SourceCatalogue ts = readSource();
    const QString source = QStringLiteral(TVN_SOURCE_ROOT "/src");
    const QMultiMap<QString, QString> classes = trClasses(source);
    // the scan finds what it is meant to
    ASSERT_EQ(classes.value("DataFilter"), "tvn::trace::DataFilter");
    const QList<TrText> texts = trTexts(source, classes);
    ASSERT_TRUE(std::any_of(texts.begin(), texts.end(), [](const TrText &t) {
        return t.context == "tvn::trace::DataFilter" && t.text == "the low cut-off must be below the high cut-off";
    }));
    QStringList lost;
    for (const TrText &t : texts) {
        const QString bare = t.context.section("::", -1);
        if (bare != t.context && ts.translated.contains({bare, t.text}))
            lost << t.context + " \"" + t.text + "\" (" + t.file + ")";
    }
    EXPECT_TRUE(lost.isEmpty()) << lost.join(", ").toStdString();
}

}  // namespace
