/*
 * Runs the settings dialogs of the distribution, pair and violin figures, with the pair dialog
 * serving the joint figure too. runStatEditor() builds the dialog for a kind, either on a starting
 * record or on stored settings through showDrawparm(), which ends in keepShown() so that the first
 * reading of the form is remembered. OK goes through accept(): refusal() and the comma check come
 * first, then readsetting() merges the fields with the stored record, then an optional trial
 * drawing runs, and the dialog closes only when none objects. Column boxes rest on two parallel
 * lists, labels and keys, that share one index.
 */
#include "chart/stateditors.h"

#include <algorithm>

#include <QCheckBox>
#include <QDoubleValidator>
#include <QImage>
#include <QIntValidator>
#include <QListView>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QTabBar>

#include "base/dictread.h"
#include "base/errormessage.h"
#include "base/errors.h"
#include "base/textcontext.h"
#include "chart/lineeditors.h"
#include "chart/scalingchooser.h"
#include "chart/statwindow.h"
#include "chartdoc/gridcolour.h"
#include "chartdoc/statfigures.h"
#include "plot/colormaps.h"
#include "plot/colors.h"
#include "plot/figure.h"
#include "widgets/pagetabs.h"
#include "widgets/typednumber.h"
#include "widgets/userdialogs.h"
#include "windowkinds/tvntheme.h"

