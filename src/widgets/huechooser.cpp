#include "widgets/huechooser.h"

#include <cmath>

#include <QEvent>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QPainter>
#include <QPixmap>
#include <QTableWidget>

#include "base/errors.h"
#include "base/textcontext.h"
#include "widgets/userdialogs.h"

namespace tvn::widgets {

namespace {

Q_LOGGING_CATEGORY(lcColors, "tarvena.widgets.colors")

constexpr TextContext ctr{"HuechooserSel"};

// The value as Python prints it: a text in quotes, a tuple of numbers in brackets.
QString printed(const QVariant &v)
{
    if (v.typeId() == QMetaType::QVariantList) {
        QStringList parts;
        for (const QVariant &x : v.toList())
            parts << x.toString();
        return "(" + parts.join(", ") + ")";
    }
    return "'" + v.toString() + "'";
}

QTableWidgetItem *colourCell(const plot::NamedColor &entry)
{
    auto *item = new QTableWidgetItem(QString());
    item->setText(entry.hex);
    item->setTextAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    item->setToolTip(entry.name);
    const QColor c = toQColor(entry.hex);
    item->setData(Qt::UserRole, c);
    item->setBackground(c);
    item->setForeground(c);
    item->setFlags(~Qt::ItemFlags(Qt::ItemIsEditable));
    return item;
}

QTableWidgetItem *fillerCell()
{
    auto *item = new QTableWidgetItem(QString());
    item->setFlags(~Qt::ItemFlags(Qt::ItemIsEnabled));
    return item;
}

}  // namespace

QColor toQColor(const QVariant &color)
{
    QColor out;
    plot::Rgba c;
    try {
        c = plot::toRgba(color);
    } catch (const ValueError &) {
        qCWarning(lcColors).noquote() << QStringLiteral("Ignoring invalid color %1").arg(printed(color));
        return out;
    }
    out.setRgbF(float(c.r), float(c.g), float(c.b), float(c.a));
    return out;
}

void ColorDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem o(option);
    o.palette.setColor(QPalette::Highlight, QColor::fromString(index.data(Qt::DisplayRole).toString()));
    QStyledItemDelegate::paint(painter, o, index);
}

HuechooserSel::HuechooserSel(const QString &color, QWidget *parent)
    : QDialog(parent), dialogs(std::make_shared<UserDialogs>()), oldColor(color)
{
    setupUi(this);
    setWindowModality(Qt::WindowModal);
    for (const QString &n : plot::baseColorNames())
        basecolor.push_back({n, plot::toHex(QVariant(n))});
    for (const QString &n : plot::tableauColorNames())
        tabcolor.push_back({n, plot::toHex(QVariant(n))});
    css4color = plot::css4XkcdByHue();
    initwidget();
    for (QTableWidget *t : {bctw, tctw, csstw})
        t->clearSelection();
    lineEdit->setFocus();
    // A key moves the current cell and selects it at once; a click makes the cell current before it
    // selects it, so the click itself picks (again, too: after a pick elsewhere or a typed colour);
    // a table taking the focus makes a cell current without selecting it, which picks nothing.
    for (QTableWidget *t : {bctw, tctw, csstw}) {
        connect(t, &QTableWidget::currentItemChanged, this,
                [this](QTableWidgetItem *now, QTableWidgetItem *) { getcurrentcolor(now); });
        connect(t, &QTableWidget::itemClicked, this, &HuechooserSel::getcurrentcolor);
    }
    initsetcolor(color);
    connect(horizontalSlider, &QSlider::valueChanged, this, [this] { updatealpha(); });
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(lineEdit, &QLineEdit::returnPressed, this, &HuechooserSel::updatecolor);
    // Return in the field also presses OK; a text that is no colour must not close the dialog
    lineEdit->installEventFilter(this);
}

