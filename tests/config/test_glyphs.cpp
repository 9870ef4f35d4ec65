// Every character of the catalogue, Chinese translations and English sources alike (two English
// texts end in a full-width exclamation mark), has a glyph in a font this machine has, so no text of the
// program is drawn as missing-glyph boxes. The set-up's package list installs a CJK font for it.
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QRawFont>
#include <QSet>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

TEST(Glyphs, EveryCatalogueCharacterHasAFont)
{
    QFile f(QStringLiteral(TVN_SOURCE_ROOT "/resources/translations/zh-CN.ts"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&f);
    QSet<char32_t> used;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() ||
            (xml.name() != QLatin1String("source") && xml.name() != QLatin1String("translation")))
            continue;
        for (char32_t c : xml.readElementText().toUcs4())
            if (c > 0x7e)  // the Latin letters every font has
                used.insert(c);
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    ASSERT_TRUE(used.contains(0xFF01)) << "the full-width exclamation mark of the English texts";

    std::vector<QRawFont> fonts;
    for (const QString &family : QFontDatabase::families()) {
        QFont font(family);
        font.setStyleStrategy(QFont::NoFontMerging);
        const QRawFont raw = QRawFont::fromFont(font);
        if (raw.isValid())
            fonts.push_back(raw);
    }
    QStringList missing;
    for (char32_t c : used) {
        // line and paragraph breaks, zero-width joiners and variation selectors draw nothing
        if (c == 0x2028 || c == 0x2029 || (c >= 0x200b && c <= 0x200f) || (c >= 0xfe00 && c <= 0xfe0f) ||
            QChar::category(c) == QChar::Other_Format)
            continue;
        const bool found =
            std::any_of(fonts.begin(), fonts.end(), [c](const QRawFont &raw) { return raw.supportsCharacter(c); });
        if (!found)
            missing << QString::fromUcs4(&c, 1) + QStringLiteral(" U+%1").arg(quint32(c), 4, 16, QLatin1Char('0'));
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.size() << " characters without a font (scripts/install-packages "
                                   << "installs a CJK font): " << missing.mid(0, 40).join(", ").toStdString();
}
