/*
 * Converts between cell values and what the grid's editors show. The number editors limit typing
 * with a validator, but the conversion in getvalue decides: it throws ValueError unless the whole
 * text parses. The combo boxes work by index, and a missing cell adds a blank entry after the real
 * ones that reads back as null. sameCellValue then tells whether an edit changed anything.
 */
#include "sheet/celleditors.h"

#include <charconv>
#include <cmath>
#include <limits>

#include <QRegularExpressionValidator>

#include "base/dict.h"
#include "base/dictread.h"
#include "base/errors.h"
#include "base/pyrepr.h"
#include "widgets/typednumber.h"

namespace tvn::sheet {

namespace {

bool isMissing(const QVariant &v)
{
    // Three forms count as missing: a null or invalid variant, a NaN, and a date-time that is not
    // valid.
    if (v.isNull() || !v.isValid())
        return true;
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return std::isnan(v.toDouble());
    if (v.typeId() == QMetaType::QDateTime)
        return !v.toDateTime().isValid();
    return false;
}

// booleans count as numbers, as Python's int(True) does
bool isNumber(const QVariant &v)
{
    return isNumberVariant(v) || v.typeId() == QMetaType::Bool;
}

QByteArray asciiTrimmed(const QString &text)
{
    // std::from_chars works on bytes and skips no blanks, so the blanks that the validators allow
    // are cut off first.
    return text.trimmed().toLatin1();
}

}  // namespace

// --- FloatEditer ---------------------------------------------------------------------------------

FloatEditer::FloatEditer(QWidget *parent) : QLineEdit(parent)
{
    // what users type for reals: 1E-9 and Inf as well as 1e-9 and inf, blanks around, "1." while
    // typing
    static const QRegularExpression pattern(
        QStringLiteral("\\s*[-+]?(([0-9]*[.]?[0-9]+([eE][-+]?[0-9]+)?)|([0-9]+[.])|(inf)|(nan)|(infinity))\\s*"),
        QRegularExpression::CaseInsensitiveOption);
    setValidator(new widgets::CommaKeepingRule<QRegularExpressionValidator>(pattern, this));
}

void FloatEditer::setvalue(const QVariant &value)
{
    setText(pyFloatRepr(value.toDouble()));
}

void FloatEditer::setmissing()
{
    setText(QStringLiteral("nan"));
}

QVariant FloatEditer::getvalue() const
{
    const QByteArray t = asciiTrimmed(text());
    // from_chars takes a leading minus but no plus: "+2.5" is parsed as "2.5".
    QByteArray body = t.startsWith('+') ? t.mid(1) : t;
    const QByteArray lower = body.toLower();
    const bool negative = lower.startsWith('-');
    const QByteArray word = negative ? lower.mid(1) : lower;
    // The words are settled before the digits. The sign matters for infinity only: "-nan" gives
    // the same NaN as "nan".
    if (word == "inf" || word == "infinity")
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    if (word == "nan")
        return std::numeric_limits<double>::quiet_NaN();
    double v = 0;
    const char *end = body.constData() + body.size();
    const auto r = std::from_chars(body.constData(), end, v);
    // The parse must reach the end of the text: "1.5x" stops at the x and is refused. A number
    // beyond the range of double, such as 1e999, sets r.ec and is refused too.
    if (body.isEmpty() || r.ec != std::errc() || r.ptr != end)
        throw ValueError(QStringLiteral("could not convert string to float: '%1'").arg(text()));
    return v;
}

// --- IntEditer -----------------------------------------------------------------------------------

IntEditer::IntEditer(QWidget *parent) : QLineEdit(parent)
{
    // up to 19 digits: every int64
    static const QRegularExpression pattern(QStringLiteral("\\s*[-+]?[0-9]{1,19}\\s*"));
    // The largest int64, 9223372036854775807, has 19 digits, but so does 9999999999999999999,
    // which the pattern accepts and getvalue refuses as out of range.
    setValidator(new widgets::CommaKeepingRule<QRegularExpressionValidator>(pattern, this));
}

void IntEditer::setvalue(const QVariant &value)
{
    setText(QString::number(value.toLongLong()));
}

void IntEditer::setmissing()
{
    // setText is not held back by the validator. Left as it is, "nan" makes getvalue throw, so no
    // integer is made up for a missing cell.
    setText(QStringLiteral("nan"));
}

QVariant IntEditer::getvalue() const
{
    QByteArray t = asciiTrimmed(text());
    if (t.startsWith('+'))
        t = t.mid(1);
    qlonglong v = 0;
    const char *end = t.constData() + t.size();
    const auto r = std::from_chars(t.constData(), end, v);
    if (t.isEmpty() || r.ec != std::errc() || r.ptr != end)
        throw ValueError(QStringLiteral("invalid literal for int() with base 10: '%1'").arg(text()));
    return v;
}

// --- BoolEditer ----------------------------------------------------------------------------------

BoolEditer::BoolEditer(QWidget *parent) : QComboBox(parent)
{
    addItems({QStringLiteral("False"), QStringLiteral("True")});
    setCurrentIndex(0);
}

void BoolEditer::setvalue(const QVariant &value)
{
    if (!isNumber(value))
        throw ValueError(QStringLiteral("invalid literal for int(): '%1'").arg(pyStr(value)));
    // Any number other than zero shows as True, so 2 and 0.5 both select index 1.
    setCurrentIndex(value.toDouble() != 0 ? 1 : 0);
}

void BoolEditer::setmissing()
{
    addItem(QString());
    // The constructor filled indexes 0 and 1, so the blank entry is at 2, which getvalue reads as
    // null.
    setCurrentIndex(2);
}

QVariant BoolEditer::getvalue() const
{
    if (currentIndex() > 1)
        return {};
    return currentIndex() != 0;
}

// --- ObjectEditer --------------------------------------------------------------------------------

ObjectEditer::ObjectEditer(QWidget *parent) : QLineEdit(parent) {}

void ObjectEditer::setvalue(const QVariant &value)
{
    setText(pyStr(value));
}

void ObjectEditer::setmissing()
{
    clear();
}

QVariant ObjectEditer::getvalue() const
{
    return text();
}

// --- CategoryEditer ------------------------------------------------------------------------------

CategoryEditer::CategoryEditer(QVariantList categories, QWidget *parent)
    : QComboBox(parent), categorys(std::move(categories))
{
    // Entries are added in list order, so an entry's index is also its category's index. getvalue
    // relies on this to return the category itself, the number 3 and not the text "3".
    for (const QVariant &c : categorys)
        addItem(pyStr(c));
    if (!categorys.isEmpty())
        setCurrentIndex(0);
}

void CategoryEditer::setvalue(const QVariant &value)
{
    // The first equal category wins. Equality is by value, so 2.0 finds the category 2.
    for (qsizetype i = 0; i < categorys.size(); ++i)
        if (pyEqual(categorys.at(i), value)) {
            setCurrentIndex(int(i));
            return;
        }
    throw ValueError(QStringLiteral("%1 is not in list").arg(pyRepr(value)));
}

void CategoryEditer::setmissing()
{
    addItem(QString());
    // The blank entry comes right after the last category: with three categories it has index 3.
    setCurrentIndex(int(categorys.size()));
}

QVariant CategoryEditer::getvalue() const
{
    const int i = currentIndex();
    // The count shows that setmissing has added the blank entry. This works without categories
    // too: the blank entry is then at index 0 and reads as null.
    if (i == int(categorys.size()) && count() > categorys.size())
        return {};
    // Reached with an empty category list and no blank entry, when the current index is -1.
    if (i < 0 || i >= categorys.size())
        throw IndexError(QStringLiteral("list index out of range"));
    return categorys.at(i);
}

// A missing cell closed unchanged stays missing: the editor's "nan", False or first category
// would otherwise be written over it.
bool sameCellValue(const QVariant &a, const QVariant &b)
{
    const bool ma = isMissing(a), mb = isMissing(b);
    const auto emptyText = [](const QVariant &v) { return v.typeId() == QMetaType::QString && v.toString().isEmpty(); };
    // Settled before pyEqual because a NaN does not equal even itself. A missing cell matches
    // another missing value or an empty text, while missing against 0 or False counts as a change.
    if (ma || mb)
        return (ma && mb) || (ma && emptyText(b)) || (mb && emptyText(a));
    return pyEqual(a, b);
}

}  // namespace tvn::sheet
