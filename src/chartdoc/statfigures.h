#pragma once
// The drawings of the statistical figures from a sheet: the pair, distribution, violin and
// regression figures take the sheet (its columns keyed by their labels) and the figure's stored
// drawing settings ("initdrawparm") and draw through the statistical layer (plot/statplot.h).
//
// Settings come from the settings dialog or from a file, so they are read strictly: only the
// figure kind's own keys, each of its type and within its bounds; an unknown key, a value of the
// wrong type or a label that names no column is refused with a message before anything is
// drawn. A norm is kept as its description ({"normtype", "value"}), never as an object.
#include <vector>

#include "base/dict.h"
#include "core/sheetgrid.h"
#include "plot/statplot.h"

namespace tvn::chartdoc {

// The sheet's columns under their keys: numbers for numeric columns (integer columns keep their
// integer labels), texts for text columns; an object column whose cells are all numbers counts
// as numbers.
plot::stat::StatTable statTableOf(const Sheetgrid &sheet);

// The settings keys of each kind, in the dialog's order.
const QStringList &pairSettingKeys();
const QStringList &distributionSettingKeys();
const QStringList &violinSettingKeys();

// pairplot(frame, **settings): a figure of its own.
plot::stat::StatGrid drawPairFigure(const Sheetgrid &sheet, const Dict &settings);
// The pair figure's keys and those a joint grid takes beyond them where a stored figure carries
// them: "ratio", "space", "marginal_ticks", "xlim", "ylim" and "bins".
const QStringList &jointSettingKeys();
// The joint figure from the pair figure's settings: x the label of "x_vars", y that of "y_vars",
// each else taken in turn from "vars", else from the numeric columns; hue, palette, kind, height
// and dropna as given ("diag_kind", "aspect" and "corner" have no joint meaning); the joint keys
// as jointplot takes them (bins a count, a rule or a pair of them, limits a pair of numbers).
// ValueError for more than one x or y, or no pair of numeric columns.
plot::stat::StatGrid drawJointFigure(const Sheetgrid &sheet, const Dict &settings);
// displot(frame, **settings): a figure of its own.
plot::stat::StatGrid drawDistributionFigure(const Sheetgrid &sheet, const Dict &settings);
// violinplot(data=frame, ax=ax, **settings) on the figure's one axes.
void drawViolinFigure(plot::Axes &ax, const Sheetgrid &sheet, const Dict &settings);

// One regression per (X, Y) pair on `ax`, as many pairs as there are Y columns: a single X
// serves every Y (the last X is repeated on a copy; the caller's list stays as it is), X
// columns beyond the Y columns are not drawn. Each line is labelled with the Y column's name
// and the axes take the last pair's labels. The bootstrap draws from `seed`. ValueError "one X
// and Y must be selected at least!" for an empty list, before anything is drawn.
void drawRegressionFigure(plot::Axes &ax, const std::vector<TvnSeriers> &x, const std::vector<TvnSeriers> &y,
                          unsigned seed = 0);

}  // namespace tvn::chartdoc