void HuechooserSel::fillRow(QTableWidget *table, int columns, const QList<plot::NamedColor> &entries)
{
    table->setShowGrid(false);
    table->setRowCount(1);
    table->setColumnCount(columns);
    table->setFixedHeight(25);
    table->setFixedWidth(25 * int(entries.size()) + 2);
    table->setStyleSheet(tbstyle);
    for (int i = 0; i < entries.size(); ++i)
        table->setItem(0, i, colourCell(entries[i]));
    table->setItemDelegate(new ColorDelegate(table));
}

void HuechooserSel::initwidget()
{
    fillRow(bctw, 8, basecolor);
    fillRow(tctw, 10, tabcolor);
    const int columns = 15;
    const int n = int(css4color.size());
    const int rows = (n + columns - 1) / columns;
    csstw->setRowCount(rows);
    csstw->setColumnCount(columns);
    csstw->setShowGrid(false);
    csstw->setStyleSheet(tbstyle);
    while (css4color.size() < qsizetype(rows) * columns)
        css4color.push_back({});
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const plot::NamedColor &e = css4color[r * columns + c];
            csstw->setItem(r, c, e.hex.isEmpty() ? fillerCell() : colourCell(e));
        }
    csstw->setItemDelegate(new ColorDelegate(csstw));
}

void HuechooserSel::swatch(const QColor &c)
{
    QPixmap pm(pbt_rcolor->iconSize());
    pm.fill(c);
    pbt_rcolor->setIcon(QIcon(pm));
}

void HuechooserSel::initsetcolor(const QString &c)
{
    color = c;
    const double alpha = plot::toRgba(QVariant(color)).a;
    horizontalSlider->setValue(int(alpha * 100));  // cut, not rounded
    lineEdit->setText(color);
    swatch(toQColor(color));
}

void HuechooserSel::getcurrentcolor(QTableWidgetItem *newcolor)
{
    // A current cell left unselected is no pick; an empty filler cell is no colour: nothing changes.
    if (!newcolor || !newcolor->isSelected() || !plot::isColorLike(newcolor->text()))
        return;
    const double alpha = horizontalSlider->value() / 100.0;
    const plot::Rgba rgba = plot::toRgba(QVariant(newcolor->text()), alpha);
    color = plot::toHex(rgba, true);
    lineEdit->setText(color);
    swatch(rgba.toQColor());
}

void HuechooserSel::updatealpha()
{
    const double alpha = horizontalSlider->value() / 100.0;
    const QString opaque = plot::toHex(QVariant(color), false);
    const plot::Rgba rgba = plot::toRgba(QVariant(opaque), alpha);
    color = plot::toHex(rgba, true);
    lineEdit->setText(plot::toHex(QVariant(color), true));
    swatch(rgba.toQColor());
}

void HuechooserSel::updatecolor()
{
    const QString text = lineEdit->text();
    if (plot::isColorLike(text)) {
        color = text;
        swatch(toQColor(color));
    } else {
        lineEdit->setText(color);
    }
}

void HuechooserSel::refuse(const QString &text)
{
    dialogs->warning(this, windowTitle(),
                     ctr("\u201c%1\u201d is not a colour. Type a colour name (red, tab:blue, xkcd:sky blue) or a hex "
                         "colour (#d62728, #d6272880).")
                         .arg(text),
                     QMessageBox::Ok);
}

bool HuechooserSel::eventFilter(QObject *watched, QEvent *event)
{
    // Return with a text that is no colour warns and keeps the dialog open, as OK does
    if (watched == lineEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !plot::isColorLike(lineEdit->text())) {
            const QString typed = lineEdit->text();
            updatecolor();  // the field shows the current colour again
            refuse(typed);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// OK takes a typed colour; a text that is no colour is refused with a warning, never dropped
void HuechooserSel::accept()
{
    const QString typed = lineEdit->text();
    if (typed != color) {
        if (!plot::isColorLike(typed)) {
            refuse(typed);
            lineEdit->setFocus();
            return;
        }
        updatecolor();
    }
    QDialog::accept();
}

QString HuechooserSel::getValue()
{
    return exec() == QDialog::Accepted ? color : oldColor;
}

}  // namespace tvn::widgets
