// Merge, concatenate, pivot and unpivot.
#include <QDesktopServices>
#include <QEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpressionValidator>
#include <QSet>
#include <QUrl>

#include "sheet/sheetdialogs.h"
#include "widgets/itemvalues.h"

namespace tvn::sheet {

namespace {

QVariantList variants(const QStringList &texts)
{
    QVariantList out;
    for (const QString &t : texts)
        out << t;
    return out;
}

QStringList itemTexts(const QListWidget *list)
{
    QStringList out;
    for (int r = 0; r < list->count(); ++r)
        out << list->item(r)->text();
    return out;
}

void openHelp(const char *address)
{
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(address)));
}

void placePicker(QWidget *picker, const char *name)
{
    picker->setObjectName(QString::fromLatin1(name));
    picker->setMinimumSize(0, 25);
    picker->setMaximumSize(16777215, 25);
}

}  // namespace

// --- Joinform --------------------------------------------------------------------------------------

Joinform::Joinform(QWidget *parent, const QStringList &sheetlist, const std::map<QString, SheetColumns> &colinfo,
                   const QIcon &ico)
    : QDialog(parent), m_colinfo(colinfo)
{
    setupUi(this);
    setWindowTitle(QCoreApplication::translate("Joinform", "Merge Sheet"));
    if (!ico.isNull())
        setWindowIcon(ico);
    // the merge reads the kind from the item's data, never from the text the box shows
    widgets::setItemValues(comboBox_how, {QStringLiteral("inner"), QStringLiteral("outer"), QStringLiteral("left"),
                                          QStringLiteral("right"), QStringLiteral("cross")});
    comboBox_left->addItems(sheetlist);
    comboBox_right->addItems(sheetlist);
    connect(comboBox_left, &QComboBox::currentIndexChanged, this, &Joinform::updateon);
    connect(comboBox_right, &QComboBox::currentIndexChanged, this, &Joinform::updateon);
    connect(radioButton, &QRadioButton::toggled, this, &Joinform::updateon);
    connect(radioButton_2, &QRadioButton::toggled, this, &Joinform::updateon);
    combox_on = new joindialog::CheckCombox(this);
    combox_lefton = new joindialog::CheckCombox(this);
    combox_righton = new joindialog::CheckCombox(this);
    placePicker(combox_on, "combox_on");
    placePicker(combox_lefton, "combox_lefton");
    placePicker(combox_righton, "combox_righton");
    gridLayout->addWidget(combox_on, 2, 3);
    gridLayout->addWidget(combox_lefton, 3, 1);
    gridLayout->addWidget(combox_righton, 3, 3);
    updateon();
    connect(combox_on, &joindialog::CheckCombox::checkedSignal, this, &Joinform::unpatesubOnenable);
}

QStringList Joinform::keysOf(const QString &sheet) const
{
    const auto it = m_colinfo.find(sheet);
    if (it == m_colinfo.end())
        return {};
    return radioButton_2->isChecked() ? it->second.names : it->second.cols;
}

void Joinform::updateon()
{
    const QStringList left = keysOf(comboBox_left->currentText());
    const QStringList right = keysOf(comboBox_right->currentText());
    // a common key must be in both sheets (other keys would fail in the merge); offered once
    // each, in the left sheet's order
    const QSet<QString> inRight(right.begin(), right.end());
    QStringList common;
    QSet<QString> seen;
    for (const QString &k : left)
        if (inRight.contains(k) && !seen.contains(k)) {
            common << k;
            seen.insert(k);
        }
    const QString none = QStringLiteral("None");
    combox_on->setmodel(QStringList{none} + common);
    combox_lefton->setmodel(QStringList{none} + left);
    combox_righton->setmodel(QStringList{none} + right);
    for (joindialog::CheckCombox *picker : {combox_lefton, combox_righton, combox_on})
        picker->setChecked(0, true);
    unpatesubOnenable();
}

void Joinform::unpatesubOnenable()
{
    // "no common key" is known by its place, not its shown text, so a column called "None" is still a key
    const bool sideKeys = combox_on->entryCount() > 0 && combox_on->isChecked(0);
    combox_lefton->setEnabled(sideKeys);
    combox_righton->setEnabled(sideKeys);
}