namespace tvn::chart {

namespace {

// The text that stands for a null column in the boxes: columnText() turns it into null, and
// statColumnList() puts it at the end of the labels.
const QString kNone = QStringLiteral("None");

// Texts under the dialogs' class names, as the catalogue holds them.
constexpr TextContext editorText{"StatEditor"}, disText{"SNSDISEditer"}, pairText{"Matrixplotform"},
    violinText{"Fiddleplotform"};
const QString kDefaultColour = QStringLiteral("#1f77b4ff");
constexpr QSize kPaletteIcon(150, 40);

// A record held in a value; TypeError for anything else (None included).
Dict requireDict(const QVariant &v, const char *name = "hue_norm")
{
    if (std::optional<Dict> d = recordArg(v, name))
        return *d;
    throw TypeError(QStringLiteral("%1 must be a dictionary, not NoneType").arg(QString::fromLatin1(name)));
}

// A box's text as a setting: the text "None" is no column.
QVariant columnText(const QComboBox *box)
{
    // What leaves the box is the label, not the key behind it, which is why showDrawparm() finds
    // its place again with labelIndex().
    const QString t = box->currentText();
    return t == kNone ? QVariant() : QVariant(t);
}

// A palette's picture: its colours side by side across the icon.
QIcon paletteIcon(const QString &name)
{
    const plot::ColormapPtr map = plot::getCmap(name);
    QImage img(kPaletteIcon, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    const int n = map->N();
    for (int i = 0; i < n; ++i) {
        // Both edges are worked out from the full width, so each stripe begins where the last one
        // ended and the final one ends at 150. With 8 colours the edges are 0, 18, 37, 56 and so
        // on; adding up a rounded stripe width would leave a gap at the right.
        const int x0 = kPaletteIcon.width() * i / n, x1 = kPaletteIcon.width() * (i + 1) / n;
        p.fillRect(QRect(x0, 0, x1 - x0, kPaletteIcon.height()), map->entry(i).toQColor());
    }
    // The painter has to let go of the image before the image is turned into a pixmap.
    p.end();
    return QIcon(QPixmap::fromImage(img));
}

// Shows a stored text in a box of fixed choices; a text no item has leaves the box as it is.
void showText(QComboBox *box, const Dict &d, const char *key)
{
    if (const QVariant *v = d.find(QString::fromLatin1(key)); v && !isNone(*v))
        box->setCurrentText(requireText(*v, key));
}

// Only an absent key leaves the box alone; unlike in showText(), a stored null is handed on to
// requireBool().
void showFlag(QAbstractButton *box, const Dict &d, const char *key)
{
    if (const QVariant *v = d.find(QString::fromLatin1(key)))
        box->setChecked(requireBool(*v, key));
}

void showNumber(QDoubleSpinBox *box, const Dict &d, const char *key)
{
    if (const QVariant *v = d.find(QString::fromLatin1(key)))
        box->setValue(requireNumber(*v, key));
}

// Why a colour field holds no colour (empty when it does).
QString colourRefusal(const ColorLayout *c)
{
    const QString t = c->lineedit()->text();
    return plot::isColorLike(t) ? QString() : editorText("color: '%1' is no colour").arg(t);
}

}  // namespace

const QStringList &statPalettes()
{
    static const QStringList names = {"Pastel1", "Pastel2", "Paired", "Accent", "Dark2",  "Set1",
                                      "Set2",    "Set3",    "tab10",  "tab20",  "tab20b", "tab20c"};
    return names;
}

// Builds the datalist for a sheet whose columns are known by their titles. Labels A and B give the
// lists (A, B, None) and (A, B, null); the last pair is what lets keyIndex() find a place for "no
// column".
QVariantList statColumnList(const QStringList &labels)
{
    QVariantList shown, keys;
    for (const QString &l : labels) {
        shown << l;
        keys << l;
    }
    shown << kNone;
    keys << QVariant();
    return {QVariant(shown), QVariant(keys)};
}

// ---- shared ----

StatEditor::StatEditor() : QDialog(nullptr) {}

// Takes the labels and keys apart while keeping their order, so m_labels[i] is the text shown for
// m_keys[i]. The boxes are filled from the labels, which makes a box index valid in both lists. It
// must therefore run before a dialog fills its boxes.
void StatEditor::setDatalist(const QVariantList &datalist)
{
    if (datalist.size() != 2 || datalist[0].typeId() != QMetaType::QVariantList ||
        datalist[1].typeId() != QMetaType::QVariantList || datalist[0].toList().size() != datalist[1].toList().size())
        throw ValueError(QStringLiteral("datalist must be two lists of equal length"));
    m_datalist = datalist;
    m_labels.clear();
    for (const QVariant &l : datalist[0].toList())
        m_labels << requireText(l, "datalist[0]");
    m_keys = datalist[1].toList();
}

// A null key matches only a null entry and is never compared with the others by pyEqual(). With
// duplicate keys the first place wins, and a key that is not there raises ValueError.
int StatEditor::keyIndex(const QVariant &key) const
{
    for (int i = 0; i < m_keys.size(); ++i)
        if (isNone(key) ? isNone(m_keys[i]) : (!isNone(m_keys[i]) && pyEqual(m_keys[i], key)))
            return i;
    throw ValueError(QStringLiteral("%1 is not in list").arg(isNone(key) ? kNone : key.toString()));
}

// Asks keyIndex() and takes its ValueError as "no", so both follow the same rule of equality.
bool StatEditor::hasKey(const QVariant &key) const
{
    try {
        keyIndex(key);
        return true;
    } catch (const ValueError &) {
        return false;
    }
}

// The counterpart of keyIndex() for stored settings, which name a column by its label. Null goes
// to the entry with the null key; a label the sheet lacks raises ValueError with a message fit to
// be shown.
int StatEditor::labelIndex(const QVariant &label) const
{
    if (isNone(label))
        return keyIndex(QVariant());
    const int i = int(m_labels.indexOf(requireText(label, "column")));
    if (i < 0)
        throw ValueError(editorText("the sheet has no column '%1'").arg(label.toString()));
    return i;
}

// Goes from a label to the key at the same index, the first one when labels repeat.
QVariant StatEditor::getcolumn(const QString &label) const
{
    const qsizetype i = m_labels.indexOf(label);
    if (i < 0)
        throw KeyError(QStringLiteral("'%1' is not in list").arg(label));
    return m_keys[i];
}

// Has to come last in showDrawparm(): readform() records what the widgets made of the settings,
// and readsetting() takes each later difference from that reading as a change by the user. A
// widget set after this call would count as edited.
void StatEditor::keepShown(const Dict &drawparm)
{
    m_shown = drawparm;
    m_opened = readform();
}

// Compares three records: the fields now, the fields as they opened (m_opened) and the stored
// settings (m_shown). Values the user did not touch are taken from the stored settings, so what a
// widget cannot express survives. If bins holds a rule's name, the spin box shows some number;
// left alone, the rule's name is returned, and once the number is changed the new number is.
Dict StatEditor::readsetting() const
{
    Dict now = readform();
    // A dialog opened on a starting record has nothing stored to keep, so the form is returned as
    // read.
    if (!m_shown)
        return now;
    // Nothing was edited, so the stored record goes back whole, including keys the form has no
    // widget for.
    if (now == *m_opened)
        return *m_shown;
    // a value left as it was shown stays as stored (1 stays 1, a bin rule stays a rule)
    Dict out;
    for (auto it = now.begin(); it != now.end(); ++it) {
        const QString &key = it.key();
        const bool untouched = m_opened->contains(key) && pyEqual(m_opened->at(key), it.value());
        out.insert(key, untouched && m_shown->contains(key) ? m_shown->at(key) : it.value());
    }
    // stored keys the widgets never showed stay while the widgets give the same set of keys
    const QStringList nowKeys = now.keys(), openedKeys = m_opened->keys();
    // A different set of keys means a choice such as the kind has changed what the record is made
    // of. Going from hist to kde drops bins and stat from the form, and copying the leftover
    // stored keys would bring them back.
    if (QSet<QString>(nowKeys.begin(), nowKeys.end()) == QSet<QString>(openedKeys.begin(), openedKeys.end()))
        for (auto it = m_shown->begin(); it != m_shown->end(); ++it)
            if (!out.contains(it.key()))
                out.insert(it.key(), it.value());
    return out;
}

// The fields are read again after the dialog has closed; hiding it does not change them, so this
// is the same record accept() checked.
std::optional<Dict> StatEditor::getValue()
{
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return readsetting();
}

// The checks shared by OK and "apply to all". refusal() must come before readsetting(), because a
// form's readform() may throw on a text that is no number, and here that text is reported and the
// dialog stays open.
std::optional<Dict> StatEditor::checkedSetting()
{
    QString why = refusal();
    // a comma typed into a spin box stays there to be refused, as in the text fields
    try {
        if (why.isEmpty())
            widgets::refuseTypedCommas(this);
    } catch (const ValueError &e) {
        why = e.message();
    }
    if (!why.isEmpty()) {
        alert(editorText("Alert"), why);
        return std::nullopt;
    }
    return readsetting();
}

void StatEditor::accept()
{
    const std::optional<Dict> settings = checkedSetting();
    if (!settings)
        return;
    // The trial drawing is skipped when stored settings come back unchanged, so such a dialog can
    // be closed whatever the check would say about them. A dialog with no stored settings is
    // checked each time one is set.
    if (m_check && (!m_shown || *settings != *m_shown))
        if (const QString why = m_check(*settings); !why.isEmpty()) {
            alert(editorText("Alert"), why);
            return;
        }
    QDialog::accept();
}

// Uses the dialogs object given to the editor, or a plain local one that lasts for the call, so
// m_dialogs may stay unset.
void StatEditor::alert(const QString &title, const QString &text)
{
    widgets::UserDialogs plain;
    (m_dialogs ? *m_dialogs : plain).information(this, title, text, QMessageBox::Ok);
}

QString StatEditor::readstyle()
{
    return windowkinds::CommonHelper::readQss(windowkinds::tvntheme().qssfile());
}

void StatEditor::fillPalettes(QComboBox *box)
{
    const QStringList &names = statPalettes();
    box->addItems(names);
    box->setStyleSheet(QStringLiteral("QAbstractItemView::item {height: 30px;}"));
    // The box takes ownership of the view.
    box->setView(new QListView(box));
    box->setMinimumHeight(25);
    // Icons are set by index, so this relies on the names having been added to an empty box in the
    // order of statPalettes().
    for (int i = 0; i < names.size(); ++i)
        box->setItemIcon(i, paletteIcon(names[i]));
    box->setIconSize(kPaletteIcon);
}

// ---- distribution ----

SNSDISEditer::SNSDISEditer(QWidget *, const Dict &dispsetting)
{
    setupUi(this);
    widgets::keepTypedCommas(this);
    setWindowTitle(disText("Displot Editer"));
    setStyleSheet(readstyle());
    m_settingparm = dispsetting;
    setDatalist(requireList(requiredValue(dispsetting, "datalist"), "datalist"));
    widgets::hidePageTabs(tabWidget);
    _initcontrol();
    writebaseparmsetting();
    comboBox_cmap->setEnabled(true);
    // after the stored settings are shown, so showing them computes no width
    connect(binnum, &QSpinBox::valueChanged, this, &SNSDISEditer::updatebinwidth);
    connect(binmax, &QDoubleSpinBox::valueChanged, this, &SNSDISEditer::updatebinwidth);
    connect(binmin, &QDoubleSpinBox::valueChanged, this, &SNSDISEditer::updatebinwidth);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &SNSDISEditer::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &SNSDISEditer::reject);
}

// The line record both density-curve panels start from. FigTracepanel receives it whole, and an
// accepted panel replaces it whole.
Dict SNSDISEditer::linebaseparm()
{
    Dict d;
    d.insert("linelabel", QString());
    d.insert("linewidth", 1);
    d.insert("linestyle", QStringLiteral("-"));
    d.insert("drawstyle", QStringLiteral("default"));
    d.insert("linecolor", kDefaultColour);
    d.insert("markerstyle", kNone);
    d.insert("markersize", 3);
    d.insert("markeredgewidth", 0);
    d.insert("markeredgecolor", kDefaultColour);
    d.insert("markerfacecolor", kDefaultColour);
    d.insert("fillstyle", QStringLiteral("full"));
    return d;
}

// The first entry is null. The doubled backslashes are C++ escapes: each stands for one character
// in the pattern.
QVariantList SNSDISEditer::hatchstyle()
{
    QVariantList out{QVariant()};
    for (const char *h : {"/",  "\\",  "|",  "-",   "+",  "x",  "o",  "O",  ".",  "*",
                          "/o", "\\|", "|*", "-\\", "+o", "x*", "o-", "O|", "O.", "*-"})
        out << QString::fromLatin1(h);
    return out;
}

// Two lists matched by position: the style codes first, then the names for them, so "--" belongs
// to "dashed".
std::pair<QStringList, QStringList> SNSDISEditer::linestyle()
{
    return {{"-", "--", "-.", ":", "None"}, {"Solid", "dashed", "Dash_dot", "Dotted", "None"}};
}

void SNSDISEditer::_initcontrol()
{
    m_histKdeLine = linebaseparm();
    m_kdeLine = linebaseparm();
    fillPalettes(comboBox_cmap);
    const QStringList shown = labels();
    for (QComboBox *box : {combox_xdata, combox_ydata, combox_hue})
        box->addItems(shown);
    connect(norm_pbt, &QPushButton::clicked, this, &SNSDISEditer::getnormparm);
    for (QComboBox *box : {combox_col, combox_row})
        box->addItems(shown);
    // The colour field is made in code and put into the form's layout at row 10. It has to exist
    // before writebaseparmsetting() and showDrawparm() set its colour.
    color = new ColorLayout(this);
    color->initsetcolor(kDefaultColour);
    color->setFixedHeight(25);
    formLayout->setWidget(10, QFormLayout::FieldRole, color);
}

// Fills the form from the starting record, in which columns are named by key and each key read
// here is required. Apart from x, a column key the datalist lacks ends in the ValueError of
// keyIndex().
void SNSDISEditer::writebaseparmsetting()
{
    const Dict base = requireDict(requiredValue(m_settingparm, "baseparm"), "baseparm");
    // a default x the sheet has no column for opens on the first column rather than failing: the
    // figure's default x is the key "A", which a sheet need not have, and a dialog must open on
    // its own starting values
    const QVariant &x = requiredValue(base, "x");
    combox_xdata->setCurrentIndex(isNone(x) || hasKey(x) ? keyIndex(x) : 0);
    combox_ydata->setCurrentIndex(keyIndex(requiredValue(base, "y")));
    combox_hue->setCurrentIndex(keyIndex(requiredValue(base, "hue")));
    combox_kind->setCurrentText(requireText(requiredValue(base, "kind"), "kind"));
    // The norm is kept as a whole record; the line edit shows just its kind, and readform()
    // returns the record from here, not from the text.
    m_normparm = requiredValue(base, "hue_norm");
    normlineEdit->setText(requireText(requiredValue(requireDict(m_normparm), "normtype"), "normtype"));
    comboBox_cmap->setCurrentText(requireText(requiredValue(base, "palette"), "palette"));
    checkBox->setChecked(requireBool(requiredValue(base, "log_scale"), "log_scale"));
    checkBox_rugshow->setChecked(requireBool(requiredValue(base, "rug"), "rug"));
    combox_col->setCurrentIndex(keyIndex(requiredValue(base, "col")));
    combox_row->setCurrentIndex(keyIndex(requiredValue(base, "row")));
    color->initsetcolor(requiredValue(base, "color"));
}

// Puts stored settings over what the constructor showed. Here columns are labels, and an absent
// column key reads as null and selects the "None" entry. The other absent keys leave their widgets
// as they are.
void SNSDISEditer::showDrawparm(const Dict &d)
{
    const std::pair<const char *, QComboBox *> columns[] = {
        {"x", combox_xdata}, {"y", combox_ydata}, {"hue", combox_hue}, {"row", combox_row}, {"col", combox_col}};
    for (const auto &[key, box] : columns)
        box->setCurrentIndex(labelIndex(d.value(QString::fromLatin1(key))));
    showText(combox_kind, d, "kind");
    showFlag(checkBox_rugshow, d, "rug");
    if (const QVariant *c = d.find("color"); c && !isNone(*c))
        color->initsetcolor(*c);
    if (const QVariant *n = d.find("hue_norm"); n && !isNone(*n)) {
        const Dict norm = requireDict(*n);
        normlineEdit->setText(requireText(requiredValue(norm, "normtype"), "normtype"));
        m_normparm = *n;
    }
    showText(comboBox_cmap, d, "palette");
    showFlag(checkBox, d, "log_scale");
    // The count is limited while still a 64-bit number, so 5000000000 becomes the box's maximum
    // and does not overflow in the conversion to int. A bins value that is not a whole number
    // leaves the box alone, and readsetting() keeps it.
    if (const QVariant *b = d.find("bins"); b && isIntegerVariant(*b))
        binnum->setValue(int(std::clamp<long long>(b->toLongLong(), binnum->minimum(), binnum->maximum())));
    showText(combox_histstate, d, "stat");
    showFlag(checkBox_kdeshow, d, "kde");
    showFlag(checkBox_kdecum, d, "cumulative");
    showFlag(checkBox_kdefill, d, "fill");
    keepShown(d);
}

// The set of keys depends on the kind: bins and stat belong to hist, cumulative and fill to kde.
// For hist, kde is added only with exactly one of x and y set, so choosing a second column removes
// the key from the record.
Dict SNSDISEditer::readform() const
{
    Dict out;
    out.insert("x", columnText(combox_xdata));
    out.insert("y", columnText(combox_ydata));
    out.insert("hue", columnText(combox_hue));
    out.insert("row", columnText(combox_row));
    out.insert("col", columnText(combox_col));
    const QString kind = combox_kind->currentText();
    out.insert("kind", kind);
    out.insert("rug", checkBox_rugshow->isChecked());
    out.insert("color", color->lineedit()->text());
    out.insert("hue_norm", m_normparm);
    out.insert("palette", comboBox_cmap->currentText());
    out.insert("log_scale", checkBox->isChecked());
    if (kind == QLatin1String("hist")) {
        out.insert("bins", qlonglong(binnum->value()));
        out.insert("stat", combox_histstate->currentText());
        if (isunivariate())
            out.insert("kde", checkBox_kdeshow->isChecked());
    } else if (kind == QLatin1String("kde")) {
        out.insert("cumulative", checkBox_kdecum->isChecked());
        out.insert("fill", checkBox_kdefill->isChecked());
    }
    return out;
}

QString SNSDISEditer::refusal() const
{
    if (QString why = colourRefusal(color); !why.isEmpty())
        return why;
    if (!isNone(m_normparm)) {
        // The norm is built only to see whether that raises an error; the result is dropped. A
        // null norm is allowed and not tested.
        try {
            const Dict norm = requireDict(m_normparm);
            chartdoc::basenormalize(requireText(requiredValue(norm, "normtype"), "normtype"),
                                    requireDict(requiredValue(norm, "value"), "value"));
        } catch (const Error &e) {
            return disText("hue_norm: %1").arg(e.message());
        }
    }
    return {};
}

// True when exactly one of x and y is a column; both set and both "None" give false.
bool SNSDISEditer::isunivariate() const
{
    const bool xn = combox_xdata->currentText() == kNone, yn = combox_ydata->currentText() == kNone;
    return xn != yn;
}

// After the alert x goes to the first entry of the list, so the form does not stay without a
// column.
void SNSDISEditer::updateunivariate()
{
    if (combox_xdata->currentText() == kNone && combox_ydata->currentText() == kNone) {
        alert(disText("Alert"), disText("Please Set xdata or ydata at least One!"));
        combox_xdata->setCurrentIndex(0);
    }
}

// With a maximum of 10, a minimum of 0 and 20 bins the width shown is 0.5. The spin box rounds the
// result to its own decimals and keeps it inside its range.
void SNSDISEditer::updatebinwidth()
{
    binwidth->setValue((binmax->value() - binmin->value()) / double(binnum->value()));
}

void SNSDISEditer::getnormparm()
{
    if (isNone(m_normparm)) {
        Dict value;
        value.insert("vmax", 0);
        value.insert("vmin", 1);
        Dict norm;
        norm.insert("normtype", QStringLiteral("Normalize"));
        norm.insert("value", value.toVariant());
        m_normparm = norm.toVariant();
    }
    // The chooser works on a record of its own, so a cancelled one leaves the norm and the text
    // beside the button as they were. An accepted record replaces both together, which keeps the
    // text true to the record.
    Uniformscalingchooser chooser(requireDict(m_normparm));
    if (const std::optional<Dict> got = chooser.getValue()) {
        m_normparm = got->toVariant();
        normlineEdit->setText(got->value("normtype").toString());
    }
}

void SNSDISEditer::gethist_kdelineparm()
{
    FigTracepanel panel(m_histKdeLine, this);
    if (const std::optional<Dict> got = panel.getValue())
        m_histKdeLine = *got;
}

void SNSDISEditer::getkdelineparm()
{
    FigTracepanel panel(m_kdeLine, this);
    if (const std::optional<Dict> got = panel.getValue())
        m_kdeLine = *got;
}

// Hands the settings out without closing the dialog. They pass the same refusals as OK, but the
// trial drawing of accept() is not part of this path.
void SNSDISEditer::applytoall()
{
    if (const std::optional<Dict> settings = checkedSetting())
        emit applyall(objectName(), *settings);
}

// ---- pair ----

Matrixplotform::Matrixplotform(QWidget *, const Dict &pairsetting)
{
    setupUi(this);
    widgets::keepTypedCommas(this);
    setWindowModality(Qt::NonModal);
    setStyleSheet(readstyle());
    setWindowTitle(pairText("PairPlot Editer"));
    m_settingparm = pairsetting;
    setDatalist(requireList(requiredValue(pairsetting, "datalist"), "datalist"));
    // Each entry holds the address of a member pointer, so the loop below can set the members
    // themselves, and the form row the box goes to. The names array runs in the same order; an
    // entry added to one needs its partner in the other and a higher loop limit.
    const std::pair<CheckCombox **, int> boxes[] = {
        {&combox_vars, 0}, {&combox_xdata, 1}, {&combox_ydata, 2}, {&combox_hue, 4}};
    const char *names[] = {"combox_vars", "combox_xdata", "combox_ydata", "combox_hue"};
    for (int i = 0; i < 4; ++i) {
        *boxes[i].first = new CheckCombox(this);
        (*boxes[i].first)->setObjectName(QString::fromLatin1(names[i]));
        formLayout->setWidget(boxes[i].second, QFormLayout::FieldRole, *boxes[i].first);
    }
    _initcontrol();
    writebaseparmsetting();
    comboBox_cmap->setEnabled(true);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &Matrixplotform::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &Matrixplotform::reject);
}

