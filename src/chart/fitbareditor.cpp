/*
 * Edits a bar set and its fitted line on one form, from one record with a part for each. The
 * constructor stores the record and fills the choice lists but shows none of the record's values,
 * so writesetting has to run before readsetting reflects them. readsetting builds a fresh record
 * from the widgets and leaves the stored one alone.
 */
#include "chart/fitbareditor.h"

#include "base/dictread.h"
#include "chart/bareditors.h"
#include "chart/lineeditors.h"
#include "chartdoc/recordkeys.h"

namespace tvn::chart {

namespace {

namespace k = chartdoc::recordkeys;

}  // namespace

Bincurveform::Bincurveform(const Dict &histfittracepanel) : ElementEditor(nullptr)
{
    setupUi(this);
    m_parm = histfittracepanel;
    // The pickers must be set before _initcontrol, which passes three of them to lineRows.
    barec = colourAt(this, formLayout_2, 4);
    barfc = colourAt(this, formLayout_2, 5);
    linecolor = colourAt(this, formLayout, 5);
    eccolor = colourAt(this, formLayout, 10);
    fccolor = colourAt(this, formLayout, 11);
    useApplyAllButton(pbt_applytoall);
    _initcontrol();
}

void Bincurveform::_initcontrol()
{
    initLineStyleBox(barls);
    barhatch->addItems(hatchStyles());
    m_c = lineRows(*this, linecolor, eccolor, fccolor);
    m_c.init();
}

void Bincurveform::writesetting()
{
    const Dict bar = chartdoc::requiredRecord(m_parm, "barparm");
    barlabel->setText(readText(bar, "label"));
    barlw->setValue(requireNumber(requiredValue(bar, k::linewidth), "linewidth"));
    selectCode(barls, requiredValue(bar, k::linestyle));
    barec->initsetcolor(requiredValue(bar, "egcolor"));
    barfc->initsetcolor(requiredValue(bar, "fccolor"));
    const QVariant hatch = requiredValue(bar, "hatch");
    // A null hatch is looked up as empty text. The match is exact, so "X" does not find "x", and
    // -1 means not listed.
    const int at =
        barhatch->findText(isNone(hatch) ? QString() : hatch.toString(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (at >= 0)
        barhatch->setCurrentIndex(at);
    checkBox->setChecked(requiredValue(bar, "fill").toBool());
    m_c.write(chartdoc::requiredRecord(m_parm, "lineparm"));
}

Dict Bincurveform::readsetting() const
{
    Dict bar;
    bar.insert("label", barlabel->text());
    bar.insert(k::linewidth, barlw->value());
    bar.insert(k::linestyle, barls->currentData());
    bar.insert("fccolor", barfc->color());
    bar.insert("egcolor", barec->color());
    // Read as text, so a hatch that was null in the record does not come back as null.
    bar.insert("hatch", barhatch->currentText());
    bar.insert("fill", checkBox->isChecked());
    Dict out;
    out.insert("barparm", bar.toVariant());
    out.insert("lineparm", m_c.read().toVariant());
    return out;
}

}  // namespace tvn::chart