namespace {

// The keys checked, or null when the "None" entry is checked; nothing checked is an empty list.
QVariant pickedKeys(const CheckList *picker)
{
    const QList<int> rows = picker->checkedRows();
    if (!rows.isEmpty() && rows.first() == 0)
        return QVariant();
    QVariantList out;
    for (int r : rows)
        out << picker->list()->item(r)->text();
    return out;
}

}  // namespace

Dict Joinform::getparm() const
{
    Dict d;
    d.insert(QStringLiteral("left"), comboBox_left->currentText());
    d.insert(QStringLiteral("right"), comboBox_right->currentText());
    d.insert(QStringLiteral("colindex"),
             radioButton_2->isChecked() ? QStringLiteral("Name") : QStringLiteral("Header"));
    d.insert(QStringLiteral("how"), widgets::currentValue(comboBox_how));
    const QVariant on = pickedKeys(combox_on);
    d.insert(QStringLiteral("on"), on);
    // the side pickers count only while they are enabled, that is while "None" is a common key
    d.insert(QStringLiteral("left_on"), isNone(on) ? pickedKeys(combox_lefton) : QVariant());
    d.insert(QStringLiteral("right_on"), isNone(on) ? pickedKeys(combox_righton) : QVariant());
    d.insert(QStringLiteral("left_index"), checkBox_leftindex->isChecked());
    d.insert(QStringLiteral("right_index"), checkBox_rightindex->isChecked());
    d.insert(QStringLiteral("sort"), checkBox_sort->isChecked());
    d.insert(QStringLiteral("indicator"), checkBox_indicator->isChecked());
    d.insert(QStringLiteral("suffixes"), QVariantList{comboBox_left->currentText(), comboBox_right->currentText()});
    return d;
}

QString Joinform::invalidReason() const
{
    if (comboBox_left->count() == 0)
        return QCoreApplication::translate("Joinform", "There is no sheet to merge.");
    // the same sheet on both sides, as the dialog opens: OK is taken and nothing is merged
    if (comboBox_left->currentText() == comboBox_right->currentText())
        return {};
    // unequal side keys would fail in the merge: said in a box while the dialog stays open
    const Dict d = getparm();
    const QVariant l = d.value(QStringLiteral("left_on")), r = d.value(QStringLiteral("right_on"));
    if (isNone(l) != isNone(r) || (!isNone(l) && l.toList().size() != r.toList().size()))
        return QCoreApplication::translate("Joinform", "left_on and right_on: pick as many columns on each side.");
    return {};
}

void Joinform::accept()
{
    if (const QString why = invalidReason(); !why.isEmpty())
        return warnUser(*dialogs, this, why);
    QDialog::accept();
}

std::optional<Dict> Joinform::getValue()
{
    // a sheet merged with itself fails in the merge: OK on the opening pair answers nothing
    if (exec() != QDialog::Accepted || comboBox_left->currentText() == comboBox_right->currentText())
        return std::nullopt;
    return getparm();
}

bool Joinform::event(QEvent *e)
{
    if (e->type() == QEvent::EnterWhatsThisMode)
        openHelp(SheetHelp::merging);
    return QDialog::event(e);
}

// --- Stackform ---------------------------------------------------------------------------------------

Stackform::Stackform(QWidget *parent, const QStringList &sheetlist, const QIcon &ico) : QDialog(parent)
{
    setupUi(this);
    setWindowTitle(QCoreApplication::translate("Stackform", "Concat Sheet"));
    if (!ico.isNull())
        setWindowIcon(ico);
    widgets::setItemValues(comboBox_join, {QStringLiteral("inner"), QStringLiteral("outer")});
    lineEdit_keys->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("([A-Za-z0-9]+)(,[A-Za-z0-9]+)*")), lineEdit_keys));
    sheetpicker = new stackdialog::FixedCheckCombox(sheetlist, this);
    placePicker(sheetpicker, "sheetpicker");
    gridLayout_2->addWidget(sheetpicker, 0, 1, 1, 2);
}

Dict Stackform::getparm() const
{
    Dict d;
    const QStringList sheets = sheetpicker->get_selected();
    d.insert(QStringLiteral("sheetlist"), variants(sheets));
    d.insert(QStringLiteral("colindex"), radioButton->isChecked() ? QStringLiteral("Header") : QStringLiteral("Name"));
    d.insert(QStringLiteral("ignore_index"), checkBox_ignorindex->isChecked());
    d.insert(QStringLiteral("axis"), comboBox_axis->currentIndex());
    d.insert(QStringLiteral("join"), widgets::currentValue(comboBox_join));
    QVariant keys;
    if (checkBox_keys->isChecked()) {
        const QStringList pieces = lineEdit_keys->text().split(QLatin1Char(','), Qt::KeepEmptyParts);
        keys = variants(pieces.size() == sheets.size() && !lineEdit_keys->text().isEmpty() ? pieces : sheets);
    }
    d.insert(QStringLiteral("keys"), keys);
    return d;
}

