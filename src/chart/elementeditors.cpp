/*
 * Moves record values into editor controls and back, and opens the dialogs that host the editors.
 * The lists have to be filled (the init functions) before a record is written, because selectCode
 * refuses a code its box does not hold. Writing looks up each key and sets its control; reading
 * builds a new Dict, inserting the keys in record order. For an element held outside a document,
 * editElement checks that its kind has an editor, then setterwidget connects, fills and shows the
 * dialog.
 */
#include "chart/elementeditors.h"

#include "chart/bareditors.h"
#include "chart/meshpaintform.h"
#include "chart/uncertaintyform.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLoggingCategory>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "base/dictread.h"
#include "base/errorboundary.h"
#include "base/errors.h"
#include "base/pyrepr.h"
#include "chartdoc/glyphoutlines.h"
#include "chartdoc/recordkeys.h"
#include "plot/colors.h"

Q_LOGGING_CATEGORY(lcElementEditors, "chart.elementeditors")

namespace tvn::chart {

namespace {

// Used for error messages, where the repr form keeps a number 3 apart from the text '3'.
QString codeText(const QVariant &code)
{
    return pyRepr(code);
}

// Position of a code in a list, by Python's ==: a marker 3 (int) is not the marker "3" (text),
// and a null or a list stored as a marker is no code at all (never the 0 of "tickleft").
int indexOfCode(const QVariantList &codes, const QVariant &value)
{
    // The first equal code wins, so a code listed twice selects its earlier entry.
    for (qsizetype i = 0; i < codes.size(); ++i)
        if (pyEqual(codes[i], value))
            return int(i);
    return -1;
}

// Fails in two distinct ways: requiredValue throws for a missing key, requireNumber for a value
// that is no number. The control is not touched in either case.
double number(const Dict &rec, const char *key)
{
    return requireNumber(requiredValue(rec, key), key);
}

}  // namespace

// ---- code lists ----

const std::vector<std::pair<QVariant, QString>> &markerTable()
{
    // the outline table's symbols, its spellings of "no marker" offered once, as "None"
    static const std::vector<std::pair<QVariant, QString>> table = [] {
        std::vector<std::pair<QVariant, QString>> t;
        for (const chartdoc::MarkerSymbol &m : chartdoc::markerSymbols())
            if (m.name != QLatin1String("nothing") || m.symbol == QVariant(QStringLiteral("None")))
                t.emplace_back(m.symbol, m.name);
        return t;
    }();
    return table;
}

// Paired by index with lineStyleNames(): entry 2 is "-." here and "Dash_dot" there. A code added,
// removed or moved here needs the same change there, since initLineStyleBox counts these codes and
// indexes the names with that count.
const QStringList &lineStyleCodes()
{
    static const QStringList codes = {"-", "--", "-.", ":", "None"};
    return codes;
}

const QStringList &drawStyleCodes()
{
    static const QStringList codes = {"default", "steps-mid", "steps-pre", "steps-post", "steps"};
    return codes;
}

// These texts are both shown and stored, which is why the fill style can be looked up and read
// back by its text.
const QStringList &fillStyleCodes()
{
    static const QStringList codes = {"full", "left", "right", "bottom", "top", "none"};
    return codes;
}

const QStringList &lineStyleNames()
{
    static const QStringList names = {"Solid", "dashed", "Dash_dot", "Dotted", "None"};
    return names;
}

// ---- editor base ----

void ElementEditor::applytoall()
{
    emit applyall(objectName(), readsetting());
}

// The button is a child of this editor. It needs no connection by the caller: a click ends in the
// applyall signal.
void ElementEditor::addApplyAllButton(QFormLayout *layout, const QString &text)
{
    m_applyAll = new QPushButton(text, this);
    m_applyAll->setObjectName(QStringLiteral("pbt_applytoall"));
    layout->addRow(m_applyAll);
    connect(m_applyAll, &QPushButton::clicked, this, [this] { applytoall(); });
}

void ElementEditor::useApplyAllButton(QPushButton *button)
{
    m_applyAll = button;
    // With `this` as context the connection ends with the editor, so a button that outlives it
    // calls nothing. Each call adds a connection; calling twice for one button would emit applyall
    // twice per click.
    connect(m_applyAll, &QPushButton::clicked, this, [this] { applytoall(); });
}

// ---- shared lists and rows ----

void selectCode(QComboBox *box, const QVariant &value)
{
    // The codes are compared through indexOfCode rather than QComboBox::findData, so that the
    // match follows pyEqual and keeps numbers and texts apart.
    QVariantList codes;
    for (int i = 0; i < box->count(); ++i)
        codes << box->itemData(i);
    const int at = indexOfCode(codes, value);
    // Thrown before the index is set, so a refused code leaves the current selection as it was.
    if (at < 0)
        throw ValueError(QStringLiteral("%1 is not in list").arg(codeText(value)));
    box->setCurrentIndex(at);
}

ColorLayout *colourAt(QWidget *owner, QFormLayout *form, int row)
{
    auto *c = new ColorLayout(owner);
    form->setWidget(row, QFormLayout::FieldRole, c);
    return c;
}

void initLineStyleBox(QComboBox *box)
{
    for (qsizetype i = 0; i < lineStyleCodes().size(); ++i)
        box->addItem(lineStyleNames()[i], lineStyleCodes()[i]);
}

void initMarkerBox(QComboBox *box)
{
    for (const auto &[code, name] : markerTable())
        box->addItem(name, code);
    // rows tall enough for the marker drawings
    box->setStyleSheet(QStringLiteral("QAbstractItemView::item {height: 30px}"));
    box->setView(new QListView(box));
    for (int i = 0; i < box->count(); ++i) {
        QIcon icon;
        // The icon is found by the shown name, not by the code, so renaming a marker in the
        // outline table needs its .svg resource renamed as well.
        icon.addFile(QStringLiteral(":/marker/%1.svg").arg(box->itemText(i)), QSize(50, 50));
        box->setItemIcon(i, icon);
    }
}

void initFillStyleBox(QComboBox *box)
{
    for (const QString &s : fillStyleCodes())
        box->addItem(s, s);
}

// The widget pointers must be bound to the form first. The method is const because it changes the
// widgets, not the pointers.
void MarkerRows::initMarkerRows() const
{
    initMarkerBox(marker);
    initFillStyleBox(fillstyle);
}

void MarkerRows::writeMarkerRows(const Dict &rec)
{
    namespace k = chartdoc::recordkeys;
    // Written first, so a marker the list lacks is refused before any other marker row changes. A
    // failure further down leaves the rows above it with their new values.
    selectCode(marker, requiredValue(rec, k::markerstyle));
    markersize->setValue(number(rec, k::markersize));
    edgewidth->setValue(number(rec, k::markeredgewidth));
    edgecolor->initsetcolor(requiredValue(rec, k::markeredgecolor));
    facecolor->initsetcolor(requiredValue(rec, k::markerfacecolor));
    // a fill style the list lacks leaves the list on its entry
    const int at = fillstyle->findText(readText(rec, k::fillstyle));
    if (at >= 0)
        fillstyle->setCurrentIndex(at);
}

void MarkerRows::readMarkerRows(Dict &out) const
{
    namespace k = chartdoc::recordkeys;
    // Taken from the item data, not the text, so the code returns with its stored type: a marker 3
    // stays a number.
    out.insert(k::markerstyle, marker->currentData());
    out.insert(k::markersize, markersize->value());
    out.insert(k::markeredgewidth, edgewidth->value());
    out.insert(k::markeredgecolor, edgecolor->lineedit()->text());
    out.insert(k::markerfacecolor, facecolor->lineedit()->text());
    out.insert(k::fillstyle, fillstyle->currentText());
}

void LineControls::init() const
{
    // A null width means that style, drawstyle and color may be unbound too, so none of them is
    // touched; write and read make the same test.
    if (width) {
        initLineStyleBox(style);
        for (const QString &s : drawStyleCodes())
            drawstyle->addItem(s, s);
    }
    initMarkerRows();
}

void LineControls::write(const Dict &rec)
{
    namespace k = chartdoc::recordkeys;
    label->setText(readText(rec, k::linelabel));
    if (width) {
        width->setValue(number(rec, k::linewidth));
        selectCode(style, requiredValue(rec, k::linestyle));
        selectCode(drawstyle, requiredValue(rec, k::drawstyle));
        color->initsetcolor(requiredValue(rec, k::linecolor));
    }
    writeMarkerRows(rec);
}

// With a width this gives five line keys and then the six marker keys, eleven in all; without one,
// the label and the six marker keys.
Dict LineControls::read() const
{
    namespace k = chartdoc::recordkeys;
    Dict out;
    out.insert(k::linelabel, label->text());
    if (width) {
        out.insert(k::linewidth, width->value());
        out.insert(k::linestyle, style->currentData());
        out.insert(k::drawstyle, drawstyle->currentData());
        out.insert(k::linecolor, color->lineedit()->text());
    }
    readMarkerRows(out);
    return out;
}

// ---- registry and host ----

ArtistParmSetter *setterwidget(const chartdoc::ChartElement &element, QWidget *parent,
                               std::function<void(const Dict &)> apply)
{
    auto *dialog = new ArtistParmSetter(element.plotparm(), editorKind(element.artisttype()), parent);
    dialog->setWindowTitle(editorTitle(element.name()));
    // The dialog may outlive the element (it is modal to the window only), so it keeps the
    // record the element took last rather than a reference to the element.
    auto taken = std::make_shared<Dict>(element.plotparm());
    QObject::connect(dialog, &ArtistParmSetter::parmSignal, dialog,
                     [where = dialog->windowTitle(), taken, apply](const Dict &parm, bool) {
                         // Apply followed by OK without a further edit ends here: the first click
                         // stored the record in `taken`, so the second finds nothing changed and
                         // `apply` runs once.
                         if (chartdoc::keepsRecord(*taken, parm))
                             return;
                         // `taken` is updated after `apply` returns. If `apply` throws, the old
                         // record stays, and pressing Apply again sends the same edit again.
                         guarded(where, [&] {
                             apply(parm);
                             *taken = parm;
                         });
                     });
    return fillAndShow(dialog);
}

std::unique_ptr<ElementEditor> getuiparmsetter(const chartdoc::ChartElement &element, QWidget *parent)
{
    // The unique_ptr frees the editor when writesetting throws. A caller that passes a parent has
    // two owners and must release the pointer before the parent is destroyed.
    std::unique_ptr<ElementEditor> editor = makeEditor(editorKind(element.artisttype()), element.plotparm(), parent);
    editor->writesetting();
    return editor;
}

void ElementEditorHost::editElement(QWidget *parent, const chartdoc::ChartElement &element,
                                    std::function<void(const Dict &)> apply)
{
    // Tested before a dialog is built, so a kind without an editor leaves only a log entry and
    // `apply` is dropped uncalled.
    if (!hasEditor(editorKind(element.artisttype()))) {
        qCInfo(lcElementEditors).noquote() << "no editor for elements of kind" << element.artisttype();
        return;
    }
    setterwidget(element, parent, std::move(apply));
}

}  // namespace tvn::chart
