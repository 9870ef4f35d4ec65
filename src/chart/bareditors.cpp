/*
 * Turns the stored records of histograms and bar sets into controls and back. An editor is built
 * from a record, writesetting() copies it into the controls and readsetting() collects a new
 * record from them. Binstackform also keeps a snapshot of its freshly filled controls, to tell a
 * changed number from one that was merely rounded. BarPatchSetsEditer builds and fills a
 * Columngroups page for each entry, plus an Uncertaintyform page where there are error bars, and
 * merges their results into its working copy, which applytoall() sends out.
 */
#include "chart/bareditors.h"

#include <cmath>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "base/dictread.h"
#include "base/errors.h"
#include "base/textcontext.h"
#include "chart/uncertaintyform.h"
#include "chartdoc/recordkeys.h"
#include "plot/pyformat.h"

Q_LOGGING_CATEGORY(lcBarEditors, "tvn.bareditors")

namespace tvn::chart {

namespace k = chartdoc::recordkeys;

namespace {

double number(const Dict &rec, const char *key)
{
    return requireNumber(requiredValue(rec, key), key);
}

// By text: a value no item shows leaves the box as it is; none and "" pick the first item.
void selectText(QComboBox *box, const QVariant &value)
{
    const QString text = isNone(value) ? QString() : value.toString();
    const int at = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (at >= 0)
        box->setCurrentIndex(at);
}

// By code (the item data); a code not in the list leaves the box as it is.
void pickCode(QComboBox *box, const QVariant &code)
{
    // The type is compared too, since QVariant calls an int 1 and a double 1.0 equal although they
    // are different codes. With duplicate codes the first entry wins.
    for (int i = 0; i < box->count(); ++i)
        if (box->itemData(i).typeId() == code.typeId() && box->itemData(i) == code) {
            box->setCurrentIndex(i);
            return;
        }
}

QComboBox *textBox(QWidget *owner, const QStringList &items)
{
    auto *box = new QComboBox(owner);
    box->addItems(items);
    return box;
}

QComboBox *codeBox(QWidget *owner, const QStringList &codes, const QStringList &names)
{
    auto *box = new QComboBox(owner);
    // The code travels as item data and the name is only what shows; if names is shorter than
    // codes, the code itself is shown.
    for (qsizetype i = 0; i < codes.size(); ++i)
        box->addItem(names.value(i, codes[i]), codes[i]);
    return box;
}

// The box rounds and clamps whatever it is given: with a range of 0 to 1000 and two decimals,
// 1.239 becomes 1.24 and 1500 becomes 1000.
QDoubleSpinBox *spin(QWidget *owner, double lo, double hi, int decimals)
{
    auto *s = new QDoubleSpinBox(owner);
    s->setRange(lo, hi);
    s->setDecimals(decimals);
    return s;
}

// Adding a widget to the layout moves it under the new container, whatever parent it was built
// with.
QWidget *row(QWidget *owner, std::initializer_list<QWidget *> widgets)
{
    auto *w = new QWidget(owner);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    for (QWidget *x : widgets)
        h->addWidget(x);
    return w;
}

}  // namespace

// Built once, on the first call, and shared by reference between the histogram and bar editors.
const QStringList &hatchStyles()
{
    static const QStringList styles = {"",   "/",   "\\", "|",   "-",  "+",  "x",  "o",  "O",  ".", "*",
                                       "/o", "\\|", "|*", "-\\", "+o", "x*", "o-", "O|", "O.", "*-"};
    return styles;
}

// ---- font ----

// ---- histogram ----

Binstackform::Binstackform(const Dict &parm, QWidget *parent) : ElementEditor(parent)
{
    setupUi(this);
    m_parm = parm;
    egcolor = new ColorLayout(this);
    fccolor = new ColorLayout(this);
    formLayout->setWidget(6, QFormLayout::FieldRole, egcolor);
    formLayout->setWidget(7, QFormLayout::FieldRole, fccolor);
    comboBox->addItems(hatchStyles());
    useApplyAllButton(pbt_applytoall);
    // Connected before writesetting() runs, so filling the controls already recomputes the width,
    // at times from a mix of old and new values; the call near the end of writesetting() settles
    // it.
    connect(binnum, &QSpinBox::valueChanged, this, &Binstackform::updatebinwidth);
    connect(binmax, &QDoubleSpinBox::valueChanged, this, &Binstackform::updatebinwidth);
    connect(binmin, &QDoubleSpinBox::valueChanged, this, &Binstackform::updatebinwidth);
    connect(bincheck, &QCheckBox::stateChanged, this, &Binstackform::updatebinwidth);
}

// A range of 0 to 10 in 20 bins gives 0.5. While bincheck is ticked the bins come from the text in
// binstg and there is no count to divide by, so -1 is shown.
void Binstackform::updatebinwidth()
{
    // the spin box clamps to its range: below -1 shows -1
    binwidth->setValue(bincheck->isChecked() ? -1.0 : (binmax->value() - binmin->value()) / double(binnum->value()));
}

void Binstackform::writesetting()
{
    histlabeledit->setText(requiredValue(m_parm, "label").toString());
    const QVariant bins = requiredValue(m_parm, "bins");
    // bins is either a text, which ticks bincheck and goes to binstg, or a count. readControls()
    // goes by bincheck to give back the same kind of value.
    if (bins.typeId() == QMetaType::QString) {
        bincheck->setChecked(true);
        selectText(binstg, bins);
    } else {
        bincheck->setChecked(false);
        // Clamping comes before the conversion to int, so a huge count cannot overflow it: 12.6
        // becomes 13 and 9000 becomes 5000.
        binnum->setValue(int(std::lround(std::clamp(requireNumber(bins, "bins"), 1.0, 5000.0))));
    }
    const QVariantList range = requireList(requiredValue(m_parm, "range"), "range");
    // readsetting() indexes both ends without a check, so a range of any other length has to stop
    // here.
    if (range.size() != 2)
        throw ValueError(QStringLiteral("range must hold two numbers, not %1").arg(range.size()));
    binmin->setValue(requireNumber(range[0], "range"));
    binmax->setValue(requireNumber(range[1], "range"));
    edgewidth->setValue(number(m_parm, k::linewidth));
    // The slider counts in tenths: 0.87 is rounded to 9, which would read back as 0.9 if
    // readsetting() did not return the stored 0.87 for an untouched slider.
    rwSlider->setValue(int(std::lround(number(m_parm, k::rwidth) * 10)));
    egcolor->initsetcolor(requiredValue(m_parm, k::edgecolor));
    fccolor->initsetcolor(requiredValue(m_parm, k::facecolor));
    density->setChecked(requiredValue(m_parm, k::density).toBool());
    // The one key here that may be missing: a record without hatch is looked up as empty text.
    selectText(comboBox, m_parm.value(k::hatch));
    selectText(histtype, requiredValue(m_parm, k::histtype));
    selectText(comboBox_fs, requiredValue(m_parm, k::orientation));
    // A spin box signals only when its value changes, so a record equal to what the form already
    // showed would leave the width uncomputed without this call.
    updatebinwidth();
    // Has to come last: the snapshot must hold the values as the boxes rounded and clamped them,
    // for readsetting() to compare with.
    m_shown = readControls();
}

// Reads the controls, then swaps the stored value back in wherever a number still matches m_shown.
// A bins text that binstg does not list survives the same way, because the box's unchanged entry
// equals the snapshot.
Dict Binstackform::readsetting() const
{
    Dict d = readControls();
    if (m_shown.isEmpty())
        return d;
    // the boxes round to their decimals and clamp to their ranges: a value still showing what
    // writesetting put there is the stored one (each end of the range on its own), so an
    // untouched OK never rewrites a range of 15.12345 as 15.123
    for (const char *key : {k::bins, k::linewidth, k::rwidth})
        if (pyEqual(d.value(key), m_shown.value(key)))
            d.insert(key, m_parm.value(key));
    const QVariantList now = d.value("range").toList(), shown = m_shown.value("range").toList();
    const QVariantList stored = m_parm.value("range").toList();
    QVariantList range;
    // With 0 and 15.12345 stored and shown as 0 and 15.123, raising the lower end to 1 gives 1 and
    // 15.12345.
    for (qsizetype i = 0; i < 2; ++i)
        range << (pyEqual(now[i], shown[i]) ? stored[i] : now[i]);
    d.insert("range", range);
    return d;
}

Dict Binstackform::readControls() const
{
    Dict d;
    d.insert(k::bins, bincheck->isChecked() ? QVariant(binstg->currentText()) : QVariant(binnum->value()));
    d.insert("range", QVariantList{binmin->value(), binmax->value()});
    d.insert(k::density, density->isChecked());
    d.insert(k::histtype, histtype->currentText());
    d.insert(k::facecolor, fccolor->lineedit()->text());
    d.insert(k::edgecolor, egcolor->lineedit()->text());
    d.insert(k::linewidth, edgewidth->value());
    d.insert(k::label, histlabeledit->text());
    // This key has no control: false is written whatever the record held.
    d.insert("stacked", false);
    d.insert(k::hatch, comboBox->currentText());
    d.insert(k::orientation, comboBox_fs->currentText());
    d.insert(k::rwidth, rwSlider->value() / 10.0);
    return d;
}

// ---- one bar set ----

Columngroups::Columngroups(const Dict &parm, QWidget *parent) : ElementEditor(parent)
{
    constexpr TextContext ctx{"columngroupsForm"};
    setObjectName(QStringLiteral("columngroupsForm"));
    m_parm = parm;
    auto *form = new QFormLayout(this);
    form->setObjectName(QStringLiteral("formLayout_2"));
    barlabel = new QLineEdit(this);
    barlw = spin(this, 0, 1000, 2);
    barls = codeBox(this, lineStyleCodes(), lineStyleNames());
    barec = new ColorLayout(this);
    barfc = new ColorLayout(this);
    barhatch = textBox(this, hatchStyles());
    checkBox = new QCheckBox(ctx("fill"), this);
    barwidth = spin(this, 0, 1e12, 4);
    blshow = new QCheckBox(ctx("show"), this);
    bltype = textBox(this, {"edge", "center"});
    blfont = new Fontlayout(this);
    blcolor = new ColorLayout(this);
    blpad = spin(this, 0, 1000, 2);
    fmt = new QLineEdit(this);
    const std::pair<QWidget *, const char *> named[] = {
        {barlabel, "barlabel"}, {barlw, "barlw"},   {barls, "barls"},   {barhatch, "barhatch"}, {checkBox, "checkBox"},
        {barwidth, "barwidth"}, {blshow, "blshow"}, {bltype, "bltype"}, {blpad, "blpad"},       {fmt, "fmt"}};
    for (const auto &[widget, name] : named)
        widget->setObjectName(QLatin1String(name));
    form->addRow(ctx("barLabel"), barlabel);                      // 0
    form->addRow(ctx("linewidth"), barlw);                        // 1
    form->addRow(ctx("linestyle"), barls);                        // 2
    form->addRow(ctx("edgecolor"), barec);                        // 3
    form->addRow(ctx("facecolor"), barfc);                        // 4
    form->addRow(ctx("Hatch"), row(this, {barhatch, checkBox}));  // 5
    form->addRow(ctx("width"), barwidth);                         // 6
    form->addRow(ctx("value labels"), blshow);                    // 7
    form->addRow(ctx("label type"), bltype);                      // 8
    form->addRow(ctx("font"), blfont);                            // 9
    form->addRow(ctx("color"), blcolor);                          // 10
    form->addRow(ctx("padding"), blpad);                          // 11
    form->addRow(ctx("fmt"), fmt);                                // 12
    addApplyAllButton(form, ctx("Applied to all bars"));
    // editingFinished comes on Enter or when the focus leaves, so the slot does not run while a
    // template is half typed.
    connect(fmt, &QLineEdit::editingFinished, this, &Columngroups::checkstringvalid);
}

void Columngroups::writesetting()
{
    const Dict bar = chartdoc::requiredRecord(m_parm, "barparm");
    barlabel->setText(requiredValue(bar, "label").toString());
    barlw->setValue(number(bar, "linewidth"));
    // the drawn style name ("solid") is no code: the list stays where it is
    pickCode(barls, requiredValue(bar, "linestyle"));
    barec->initsetcolor(requiredValue(bar, "egcolor"));
    barfc->initsetcolor(requiredValue(bar, "fccolor"));
    selectText(barhatch, requiredValue(bar, "hatch"));
    checkBox->setChecked(requiredValue(bar, "fill").toBool());
    // Unlike the other bar keys, width may be missing; the box then keeps its value.
    if (bar.contains("width"))
        barwidth->setValue(number(bar, "width"));
    const Dict lab = chartdoc::requiredRecord(m_parm, "barlabelparm");
    blshow->setChecked(requiredValue(lab, "exist").toBool());
    selectText(bltype, requiredValue(lab, "label_type"));
    blpad->setValue(number(lab, "padding"));
    blfont->setfont(chartdoc::requiredRecord(lab, "fontdict"));
    blcolor->initsetcolor(requiredValue(lab, "color"));
    fmt->setText(readText(lab, "fmt"));
}

// Every value comes straight from its control with no snapshot to compare, so a stored linewidth
// of 1.239 comes back as 1.24. The result holds just the two nested records; BarPatchSetsEditer
// puts them into the full entry.
Dict Columngroups::readsetting() const
{
    Dict bar;
    bar.insert("label", barlabel->text());
    bar.insert("linewidth", barlw->value());
    bar.insert("linestyle", barls->currentData());
    bar.insert("fccolor", barfc->color());
    bar.insert("egcolor", barec->color());
    bar.insert("hatch", barhatch->currentText());
    bar.insert("fill", checkBox->isChecked());
    bar.insert("width", barwidth->value());
    Dict lab;
    lab.insert("exist", blshow->isChecked());
    lab.insert("label_type", bltype->currentText());
    lab.insert("padding", blpad->value());
    lab.insert("color", blcolor->color());
    lab.insert("fontdict", blfont->font().toVariant());
    lab.insert("fmt", fmt->text());
    Dict d;
    d.insert("barparm", bar.toVariant());
    d.insert("barlabelparm", lab.toVariant());
    return d;
}

void Columngroups::checkstringvalid()
{
    const QString t = fmt->text();
    for (const double v : {5.0, 0.25, -5.0, -0.25}) {
        try {
            qCDebug(lcBarEditors).noquote() << plot::percentFormat(t, v);
        } catch (const std::exception &) {
            fmt->undo();
            return;
        }
    }
}

// ---- all bar sets ----

BarPatchSetsEditer::BarPatchSetsEditer(const Dict &parm, QWidget *parent) : ElementEditor(parent), m_work(parm)
{
    m_parm = parm;
    tabwidget = new QTabWidget(this);
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(tabwidget);
    for (auto it = m_work.begin(); it != m_work.end(); ++it) {
        const QByteArray key = it.key().toUtf8();
        const auto entry = recordArg(it.value(), key.constData());
        if (!entry)
            throw TypeError(QStringLiteral("'%1' must be a record, not None").arg(it.key()));
        // Built without a parent: addTab makes the tab widget the owner, and columnforms keeps
        // only a plain pointer for readsetting().
        auto *bars = new Columngroups(*entry, nullptr);
        bars->writesetting();
        columnforms[it.key()] = bars;
        tabwidget->addTab(bars, it.key());
        // Error bars are optional, so errtraceforms has an entry just for the sets with this key,
        // and readsetting() goes by that.
        if (entry->contains("errorparm")) {
            auto *err = new Uncertaintyform(chartdoc::requiredRecord(*entry, "errorparm"), nullptr);
            err->writesetting();
            errtraceforms[it.key()] = err;
            tabwidget->addTab(err, it.key() + QStringLiteral("err"));
        }
    }
}

// m_work is mutable so that this const method can store each merge. The entry and its errorparm
// start from their current contents, which keeps the keys that no page edits.
Dict BarPatchSetsEditer::readsetting() const
{
    for (const QString &name : m_work.keys()) {
        const QByteArray key = name.toUtf8();
        // Dereferenced without a test because the constructor refuses a None entry and the loop
        // stores only records back.
        Dict entry = *recordArg(m_work.value(name), key.constData());
        const Dict bars = columnforms.at(name)->readsetting();
        entry.insert("barparm", bars.value("barparm"));
        entry.insert("barlabelparm", bars.value("barlabelparm"));
        if (const auto e = errtraceforms.find(name); e != errtraceforms.end()) {
            Dict err = chartdoc::requiredRecord(entry, "errorparm");
            const Dict page = e->second->readsetting();
            // Set to true whatever was stored, for each set that has an error page.
            err.insert("exist", true);
            err.insert("errorline", page.value("errorline"));
            err.insert("errormarker", page.value("errormarker"));
            entry.insert("errorparm", err.toVariant());
        }
        m_work.insert(name, entry.toVariant());
    }
    return m_work;
}

void BarPatchSetsEditer::applytoall()
{
    // Merges all tabs first, so the signal carries the whole record and not just the visible tab.
    emit applyall(readsetting());
}

}  // namespace tvn::chart
