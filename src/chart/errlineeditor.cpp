/*
 * Splits one nested record among tab pages and joins their results again. The constructor checks
 * the record and builds the pages; after that a null page pointer means that the axis has no page,
 * and both writing and reading branch on it.
 */
#include "chart/errlineeditor.h"

#include "base/dictread.h"
#include "chart/uncertaintyform.h"

namespace tvn::chart {

namespace {

Dict errorPart(const Dict &parm, const char *axis)
{
    return chartdoc::requiredRecord(chartdoc::requiredRecord(parm, "errorparm"), axis);
}

bool exists(const Dict &err)
{
    return requiredValue(err, "exist").toBool();
}

}  // namespace

LineXYerrEditer::LineXYerrEditer(const Dict &linexysetting) : ElementEditor(nullptr)
{
    setupUi(this);
    m_parm = linexysetting;
    // The results of these three calls are dropped; they are made for their exceptions, so that an
    // incomplete record fails before any page is built.
    chartdoc::requiredRecord(m_parm, "lineparm");
    exists(errorPart(m_parm, "xerr"));
    exists(errorPart(m_parm, "yerr"));
    _initui();
    useApplyAllButton(pbt_applytoall);
}

void LineXYerrEditer::_initui()
{
    // Created without a parent; addTab hands each page to the tab widget, which then owns it.
    traceform = new Traceform(chartdoc::requiredRecord(m_parm, "lineparm"));
    // the button below the pages is the one apply-to-all of this editor
    traceform->pbt_applytoall->hide();
    tabWidget->addTab(traceform, QStringLiteral("Line"));
    const Dict y = errorPart(m_parm, "yerr");
    if (exists(y)) {
        yerrediter = new Uncertaintyform(y);
        tabWidget->addTab(yerrediter, QStringLiteral("yError"));
    }
    const Dict x = errorPart(m_parm, "xerr");
    if (exists(x)) {
        xerrediter = new Uncertaintyform(x);
        tabWidget->addTab(xerrediter, QStringLiteral("xError"));
    }
}

void LineXYerrEditer::writesetting()
{
    // A page fills itself from its own record, so the new part must be set before its writesetting
    // runs.
    traceform->setSettingparm(chartdoc::requiredRecord(m_parm, "lineparm"));
    traceform->writesetting();
    if (yerrediter) {
        yerrediter->setSettingparm(errorPart(m_parm, "yerr"));
        yerrediter->writesetting();
    }
    if (xerrediter) {
        xerrediter->setSettingparm(errorPart(m_parm, "xerr"));
        xerrediter->writesetting();
    }
}

Dict LineXYerrEditer::readsetting() const
{
    Dict err;
    // xerr goes in before yerr, although the yError tab comes first, to keep the record's key
    // order.
    err.insert("xerr", (xerrediter ? xerrediter->readsetting() : errorPart(m_parm, "xerr")).toVariant());
    err.insert("yerr", (yerrediter ? yerrediter->readsetting() : errorPart(m_parm, "yerr")).toVariant());
    Dict out;
    out.insert("lineparm", traceform->readsetting().toVariant());
    out.insert("errorparm", err.toVariant());
    return out;
}

}  // namespace tvn::chart
