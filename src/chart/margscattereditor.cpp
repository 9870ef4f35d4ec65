/*
 * Fills a three-page form from one marker record and two histogram records, and builds the same
 * three back from the widgets. The marker page is left to a LineControls object, while both
 * histogram pages share static helpers that are given a HistPage naming the widgets to work on.
 * The bin width is derived: signals from the count, the limits and the automatic box recompute it,
 * and it is not read back. The constructor only stores its record in m_parm; writesetting shows
 * it.
 */
#include "chart/margscattereditor.h"

#include <algorithm>
#include <cmath>

#include "base/dictread.h"
#include "base/errors.h"
#include "chartdoc/recordkeys.h"

namespace tvn::chart {

namespace {

namespace k = chartdoc::recordkeys;

// A text no entry shows leaves the list where it is.
void selectText(QComboBox *box, const QString &text)
{
    const int at = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // Setting index -1 would clear the selection, and a later read would return an empty text for
    // this list.
    if (at >= 0)
        box->setCurrentIndex(at);
}

}  // namespace

Dotmarginform::Dotmarginform(const Dict &parm) : ElementEditor(nullptr)
{
    setupUi(this);
    m_parm = parm;
    eccolor = colourAt(this, formLayout, 5);
    fccolor = colourAt(this, formLayout, 6);
    histXegcolor = colourAt(this, formLayout_2, 6);
    histXfccolor = colourAt(this, formLayout_2, 7);
    histYegcolor = colourAt(this, formLayout_3, 6);
    histYfccolor = colourAt(this, formLayout_3, 7);
    m_marker.label = linelabeledit;
    m_marker.marker = comboBox_markerstyle;
    m_marker.markersize = markersize;
    m_marker.edgewidth = markeredgewidth;
    m_marker.edgecolor = eccolor;
    m_marker.facecolor = fccolor;
    m_marker.fillstyle = comboBox_fs;
    m_marker.init();
    // HistPage is filled by position, so this order must match the struct's fields. Swapping two
    // neighbours of one type, such as the lower and upper limit boxes, still compiles but
    // exchanges their roles. The colour controls must exist by now, because their pointers are
    // copied here.
    m_x = {histxlabeledit, histxbincheck, histxbinstg,  histxbinnum,  histxbinwidth, histxbinmin, histxbinmax,
           histxedgewidth, histxrwSlider, histXegcolor, histXfccolor, histxdensity,  histxtype,   comboBox_histxfs};
    m_y = {histylabeledit, histybincheck, histybinstg,  histybinnum,  histybinwidth, histybinmin, histybinmax,
           histyedgewidth, histyrwSlider, histYegcolor, histYfccolor, histydensity,  histytype,   comboBox_histyfs};
    // Each input of the width formula is connected. The strategy list is not, since an automatic
    // page shows -1 whatever the strategy.
    connect(histxbinnum, &QSpinBox::valueChanged, this, &Dotmarginform::updatexbinwidth);
    connect(histxbinmax, &QDoubleSpinBox::valueChanged, this, &Dotmarginform::updatexbinwidth);
    connect(histxbinmin, &QDoubleSpinBox::valueChanged, this, &Dotmarginform::updatexbinwidth);
    connect(histxbincheck, &QCheckBox::stateChanged, this, &Dotmarginform::updatexbinwidth);
    connect(histybinnum, &QSpinBox::valueChanged, this, &Dotmarginform::updateybinwidth);
    connect(histybinmax, &QDoubleSpinBox::valueChanged, this, &Dotmarginform::updateybinwidth);
    connect(histybinmin, &QDoubleSpinBox::valueChanged, this, &Dotmarginform::updateybinwidth);
    connect(histybincheck, &QCheckBox::stateChanged, this, &Dotmarginform::updateybinwidth);
}

// With limits 0 and 10 and 20 bins the box shows 10 / 20 = 0.5.
void Dotmarginform::updateWidth(const HistPage &p)
{
    // the box clamps: a reversed range shows -1, as the strategy mode does
    p.width->setValue(p.autoBins->isChecked() ? -1.0 : (p.high->value() - p.low->value()) / double(p.number->value()));
}

void Dotmarginform::updatexbinwidth()
{
    updateWidth(m_x);
}

void Dotmarginform::updateybinwidth()
{
    updateWidth(m_y);
}

void Dotmarginform::writesetting()
{
    writescsetting(chartdoc::requiredRecord(m_parm, "scaterparm"));
    writehistxsetting(chartdoc::requiredRecord(m_parm, "histxparm"));
    writehistysetting(chartdoc::requiredRecord(m_parm, "histyparm"));
}

void Dotmarginform::writescsetting(const Dict &sc)
{
    m_marker.write(sc);
}

void Dotmarginform::writehistxsetting(const Dict &hist)
{
    writeHist(m_x, hist);
}

void Dotmarginform::writehistysetting(const Dict &hist)
{
    writeHist(m_y, hist);
}

void Dotmarginform::writeHist(const HistPage &p, const Dict &hist)
{
    p.label->setText(readText(hist, "label"));
    const QVariant bins = requiredValue(hist, k::bins);
    // The stored type decides the mode: a text is taken as a strategy name even if it spells a
    // number, and the count box then keeps its old value.
    if (bins.typeId() == QMetaType::QString) {
        p.autoBins->setChecked(true);
        selectText(p.strategy, bins.toString());
    } else {
        const double n = requireNumber(bins, "bins");
        p.autoBins->setChecked(false);
        // The count is clamped, then rounded: 12.6 becomes 13, 0 becomes 1 and 9000 becomes 5000.
        p.number->setValue(int(std::lround(std::clamp(n, 1.0, 5000.0))));
    }
    const QVariantList range = requireList(requiredValue(hist, "range"), "range");
    if (range.size() != 2)
        throw TypeError(QStringLiteral("range must hold two numbers, not %1 values").arg(range.size()));
    p.low->setValue(requireNumber(range[0], "range"));
    p.high->setValue(requireNumber(range[1], "range"));
    p.edgewidth->setValue(requireNumber(requiredValue(hist, k::linewidth), "linewidth"));
    // the slider holds whole tenths; a width between two lands on the nearer
    const double tenths = requireNumber(requiredValue(hist, k::rwidth), "rwidth") * 10.0;
    // A stored 0.84 gives 8.4 and lands on 8, which readHist returns as 0.8. NaN passes through
    // clamp and has no whole value, so the slider then keeps its position.
    p.gap->setValue(std::isnan(tenths) ? p.gap->value() : int(std::lround(std::clamp(tenths, 0.0, 10.0))));
    p.edge->initsetcolor(requiredValue(hist, "edgecolor"));
    p.face->initsetcolor(requiredValue(hist, "facecolor"));
    p.density->setChecked(requiredValue(hist, "density").toBool());
    selectText(p.type, readText(hist, "histtype"));
    selectText(p.orientation, readText(hist, "orientation"));
    // The signals fire only for values that change, and may have paired a new lower limit with an
    // old upper one; this call computes the width from the complete set.
    updateWidth(p);
}

Dict Dotmarginform::readsetting() const
{
    Dict out;
    out.insert("scaterparm", readscsetting().toVariant());
    out.insert("histxparm", readhistxsetting().toVariant());
    out.insert("histyparm", readhistysetting().toVariant());
    return out;
}

Dict Dotmarginform::readscsetting() const
{
    return m_marker.read();
}

Dict Dotmarginform::readhistxsetting() const
{
    return readHist(m_x);
}

Dict Dotmarginform::readhistysetting() const
{
    return readHist(m_y);
}

Dict Dotmarginform::readHist(const HistPage &p)
{
    Dict d;
    // The strategy goes out as text and the count as an integer, the difference in type by which
    // writeHist picks the mode.
    d.insert(k::bins, p.autoBins->isChecked() ? QVariant(p.strategy->currentText()) : QVariant(p.number->value()));
    d.insert("range", QVariantList{p.low->value(), p.high->value()});
    d.insert("density", p.density->isChecked());
    d.insert("histtype", p.type->currentText());
    d.insert("facecolor", p.face->lineedit()->text());
    d.insert("edgecolor", p.edge->lineedit()->text());
    d.insert(k::linewidth, p.edgewidth->value());
    d.insert("label", p.label->text());
    d.insert("stacked", false);
    d.insert("orientation", p.orientation->currentText());
    d.insert(k::rwidth, p.gap->value() / 10.0);
    return d;
}

}  // namespace tvn::chart