void Matrixplotform::_initcontrol()
{
    fillPalettes(comboBox_cmap);
    const QStringList shown = labels();
    for (CheckCombox *box : {combox_xdata, combox_ydata, combox_hue, combox_vars})
        box->additems(shown);
    connect(norm_pbt, &QPushButton::clicked, this, &Matrixplotform::getnormparm);
}

// This dialog starts from a kind and a palette only; its column boxes get no starting choice here.
void Matrixplotform::writebaseparmsetting()
{
    const Dict base = requireDict(requiredValue(m_settingparm, "baseparm"), "baseparm");
    combox_kind->setCurrentText(requireText(requiredValue(base, "kind"), "kind"));
    comboBox_cmap->setCurrentText(requireText(requiredValue(base, "palette"), "palette"));
}

void Matrixplotform::showDrawparm(const Dict &d)
{
    const std::pair<const char *, CheckCombox *> columns[] = {
        {"x_vars", combox_xdata}, {"y_vars", combox_ydata}, {"vars", combox_vars}, {"hue", combox_hue}};
    for (const auto &[key, box] : columns) {
        const QVariant v = d.value(QString::fromLatin1(key));
        if (isNone(v))
            continue;  // the box opens on "None"
        // A column setting may be stored as one text or as a list of texts; both become a list of
        // labels.
        QStringList ticked;
        if (v.typeId() == QMetaType::QString)
            ticked << v.toString();
        else
            for (const QVariant &e : requireList(v, key))
                ticked << requireText(e, key);
        // All labels are looked up before a tick is changed, so a column the sheet lacks raises
        // its error while this box is still as it was.
        std::vector<int> places;
        for (const QString &t : ticked)
            places.push_back(labelIndex(t));
        // Ticks are cleared first, or the "None" the box opens on would stay ticked beside the
        // stored columns.
        for (QCheckBox *b : box->box_list())
            b->setChecked(false);
        // A label's place is also its check box's place, because additems() was given the same
        // labels in the same order.
        for (int p : places)
            box->box_list()[std::size_t(p)]->setChecked(true);
    }
    showText(comboBox_cmap, d, "palette");
    showText(combox_kind, d, "kind");
    showText(combox_diagkind, d, "diag_kind");
    showNumber(facet_height, d, "height");
    showNumber(facet_aspect, d, "aspect");
    showFlag(checkBox_corner, d, "corner");
    showFlag(checkBox_dropna, d, "dropna");
    keepShown(d);
}

