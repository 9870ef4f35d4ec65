#pragma once
// The labelled scatter the clustering window shows: each X/Y pair on its own axes, one group of
// points per distinct label ("label_<value>", in ascending order) with a legend. It stands in for
// the chart kind of the same name; the window reaches it only through these two calls.
#include <vector>

#include <QList>

#include "core/sheetgrid.h"
#include "plot/figure.h"

namespace tvn::clusterui {

// What the chart draws: lists of sheet columns, the i-th X paired with the i-th Y; "label" empty
// or one column of labels for every pair.
struct ScatterData {
    QList<TvnSeriers> X, Y, label;
};

// A column's values as numbers, converted as float() converts them (ValueError for a text that
// is no number); TypeError for dates and categories, which are no positions.
std::vector<double> columnNumbers(const TvnSeriers &column);

// Clears `figure` and draws `data` on it. ValueError "one X and Y must be selected at least!" when
// either list is empty (the figure is then left empty); TypeError for columns that are not numbers.
void plotLabelledScatter(plot::Figure &figure, const ScatterData &data);

}  // namespace tvn::clusterui
