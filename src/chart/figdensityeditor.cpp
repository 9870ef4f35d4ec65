#include "chart/figdensityeditor.h"

#include <limits>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include "base/errorboundary.h"
#include "base/errors.h"
#include "chart/scalingchooser.h"

namespace tvn::chart {

namespace {

QString etr(const char *text)
{
    return QCoreApplication::translate("SCEditer2", text);
}

const QVariant &need(const Dict &rec, const QString &key)
{
    const QVariant *v = rec.find(key);
    if (!v)
        throw KeyError(QStringLiteral("'%1'").arg(key));
    return *v;
}

QDoubleSpinBox *number(QWidget *owner, double lo, double hi, int decimals = 3, double step = 0.1)
{
    auto *box = new QDoubleSpinBox(owner);
    box->setRange(lo, hi);
    box->setDecimals(decimals);
    box->setSingleStep(step);
    return box;
}

QComboBox *choices(QWidget *owner, const QStringList &items)
{
    auto *box = new QComboBox(owner);
    box->addItems(items);
    return box;
}

// Sets a combo to a text of its list; ValueError for one it does not hold.
void choose(QComboBox *box, const QString &text, const char *what)
{
    const int i = box->findText(text);
    if (i < 0)
        throw ValueError(QStringLiteral("%1 '%2' is not offered").arg(QLatin1String(what), text));
    box->setCurrentIndex(i);
}

QGroupBox *group(QWidget *owner, QVBoxLayout *column, const QString &title, QFormLayout *&form)
{
    auto *box = new QGroupBox(title, owner);
    form = new QFormLayout(box);
    column->addWidget(box);
    return box;
}

constexpr double kBig = 1e12;

}  // namespace

void FontControls::build(QWidget *owner, QFormLayout *form, const QString &what)
{
    font = new Fontlayout(owner);
    form->addRow(what + etr(" font"), font);
}

void FontControls::write(const Dict &rec, const QString &suffix)
{
    const QVariant &name = need(rec, "fontname_" + suffix);
    const QString style = need(rec, "fontstyle_" + suffix).toString();
    if (!QStringList{"normal", "italic", "oblique"}.contains(style))
        throw ValueError(QStringLiteral("font style '%1' is not offered").arg(style));
    const QVariant &weight = need(rec, "fontweight_" + suffix);
    font->initFont(name, style, weight, need(rec, "fontsize_" + suffix).toDouble());
}

void FontControls::read(Dict &rec, const QString &suffix) const
{
    const Dict f = font->font();
    rec.insert("fontname_" + suffix, f.value("family"));
    rec.insert("fontstyle_" + suffix, f.value("style"));
    rec.insert("fontweight_" + suffix, f.value("weight"));
    rec.insert("fontsize_" + suffix, f.value("size"));
}

const QStringList &SCEditer2::locators()
{
    static const QStringList names = {"AutoLocator",           "MaxNLocator", "LinearLocator",     "LogLocator",
                                      "SymmetricalLogLocator", "NullLocator", "StrCategoryLocator"};
    return names;
}

const QStringList &SCEditer2::formatters()
{
    static const QStringList names = {
        "NullFormatter",       "StrMethodFormatter",   "ScalarFormatter",         "EngFormatter",
        "PercentFormatter",    "StrCategoryFormatter", "LogFormatterSciNotation", "LogFormatterMathtext",
        "LogFormatterExponent"};
    return names;
}

SCEditer2::SCEditer2(const Dict &parm, QWidget *parent) : ElementEditor(parent)
{
    m_parm = parm;
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    QFormLayout *form = nullptr;

    group(inner, column, etr("Points"), form);
    legend = new QLineEdit(inner);
    alpha = number(inner, 0, 1, 2, 0.05);
    cmapName = new QLineEdit(inner);
    lut = new QSpinBox(inner);
    lut->setRange(2, 65536);
    climLow = number(inner, -kBig, kBig, 6);
    climHigh = number(inner, -kBig, kBig, 6);
    s = number(inner, 0.001, 1e6, 3, 0.5);
    marker = new QComboBox(inner);
    for (const auto &[code, label] : markerTable())
        marker->addItem(label, code);
    normtype = new QLineEdit(inner);
    normtype->setReadOnly(true);
    norm_pbt = new QPushButton(etr("Norm..."), inner);
    auto *normRow = new QHBoxLayout;
    normRow->addWidget(normtype, 1);
    normRow->addWidget(norm_pbt);
    form->addRow(etr("Legend"), legend);
    form->addRow(etr("Alpha"), alpha);
    form->addRow(etr("Colour map"), cmapName);
    form->addRow(etr("Colours"), lut);
    form->addRow(etr("Lower colour limit"), climLow);
    form->addRow(etr("Upper colour limit"), climHigh);
    form->addRow(etr("Size"), s);
    form->addRow(etr("Marker"), marker);
    form->addRow(etr("Norm"), normRow);

    group(inner, column, etr("Colour bar ticks"), form);
    ylocator = choices(inner, locators());
    nbins = new QSpinBox(inner);
    nbins->setRange(1, 1000);
    numticks = new QSpinBox(inner);
    numticks->setRange(1, 1000);
    lctBase = number(inner, 1.001, 1e6, 3, 1);
    colorYt = new ColorLayout(inner);
    lengthYt = number(inner, 0, 1000, 2, 0.5);
    widthYt = number(inner, 0, 1000, 2, 0.5);
    padYt = number(inner, 0, 1000, 2, 0.5);
    yfmt = choices(inner, formatters());
    fmt = new QLineEdit(inner);
    unit = new QLineEdit(inner);
    xmax = number(inner, -kBig, kBig, 6, 1);
    fmtBase = number(inner, 1.001, 1e6, 3, 1);
    colorYtl = new ColorLayout(inner);
    form->addRow(etr("Locator"), ylocator);
    form->addRow(etr("Bins"), nbins);
    form->addRow(etr("Ticks"), numticks);
    form->addRow(etr("Locator base"), lctBase);
    form->addRow(etr("Tick colour"), colorYt);
    form->addRow(etr("Tick length"), lengthYt);
    form->addRow(etr("Tick width"), widthYt);
    form->addRow(etr("Tick pad"), padYt);
    form->addRow(etr("Formatter"), yfmt);
    form->addRow(etr("Format"), fmt);
    form->addRow(etr("Unit"), unit);
    form->addRow(etr("Maximum"), xmax);
    form->addRow(etr("Formatter base"), fmtBase);
    tickFont.build(inner, form, etr("Tick label"));
    form->addRow(etr("Tick label colour"), colorYtl);

    group(inner, column, etr("Colour bar"), form);
    barvis = new QCheckBox(inner);
    location = choices(inner, {"right", "left", "top", "bottom"});
    pad = number(inner, 0, 10, 3, 0.01);
    fraction = number(inner, 0, 1, 3, 0.01);
    aspect = number(inner, 0.01, 1000, 2, 1);
    form->addRow(etr("Visible"), barvis);
    form->addRow(etr("Location"), location);
    form->addRow(etr("Pad"), pad);
    form->addRow(etr("Fraction"), fraction);
    form->addRow(etr("Aspect"), aspect);

    group(inner, column, etr("Colour bar label"), form);
    ylabel = new QLineEdit(inner);
    blloc = choices(inner, {"center", "bottom", "top", "left", "right"});
    fontcolorYl = new ColorLayout(inner);
    padYl = number(inner, -1000, 1000, 2, 0.5);
    form->addRow(etr("Label"), ylabel);
    form->addRow(etr("Label position"), blloc);
    labelFont.build(inner, form, etr("Label"));
    form->addRow(etr("Label colour"), fontcolorYl);
    form->addRow(etr("Label pad"), padYl);
    column->addStretch(1);

    auto *scroll = new QScrollArea(this);
    scroll->setWidget(inner);
    scroll->setWidgetResizable(true);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    connect(norm_pbt, &QPushButton::clicked, this, &SCEditer2::getnormparm);
    connect(ylocator, &QComboBox::currentTextChanged, this, &SCEditer2::enableValueFields);
    connect(yfmt, &QComboBox::currentTextChanged, this, &SCEditer2::enableValueFields);
    enableValueFields();
}

void SCEditer2::getnormparm()
{
    guarded("Norm", [this] {
        Uniformscalingchooser chooser(m_norm, this);
        if (const std::optional<Dict> chosen = chooser.getValue()) {
            m_norm = *chosen;
            normtype->setText(m_norm.value("normtype").toString());
        }
    });
}

void SCEditer2::enableValueFields()
{
    const QString l = ylocator->currentText(), f = yfmt->currentText();
    nbins->setEnabled(l == "MaxNLocator");
    numticks->setEnabled(l == "LinearLocator" || l == "LogLocator" || l == "SymmetricalLogLocator");
    lctBase->setEnabled(l == "LogLocator" || l == "SymmetricalLogLocator");
    fmt->setEnabled(f == "StrMethodFormatter");
    unit->setEnabled(f == "EngFormatter");
    xmax->setEnabled(f == "PercentFormatter");
    fmtBase->setEnabled(f.startsWith("LogFormatter"));
}

void SCEditer2::writesetting()
{
    const Dict &p = m_parm;
    legend->setText(need(p, "legend").toString());
    const Dict cmap = need(p, "cmap").value<Dict>();
    cmapName->setText(need(cmap, "name").toString());
    lut->setValue(need(cmap, "lut").toInt());
    const QVariantList clim = need(p, "clim").toList();
    if (clim.size() != 2)
        throw ValueError(QStringLiteral("clim must be a pair"));
    climLow->setValue(clim[0].toDouble());
    climHigh->setValue(clim[1].toDouble());
    alpha->setValue(need(p, "alpha").toDouble());
    s->setValue(need(p, "s").toDouble());
    const QVariant code = need(p, "marker");
    int at = -1;
    for (int i = 0; i < marker->count() && at < 0; ++i)
        if (pyEqual(marker->itemData(i), code))
            at = i;
    if (at < 0)
        throw ValueError(QStringLiteral("marker '%1' is not offered").arg(code.toString()));
    marker->setCurrentIndex(at);
    m_norm = need(p, "norm").value<Dict>();
    normtype->setText(m_norm.value("normtype").toString());
    lengthYt->setValue(need(p, "length_yt").toDouble());
    widthYt->setValue(need(p, "width_yt").toDouble());
    colorYt->initsetcolor(need(p, "color_yt"));
    padYt->setValue(need(p, "pad_yt").toDouble());
    choose(ylocator, need(p, "ylocator").toString(), "locator");
    const Dict lct = need(p, "ylctvalue").value<Dict>();
    if (lct.contains("nbins"))
        nbins->setValue(lct.value("nbins").toInt());
    if (lct.contains("numticks"))
        numticks->setValue(lct.value("numticks").toInt());
    if (lct.contains("base"))
        lctBase->setValue(lct.value("base").toDouble());
    choose(yfmt, need(p, "yfmt").toString(), "formatter");
    const Dict fv = need(p, "yfmtvalue").value<Dict>();
    fmt->setText(fv.value("fmt").toString());
    unit->setText(fv.value("unit").toString());
    if (fv.contains("xmax"))
        xmax->setValue(fv.value("xmax").toDouble());
    if (fv.contains("base"))
        fmtBase->setValue(fv.value("base").toDouble());
    colorYtl->initsetcolor(need(p, "color_ytl"));
    tickFont.write(p, "ytl");
    barvis->setChecked(need(p, "barvis").toBool());
    choose(location, need(p, "location").toString(), "location");
    pad->setValue(need(p, "pad").toDouble());
    fraction->setValue(need(p, "fraction").toDouble());
    aspect->setValue(need(p, "aspect").toDouble());
    ylabel->setText(need(p, "ylabel").toString());
    labelFont.write(p, "yl");
    fontcolorYl->initsetcolor(need(p, "fontcolor_yl"));
    choose(blloc, need(p, "blloc").toString(), "label position");
    padYl->setValue(need(p, "pad_yl").toDouble());
    enableValueFields();
}

Dict SCEditer2::readsetting() const
{
    Dict r;
    r.insert("legend", legend->text());
    r.insert("norm", m_norm.toVariant());
    r.insert("alpha", alpha->value());
    r.insert("cmap", Dict{{"name", cmapName->text()}, {"lut", lut->value()}}.toVariant());
    r.insert("clim", QVariantList{climLow->value(), climHigh->value()});
    r.insert("s", s->value());
    r.insert("marker", marker->currentData());
    const QString l = ylocator->currentText();
    Dict lct;
    if (l == "MaxNLocator")
        lct.insert("nbins", nbins->value());
    if (l == "LinearLocator" || l == "LogLocator" || l == "SymmetricalLogLocator")
        lct.insert("numticks", numticks->value());
    if (l == "LogLocator" || l == "SymmetricalLogLocator")
        lct.insert("base", lctBase->value());
    r.insert("ylocator", l);
    r.insert("ylctvalue", lct.toVariant());
    r.insert("color_yt", colorYt->lineedit()->text());
    r.insert("length_yt", lengthYt->value());
    r.insert("width_yt", widthYt->value());
    r.insert("pad_yt", padYt->value());
    const QString f = yfmt->currentText();
    Dict fv;
    if (f == "StrMethodFormatter")
        fv.insert("fmt", fmt->text());
    if (f == "EngFormatter")
        fv.insert("unit", unit->text());
    if (f == "PercentFormatter")
        fv.insert("xmax", xmax->value());
    if (f.startsWith("LogFormatter"))
        fv.insert("base", fmtBase->value());
    r.insert("yfmt", f);
    r.insert("yfmtvalue", fv.toVariant());
    tickFont.read(r, "ytl");
    r.insert("color_ytl", colorYtl->lineedit()->text());
    r.insert("barvis", barvis->isChecked());
    r.insert("location", location->currentText());
    r.insert("pad", pad->value());
    r.insert("fraction", fraction->value());
    r.insert("aspect", aspect->value());
    r.insert("ylabel", ylabel->text());
    r.insert("blloc", blloc->currentText());
    labelFont.read(r, "yl");
    r.insert("fontcolor_yl", fontcolorYl->lineedit()->text());
    r.insert("pad_yl", padYl->value());
    return r;
}

}  // namespace tvn::chart