Dict Matrixplotform::readform() const
{
    Dict out;
    out.insert("x_vars", combox_xdata->get_selected());
    out.insert("y_vars", combox_ydata->get_selected());
    out.insert("vars", combox_vars->get_selected());
    out.insert("hue", combox_hue->get_selected());
    out.insert("palette", comboBox_cmap->currentText());
    out.insert("kind", combox_kind->currentText());
    out.insert("diag_kind", combox_diagkind->currentText());
    out.insert("height", facet_height->value());
    out.insert("aspect", facet_aspect->value());
    out.insert("corner", checkBox_corner->isChecked());
    out.insert("dropna", checkBox_dropna->isChecked());
    return out;
}

// The hue box allows several ticks like the others, but a hue is a single column, so a list of two
// or more is turned down with its length in the message.
QString Matrixplotform::refusal() const
{
    const QVariant hue = combox_hue->get_selected();
    if (hue.typeId() == QMetaType::QVariantList && hue.toList().size() > 1)
        return pairText("hue takes one column, not %1").arg(hue.toList().size());
    return {};
}

void Matrixplotform::getnormparm()
{
    // The starting record of this dialog brings no norm, so the first opening starts from this
    // one; later openings start from whatever m_normparm holds by then.
    if (isNone(m_normparm)) {
        Dict value;
        value.insert("vmax", 0);
        value.insert("vmin", 1);
        Dict norm;
        norm.insert("normtype", QStringLiteral("Normalize"));
        norm.insert("value", value.toVariant());
        m_normparm = norm.toVariant();
    }
    Uniformscalingchooser chooser(requireDict(m_normparm));
    if (const std::optional<Dict> got = chooser.getValue()) {
        m_normparm = got->toVariant();
        normlineEdit->setText(got->value("normtype").toString());
    }
}

