#pragma once
// The margins a layout on `widget` takes from the style when its form sets none: what a form
// that leaves a layout's margins to Qt shows. A layout on a child widget asks the style as the
// child, so the child margins come back (9 under Fusion), not a window's.
#include <QMargins>
#include <QStyle>
#include <QWidget>

namespace tvn::testing {

inline QMargins styleLayoutMargins(const QWidget *widget)
{
    const QStyle *style = widget->style();
    return {style->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, widget),
            style->pixelMetric(QStyle::PM_LayoutTopMargin, nullptr, widget),
            style->pixelMetric(QStyle::PM_LayoutRightMargin, nullptr, widget),
            style->pixelMetric(QStyle::PM_LayoutBottomMargin, nullptr, widget)};
}

}  // namespace tvn::testing
