#pragma once
// The elements a chart window holds (a curve, a histogram, a note ...): each draws itself into one
// axes, reads and applies its settings record, copies itself into another axes and writes and
// reads its group of a figure file. Elements are shared (the registry, the tree and a pending
// copy refer to the same object), so a removed element lives on in an undo step.
#include <functional>
#include <memory>
#include <vector>

#include <QString>

#include "base/dict.h"
#include "h5/hdf5.h"
#include "plot/axes.h"

namespace tvn::chartdoc {

// One column of the data a curve fit takes from an element.
struct FitColumn {
    QString name;
    std::vector<double> data;
    QString unit;
    QString dtype = QStringLiteral("float64");
};

class ChartElement {
public:
    virtual ~ChartElement() = default;
    // The catalogue key of the kind ("Line2d", ...).
    virtual QString artisttype() const = 0;
    QString name() const { return m_name; }
    // Renames the element and its drawn artists (their label keeps the name).
    virtual void setName(const QString &name) { m_name = name; }
    plot::Axes *ax() const { return m_ax; }

    // Takes the drawn artists out of their axes; the element can be added again (undo).
    virtual void remove() = 0;
    // Puts the drawn artists back into the element's axes after a remove().
    virtual void restore() = 0;

    // The settings record, in its fixed key order.
    virtual Dict plotparm() const = 0;
    // Applies a record: the whole record is checked before anything changes, so a bad record
    // throws and leaves the element as it was.
    virtual void setPlotparm(const Dict &parm) = 0;
    // What "paste all setup" hands to a partner element of the same kind: the whole record, or
    // for a kind whose record also holds where it stands, only its look.
    virtual Dict pastedRecord() const { return plotparm(); }
    // False for a kind set once where it is added (a note: its text and place change alone), which
    // "paste all setup" leaves as it is.
    virtual bool takesPastedRecord() const { return true; }

    // A new element with the same data and record, drawn into `target` (not registered).
    virtual std::shared_ptr<ChartElement> copy(plot::Axes *target) const = 0;

    // The element's group of a figure file: "artisttype" and whatever the kind needs.
    virtual void save(const h5::Group &group) const = 0;
    // Draws the element into `ax` from its group; throws on a group it cannot read.
    void load(plot::Axes *ax, const h5::Group &group) { stage(ax, group)(); }
    // The two halves of load: reads and checks the group now (the file is touched here only) and
    // returns the drawing into `ax`, which touches no file, so a long one can run in a drawing job
    // with the figure. Each half throws what load throws.
    virtual std::function<void()> stage(plot::Axes *ax, const h5::Group &group) = 0;

    // The drawn artists, for picking on the canvas.
    virtual std::vector<plot::ArtistPtr> artists() const = 0;
    // The data limits the element covers (for a rescale after an edit).
    virtual void updateLimits() {}
    // The data a curve fit can take from the element; empty for kinds that offer none.
    virtual std::vector<FitColumn> fitobjdata() const { return {}; }

protected:
    QString m_name;
    plot::Axes *m_ax = nullptr;
};
using ElementPtr = std::shared_ptr<ChartElement>;

// An empty element of a kind, for a reader to load (elementcatalogue.h has the table); KeyError
// "'kind'" for a kind the catalogue has not, ValueError for the figure text, which no axes holds.
ElementPtr makeElement(const QString &artisttype);

}  // namespace tvn::chartdoc
