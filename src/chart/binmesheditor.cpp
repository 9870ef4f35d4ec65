/*
 * Moves a binned mesh's record into form controls and builds a new record from them. writeControls
 * and readControls handle the keys common to both editors and leave "bins" and "range" to the
 * virtual pair writeBinning and readBinning. The two overrides of that pair must agree on the
 * shape they store, because what one reads back is what the other is given next time.
 */
#include "chart/binmesheditor.h"

#include "base/dictread.h"
#include "base/errors.h"

namespace tvn::chart {

namespace {

// A two-element sequence of a record.
QVariantList pairOf(const QVariant &v, const char *what)
{
    const QVariantList l = requireList(v, what);
    if (l.size() != 2)
        throw ValueError(QStringLiteral("%1 must hold two values, not %2").arg(QLatin1String(what)).arg(l.size()));
    return l;
}

// Clamping comes before the cast, so an integer too large for int becomes INT_MAX instead of
// wrapping to an unrelated, possibly negative count.
int count(const QVariant &v, const char *what)
{
    return int(std::clamp<long long>(requireInteger(v, what), INT_MIN, INT_MAX));
}

}  // namespace

// setupUi has to run first: it creates the layouts that are handed to buildColourControls.
Binmeshform::Binmeshform(const Dict &binmeshpanel, QWidget *parent) : ColourMappedEditor(parent)
{
    setupUi(this);
    m_parm = binmeshpanel;
    buildColourControls({gridLayout_33, gridLayout_8, formLayout, 17, 18});
}

void Binmeshform::writeControls()
{
    const Dict &p = m_parm;
    hist2dlabeledit->setText(readText(p, "legend"));
    writeMapping(p);
    writeBinning(p);
    checkBox_density->setChecked(requireBool(requiredValue(p, "density"), "density"));
    writeBar(p);
}

// Expects nested pairs: bins [20, 10] with range [[0, 5], [-1, 1]] gives 20 bins over 0 to 5 along
// x and 10 bins over -1 to 1 along y. Any list of another length throws.
void Binmeshform::writeBinning(const Dict &p)
{
    const QVariantList bins = pairOf(requiredValue(p, "bins"), "bins");
    xbins->setValue(count(bins[0], "bins"));
    ybins->setValue(count(bins[1], "bins"));
    const QVariantList range = pairOf(requiredValue(p, "range"), "range");
    const QVariantList x = pairOf(range[0], "range"), y = pairOf(range[1], "range");
    xrangemin->setValue(requireNumber(x[0], "range"));
    xrangemax->setValue(requireNumber(x[1], "range"));
    yrangemin->setValue(requireNumber(y[0], "range"));
    yrangemax->setValue(requireNumber(y[1], "range"));
}

void Binmeshform::readBinning(Dict &out) const
{
    out.insert("bins", QVariantList{xbins->value(), ybins->value()});
    out.insert("range", QVariantList{QVariantList{xrangemin->value(), xrangemax->value()},
                                     QVariantList{yrangemin->value(), yrangemax->value()}});
}

Dict Binmeshform::readControls() const
{
    Dict d;
    d.insert("legend", hist2dlabeledit->text());
    d.insert("cmap", readCmap());
    d.insert("clim", readClim());
    d.insert("alpha", readAlpha());
    readBinning(d);
    d.insert("density", checkBox_density->isChecked());
    readBar(d);
    // The norm is taken from the m_norm member, not from a control of this form.
    d.insert("norm", m_norm.toVariant());
    return d;
}

// The y controls still exist after hiding; the overrides below neither fill nor read them, so
// their contents never reach the record.
ColumnbinchartEditer::ColumnbinchartEditer(const Dict &parm, QWidget *parent) : Binmeshform(parm, parent)
{
    label_18->hide();
    label_19->hide();
    yrangemin->hide();
    yrangemax->hide();
    // one range for every column: its edges are not the x axis's
    label_16->setText(QStringLiteral("Min"));  // stay English in every language
    label_17->setText(QStringLiteral("Max"));
    pbt_applytoall->hide();
    ybins->hide();
    label_21->hide();
    label_22->hide();
}

// The shape is flat here: bins is one integer and range one pair, such as 20 and [0, 5]. The base
// class's nested form would throw.
void ColumnbinchartEditer::writeBinning(const Dict &p)
{
    xbins->setValue(count(requiredValue(p, "bins"), "bins"));
    const QVariantList range = pairOf(requiredValue(p, "range"), "range");
    xrangemin->setValue(requireNumber(range[0], "range"));
    xrangemax->setValue(requireNumber(range[1], "range"));
}

void ColumnbinchartEditer::readBinning(Dict &out) const
{
    out.insert("bins", xbins->value());
    out.insert("range", QVariantList{xrangemin->value(), xrangemax->value()});
}

}  // namespace tvn::chart