QString Stackform::invalidReason() const
{
    const QStringList sheets = sheetpicker->get_selected();
    // said in a box (with OK) while the dialog stays open, so the pick can be mended
    if (sheets.size() < 2)
        return QCoreApplication::translate("Stackform", "Only one sheet is selected！");
    // keys are not refused: a count that differs from the picked sheets gives the sheet names
    // (getparm), and an empty piece is an empty key
    return {};
}

void Stackform::accept()
{
    if (const QString why = invalidReason(); !why.isEmpty())
        return warnUser(*dialogs, this, why, "Stackform");
    QDialog::accept();
}

std::optional<Dict> Stackform::getValue()
{
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return getparm();
}

bool Stackform::event(QEvent *e)
{
    if (e->type() == QEvent::EnterWhatsThisMode)
        openHelp(SheetHelp::merging);
    return QDialog::event(e);
}

// --- PivotDialog -------------------------------------------------------------------------------------

QStringList PivotDialog::aggfunc()
{
    return {QStringLiteral("sum"), QStringLiteral("mean"),  QStringLiteral("max"),
            QStringLiteral("min"), QStringLiteral("count"), QStringLiteral("std")};
}

PivotDialog::PivotDialog(QWidget *parent, const QStringList &col, const QIcon &ico) : QDialog(parent)
{
    setupUi(this);
    setWindowTitle(QCoreApplication::translate("PivotDialog", "Pivot"));
    if (!ico.isNull())
        setWindowIcon(ico);
    rawcol->addItems(col);
    // the column list only gives names: its free movement would let its viewport take drops
    rawcol->viewport()->setAcceptDrops(false);
    comboBox_aggfunc->addItems(aggfunc());
}

Dict PivotDialog::getparm() const
{
    Dict d;
    d.insert(QStringLiteral("index"), variants(itemTexts(pivotindex)));
    d.insert(QStringLiteral("columns"), variants(itemTexts(pivotcol)));
    d.insert(QStringLiteral("values"), variants(itemTexts(pivotvalue)));
    d.insert(QStringLiteral("aggfunc"), comboBox_aggfunc->currentText());
    return d;
}

QString PivotDialog::invalidReason() const
{
    // Empty lists are passed on: the pivot computes without an index or values, and refuses what
    // it cannot build.
    return {};
}

void PivotDialog::accept()
{
    if (const QString why = invalidReason(); !why.isEmpty())
        return warnUser(*dialogs, this, why);
    QDialog::accept();
}

std::optional<Dict> PivotDialog::getValue()
{
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return getparm();
}

bool PivotDialog::event(QEvent *e)
{
    if (e->type() == QEvent::EnterWhatsThisMode)
        openHelp(SheetHelp::reshaping);
    return QDialog::event(e);
}

// --- UnPivotDialog -----------------------------------------------------------------------------------

UnPivotDialog::UnPivotDialog(QWidget *parent, const QStringList &col, const QIcon &ico) : QDialog(parent)
{
    setupUi(this);
    setWindowTitle(QCoreApplication::translate("UnPivotDialog", "UnPivot"));
    if (!ico.isNull())
        setWindowIcon(ico);
    rawcol->addItems(col);
    // the column list only gives names: its free movement would let its viewport take drops
    rawcol->viewport()->setAcceptDrops(false);
}

Dict UnPivotDialog::getparm() const
{
    Dict d;
    d.insert(QStringLiteral("id_vars"), variants(itemTexts(idvars)));
    const QStringList values = itemTexts(valuevars);
    d.insert(QStringLiteral("value_vars"), values.isEmpty() ? QVariant() : QVariant(variants(values)));
    return d;
}

std::optional<Dict> UnPivotDialog::getValue()
{
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return getparm();
}

bool UnPivotDialog::event(QEvent *e)
{
    if (e->type() == QEvent::EnterWhatsThisMode)
        openHelp(SheetHelp::reshaping);
    return QDialog::event(e);
}

}  // namespace tvn::sheet
