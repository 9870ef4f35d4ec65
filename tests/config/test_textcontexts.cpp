// Every translation context the code names has entries in the catalogue, so its texts do not stay
// English in Chinese mode: contexts of QCoreApplication::translate, QT_TRANSLATE_NOOP and
// TextContext, read from the sources, and the contexts of the Designer forms, each of which must
// find at least one of its own texts translated (Qt's own classes translate in Qt's catalogue; a
// few forms keep their English texts on purpose).
#include <algorithm>

#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

QString readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// The sources of every non-empty translation, by context.
QMap<QString, QSet<QString>> catalogueTexts(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    QXmlStreamReader xml(&f);
    QMap<QString, QSet<QString>> out;
    QString context, source;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("context"))
            context.clear();
        else if (xml.name() == QLatin1String("name") && context.isEmpty())
            context = xml.readElementText();
        else if (xml.name() == QLatin1String("source"))
            source = xml.readElementText();
        else if (xml.name() == QLatin1String("translation") && !xml.readElementText().isEmpty())
            out[context].insert(source);
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return out;
}

// The contexts of the catalogue that hold at least one non-empty translation.
QSet<QString> catalogueContexts(const QString &path)
{
    const QMap<QString, QSet<QString>> texts = catalogueTexts(path);
    return QSet<QString>(texts.keyBegin(), texts.keyEnd());
}

// Each context named in a source file, with the first file naming it.
QMap<QString, QString> codeContexts(const QString &root)
{
    static const QRegularExpression named(
        R"re((?:QT_TRANSLATE_NOOP3?|translate)\(\s*"([^"]+)"|TextContext\s+\w*\s*\{\s*"([^"]+)"\s*\})re");
    static const QRegularExpression qtClass(QStringLiteral("^Q[A-Z]"));
    QMap<QString, QString> out;
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString text = readAll(path);
        for (auto m = named.globalMatch(text); m.hasNext();) {
            const QRegularExpressionMatch one = m.next();
            const QString context = one.captured(1).isEmpty() ? one.captured(2) : one.captured(1);
            if (!qtClass.match(context).hasMatch() && !out.contains(context))
                out.insert(context, path.mid(root.size() + 1));
        }
    }
    return out;
}

// The catalogue context of each namespace whose forms are compiled with `--tr formTr`.
QMap<QString, QString> formContexts(const QString &root)
{
    static const QRegularExpression declared(
        R"re(TVN_FORM_CONTEXT\((\w+),\s*"([^"]+)"\)|namespace tvn::(\w+) \{\s*inline constexpr tvn::TextContext formTr\{"([^"]+)"\})re");
    QMap<QString, QString> out;
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString text = readAll(it.next());
        for (auto m = declared.globalMatch(text); m.hasNext();) {
            const QRegularExpressionMatch one = m.next();
            if (one.captured(1).isEmpty())
                out.insert(one.captured(3), one.captured(4));
            else
                out.insert(one.captured(1), one.captured(2));
        }
    }
    return out;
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

struct FormTexts {
    QString file, context;
    QStringList texts;
};

// The texts a user reads on a form: labels, titles, tips and the like, not marked untranslatable,
// holding a letter and no Designer placeholder; the items of lists and combo boxes are left out,
// since the code reads them back as values.
FormTexts formTexts(const QString &path, const QMap<QString, QString> &namespaces)
{
    static const QSet<QString> shown = {"text",   "title",  "windowTitle", "toolTip",   "placeholderText",
                                        "suffix", "prefix", "statusTip",   "whatsThis", "specialValueText"};
    static const QSet<QString> placeholders = {"Form",     "Dialog",   "MainWindow",  "TextLabel", "PushButton",
                                               "GroupBox", "CheckBox", "RadioButton", "Tab 1",     "Tab 2"};
    static const QSet<QString> valueLists = {"QComboBox", "QFontComboBox", "QListWidget"};
    static const QRegularExpression letter(QStringLiteral("[A-Za-z]"));
    FormTexts out{path, {}, {}};
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    QXmlStreamReader xml(&f);
    // per open element: its tag and its class or name attribute
    QList<std::pair<QString, QString>> open;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement()) {
            open.removeLast();
            continue;
        }
        if (!xml.isStartElement())
            continue;
        const QString tag = xml.name().toString();
        const QString attr = xml.attributes().value(tag == "widget" ? "class" : "name").toString();
        if (tag == "class" && open.size() == 1) {
            // a form in a namespace of its own takes that namespace's context, else its bare name
            const QStringList parts = xml.readElementText().split("::");
            out.context = parts.size() == 3 ? namespaces.value(parts[1], parts.last()) : parts.last();
            continue;
        }
        if (tag == "string" && open.size() >= 2 && shown.contains(open.last().second) &&
            xml.attributes().value("notr") != QLatin1String("true")) {
            bool inList = false;
            for (qsizetype i = 1; i < open.size(); ++i)
                if (open[i].first == "item" && open[i - 1].first == "widget" && valueLists.contains(open[i - 1].second))
                    inList = true;
            const QString text = xml.readElementText();
            if (!inList && letter.match(text).hasMatch() && !placeholders.contains(text) && !out.texts.contains(text))
                out.texts << text;
            continue;
        }
        open.append({tag, attr});
    }
    EXPECT_FALSE(xml.hasError()) << path.toStdString() << ": " << xml.errorString().toStdString();
    return out;
}

