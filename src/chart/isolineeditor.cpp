#include "chart/isolineeditor.h"

#include "base/dictread.h"
#include "base/errors.h"

namespace tvn::chart {

ContourEditer::ContourEditer(const Dict &meshpaintpanel, QWidget *parent) : ColourMappedEditor(parent)
{
    setupUi(this);
    m_parm = meshpaintpanel;
    buildColourControls({gridLayout_33, gridLayout_8, formLayout, 14, 15});
    // after the bar's pickers, so Tab reaches the contour labels' font after the bar label's
    clabelfont = new Fontlayout;
    formLayout->setWidget(18, QFormLayout::FieldRole, clabelfont);
    clinestyle->addItems(linestyle().second);
    connect(clabel_fmt, &QLineEdit::editingFinished, this, &ContourEditer::checkstringvalid);
    clcolor = new ColorLayout(this);
    clcolor->setFixedHeight(25);
    formLayout->setWidget(19, QFormLayout::FieldRole, clcolor);
    clinewidth->setMaximum(10);
}

std::pair<QStringList, QStringList> ContourEditer::linestyle()
{
    return {lineStyleCodes(), lineStyleNames()};
}

bool ContourEditer::labelFormatValid(const QString &fmt)
{
    // printf forms as the contour labelling applies them to one number: %%, or % [flags]
    // [width] [.precision] [h|l|L] conversion; the samples 5, 0.25, -5, -0.25 must all format,
    // so a conversion refusing fractions (c, o, x, X) fails as a missing or second value does
    int conversions = 0;
    const qsizetype n = fmt.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (fmt[i] != QLatin1Char('%'))
            continue;
        if (++i >= n)
            return false;
        if (fmt[i] == QLatin1Char('%'))
            continue;
        while (i < n && QStringLiteral("#0- +").contains(fmt[i]))
            ++i;
        while (i < n && fmt[i].isDigit())
            ++i;
        if (i < n && fmt[i] == QLatin1Char('.')) {
            ++i;
            while (i < n && fmt[i].isDigit())
                ++i;
        }
        if (i < n && QStringLiteral("hlL").contains(fmt[i]))
            ++i;
        if (i >= n || !QStringLiteral("diueEfFgGsra").contains(fmt[i]))
            return false;  // '*', '(key)', a refused or unknown conversion
        ++conversions;
    }
    return conversions == 1;
}

void ContourEditer::checkstringvalid()
{
    if (!labelFormatValid(clabel_fmt->text()))
        clabel_fmt->undo();
}

void ContourEditer::writeControls()
{
    const Dict &p = m_parm;
    pcmlabeledit->setText(readText(p, "legend"));
    writeMapping(p);
    writeBar(p);

    const QVariant *line = p.find("clineparm");
    m_isfill = !line || isNone(*line);
    if (!m_isfill) {
        const Dict l = chartdoc::requiredRecord(p, "clineparm");
        clinewidth->setValue(requireNumber(requiredValue(l, "linewidth"), "linewidth"));
        const QString style = readText(l, "linestyle");
        const qsizetype at = linestyle().first.indexOf(style);
        if (at < 0)
            throw ValueError(QStringLiteral("'%1' is not in list").arg(style));
        clinestyle->setCurrentIndex(int(at));
        label_19->hide();
        clcolor->hide();
    } else {
        label_19->show();
        clcolor->show();
        label_18->hide();
        label_12->hide();
        label_16->hide();
        clinestyle->hide();
        clinewidth->hide();
    }
    const QVariant *labels = p.find("clabelparm");
    if (labels && !isNone(*labels)) {
        const Dict l = chartdoc::requiredRecord(p, "clabelparm");
        checkBox_clabelexist->setChecked(true);
        clabelfont->setfont(chartdoc::requiredRecord(l, "font"));
        clabel_fmt->setText(readText(l, "fmt"));
        if (m_isfill)
            clcolor->setColor(requiredValue(l, "color"));
    } else {
        clabel_fmt->setText(QStringLiteral("%g"));
    }
}

Dict ContourEditer::readControls() const
{
    Dict d;
    d.insert("legend", pcmlabeledit->text());
    d.insert("cmap", readCmap());
    d.insert("clim", readClim());
    d.insert("alpha", readAlpha());
    readBar(d);
    d.insert("norm", m_norm.toVariant());
    if (!m_isfill) {
        Dict line;
        line.insert("linewidth", clinewidth->value());
        line.insert("linestyle", linestyle().first.value(clinestyle->currentIndex()));
        d.insert("clineparm", line.toVariant());
    }
    if (checkBox_clabelexist->isChecked()) {
        Dict labels;
        labels.insert("font", clabelfont->font().toVariant());
        labels.insert("fmt", clabel_fmt->text());
        if (m_isfill)
            labels.insert("color", clcolor->color());
        d.insert("clabelparm", labels.toVariant());
    } else if (const QVariant *stored = m_parm.find("clabelparm"); stored && !isNone(*stored)) {
        // the labels switched off: said as none, since a record is compared by the keys it holds
        // and a key left out would leave the stored labels in place
        d.insert("clabelparm", QVariant());
    }
    return d;
}

}  // namespace tvn::chart