void Matrixplotform::applytoall()
{
    if (const std::optional<Dict> settings = checkedSetting())
        emit applyall(objectName(), *settings);
}

// ---- violin ----

namespace {

// An entry of the "inner" box: the text shown and the value it stands for. They differ for "None",
// whose value is null, so readform() takes the current data and not the text.
struct Inner {
    const char *text;
    QVariant data;
};

// The number a field's text stands for; none for a text that is no number. A number outside
// the validator's range counts: the validator lets it stand while typing and the figure takes it.
std::optional<double> typedValue(const QLineEdit *edit)
{
    // The kind of validator on the field decides how its text is read: whole numbers only under a
    // QIntValidator, any number otherwise. Returning a double loses nothing for whole numbers up
    // to 2^53, far above the validator's range.
    if (qobject_cast<const QIntValidator *>(edit->validator())) {
        if (const std::optional<qlonglong> w = widgets::typedWhole(edit->text()))
            return double(*w);
        return std::nullopt;
    }
    return widgets::typedDouble(edit->text());
}

// Why a number field's text is no setting; empty when it is one.
QString numberRefusal(const QLineEdit *edit, const char *name)
{
    if (typedValue(edit))
        return {};
    return violinText("%1 must be a number, not '%2'").arg(QString::fromLatin1(name), edit->text());
}

// A number field's value; a text that is no number is refused (ValueError with the field's
// refusal), never read as 0.
double typedNumber(const QLineEdit *edit, const char *name)
{
    const std::optional<double> v = typedValue(edit);
    if (!v)
        throw ValueError(numberRefusal(edit, name));
    return *v;
}

}  // namespace