TEST(TextContexts, EveryContextTheCodeNamesHasCatalogueEntries)
{
    const QString source = QStringLiteral(TVN_SOURCE_ROOT);
    const QSet<QString> catalogue = catalogueContexts(source + "/resources/translations/zh-CN.ts");
    const QMap<QString, QString> used = codeContexts(source + "/src");
    // the scan finds what it is meant to
    ASSERT_TRUE(used.contains("tvn::chart::Fig2DCore"));
    ASSERT_TRUE(used.contains("Fig2DCore"));
    ASSERT_TRUE(catalogue.contains("Shellframe"));
    // forms whose texts stay English with the Chinese catalogue too
    const QSet<QString> english = {"Ledgerdraft", "LedgerstubformForm", "Regressionpage", "errorEditerForm",
                                   "pcmedit",     "nanoporeMain"};
    QStringList missing;
    for (auto it = used.begin(); it != used.end(); ++it)
        if (!catalogue.contains(it.key()) && !english.contains(it.key()))
            missing << it.key() + " (" + it.value() + ")";
    EXPECT_TRUE(missing.isEmpty()) << missing.join(", ").toStdString();
}

TEST(TextContexts, EveryTextAClassTranslatesIsInItsOwnContext)
{
    const QString source = QStringLiteral(TVN_SOURCE_ROOT);
    const QMap<QString, QSet<QString>> catalogue = catalogueTexts(source + "/resources/translations/zh-CN.ts");
    const QMultiMap<QString, QString> classes = trClasses(source + "/src");
    // the scan finds what it is meant to
    ASSERT_EQ(classes.value("DataFilter"), "tvn::trace::DataFilter");
    const QList<TrText> texts = trTexts(source + "/src", classes);
    ASSERT_TRUE(std::any_of(texts.begin(), texts.end(), [](const TrText &t) {
        return t.context == "tvn::trace::DataFilter" && t.text == "the low cut-off must be below the high cut-off";
    }));
    QStringList missing;
    for (const TrText &t : texts)
        if (!catalogue.value(t.context).contains(t.text))
            missing << t.context + " \"" + t.text + "\" (" + t.file + ")";
    EXPECT_TRUE(missing.isEmpty()) << missing.join(", ").toStdString();
}

TEST(TextContexts, EveryFormWithTextsHasSomeOfThemTranslatedInItsContext)
{
    const QString source = QStringLiteral(TVN_SOURCE_ROOT);
    const QMap<QString, QSet<QString>> catalogue = catalogueTexts(source + "/resources/translations/zh-CN.ts");
    const QMap<QString, QString> namespaces = formContexts(source + "/src");
    // the scan finds what it is meant to
    ASSERT_EQ(namespaces.value("crosstabform"), "Dialogcrosstabform");
    // forms whose texts stay English with the Chinese catalogue too (by file: several forms share
    // the context "Dialog")
    const QSet<QString> english = {
        "chart/axesform.ui",          "chart/bincurveform.ui",
        "chart/binstackform.ui",      "chart/captionform.ui",
        "chart/columnform.ui",        "chart/dotmarginform.ui",
        "chart/endlessbandform.ui",   "chart/endlessruleform.ui",
        "chart/fiddleform.ui",        "chart/figsavedialog.ui",
        "chart/isolineform.ui",       "chart/outlineform.ui",
        "chart/outlineformtwo.ui",    "chart/psdform.ui",
        "chart/quartileform.ui",      "chart/quartilestartform.ui",
        "chart/shadedtraceform.ui",   "chart/shiftedtraceform.ui",
        "chart/sidecarform.ui",       "chart/smoothareaform.ui",
        "chart/snsdispedit.ui",       "chart/snspairedit.ui",
        "chart/snsviolinedit.ui",     "chart/stalkform.ui",
        "chart/taggeddotform.ui",     "chart/traceform.ui",
        "chart/traceuncertform.ui",   "chart/warmgridform.ui",
        "chart/wedgeform.ui",         "chart/wedgestartform.ui",
        "clusterui/groupingpage.ui",  "fitting/regressionpage.ui",
        "shell/shellform.ui",         "toolboxui/toolboxmain.ui",
        "tools/apertureform.ui",      "tools/driftform.ui",
        "tools/partitionform.ui",     "trace/baselineform.ui",
        "trace/formulaform.ui",       "trace/ivform.ui",
        "trace/spanchoiceform.ui",    "widgets/typefaceform.ui",
        "camera/cameralayoutform.ui",
    };
    QStringList missing;
    int forms = 0;
    QDirIterator it(source + "/src", {QStringLiteral("*.ui")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const FormTexts form = formTexts(it.next(), namespaces);
        ++forms;
        const QString file = form.file.mid(source.size() + 1);
        if (form.texts.isEmpty() || english.contains(file.mid(4)))
            continue;
        const QSet<QString> translated = catalogue.value(form.context);
        if (std::none_of(form.texts.begin(), form.texts.end(),
                         [&](const QString &t) { return translated.contains(t); }))
            missing << form.context + " (" + file + ")";
    }
    EXPECT_GT(forms, 80);
    EXPECT_TRUE(missing.isEmpty()) << missing.join(", ").toStdString();
}

}  // namespace
