#include "chart/axesfields.h"

#include <algorithm>
#include <cmath>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>

#include "base/dictread.h"
#include "base/errors.h"
#include "chartdoc/recordkeys.h"
#include "widgets/colorbutton.h"

namespace tvn::chart::axesfields {

namespace rk = chartdoc::recordkeys;

namespace {

QByteArray nameOf(const QString &key)
{
    return key.toUtf8();
}

QString textOf(const Dict &d, const QString &key)
{
    return requireText(need(d, key), nameOf(key).constData());
}

double numberOf(const Dict &d, const QString &key)
{
    return requireNumber(need(d, key), nameOf(key).constData());
}

}  // namespace

const QVariant &need(const Dict &d, const QString &key)
{
    return requiredValue(d, nameOf(key).constData());
}

int wholeOf(const QVariant &v, const QString &key)
{
    const double x = requireNumber(v, nameOf(key).constData());
    if (std::isnan(x))
        throw ValueError(QStringLiteral("%1 cannot be NaN").arg(key));
    return int(std::lround(std::clamp(x, -2.0e9, 2.0e9)));
}

void fillFont(widgets::Fontlayout *f, const Dict &d, const QString &suffix)
{
    const QVariant &family = need(d, rk::fontKey(rk::fontKeys[0], suffix)),
                   &style = need(d, rk::fontKey(rk::fontKeys[1], suffix)),
                   &weight = need(d, rk::fontKey(rk::fontKeys[2], suffix)),
                   &size = need(d, rk::fontKey(rk::fontKeys[3], suffix));
    f->initFont(family, style, weight, size);
}

void readFont(Dict &out, const widgets::Fontlayout *f, const QString &suffix)
{
    const Dict font = f->font();
    for (const rk::FontKey &k : rk::fontKeys)
        out.insert(rk::fontKey(k, suffix), requiredValue(font, k.entry));
}

QString colourText(const widgets::ColorLayout *c)
{
    return c->lineedit()->text();
}

void fillAxis(const AxisFields &f, const Dict &d, const std::function<void()> &limits,
              const std::function<void()> &choices)
{
    namespace k = rk::axis;
    const QString &a = f.letter;
    f.label->setText(textOf(d, k::label.of(a)));
    f.lpad->setValue(numberOf(d, k::labelPad.of(a)));
    fillFont(f.lfont, d, k::labelFont.of(a));
    f.lcolor->initsetcolor(need(d, k::labelColor.of(a)));
    if (limits)
        limits();
    // a text no list item has leaves the list as it is
    f.tickpos->setCurrentText(textOf(d, k::position.of(a)));
    f.tickstyle->setCurrentText(textOf(d, k::majorDirection.of(a)));
    f.ticklength->setValue(numberOf(d, k::majorLength.of(a)));
    f.tickwidth->setValue(numberOf(d, k::majorWidth.of(a)));
    f.tcolor->initsetcolor(need(d, k::majorColor.of(a)));
    f.tickspad->setValue(numberOf(d, k::majorPad.of(a)));
    if (choices)
        choices();
    fillFont(f.tlfont, d, k::tickLabelFont.of(a));
    f.tlcolor->initsetcolor(need(d, k::tickLabelColor.of(a)));
    f.tldeg->setValue(wholeOf(need(d, k::tickRotation.of(a)), k::tickRotation.of(a)));
}

void readAxis(Dict &out, const AxisFields &f, const QVariant &lim, const AxisChoices &choices)
{
    namespace k = rk::axis;
    const QString &a = f.letter;
    out.insert(k::label.of(a), f.label->text());
    out.insert(k::labelloc.of(a), f.labelloc->currentText());
    out.insert(k::labelPad.of(a), f.lpad->value());
    readFont(out, f.lfont, k::labelFont.of(a));
    out.insert(k::labelColor.of(a), colourText(f.lcolor));
    out.insert(k::lim.of(a), lim);
    out.insert(k::position.of(a), f.tickpos->currentText());
    out.insert(k::locator.of(a), choices.major.kind);
    out.insert(k::locatorValue.of(a), choices.major.params);
    if (choices.minor) {
        out.insert(k::minorLocator.of(a), choices.minor->kind);
        out.insert(k::minorValue.of(a), choices.minor->params);
    }
    out.insert(k::formatter.of(a), choices.formatter.kind);
    out.insert(k::formatterValue.of(a), choices.formatter.params);
    readFont(out, f.tlfont, k::tickLabelFont.of(a));
    const QString direction = f.tickstyle->currentText(), colour = colourText(f.tcolor);
    out.insert(k::majorDirection.of(a), direction);
    out.insert(k::majorLength.of(a), f.ticklength->value());
    out.insert(k::majorWidth.of(a), f.tickwidth->value());
    out.insert(k::majorColor.of(a), colour);
    out.insert(k::majorPad.of(a), f.tickspad->value());
    // minor ticks follow the major ones, at the plotting library's length ratio (2 to 3.5)
    out.insert(k::minorDirection.of(a), direction);
    out.insert(k::minorLength.of(a), f.ticklength->value() * 2 / 3.5);
    out.insert(k::minorWidth.of(a), f.tickwidth->value());
    out.insert(k::minorColor.of(a), colour);
    out.insert(k::tickRotation.of(a), qlonglong(f.tldeg->value()));
    out.insert(k::tickLabelColor.of(a), colourText(f.tlcolor));
}

}  // namespace tvn::chart::axesfields