// Takes the datalist itself, with no starting record; the opening choices are set in
// _initcontrol().
Fiddleplotform::Fiddleplotform(QWidget *, const QVariantList &fiddlepanel)
{
    setupUi(this);  // the form connects OK and Cancel
    widgets::keepTypedCommas(this);
    setWindowTitle(violinText("Fiddlechart Editer"));
    setStyleSheet(readstyle());
    setDatalist(fiddlepanel);
    _initcontrol();
}

void Fiddleplotform::_initcontrol()
{
    // Standard notation keeps exponents such as 1e2 out of the field. The validators go on before
    // any text is set, as typedValue() looks at them to choose how to read a field.
    auto *cut = widgets::numberRule(new widgets::CommaKeepingRule<QDoubleValidator>(0.0, 100, 2, lineEdit_cut));
    cut->setNotation(QDoubleValidator::StandardNotation);
    lineEdit_cut->setValidator(cut);
    lineEdit_gridsize->setValidator(
        widgets::numberRule(new widgets::CommaKeepingRule<QIntValidator>(10, 10000000, lineEdit_gridsize)));
    auto *width = widgets::numberRule(new widgets::CommaKeepingRule<QDoubleValidator>(0.1, 10, 2, lineEdit_width));
    width->setNotation(QDoubleValidator::StandardNotation);
    lineEdit_width->setValidator(width);
    fillPalettes(comboBox_cmap);
    comboBox_cmap->setCurrentText(QStringLiteral("tab10"));
    const QStringList shown = labels();
    for (QComboBox *box : {combox_xdata, combox_ydata, combox_hue})
        box->addItems(shown);
    // y and hue open on "None": every value of a numeric column as a group would never end
    combox_ydata->setCurrentIndex(keyIndex(QVariant()));
    combox_hue->setCurrentIndex(keyIndex(QVariant()));
    color = new ColorLayout(this);
    color->initsetcolor(kDefaultColour);
    color->setFixedHeight(25);
    formLayout->setWidget(10, QFormLayout::FieldRole, color);
    for (const Inner &in :
         {Inner{"box", QStringLiteral("box")}, Inner{"quartile", QStringLiteral("quartile")},
          Inner{"point", QStringLiteral("point")}, Inner{"stick", QStringLiteral("stick")}, Inner{"None", QVariant()}})
        combox_inner->addItem(QString::fromLatin1(in.text), in.data);
    combox_inner->setCurrentIndex(0);
}

