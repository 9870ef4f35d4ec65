#include "chart/lineeditors.h"

#include <QDialogButtonBox>

#include "base/dictread.h"
#include "base/errors.h"
#include "chartdoc/recordkeys.h"
#include "plot/colors.h"

namespace tvn::chart {

namespace {

namespace k = chartdoc::recordkeys;

double number(const Dict &rec, const char *key)
{
    return requireNumber(requiredValue(rec, key), key);
}

// A colour picker in the empty field cell of a form row.
// The label and marker rows of a marker form (no line).
template <class Form> LineControls markerRows(Form &f, ColorLayout *edge, ColorLayout *face)
{
    LineControls c;
    c.label = f.linelabeledit;
    c.marker = f.comboBox_markerstyle;
    c.markersize = f.markersize;
    c.edgewidth = f.markeredgewidth;
    c.edgecolor = edge;
    c.facecolor = face;
    c.fillstyle = f.comboBox_fs;
    return c;
}

// {linewidth, linestyle, linecolor} of one stem or base line; the colour in its stored form.
QVariant strokeRecord(const QDoubleSpinBox *width, const QComboBox *style, const ColorLayout *colour)
{
    Dict d;
    d.insert(k::linewidth, width->value());
    d.insert(k::linestyle, style->currentData());
    d.insert(k::linecolor, colour->color());
    return d.toVariant();
}

void writeStroke(const Dict &rec, QDoubleSpinBox *width, QComboBox *style, ColorLayout *colour)
{
    width->setValue(number(rec, k::linewidth));
    selectCode(style, requiredValue(rec, k::linestyle));
    colour->setColor(requiredValue(rec, k::linecolor));
}

}  // namespace

// ---- line ----

Traceform::Traceform(const Dict &parm, QWidget *parent) : ElementEditor(parent)
{
    setupUi(this);
    m_parm = parm;
    linecolor = colourAt(this, formLayout, 5);
    eccolor = colourAt(this, formLayout, 10);
    fccolor = colourAt(this, formLayout, 11);
    useApplyAllButton(pbt_applytoall);
    m_c = lineRows(*this, linecolor, eccolor, fccolor);
    m_c.init();
}

void Traceform::writesetting()
{
    m_c.write(m_parm);
}

Dict Traceform::readsetting() const
{
    return m_c.read();
}

// ---- line with a band ----

Shadedtraceform::Shadedtraceform(const Dict &parm, QWidget *parent) : ElementEditor(parent)
{
    setupUi(this);
    m_parm = parm;
    linecolor = colourAt(this, formLayout, 5);
    eccolor = colourAt(this, formLayout, 10);
    fccolor = colourAt(this, formLayout, 11);
    pgfc = new ColorLayout(this);
    gridLayout->addWidget(pgfc, 0, 1, 1, 1);
    useApplyAllButton(pbt_applytoall);
    m_c = lineRows(*this, linecolor, eccolor, fccolor);
    m_c.init();
}

void Shadedtraceform::writesetting()
{
    m_c.write(chartdoc::requiredRecord(m_parm, "lineparm"));
    const Dict fill = chartdoc::requiredRecord(m_parm, "fillparm");
    const bool exist = requiredValue(fill, "exist").toBool();
    pgfc->initsetcolor(requiredValue(chartdoc::requiredRecord(fill, "pgparm"), "fc"));
    // a line without a band has no band colour to edit; a record handed on from a banded line
    // (apply to all) gives it none either, so the picker is never enabled again
    if (!exist)
        pgfc->setEnabled(false);
}

Dict Shadedtraceform::readsetting() const
{
    const bool exist = requiredValue(chartdoc::requiredRecord(m_parm, "fillparm"), "exist").toBool();
    Dict pg;
    if (exist) {
        const QString fc = pgfc->lineedit()->text();
        pg.insert("fc", fc);
        pg.insert("alpha", plot::toRgba(fc).a);
    } else {
        pg.insert("alpha", 0.2);
        pg.insert("fc", linecolor->lineedit()->text());
    }
    Dict fill;
    fill.insert("exist", exist);
    fill.insert("pgparm", pg.toVariant());
    Dict out;
    out.insert("lineparm", m_c.read().toVariant());
    out.insert("fillparm", fill.toVariant());
    return out;
}

// ---- line dialog ----

FigTracepanel::FigTracepanel(const Dict &tracepanel, QWidget *parent) : QDialog(parent)
{
    setupUi(this);
    setWindowTitle(QStringLiteral("Line Setting"));
    setWindowModality(Qt::NonModal);
    m_parm = tracepanel;
    linecolor = colourAt(this, formLayout, 5);
    eccolor = colourAt(this, formLayout, 10);
    fccolor = colourAt(this, formLayout, 11);
    buttonBox = new QDialogButtonBox(this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setOrientation(Qt::Horizontal);
    buttonBox->setStandardButtons(QDialogButtonBox::Cancel | QDialogButtonBox::Ok);
    buttonBox->setCenterButtons(true);
    formLayout->setWidget(14, QFormLayout::SpanningRole, buttonBox);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // one record, no others to apply it to
    pbt_applytoall->hide();
    m_c = lineRows(*this, linecolor, eccolor, fccolor);
    m_c.init();
    writesetting();
}

std::optional<Dict> FigTracepanel::getValue()
{
    if (exec() == QDialog::Accepted)
        return readsetting();
    return std::nullopt;
}

void FigTracepanel::writesetting()
{
    m_c.write(m_parm);
}

Dict FigTracepanel::readsetting() const
{
    return m_c.read();
}

// ---- stem ----

Stalkform::Stalkform(const Dict &parm, QWidget *parent) : ElementEditor(parent)
{
    setupUi(this);
    m_parm = parm;
    eccolor = colourAt(this, formLayout, 5);
    fccolor = colourAt(this, formLayout, 6);
    stemlinecolor = colourAt(this, formLayout, 11);
    baselinecolor = colourAt(this, formLayout, 15);
    useApplyAllButton(pbt_applytoall);
    initLineStyleBox(comboBox_linestyle);
    initLineStyleBox(comboBox_baselinestyle);
    markerRows = {comboBox_markerstyle, markersize, markeredgewidth, eccolor, fccolor, comboBox_fs};
    markerRows.initMarkerRows();
}

void Stalkform::writesetting()
{
    linelabeledit->setText(readText(m_parm, "label"));
    markerRows.writeMarkerRows(chartdoc::requiredRecord(m_parm, "markerparm"));
    writeStroke(chartdoc::requiredRecord(m_parm, "stemlineparm"), linewidth, comboBox_linestyle, stemlinecolor);
    writeStroke(chartdoc::requiredRecord(m_parm, "hlineparm"), baselinewidth, comboBox_baselinestyle, baselinecolor);
}

Dict Stalkform::readsetting() const
{
    Dict m;
    markerRows.readMarkerRows(m);
    Dict out;
    out.insert("label", linelabeledit->text());
    out.insert("markerparm", m.toVariant());
    out.insert("stemlineparm", strokeRecord(linewidth, comboBox_linestyle, stemlinecolor));
    out.insert("hlineparm", strokeRecord(baselinewidth, comboBox_baselinestyle, baselinecolor));
    return out;
}

// ---- marker cloud ----

Dotform::Dotform(const Dict &parm, QWidget *parent) : ElementEditor(parent)
{
    setupUi(this);
    m_parm = parm;
    eccolor = colourAt(this, formLayout, 5);
    fccolor = colourAt(this, formLayout, 6);
    useApplyAllButton(pbt_applytoall);
    m_c = markerRows(*this, eccolor, fccolor);
    m_c.init();
}

void Dotform::writesetting()
{
    m_c.write(m_parm);
}

Dict Dotform::readsetting() const
{
    return m_c.read();
}

// ---- confidence ellipse ----

Ovaldotform::Ovaldotform(const Dict &parm, QWidget *parent) : ElementEditor(parent)
{
    setupUi(this);
    m_parm = parm;
    eccolor = colourAt(this, formLayout, 9);
    fccolor = colourAt(this, formLayout, 10);
    eccolor2 = colourAt(this, formLayout, 18);
    fccolor2 = colourAt(this, formLayout, 19);
    useApplyAllButton(pbt_applytoall);
    initLineStyleBox(comboBox_linestyle);
    m_c = markerRows(*this, eccolor, fccolor);
    m_c.init();
}

void Ovaldotform::writesetting()
{
    m_c.write(m_parm);
    linewidth->setValue(number(m_parm, k::linewidth));
    selectCode(comboBox_linestyle, requiredValue(m_parm, k::linestyle));
    eccolor2->setColor(requiredValue(m_parm, k::ellipseedge));
    fccolor2->setColor(requiredValue(m_parm, k::ellipseface));
    if (m_parm.contains(k::nstd))
        nstd->setValue(number(m_parm, k::nstd));
}

Dict Ovaldotform::readsetting() const
{
    Dict out = m_c.read();
    out.insert(k::linewidth, linewidth->value());
    out.insert(k::linestyle, comboBox_linestyle->currentData());
    out.insert(k::ellipseface, fccolor2->color());
    out.insert(k::ellipseedge, eccolor2->color());
    if (m_parm.contains(k::nstd))
        out.insert(k::nstd, nstd->value());
    return out;
}

}  // namespace tvn::chart
