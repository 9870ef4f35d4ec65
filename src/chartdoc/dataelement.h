#pragma once
// What the chart elements over columns of data share: the columns they were drawn from (each
// under its data label: "x", "y", "yerr", several "y" for a matrix), the long names and units of
// those columns, a few drawing options fixed at creation ("orientation", "linefmt" ...), the
// record of their look, and one figure-file group layout: attribute "artistinfo" (objtype, name,
// longnames, units, plotparm, axobname, datalabel, options), attribute "artisttype" and a frame
// node of the columns in datalabel order. A kind only says how it draws, reads and applies.
#include <array>
#include <optional>
#include <vector>

#include <QStringList>

#include "chartdoc/chartelement.h"
#include "h5/pyvalue.h"
#include "plot/collections.h"
#include "plot/containers.h"
#include "plot/image.h"
#include "plot/lines.h"
#include "plot/patches.h"
#include "plot/values.h"

namespace tvn::plot {
class Colorbar;
}
namespace tvn::h5 {
class PyValue;
struct FrameData;
struct ColumnData;
}  // namespace tvn::h5

namespace tvn::chartdoc {

class Dataelement : public ChartElement {
public:
    // A column's values are shared, never written: a column handed over from a sheet (or a
    // copy of the element) is the same buffer, and new values replace the whole column.
    struct Column {
        QString key;
        plot::SharedValues values;
    };
    using Columns = std::vector<Column>;

    // Draws the columns into `ax`, labels the axes from the first two long names (where the kind
    // labels at all) and takes the fresh record. ValueError for columns of unequal lengths.
    void create(plot::Axes *ax, Columns data, QStringList longnames = {}, QStringList units = {},
                const Dict &options = {});

    void setName(const QString &name) override;
    void remove() override;
    void restore() override;
    Dict plotparm() const override { return m_parm; }
    // Checked on the drawing itself; a record that fails puts the old look back and throws.
    void setPlotparm(const Dict &parm) override;
    ElementPtr copy(plot::Axes *target) const override;
    void save(const h5::Group &group) const override;
    std::function<void()> stage(plot::Axes *ax, const h5::Group &group) override;
    std::vector<plot::ArtistPtr> artists() const override { return m_artists; }
    void updateLimits() override;

    const Columns &data() const { return m_data; }
    // The first column under `key`, or null.
    const plot::SharedValues *column(const QString &key) const;
    // Every column under `key`, in order.
    std::vector<const plot::SharedValues *> columns(const QString &key) const;
    QStringList longnames() const { return m_longnames; }
    QStringList units() const { return m_units; }
    const Dict &options() const { return m_options; }
    // "name/unit", or the name alone without a unit.
    static QString axisLabel(const QString &name, const QString &unit);

protected:
    // Draws m_data into m_ax, filling m_artists (and m_containers, m_colorbar).
    virtual void draw() = 0;
    // The record of the drawn look.
    virtual Dict readRecord() const = 0;
    // Applies a record to the drawing; throws on a value it cannot take.
    virtual void applyRecord(const Dict &parm) = 0;
    // Whether create() sets the axes labels from the long names.
    virtual bool labelsAxes() const { return true; }
    // What create() alone (not a reload or copy) does to the axes beyond the labels.
    virtual void dressAxes() {}
    // The name of the frame node in the figure-file group.
    virtual QString dataNode() const { return QStringLiteral("xydata"); }
    // The data labels a stored group may carry; empty: any.
    virtual QStringList dataKeys() const { return {}; }
    // The data labels save() writes; empty: every column the element holds.
    virtual QStringList savedKeys() const { return {}; }
    // What a kind's copy needs beyond the columns, names and options before it draws (the copy is
    // of this element's own class).
    virtual void prepareCopy(Dataelement & /*copy*/) const {}
    void own(plot::ArtistPtr a) { m_artists.push_back(std::move(a)); }
    // Applies a reloaded element's stored look; a look it cannot take is logged and its refusal
    // passed on, so the reader keeps the element's group as stored and names it.
    void applyStoredLook(const QString &name, const std::optional<Dict> &parm);

    Columns m_data;
    QStringList m_longnames, m_units;
    Dict m_options;
    Dict m_parm;
    std::vector<plot::ArtistPtr> m_artists;
    std::vector<plot::ContainerPtr> m_containers;
    std::shared_ptr<plot::Colorbar> m_colorbar;

private:
    void takeOff();
    bool m_removed = false;
};

// The finite values of a column in order (the column itself when all are finite).
plot::SharedValues finiteValues(const plot::SharedValues &v);

// Colour as "#rrggbbaa".
QString hexAlpha(const QVariant &color);

// The "artistinfo" entries an element's group starts with: objtype, name, plotparm, axobname (the
// axes' "obname", none without axes).
h5::PyDictItems elementInfo(const QString &kind, const QString &name, const Dict &parm, const plot::Axes *ax);
// Writes the group's "artistinfo" (`info`) and "artisttype" attributes.
void writeElementInfo(const h5::Group &group, const QString &kind, h5::PyDictItems info);

// Figure-file pieces the element groups share: a tuple of texts, the texts of a stored sequence,
// and a frame of equal-length float columns with the columns and rows numbered from 0.
h5::PyValue tupleOf(const QStringList &items);
// FormatError naming `what` for a value that is no sequence of texts: an empty or reworded list
// would be saved over the stored one.
QStringList textsOf(const QVariant &v, const QString &what);
// The group's "artistinfo" record; FormatError when it is none, so that the reader keeps the group
// as stored and says why instead of missing its first key.
Dict storedInfo(const h5::Group &group);
h5::FrameData frameOf(const std::vector<const plot::SharedValues *> &cols, size_t rows);
h5::FrameData frameOf(const std::vector<const std::vector<double> *> &cols, size_t rows);

}  // namespace tvn::chartdoc

namespace tvn::chartdoc {

// The flat look of a line: linelabel, linewidth, linestyle, drawstyle, linecolor ("#rrggbbaa"),
// markerstyle, markersize, markeredgewidth, markeredgecolor, markerfacecolor, fillstyle.
Dict lineRecord(const plot::Line2D &line);
// The look of a marker cloud: linelabel, markerstyle, markersize, markeredgewidth,
// markeredgecolor, markerfacecolor, fillstyle (colours as set).
Dict markerRecord(const plot::Line2D &line);
// Applies such a record (tried on a scratch line first, so a bad value changes nothing);
// KeyError for a missing key. Marker records keep the points unconnected.
void applyLineRecord(plot::Line2D &line, const Dict &parm);
void applyMarkerRecord(plot::Line2D &line, const Dict &parm);

// The columns of a stored frame as float64 (int64 columns, the common numeric type of integer
// data, converted); another type is a format error naming `what`.
std::vector<std::vector<double>> float64Columns(const h5::FrameData &f, const QString &what);
// Stored values as numbers: float64, or int64 converted; FormatError naming `what` otherwise.
std::vector<double> numericValues(const h5::ColumnData &c, const QString &what);
// One-dimensional data stored under `key` of an element's group: a pandas Series, or a frame of
// one column (as earlier files hold it). FormatError naming `what` for a frame of more columns.
h5::ColumnData oneDimensional(const h5::Group &group, const QString &key, const QString &what);
// Numbers as a Series with a range index, as one-dimensional data are stored.
void putNumberSeries(const h5::Group &group, const QString &key, const std::vector<double> &values);
// The entry `key` of a record, which must be there and be a record itself.
Dict requiredRecord(const Dict &parm, const char *key);

}  // namespace tvn::chartdoc
