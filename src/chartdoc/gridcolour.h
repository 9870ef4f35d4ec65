#pragma once
// The colour look the colour-mapped grid elements share (image, colour mesh, contours, the
// histogram meshes): "cmap" {name, lut}, "norm" {normtype, value}, "alpha", "legend", "barvis" and
// the bar's placement "location", "pad", "fraction", "aspect". A record is read and checked whole
// before the drawing changes; the bar is never restyled in place: each apply removes it and, while
// "barvis" holds, makes a new one.
#include <memory>
#include <optional>

#include <QStringList>

#include "base/dict.h"
#include "plot/colorbar.h"
#include "plot/colormaps.h"
#include "plot/norms.h"

namespace tvn::plot {
class Artist;
class Axes;
}  // namespace tvn::plot

namespace tvn::chartdoc {

// The norm kinds a record names, built from its "value" entries: "Normalize", "LogNorm",
// "SymLogNorm", "PowerNorm", "CenteredNorm", "TwoSlopeNorm", "BoundaryNorm". KeyError for
// another name, TypeError/ValueError for entries the kind cannot take.
plot::NormalizePtr basenormalize(const QString &normtype, const Dict &value);

// The norm kinds of a norm record, in the order the norm chooser lists them.
const QStringList &normtypes();

// The norm a record's kind and "value" make (basenormalize), tried on its own limits so that a
// norm which cannot map values (limits out of order, a log limit at or below 0) is refused here,
// not at the next drawing. KeyError / TypeError / ValueError with the norm's own message.
plot::NormalizePtr usableNorm(const QString &normtype, const Dict &value);

// What a record asks of the colours, checked.
struct GridColourLook {
    plot::NormalizePtr norm;
    plot::ColormapPtr cmap;
    double alpha = 1;
    std::optional<QString> legend;
    bool barvis = true;
    plot::ColorbarOptions bar;  // `current` of gridColourLook when no bar is shown
};

// KeyError for a missing key, TypeError/ValueError for a value the drawing cannot take (a colour
// table of more than 65536 entries, an opacity outside 0..1, an unknown bar side ...).
GridColourLook gridColourLook(const Dict &parm, const plot::ColorbarOptions &current);

// Applies a checked look to a drawn artist and its mappable (the same object), with `parm`'s bar
// label and tick keys on the new bar; `bar` and `barOptions` are the element's own fields.
void setquadmeshparm(plot::Artist &artist, const std::shared_ptr<plot::ScalarMappable> &mappable, plot::Axes *ax,
                     const GridColourLook &look, const Dict &parm, std::shared_ptr<plot::Colorbar> &bar,
                     plot::ColorbarOptions &barOptions);

// {"normtype", "value"} of a norm, with the entries that build the same norm again.
Dict normRecord(const plot::Normalize &n);

// The colour keys of a drawn mappable and its bar (null when none is shown): cmap, norm, alpha,
// location, pad, fraction, aspect and what utils::getcolumnbinchartparm reads back.
Dict gridColourRecord(const plot::ScalarMappable &drawn, const plot::ColorbarOptions &bar, const plot::Colorbar *cb);

// The bar a new grid element shows: "Value" on the right, pad 0.05, fraction 0.1, aspect 20.
plot::ColorbarOptions defaultGridBar();

}  // namespace tvn::chartdoc
