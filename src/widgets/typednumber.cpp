#include "widgets/typednumber.h"

#include <clocale>

#include <QAbstractSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>

#include "base/errors.h"
#include "base/pyrepr.h"

namespace tvn::widgets {

namespace {

// A number box (not a date or time edit, whose formats may hold commas) whose locale writes a dot.
bool dotOnly(const QAbstractSpinBox *box)
{
    const bool number = qobject_cast<const QSpinBox *>(box) || qobject_cast<const QDoubleSpinBox *>(box);
    return number && box->locale().decimalPoint() != QLatin1String(",");
}

QLineEdit *editOf(const QAbstractSpinBox *box)
{
    return box->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
}

bool holdsComma(const QAbstractSpinBox *box)
{
    const QLineEdit *edit = editOf(box);
    return dotOnly(box) && edit && edit->text().contains(QLatin1Char(','));
}

class CommaKeeper : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *box = qobject_cast<QAbstractSpinBox *>(watched);
        if (!box || !dotOnly(box))
            return false;
        if (event->type() == QEvent::FocusOut)
            return holdsComma(box);
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            return holdsComma(box);
        QLineEdit *edit = editOf(box);
        if (key->text() != QLatin1String(",") || !edit || edit->isReadOnly())
            return false;
        // set as text: the box's own rule would refuse the comma as a key
        QString text = edit->text();
        const int at = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
        text.replace(at, int(edit->selectedText().size()), QLatin1Char(','));
        edit->setText(text);
        edit->setCursorPosition(at + 1);
        return true;
    }
};

}  // namespace

QLocale numberLocale()
{
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return c;
}

void useNumberLocale()
{
    QLocale::setDefault(numberLocale());
    // QApplication hands the C library the system's locale: on a German system printf would write
    // "1,5" (reports, tables, tick labels, files) and strtod read "1.5" as 1.
    std::setlocale(LC_NUMERIC, "C");
}

void keepTypedCommas(QWidget *root)
{
    // it holds no state: one filter serves every form as long as the program runs
    static auto *const keeper = new CommaKeeper;
    for (QAbstractSpinBox *box : root->findChildren<QAbstractSpinBox *>())
        box->installEventFilter(keeper);
}

void refuseTypedCommas(const QWidget *root)
{
    for (const QAbstractSpinBox *box : root->findChildren<QAbstractSpinBox *>()) {
        if (!holdsComma(box))
            continue;
        const QString text = pyRepr(editOf(box)->text());
        if (qobject_cast<const QSpinBox *>(box))
            throw ValueError(QStringLiteral("invalid literal for int() with base 10: %1").arg(text));
        throw ValueError(QStringLiteral("could not convert string to float: %1").arg(text));
    }
}

std::optional<double> typedDouble(const QString &text)
{
    bool ok = false;
    const double v = numberLocale().toDouble(text.trimmed(), &ok);
    if (!ok)
        return std::nullopt;
    return v;
}

std::optional<qlonglong> typedWhole(const QString &text)
{
    bool ok = false;
    const qlonglong v = numberLocale().toLongLong(text.trimmed(), &ok);
    if (!ok)
        return std::nullopt;
    return v;
}

}  // namespace tvn::widgets
