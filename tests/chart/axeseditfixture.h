#pragma once
// Figure documents with one axes of each kind the axes editor edits (linear, log, category,
// twin, 3-D, polar), each with a drawing and its record taken, and a strict record comparison.
#include <memory>

#include <QString>

#include "base/pyrepr.h"
#include "chartdoc/figuredocument.h"
#include "chartdoc/xycurve.h"
#include "plot/axes3d.h"

namespace tvn::chart::testing {

// Records equal to the last bit: same keys in the same order, same value kinds (1 is not 1.0).
inline std::string strict(const Dict &d)
{
    return pyRepr(d.toVariant()).toStdString();
}

inline const QStringList &axesKinds()
{
    static const QStringList kinds = {"linear", "log", "category", "twin", "3d", "polar"};
    return kinds;
}

// A document with one axes "ax0" of the kind (and, for "twin", its y twin "ax0_twiny" sharing x).
// The axes whose record the editor opens is returned beside it.
inline std::pair<std::shared_ptr<chartdoc::FigureDocument>, QString> kindDocument(const QString &kind)
{
    auto doc = std::make_shared<chartdoc::FigureDocument>();
    chartdoc::Chartsettings &s = doc->settings();
    auto *fig = doc->figure();
    s.gs = fig->addGridspec(1, 1);
    const Dict cell{{"row", QVariantList{0, 0}}, {"col", QVariantList{0, 0}}};
    QString target = "ax0";
    if (kind == "3d") {
        auto *ax = dynamic_cast<plot::Axes3D *>(fig->addSubplot(s.gs->cell(0, 0), "3d"));
        s.addaxs(ax, "ax0", "3d", cell);
        ax->plot3D({0, 1, 2}, {0, 1, 4}, {2, 8, 3});
    } else if (kind == "polar") {
        plot::Axes *ax = fig->addSubplot(s.gs->cell(0, 0), "polar");
        s.addaxs(ax, "ax0", "polar", cell);
        ax->plot({0, 1, 2, 3}, {1, 2, 1.5, 3});
    } else {
        plot::Axes *ax = fig->addSubplot(s.gs->cell(0, 0));
        s.addaxs(ax, "ax0", "default", cell);
        if (kind == "category") {
            ax->plotCategories({"low", "mid", "high"}, {1, 3, 2});
        } else {
            s.addartist("ax0", "line0", chartdoc::Xycurve::create(ax, {1, 10, 100, 1000}, {0.5, 2, 30, 400}, {}));
            if (kind == "log")
                ax->setYscale("log");
            if (kind == "twin") {
                target = s.add_twinax("ax0", "x").second;
                s.axesItem(target).ax->plot({1, 1000}, {5, -5});
            }
        }
    }
    for (const QString &name : s.axs.keys())
        s.get_axparm(name, true);
    doc->tag.insert("figtype", "Curvechart1ax");
    return {doc, target};
}

}  // namespace tvn::chart::testing
