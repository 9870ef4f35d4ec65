#pragma once
// Example tables for trying the chart kinds and the clustering tools without data of one's own:
// the figure gallery's data sets and the built-in sample sheets. Generators seed the process-wide
// stream where they are given a seed and continue it otherwise. The two tables are built once, on
// first use, in their fixed order (so their random values are the same in every run); what they
// hand out are frames over shared cells, so editing a sheet made from one never edits the example.
#include <QString>

#include "base/ordereddict.h"
#include "frame/frame.h"

namespace tvn::datasets {

Frame bargalleryset();
Frame errorbardata();
Frame fillbetween();
Frame layerchart();
Frame lollipopchart();
Frame cmapdata1();
Frame cmapdata2();
Frame cmapdata3();
Frame hist2d();
Frame hist2d2();
Frame columnbinchart();
Frame histogram();
Frame eventgalleryset();

// Six toy clustering sets side by side (circles, moons, blobs, anisotropic blobs, blobs of varied
// spread, uniform points), `n_samples` points each; seeds the stream with 0.
Frame clusterdata(qsizetype n_samples = 500);

// The ten gallery frames by generator name, in their order.
const OrderedDict<QString, Frame> &tvngalleryset();
// The folder of sample sheets beside the program: <program folder>/datasets/tracestores, where a
// user or an installation puts CSV files to be offered as built-in sheets.
QString sampleSheetFolder();
// "clusterdata", then every CSV file of `folder` (listing order; key: the name without ".csv"; a
// later file of the same key replaces the earlier one in its place). A file that cannot be read
// ends the listing there with a logged message; the entries before it stay.
OrderedDict<QString, Frame> makertracestoresets(const QString &folder = sampleSheetFolder());
// makertracestoresets() of the program's sample folder, built once after the gallery table.
const OrderedDict<QString, Frame> &tracestoresets();

}  // namespace tvn::datasets
