#pragma once
// The figure file: one group per chart (attributes figtype, figbackend, figobjtype, charttypes,
// chartopts, axgs, width_ratios, height_ratios, axeslist; a group per axes with its record and a
// group per element; then figtext), in the store layer's PyTables form, so Python reads it too.
// A .tvnfig holds one chart; a figure folder (.tvnfigz) holds several plus "figurelist".
#include <functional>

#include <QString>
#include <QStringList>

#include "base/dict.h"
#include "base/loadproblem.h"
#include "chartdoc/chartsettings.h"
#include "h5/hdf5.h"

namespace tvn::chartdoc {

// The version the root of a figure file carries.
QString figversion();

// Writes the chart into `group` (fresh, empty).
void writeFigureGroup(const Chartsettings &settings, const Dict &tag, const Dict &info, const h5::Group &group);

// Builds the chart of `group` into `settings` (whose figure holds no axes yet): axes of a kind
// other than "default", "3d" and "polar" are drawn as plain axes under their stored kind, twins
// are made after the axes of their own cells, and shared ranges once every axes exists. What cannot
// be read, drawn or applied is kept as stored and written back by writeFigureGroup: an element's
// group (AxesItem::kept, in its place), an axes record (AxesItem::unapplied), the figure record
// (unappliedChartopts; one that cannot be read as a record, byte for byte), a figure text (keptTexts), a sharing
// (keptXshare, keptYshare). Each is a record of the returned list, one per part; a group that cannot be read as a
// chart (no axes, a twin without its parent, lists with repeated names, records beyond the bounds of checkFigureRecord)
// throws before any axes is made, and the caller drops the figure.
LoadProblems readFigureGroup(Chartsettings &settings, const h5::Group &group);
// readFigureGroup in two halves. The first reads and checks the whole group, makes the axes and
// reads every element (the only half that touches the file; what it leaves out goes to
// `problems`); the drawing it returns draws the elements and applies the stored records, adding
// what it leaves out to the list it is given. The drawing touches no file, so a long one can run
// in a drawing job with the figure, and it holds `settings` by reference.
std::function<void(LoadProblems &problems)> stageFigureGroup(Chartsettings &settings, const h5::Group &group,
                                                             LoadProblems &problems);

// Keeps as stored (AxesItem::kept) the groups of the elements the drawing of stageFigureGroup could
// not draw, read again from `group` (the file the figure was staged from, still open), and gives
// their records of `problems` that fate. The drawing touches no file, so this comes after it.
void keepUndrawn(Chartsettings &settings, const h5::Group &group, LoadProblems &problems);

// FormatError naming `what` when a stored record holds a text of more than 2^20 characters, or
// more than 2^20 values in all.
void checkFigureRecord(const QVariant &record, const QString &what);

}  // namespace tvn::chartdoc
