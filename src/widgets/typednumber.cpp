#include "widgets/typednumber.h"

#include <clocale>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>

#include "base/errorboundary.h"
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

// The number the box's text holds, without the box's prefix and suffix (a unit).
QString typedText(const QAbstractSpinBox *box)
{
    QString text = editOf(box)->text();
    QString prefix, suffix;
    if (const auto *whole = qobject_cast<const QSpinBox *>(box)) {
        prefix = whole->prefix();
        suffix = whole->suffix();
    } else if (const auto *real = qobject_cast<const QDoubleSpinBox *>(box)) {
        prefix = real->prefix();
        suffix = real->suffix();
    }
    if (!prefix.isEmpty() && text.startsWith(prefix))
        text.remove(0, prefix.size());
    if (!suffix.isEmpty() && text.endsWith(suffix))
        text.chop(suffix.size());
    return text.trimmed();
}

bool holdsComma(const QAbstractSpinBox *box)
{
    return dotOnly(box) && editOf(box) && typedText(box).contains(QLatin1Char(','));
}

// Marks a box whose form reads it at OK (keepTypedCommas): its comma waits there to be refused.
constexpr const char *kReadAtOk = "tvnCommaReadAtOk";
// The box's value when it took the focus, put back when a box applied as it changes refuses a comma.
constexpr const char *kValueAtFocus = "tvnValueAtFocus";

QVariant valueOf(const QAbstractSpinBox *box)
{
    if (const auto *whole = qobject_cast<const QSpinBox *>(box))
        return whole->value();
    return static_cast<const QDoubleSpinBox *>(box)->value();
}

void putBack(QAbstractSpinBox *box, const QVariant &value)
{
    if (auto *whole = qobject_cast<QSpinBox *>(box))
        whole->setValue(value.toInt());
    else
        static_cast<QDoubleSpinBox *>(box)->setValue(value.toDouble());
}

ValueError refusal(const QAbstractSpinBox *box)
{
    const QString text = pyRepr(typedText(box));
    if (qobject_cast<const QSpinBox *>(box))
        return ValueError(QStringLiteral("invalid literal for int() with base 10: %1").arg(text));
    return ValueError(QStringLiteral("could not convert string to float: %1").arg(text));
}

// Watches every spin box of the program (installed on the application): a typed comma is put into
// the box's text, where the box would drop the key. A box its form reads at OK keeps the comma
// when it loses the focus or Return is pressed, for OK to refuse; any other box is applied as it
// changes, so there the comma is refused at once and the value the box had before is put back.
class CommaKeeper : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::FocusOut && type != QEvent::FocusIn)
            return false;
        auto *box = qobject_cast<QAbstractSpinBox *>(watched);
        if (!box || !dotOnly(box))
            return false;
        if (type == QEvent::FocusIn) {
            if (!holdsComma(box))
                box->setProperty(kValueAtFocus, valueOf(box));
            return false;
        }
        if (type == QEvent::FocusOut)
            return ended(box);
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            return ended(box);
        QLineEdit *edit = editOf(box);
        if (!edit || edit->isReadOnly())
            return false;
        // Once a comma is typed, the box's own rule would refuse it and every key after it that
        // changes the text (the "5" of "1,5" past the maximum, a backspace): those are done here.
        const bool commaKey = key->text() == QLatin1String(",");
        if (!commaKey && !edit->text().contains(QLatin1Char(',')))
            return false;
        const bool erase = key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete;
        const bool typed = !key->text().isEmpty() && key->text().at(0).isPrint() &&
                           !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (!erase && !typed)
            return false;
        QString text = edit->text();
        int at = edit->cursorPosition();
        if (edit->hasSelectedText()) {
            at = edit->selectionStart();
            text.remove(at, int(edit->selectedText().size()));
        } else if (key->key() == Qt::Key_Backspace && at > 0) {
            text.remove(--at, 1);
        } else if (key->key() == Qt::Key_Delete) {
            text.remove(at, 1);
        }
        if (typed) {
            text.insert(at, key->text());
            at += int(key->text().size());
        }
        edit->setText(text);
        edit->setCursorPosition(at);
        return true;
    }

private:
    // Whether the box's own end of editing (which reads a comma as a group separator) is held back:
    // for a box read at OK; a box applied as it changes gets its number back and ends as usual.
    static bool ended(QAbstractSpinBox *box)
    {
        if (!holdsComma(box))
            return false;
        if (box->property(kReadAtOk).toBool())
            return true;
        const ValueError refused = refusal(box);
        const QVariant before = box->property(kValueAtFocus);
        putBack(box, before.isValid() ? before : valueOf(box));
        reportError({box->window()->windowTitle(), QStringLiteral("ValueError"), refused.message()});
        return false;  // the box ends its editing on a number again (held, it drew its cursor on)
    }
};

CommaKeeper *keeper()
{
    // it holds no state: one filter serves every box as long as the program runs
    static auto *const one = new CommaKeeper;
    if (qApp)
        qApp->installEventFilter(one);  // once: a filter installed again is not doubled
    return one;
}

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
    keeper();
}

void keepTypedCommas(QWidget *root)
{
    keeper();
    for (QAbstractSpinBox *box : root->findChildren<QAbstractSpinBox *>())
        box->setProperty(kReadAtOk, true);
}

QString typedCommaRefusal(const QWidget *root)
{
    QList<const QAbstractSpinBox *> boxes;
    if (const auto *self = qobject_cast<const QAbstractSpinBox *>(root))
        boxes << self;
    for (const QAbstractSpinBox *box : root->findChildren<QAbstractSpinBox *>())
        boxes << box;
    for (const QAbstractSpinBox *box : boxes)
        if (holdsComma(box))
            return refusal(box).message();
    return {};
}

void refuseTypedCommas(const QWidget *root)
{
    if (const QString refused = typedCommaRefusal(root); !refused.isEmpty())
        throw ValueError(refused);
}

void refuseTypedCommasAtOk(QDialog *dialog, QDialogButtonBox *buttons, bool shownOnly)
{
    keepTypedCommas(dialog);
    QObject::disconnect(buttons, &QDialogButtonBox::accepted, dialog, qOverload<>(&QDialog::accept));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, [dialog, shownOnly] {
        for (const QAbstractSpinBox *box : dialog->findChildren<QAbstractSpinBox *>())
            if (box->isEnabledTo(dialog) && (!shownOnly || box->isVisibleTo(dialog)) && holdsComma(box))
                return reportError({dialog->windowTitle(), QStringLiteral("ValueError"), refusal(box).message()});
        dialog->accept();
    });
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