// Shows stored settings over the opening choices, columns by label as in the distribution dialog,
// and reads the form back at the end.
void Fiddleplotform::showDrawparm(const Dict &d)
{
    const std::pair<const char *, QComboBox *> columns[] = {
        {"x", combox_xdata}, {"y", combox_ydata}, {"hue", combox_hue}};
    for (const auto &[key, box] : columns)
        box->setCurrentIndex(labelIndex(d.value(QString::fromLatin1(key))));
    showText(combox_bw, d, "bw");
    const std::pair<const char *, QLineEdit *> numbers[] = {
        {"cut", lineEdit_cut}, {"gridsize", lineEdit_gridsize}, {"width", lineEdit_width}};
    // Whole numbers are written without a point, since the gridsize field reads nothing else.
    // Other numbers get 15 significant digits, so 0.30000000000000004 is shown as 0.3; while the
    // field is untouched, readsetting() still returns the stored digits.
    for (const auto &[key, edit] : numbers)
        if (const QVariant *v = d.find(QString::fromLatin1(key)))
            edit->setText(isIntegerVariant(*v) ? QString::number(v->toLongLong())
                                               : QString::number(requireNumber(*v, key), 'g', 15));
    showText(combox_scale, d, "scale");
    showFlag(checkBox_scale_hue, d, "scale_hue");
    if (const QVariant *v = d.find("inner")) {
        const int i =
            isNone(*v) ? combox_inner->findData(QVariant()) : combox_inner->findText(requireText(*v, "inner"));
        // A text the list does not have leaves the box on its current entry, and the stored text
        // is kept unless the user picks another.
        if (i >= 0)
            combox_inner->setCurrentIndex(i);
    }
    showFlag(checkBox_split_3, d, "split");
    showFlag(checkBox_dodge, d, "dodge");
    if (const QVariant *c = d.find("color"); c && !isNone(*c))
        color->initsetcolor(*c);
    showText(comboBox_cmap, d, "palette");
    showNumber(alpha, d, "saturation");
    keepShown(d);
}

// Throws ValueError when a number field holds no number, so refusal() has to be asked first.
// gridsize goes back to a whole number, while cut and width stay doubles.
Dict Fiddleplotform::readform() const
{
    Dict out;
    out.insert("x", columnText(combox_xdata));
    out.insert("y", columnText(combox_ydata));
    out.insert("hue", columnText(combox_hue));
    out.insert("bw", combox_bw->currentText());
    out.insert("cut", typedNumber(lineEdit_cut, "cut"));
    out.insert("scale", combox_scale->currentText());
    out.insert("scale_hue", checkBox_scale_hue->isChecked());
    out.insert("gridsize", qlonglong(typedNumber(lineEdit_gridsize, "gridsize")));
    out.insert("width", typedNumber(lineEdit_width, "width"));
    out.insert("inner", combox_inner->currentData());
    out.insert("split", checkBox_split_3->isChecked());
    out.insert("dodge", checkBox_dodge->isChecked());
    out.insert("color", color->lineedit()->text());
    out.insert("palette", comboBox_cmap->currentText());
    out.insert("saturation", alpha->value());
    return out;
}

// Reports the first field that fails, the numbers before the colour, so the user sees one message
// at a time.
QString Fiddleplotform::refusal() const
{
    const std::pair<const char *, const QLineEdit *> numbers[] = {
        {"cut", lineEdit_cut}, {"gridsize", lineEdit_gridsize}, {"width", lineEdit_width}};
    for (const auto &[name, edit] : numbers)
        if (QString why = numberRefusal(edit, name); !why.isEmpty())
            return why;
    return colourRefusal(color);
}

bool Fiddleplotform::isunivariate() const
{
    const bool xn = combox_xdata->currentText() == kNone, yn = combox_ydata->currentText() == kNone;
    return xn != yn;
}

void Fiddleplotform::updateunivariate()
{
    if (combox_xdata->currentText() == kNone && combox_ydata->currentText() == kNone) {
        alert(violinText("Alert"), violinText("Please Set xdata or ydata at least One!"));
        combox_xdata->setCurrentIndex(0);
    }
}

// Unlike in the other two dialogs, the signal carries the settings alone, without the object name.
void Fiddleplotform::applytoall()
{
    if (const std::optional<Dict> settings = checkedSetting())
        emit applyall(*settings);
}

// ---- by kind ----

namespace {

// A complete starting record for the distribution dialog, whose writebaseparmsetting() requires
// each of these keys. Stored settings shown afterwards replace the values they name.
Dict defaultDistributionBase()
{
    Dict value;
    value.insert("vmax", 0);
    value.insert("vmin", 1);
    Dict norm;
    norm.insert("normtype", QStringLiteral("Normalize"));
    norm.insert("value", value.toVariant());
    Dict b;
    for (const char *k : {"x", "y", "hue"})
        b.insert(QString::fromLatin1(k), QVariant());
    b.insert("kind", QStringLiteral("hist"));
    b.insert("hue_norm", norm.toVariant());
    b.insert("palette", QStringLiteral("tab10"));
    b.insert("log_scale", false);
    b.insert("rug", false);
    b.insert("col", QVariant());
    b.insert("row", QVariant());
    b.insert("color", kDefaultColour);
    return b;
}

}  // namespace

namespace {

// The joint figure is the pair figure's twin: the pair dialog edits it.
bool pairDialogKind(const QString &kind)
{
    return kind == QLatin1String("SNS_PAIR") || kind == QLatin1String("SNS_JOINT");
}

// the kinds these dialogs edit
const QStringList &editorKinds()
{
    static const QStringList kinds{QStringLiteral("SNS_DIS"), QStringLiteral("SNS_PAIR"), QStringLiteral("SNS_Violin"),
                                   QStringLiteral("SNS_JOINT")};
    return kinds;
}

}  // namespace

bool hasStatEditor(const QString &kind)
{
    return editorKinds().contains(kind);
}

