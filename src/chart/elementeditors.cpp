#include "chart/elementeditors.h"

#include "chart/bareditors.h"
#include "chart/meshpaintform.h"
#include "chart/uncertaintyform.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "base/dictread.h"
#include "base/errors.h"
#include "chartdoc/elementtemplate.h"
#include "chartdoc/glyphoutlines.h"
#include "chartdoc/recordkeys.h"
#include "plot/colors.h"

namespace tvn::chart {

namespace {

QString codeText(const QVariant &code)
{
    return code.typeId() == QMetaType::QString ? QStringLiteral("'%1'").arg(code.toString()) : code.toString();
}

// Position of a code in a list; a marker 3 (int) is not the marker "3" (text).
int indexOfCode(const QVariantList &codes, const QVariant &value)
{
    const bool text = value.typeId() == QMetaType::QString;
    for (qsizetype i = 0; i < codes.size(); ++i) {
        const bool codeText = codes[i].typeId() == QMetaType::QString;
        if (text != codeText)
            continue;
        if (text ? codes[i].toString() == value.toString() : codes[i].toInt() == value.toInt())
            return int(i);
    }
    return -1;
}

void selectCode(QComboBox *box, const QVariant &value)
{
    QVariantList codes;
    for (int i = 0; i < box->count(); ++i)
        codes << box->itemData(i);
    const int at = indexOfCode(codes, value);
    if (at < 0)
        throw ValueError(QStringLiteral("%1 is not in list").arg(codeText(value)));
    box->setCurrentIndex(at);
}

void selectText(QComboBox *box, const QString &text)
{
    const int at = box->findText(text);
    if (at < 0)
        throw ValueError(QStringLiteral("'%1' is not in list").arg(text));
    box->setCurrentIndex(at);
}

QComboBox *codeBox(QWidget *owner, const QStringList &codes, const QStringList &shown = {})
{
    auto *box = new QComboBox(owner);
    for (qsizetype i = 0; i < codes.size(); ++i)
        box->addItem(shown.value(i, codes[i]), codes[i]);
    return box;
}

QComboBox *markerBox(QWidget *owner)
{
    auto *box = new QComboBox(owner);
    for (const auto &[code, name] : markerTable())
        box->addItem(name, code);
    return box;
}

QDoubleSpinBox *spin(QWidget *owner, double hi = 1000)
{
    auto *s = new QDoubleSpinBox(owner);
    s->setRange(0, hi);
    s->setDecimals(2);
    s->setSingleStep(0.5);
    return s;
}

double number(const Dict &rec, const char *key)
{
    return requireNumber(requiredValue(rec, key), key);
}

QString tr(const char *text)
{
    return QCoreApplication::translate("ElementEditors", text);
}

}  // namespace

// ---- code lists ----

const std::vector<std::pair<QVariant, QString>> &markerTable()
{
    // the outline table's symbols, its spellings of "no marker" offered once, as "None"
    static const std::vector<std::pair<QVariant, QString>> table = [] {
        std::vector<std::pair<QVariant, QString>> t;
        for (const MarkerSymbol &m : markerSymbols())
            if (m.name != QLatin1String("nothing") || m.symbol == QVariant(QStringLiteral("None")))
                t.emplace_back(m.symbol, m.name);
        return t;
    }();
    return table;
}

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

void ElementEditor::addApplyAllButton(QFormLayout *layout, const QString &text)
{
    m_applyAll = new QPushButton(text, this);
    m_applyAll->setObjectName(QStringLiteral("pbt_applytoall"));
    layout->addRow(m_applyAll);
    connect(m_applyAll, &QPushButton::clicked, this, [this] { applytoall(); });
}

// ---- line controls ----

void MarkerRows::buildMarkerRows(QWidget *owner, QFormLayout *form)
{
    marker = markerBox(owner);
    markersize = spin(owner);
    edgewidth = spin(owner);
    edgecolor = new ColorLayout(owner);
    facecolor = new ColorLayout(owner);
    fillstyle = codeBox(owner, fillStyleCodes());
    form->addRow(tr("Marker"), marker);
    form->addRow(tr("Marker size"), markersize);
    form->addRow(tr("Marker edge width"), edgewidth);
    form->addRow(tr("Marker edge colour"), edgecolor);
    form->addRow(tr("Marker face colour"), facecolor);
    form->addRow(tr("Fill style"), fillstyle);
}

void MarkerRows::writeMarkerRows(const Dict &rec)
{
    namespace k = recordkeys;
    selectCode(marker, requiredValue(rec, k::markerstyle));
    markersize->setValue(number(rec, k::markersize));
    edgewidth->setValue(number(rec, k::markeredgewidth));
    edgecolor->initsetcolor(requiredValue(rec, k::markeredgecolor));
    facecolor->initsetcolor(requiredValue(rec, k::markerfacecolor));
    selectText(fillstyle, readText(rec, k::fillstyle));
}

void MarkerRows::readMarkerRows(Dict &out) const
{
    namespace k = recordkeys;
    out.insert(k::markerstyle, marker->currentData());
    out.insert(k::markersize, markersize->value());
    out.insert(k::markeredgewidth, edgewidth->value());
    out.insert(k::markeredgecolor, edgecolor->lineedit()->text());
    out.insert(k::markerfacecolor, facecolor->lineedit()->text());
    out.insert(k::fillstyle, fillstyle->currentText());
}

void LineControls::build(QWidget *owner, QFormLayout *form, bool withLine)
{
    label = new QLineEdit(owner);
    form->addRow(tr("Label"), label);
    if (withLine) {
        width = spin(owner);
        style = codeBox(owner, lineStyleCodes(), lineStyleNames());
        drawstyle = codeBox(owner, drawStyleCodes());
        color = new ColorLayout(owner);
        form->addRow(tr("Line width"), width);
        form->addRow(tr("Line style"), style);
        form->addRow(tr("Draw style"), drawstyle);
        form->addRow(tr("Line colour"), color);
    }
    buildMarkerRows(owner, form);
}

void LineControls::write(const Dict &rec)
{
    namespace k = recordkeys;
    label->setText(readText(rec, k::linelabel));
    if (width) {
        width->setValue(number(rec, k::linewidth));
        selectCode(style, requiredValue(rec, k::linestyle));
        selectCode(drawstyle, requiredValue(rec, k::drawstyle));
        color->initsetcolor(requiredValue(rec, k::linecolor));
    }
    writeMarkerRows(rec);
}

Dict LineControls::read() const
{
    namespace k = recordkeys;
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

// ---- editors ----

Traceform::Traceform(const Dict &parm, QWidget *parent) : ElementEditor(parent)
{
    m_parm = parm;
    auto *form = new QFormLayout(this);
    m_c.build(this, form);
    addApplyAllButton(form, tr("Applied to all Lines"));
}

void Traceform::writesetting()
{
    m_c.write(m_parm);
}

Dict Traceform::readsetting() const
{
    return m_c.read();
}

Shadedtraceform::Shadedtraceform(const Dict &parm, QWidget *parent) : ElementEditor(parent)
{
    m_parm = parm;
    auto *box = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    box->addLayout(form);
    m_c.build(this, form);
    addApplyAllButton(form, tr("Apply to all"));
    auto *grid = new QGridLayout;
    box->addLayout(grid);
    m_band = new ColorLayout(this);
    grid->addWidget(new QLabel(tr("Band colour"), this), 0, 0);
    grid->addWidget(m_band, 0, 1);
}

void Shadedtraceform::writesetting()
{
    m_c.write(requiredRecord(m_parm, "lineparm"));
    const Dict fill = requiredRecord(m_parm, "fillparm");
    const bool exist = requiredValue(fill, "exist").toBool();
    m_band->initsetcolor(requiredValue(requiredRecord(fill, "pgparm"), "fc"));
    // a line without a band has no band colour to edit
    m_band->setEnabled(exist);
}

Dict Shadedtraceform::readsetting() const
{
    const bool exist = requiredValue(requiredRecord(m_parm, "fillparm"), "exist").toBool();
    Dict pg;
    if (exist) {
        pg.insert("fc", m_band->lineedit()->text());
        pg.insert("alpha", plot::toRgba(m_band->lineedit()->text()).a);
    } else {
        pg.insert("alpha", 0.2);
        pg.insert("fc", m_c.color->lineedit()->text());
    }
    Dict fill;
    fill.insert("exist", exist);
    fill.insert("pgparm", pg.toVariant());
    Dict out;
    out.insert("lineparm", m_c.read().toVariant());
    out.insert("fillparm", fill.toVariant());
    return out;
}

Stalkform::Stalkform(const Dict &parm, QWidget *parent) : ElementEditor(parent)
{
    m_parm = parm;
    auto *form = new QFormLayout(this);
    label = new QLineEdit(this);
    form->addRow(tr("Label"), label);
    markerRows.buildMarkerRows(this, form);
    stemwidth = spin(this);
    stemstyle = codeBox(this, lineStyleCodes(), lineStyleNames());
    stemcolor = new ColorLayout(this);
    basewidth = spin(this);
    basestyle = codeBox(this, lineStyleCodes(), lineStyleNames());
    basecolor = new ColorLayout(this);
    form->addRow(tr("Stem width"), stemwidth);
    form->addRow(tr("Stem style"), stemstyle);
    form->addRow(tr("Stem colour"), stemcolor);
    form->addRow(tr("Base line width"), basewidth);
    form->addRow(tr("Base line style"), basestyle);
    form->addRow(tr("Base line colour"), basecolor);
    addApplyAllButton(form, tr("Apply to all"));
}

void Stalkform::writesetting()
{
    namespace k = recordkeys;
    label->setText(readText(m_parm, "label"));
    markerRows.writeMarkerRows(requiredRecord(m_parm, "markerparm"));
    const Dict s = requiredRecord(m_parm, "stemlineparm");
    stemwidth->setValue(number(s, k::linewidth));
    selectCode(stemstyle, requiredValue(s, k::linestyle));
    stemcolor->initsetcolor(requiredValue(s, k::linecolor));
    const Dict h = requiredRecord(m_parm, "hlineparm");
    basewidth->setValue(number(h, k::linewidth));
    selectCode(basestyle, requiredValue(h, k::linestyle));
    basecolor->initsetcolor(requiredValue(h, k::linecolor));
}

Dict Stalkform::readsetting() const
{
    Dict m;
    markerRows.readMarkerRows(m);
    auto stroke = [](QDoubleSpinBox *w, QComboBox *style, ColorLayout *c) {
        Dict d;
        d.insert(recordkeys::linewidth, w->value());
        d.insert(recordkeys::linestyle, style->currentData());
        d.insert(recordkeys::linecolor, c->lineedit()->text());
        return d.toVariant();
    };
    Dict out;
    out.insert("label", label->text());
    out.insert("markerparm", m.toVariant());
    out.insert("stemlineparm", stroke(stemwidth, stemstyle, stemcolor));
    out.insert("hlineparm", stroke(basewidth, basestyle, basecolor));
    return out;
}

Dotform::Dotform(const Dict &parm, QWidget *parent) : ElementEditor(parent)
{
    m_parm = parm;
    auto *form = new QFormLayout(this);
    m_c.build(this, form, false);
    // each marker shown as it draws
    for (int i = 0; i < m_c.marker->count(); ++i)
        m_c.marker->setItemIcon(i, QIcon(QStringLiteral(":/marker/%1.svg").arg(m_c.marker->itemText(i))));
    addApplyAllButton(form, tr("Apply to all"));
}

void Dotform::writesetting()
{
    m_c.write(m_parm);
}

Dict Dotform::readsetting() const
{
    return m_c.read();
}

KDEOutlineform::KDEOutlineform(const Dict &parm, QWidget *parent) : ElementEditor(parent)
{
    m_parm = parm;
    auto *form = new QFormLayout(this);
    label = new QLineEdit(this);
    label->setToolTip(tr("One label per layer, separated by commas"));
    fc = new ColorListLayout(this);
    edgewidth = spin(this, 100);
    ec = new ColorListLayout(this);
    bwMethod = codeBox(this, {"scott", "silverman"});
    num = new QSpinBox(this);
    // the points of each density outline are computed and drawn at once
    num->setRange(2, 100000);
    form->addRow(tr("Label"), label);
    form->addRow(tr("Face colour"), fc);
    form->addRow(tr("Edge width"), edgewidth);
    form->addRow(tr("Edge colour"), ec);
    bwLabel = new QLabel(tr("Bandwidth"), this);
    numLabel = new QLabel(tr("Points"), this);
    form->addRow(bwLabel, bwMethod);
    form->addRow(numLabel, num);
}

void KDEOutlineform::writesetting()
{
    QStringList labels;
    for (const QVariant &v : requireList(requiredValue(m_parm, "label"), "label"))
        labels << v.toString();
    label->setText(labels.join(QLatin1Char(',')));
    fc->setColor(requireList(requiredValue(m_parm, "fc"), "fc"));
    edgewidth->setValue(number(m_parm, "edgewidth"));
    ec->setColor(requireList(requiredValue(m_parm, "ec"), "ec"));
    const bool density = m_parm.contains(QStringLiteral("bw_method"));
    for (QWidget *w : std::initializer_list<QWidget *>{bwLabel, bwMethod, numLabel, num})
        w->setVisible(density);
    if (density) {
        selectText(bwMethod, readText(m_parm, "bw_method"));
        num->setValue(int(requireInteger(requiredValue(m_parm, "num"), "num")));
    }
}

Dict KDEOutlineform::readsetting() const
{
    QVariantList labels;
    for (const QString &s : label->text().split(QLatin1Char(',')))
        labels << s;
    const QVariantList faces = fc->color();
    Dict out;
    out.insert("label", labels);
    out.insert("fc", faces);
    out.insert("edgewidth", edgewidth->value());
    out.insert("ec", ec->color());
    out.insert("alpha", faces.isEmpty() ? 1.0 : plot::toRgba(faces.front()).a);
    if (m_parm.contains(QStringLiteral("bw_method"))) {
        out.insert("bw_method", bwMethod->currentText());
        out.insert("num", num->value());
    }
    return out;
}

// ---- registry and host ----

ArtistParmSetter::ArtistParmSetter(const Dict &settingparm, const QString &artype, QWidget *parent) : QDialog(parent)
{
    std::unique_ptr<ElementEditor> editor = makeEditor(artype, settingparm, this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    auto *vbox = new QVBoxLayout(this);
    m_editor = editor.release();
    vbox->addWidget(m_editor);
    auto *buttons = new QHBoxLayout;
    m_ok = new QPushButton(QCoreApplication::translate("ElementEditors", "OK"), this);
    m_apply = new QPushButton(QCoreApplication::translate("ElementEditors", "Apply"), this);
    m_cancel = new QPushButton(QCoreApplication::translate("ElementEditors", "Cancel"), this);
    m_ok->setObjectName(QStringLiteral("bt_ok"));
    m_apply->setObjectName(QStringLiteral("bt_apply"));
    m_cancel->setObjectName(QStringLiteral("bt_cancel"));
    buttons->addStretch(1);
    for (QPushButton *b : {m_ok, m_apply, m_cancel})
        buttons->addWidget(b);
    vbox->addLayout(buttons);
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &ArtistParmSetter::accept);
    connect(m_apply, &QPushButton::clicked, this, &ArtistParmSetter::apply);
    connect(m_cancel, &QPushButton::clicked, this, &ArtistParmSetter::reject);
}

void ArtistParmSetter::accept()
{
    emit parmSignal(readsetting(), true);
    QDialog::accept();
}

void ArtistParmSetter::apply()
{
    emit parmSignal(readsetting(), false);
}

bool applyset(const QString &artisttype, const Dict &stored, const Dict &parms)
{
    if (artisttype == QLatin1String("Line2d") || artisttype == QLatin1String("stem") ||
        artisttype == QLatin1String("stackpolygon") || artisttype == QLatin1String("quadmesh") ||
        artisttype == QLatin1String("violin") || artisttype == QLatin1String("pie") ||
        artisttype == QLatin1String("colormesh") || artisttype == QLatin1String("heatmesh") ||
        artisttype == QLatin1String("line3d") || artisttype == QLatin1String("scatter3d") ||
        artisttype == QLatin1String("surface3d"))
        return !pyEqual(parms.toVariant(), stored.toVariant());
    return true;
}

ArtistParmSetter *setterwidget(const ChartElement &element, QWidget *parent, std::function<void(const Dict &)> apply)
{
    auto *dialog = new ArtistParmSetter(element.plotparm(), element.artisttype(), parent);
    dialog->setWindowTitle(element.name() + QCoreApplication::translate("Fig2DCore", " Parameter Setting"));
    // The dialog may outlive the element (it is modal to the window only), so it keeps the
    // record it last sent rather than a reference to the element.
    auto stored = std::make_shared<Dict>(element.plotparm());
    // the template shares the curve's kind but takes every record it is sent
    const bool everyRecord = dynamic_cast<const Elementtemplate *>(&element) != nullptr;
    QObject::connect(dialog, &ArtistParmSetter::parmSignal, dialog,
                     [kind = element.artisttype(), everyRecord, stored, apply](const Dict &parm, bool) {
                         if (!everyRecord && !applyset(kind, *stored, parm))
                             return;
                         *stored = parm;
                         apply(parm);
                     });
    try {
        dialog->writesetting();
    } catch (...) {
        delete dialog;
        throw;
    }
    dialog->show();
    return dialog;
}

std::unique_ptr<ElementEditor> getuiparmsetter(const ChartElement &element, QWidget *parent)
{
    std::unique_ptr<ElementEditor> editor = makeEditor(element.artisttype(), element.plotparm(), parent);
    editor->writesetting();
    return editor;
}

void ElementEditorHost::editElement(QWidget *parent, const ChartElement &element,
                                    std::function<void(const Dict &)> apply)
{
    setterwidget(element, parent, std::move(apply));
}

}  // namespace tvn::chart
