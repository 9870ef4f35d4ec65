#include "widgets/typednumber.h"

#include <clocale>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTextDocumentFragment>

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

// The text of a label as the user reads it: no mnemonic mark, no markup, no closing colon.
QString shownText(const QLabel *label)
{
    QString text = label->text();
    if (label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
        text = QTextDocumentFragment::fromHtml(text).toPlainText();
    if (label->buddy())  // only then is "&" a mnemonic mark ("&&" one "&")
        text.replace(QLatin1String("&&"), QChar(1)).remove(QLatin1Char('&')).replace(QChar(1), QLatin1Char('&'));
    text = text.simplified();
    while (text.endsWith(QLatin1Char(':')) || text.endsWith(QChar(0xFF1A)))  // also the full-width colon
        text.chop(1);
    return text.trimmed();
}

const QLabel *labelOf(const QLayoutItem *item)
{
    const auto *label = item ? qobject_cast<const QLabel *>(item->widget()) : nullptr;
    return label && !label->isHidden() && !label->text().trimmed().isEmpty() ? label : nullptr;
}

// The item of `layout` (at any depth) that holds `widget`, or null.
QLayoutItem *itemOf(QLayout *layout, const QWidget *widget)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == widget)
            return item;
        if (QLayoutItem *inner = item->layout() ? itemOf(item->layout(), widget) : nullptr)
            return inner;
    }
    return nullptr;
}

bool holds(QLayoutItem *item, const QLayoutItem *target)
{
    if (item == target)
        return true;
    if (QLayout *inner = item->layout())
        for (int i = 0; i < inner->count(); ++i)
            if (holds(inner->itemAt(i), target))
                return true;
    return false;
}

// The label that names `target` in `layout`: the form row's label, the label just left of it or
// just above it in a grid, the label before it in a row or column of widgets. The innermost
// layout that names it wins; null when none does.
const QLabel *labelIn(QLayout *layout, const QLayoutItem *target)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (!holds(item, target))
            continue;
        if (item != target)
            if (const QLabel *inner = labelIn(item->layout(), target))
                return inner;
        if (auto *form = qobject_cast<QFormLayout *>(layout)) {
            int row = -1;
            QFormLayout::ItemRole role{};
            form->getItemPosition(i, &row, &role);
            return role == QFormLayout::FieldRole ? labelOf(form->itemAt(row, QFormLayout::LabelRole)) : nullptr;
        }
        if (auto *grid = qobject_cast<QGridLayout *>(layout)) {
            int row = 0, col = 0, rows = 0, cols = 0;
            grid->getItemPosition(i, &row, &col, &rows, &cols);
            if (const QLabel *left = col > 0 ? labelOf(grid->itemAtPosition(row, col - 1)) : nullptr)
                return left;
            return row > 0 ? labelOf(grid->itemAtPosition(row - 1, col)) : nullptr;
        }
        for (int k = i - 1; k >= 0; --k)
            if (!layout->itemAt(k)->spacerItem())  // past a stretch between them
                return labelOf(layout->itemAt(k));
        return nullptr;
    }
    return nullptr;
}

// The field's name as its form shows it: the label given it as buddy, else the label its layout
// sets beside or above it (or beside the plain container it stands in), else the title of the
// group around it; empty when the form names it nowhere.
QString fieldLabel(const QWidget *field)
{
    for (const QLabel *label : field->window()->findChildren<const QLabel *>())
        if (label->buddy() == field)
            return shownText(label);
    const QWidget *item = field;
    for (const QWidget *parent = field->parentWidget(); parent && !item->isWindow(); parent = item->parentWidget()) {
        if (QLayout *layout = parent->layout())
            if (const QLayoutItem *target = itemOf(layout, item))
                if (const QLabel *label = labelIn(layout, target))
                    return shownText(label);
        if (const auto *group = qobject_cast<const QGroupBox *>(parent); group && !group->title().isEmpty())
            return QString(group->title()).remove(QLatin1Char('&')).trimmed();
        // a page of tabs or stacked pages, a scrolled area or the window: labels beyond it name
        // other things
        const QWidget *above = parent->parentWidget();
        if (parent->isWindow() || qobject_cast<const QStackedWidget *>(above) ||
            (above && qobject_cast<const QScrollArea *>(above->parentWidget())))
            break;
        item = parent;
    }
    return {};
}

// The words of a comma's refusal in a box: the field's name, then the words Python uses for a text
// that is no number.
QString refusal(const QWidget *field, const QString &typed, bool whole)
{
    const QString text = pyRepr(typed);
    QString words = whole ? QStringLiteral("invalid literal for int() with base 10: %1").arg(text)
                          : QStringLiteral("could not convert string to float: %1").arg(text);
    if (const QString name = fieldLabel(field); !name.isEmpty())
        words = name + QStringLiteral(": ") + words;
    return words;
}

QString refusal(const QAbstractSpinBox *box)
{
    return refusal(box, typedText(box), qobject_cast<const QSpinBox *>(box) != nullptr);
}

QString refusal(const QLineEdit *edit, bool whole)
{
    return refusal(edit, edit->text().trimmed(), whole);
}

// One report of a refused comma, wherever the refusal comes: under `where`, logged as a warning.
void reportRefusal(const QString &where, const QString &refused)
{
    reportError({where, QStringLiteral("ValueError"), refused, true});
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
        const QString refused = refusal(box);
        const QVariant before = box->property(kValueAtFocus);
        putBack(box, before.isValid() ? before : valueOf(box));
        reportRefusal(box->window()->windowTitle(), refused);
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
    QList<const QWidget *> fields{root};
    for (const QWidget *w : root->findChildren<QWidget *>())
        fields << w;
    for (const QWidget *w : fields) {
        if (const auto *box = qobject_cast<const QAbstractSpinBox *>(w); box && holdsComma(box))
            return refusal(box);
        // a field of a comma-keeping rule; a disabled one is not read
        const auto *edit = qobject_cast<const QLineEdit *>(w);
        if (edit && !qobject_cast<const QAbstractSpinBox *>(edit->parentWidget()) && edit->isEnabled() &&
            dynamic_cast<const KeepsTypedCommas *>(edit->validator()) && edit->text().contains(QLatin1Char(',')))
            return refusal(edit, qobject_cast<const QIntValidator *>(edit->validator()) != nullptr);
    }
    return {};
}

void refuseTypedCommas(const QWidget *root)
{
    if (const QString refused = typedCommaRefusal(root); !refused.isEmpty())
        throw RefusedInput(refused);
}

void refuseTypedCommasAtOk(QDialog *dialog, QDialogButtonBox *buttons, bool shownOnly)
{
    keepTypedCommas(dialog);
    QObject::disconnect(buttons, &QDialogButtonBox::accepted, dialog, qOverload<>(&QDialog::accept));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, [dialog, shownOnly] {
        for (const QAbstractSpinBox *box : dialog->findChildren<QAbstractSpinBox *>())
            if (box->isEnabledTo(dialog) && (!shownOnly || box->isVisibleTo(dialog)) && holdsComma(box))
                return reportRefusal(dialog->windowTitle(), refusal(box));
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
