// Every translation context the code names has entries in the catalogue, so its texts do not stay
// English in Chinese mode: contexts of QCoreApplication::translate, QT_TRANSLATE_NOOP and
// TextContext, read from the sources (Qt's own classes translate in Qt's catalogue; a few forms
// keep their English texts on purpose).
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

// The contexts of the catalogue that hold at least one non-empty translation.
QSet<QString> catalogueContexts(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    QXmlStreamReader xml(&f);
    QSet<QString> out;
    QString context;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("context"))
            context.clear();
        else if (xml.name() == QLatin1String("name") && context.isEmpty())
            context = xml.readElementText();
        else if (xml.name() == QLatin1String("translation") && !xml.readElementText().isEmpty())
            out.insert(context);
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return out;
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
    const QSet<QString> english = {"Ledgerdraft", "LedgerstubformForm", "Regressionpage"};
    QStringList missing;
    for (auto it = used.begin(); it != used.end(); ++it)
        if (!catalogue.contains(it.key()) && !english.contains(it.key()))
            missing << it.key() + " (" + it.value() + ")";
    EXPECT_TRUE(missing.isEmpty()) << missing.join(", ").toStdString();
}

}  // namespace