// Opens the dialog for stored settings: first a starting record that satisfies the constructor,
// then the stored values over it. An unknown kind raises KeyError, and if showing the settings
// throws, the half-filled editor is destroyed on the way out.
std::unique_ptr<StatEditor> makeStatEditor(const QString &kind, const QVariantList &datalist, const Dict &drawparm,
                                           QWidget *parent)
{
    std::unique_ptr<StatEditor> editor;
    if (kind == QLatin1String("SNS_DIS")) {
        Dict s;
        s.insert("baseparm", defaultDistributionBase().toVariant());
        s.insert("datalist", datalist);
        editor = std::make_unique<SNSDISEditer>(parent, s);
    } else if (pairDialogKind(kind)) {
        Dict base;
        base.insert("kind", QStringLiteral("scatter"));
        base.insert("palette", QStringLiteral("tab10"));
        Dict s;
        s.insert("datalist", datalist);
        s.insert("baseparm", base.toVariant());
        editor = std::make_unique<Matrixplotform>(parent, s);
    } else if (kind == QLatin1String("SNS_Violin")) {
        editor = std::make_unique<Fiddleplotform>(parent, datalist);
    } else {
        throw KeyError(QStringLiteral("'%1'").arg(kind));
    }
    editor->showDrawparm(drawparm);
    return editor;
}

// With edit set, settings are a figure's stored ones and are shown through makeStatEditor().
// Without it they are the starting record for a new figure, nothing is remembered as shown, and
// the result is just what the form reads. The violin dialog takes no starting record, so settings
// go unused there for a new figure.
std::optional<Dict> runStatEditor(QWidget *parent, const QString &kind, const QStringList &labels,
                                  const QVariantList &keys, const Dict &settings, bool edit, StatEditor::Check check)
{
    QVariantList shown;
    for (const QString &l : labels)
        shown << l;
    const QVariantList datalist{QVariant(shown), QVariant(keys)};
    if (edit) {
        std::unique_ptr<StatEditor> editor = makeStatEditor(kind, datalist, settings, parent);
        editor->setCheck(std::move(check));
        return editor->getValue();
    }
    std::unique_ptr<StatEditor> editor;
    if (kind == QLatin1String("SNS_DIS")) {
        editor = std::make_unique<SNSDISEditer>(
            parent, Dict{{"baseparm", settings.toVariant()}, {"datalist", QVariant(datalist)}});
    } else if (pairDialogKind(kind)) {
        editor = std::make_unique<Matrixplotform>(
            parent, Dict{{"datalist", QVariant(datalist)}, {"baseparm", settings.toVariant()}});
    } else if (kind == QLatin1String("SNS_Violin")) {
        editor = std::make_unique<Fiddleplotform>(parent, datalist);
    } else {
        throw KeyError(QStringLiteral("'%1'").arg(kind));
    }
    editor->setCheck(std::move(check));
    return editor->getValue();
}

void installStatEditors()
{
    // The kind is captured by value because the installed function outlives the loop. A check that
    // comes with the request is preferred; failing that, one is made from the sheet, and with
    // neither the settings are accepted without a trial drawing.
    for (const QString &kind : editorKinds())
        installStatSettingsDialog(kind, [kind](QWidget *parent, const StatSettingsRequest &r) {
            StatEditor::Check check = r.draw;
            if (!check && r.sheet)
                check = statDrawCheck(kind, *r.sheet);
            return runStatEditor(parent, kind, r.datalist.labels, r.datalist.keys, r.settings, r.edit,
                                 std::move(check));
        });
}

// Notes what is installed for each kind before replacing it, so the order of the two steps
// matters. A kind with no dialog is noted as an empty function.
StatEditorsScope::StatEditorsScope()
{
    for (const QString &kind : editorKinds()) {
        const StatSettingsDialog *before = findStatSettingsDialog(kind);
        m_before.emplace_back(kind, before ? *before : StatSettingsDialog());
    }
    installStatEditors();
}

// Puts back what the constructor noted, the empty functions included. Scopes inside one another
// must end in reverse order, or an inner one would reinstall dialogs the outer one has already
// replaced.
StatEditorsScope::~StatEditorsScope()
{
    for (auto &[kind, dialog] : m_before)
        installStatSettingsDialog(kind, std::move(dialog));
}

// Returns a function that draws the figure with the given settings, closes it again and reports
// the error text, or an empty text when the drawing worked. The kind and the sheet are captured by
// value, so the check does not depend on the caller's objects still being there. An unknown kind
// is refused now, not at the first check.
StatEditor::Check statDrawCheck(const QString &kind, const Sheetgrid &sheet)
{
    if (!hasStatEditor(kind))
        throw KeyError(QStringLiteral("'%1'").arg(kind));
    return [kind, sheet](const Dict &settings) -> QString {
        try {
            if (kind == QLatin1String("SNS_Violin")) {
                const plot::FigurePtr f = plot::figure();
                // The number is fetched before drawing so that the figure can be closed on both
                // ways out. The inner catch closes it and passes the error on to the outer one,
                // which turns it into text; otherwise every refused setting would leave a figure
                // open.
                const int number = f->number();
                try {
                    chartdoc::drawViolinFigure(*f->addSubplot(1, 1, 1), sheet, settings);
                } catch (...) {
                    plot::closeFigure(number);
                    throw;
                }
                plot::closeFigure(number);
            } else {
                // These functions make the figure themselves and return it inside the grid, so it
                // is closed through the grid's own number.
                const plot::stat::StatGrid g =
                    kind == QLatin1String("SNS_DIS")     ? chartdoc::drawDistributionFigure(sheet, settings)
                    : kind == QLatin1String("SNS_JOINT") ? chartdoc::drawJointFigure(sheet, settings)
                                                         : chartdoc::drawPairFigure(sheet, settings);
                plot::closeFigure(g.figure->number());
            }
        } catch (const std::exception &e) {
            return errorMessage(e);
        }
        return {};
    };
}

}  // namespace tvn::chart
