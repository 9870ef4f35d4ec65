#pragma once
// What a chart kind draws with: a figure document, the figure's item record and the prompter that
// asks for a kind's start parameters. A chart window hands one over its own document; a figure
// without a window (a test, a batch export) builds on a document of its own the same way.
#include <utility>
#include <vector>

#include <QString>

#include "base/dict.h"
#include "chartdoc/chartelement.h"

class QWidget;

namespace tvn::plot {
class Axes;
class Figure;
}  // namespace tvn::plot

namespace tvn::chartdoc {

class Chartsettings;
class ChartPrompter;
class FigureDocument;

class ChartBuilder {
public:
    // `dialogParent` is the window the prompter's dialogs stand over; null without one.
    ChartBuilder(FigureDocument &doc, Dict &tag, ChartPrompter &prompter, QWidget *dialogParent = nullptr)
        : m_doc(doc), m_prompter(prompter), m_parent(dialogParent), tag(tag)
    {
    }

    FigureDocument &document() const { return m_doc; }
    plot::Figure *fig() const;
    Chartsettings &settings() const;
    ChartPrompter &prompter() const { return m_prompter; }
    QWidget *dialogParent() const { return m_parent; }

    // A grid of rows x cols with ratios; the figure's grid spec.
    void newGrid(int rows, int cols, std::vector<double> widthRatios = {}, std::vector<double> heightRatios = {});
    // The document's buildgridspec.
    void buildgridspec(int rows, int cols, bool build, std::optional<int> num = std::nullopt);
    void buildgridspec(int, int, int) = delete;
    // An axes in grid cell (row, col) registered under `name`, sharing x / y with the given axes.
    plot::Axes *cellAxes(const QString &name, int row, int col, plot::Axes *sharex = nullptr,
                         plot::Axes *sharey = nullptr);
    // Registers an element drawn into `axobname`; the name it got.
    QString addElement(const QString &axobname, const QString &name, ElementPtr el);
    // The free element name from `name` on in an axes (as the registry would rename it).
    QString freeName(const QString &axobname, const QString &name) const;
    plot::Axes *axesOf(const QString &name) const;
    // The axes record (with or without its face, x and y parts).
    void addaxparm(const QString &axobname, bool face = true, bool xaxis = true, bool yaxis = true);
    // Hides the tick labels of one axis (major and minor) for good.
    static void hideTickLabels(plot::Axes *ax, bool x);
    // (rows, cols) for `nums` panels: asks for the columns when more than one, at least `minimum`
    // (an answer of 0 gives one cell for all).
    std::pair<int, int> setaxesgrid(int nums, int minimum = 1);

private:
    FigureDocument &m_doc;
    ChartPrompter &m_prompter;
    QWidget *m_parent;

public:
    // The figure's item record ("figtype", ...): the window's when it has one.
    Dict &tag;
};

}  // namespace tvn::chartdoc
