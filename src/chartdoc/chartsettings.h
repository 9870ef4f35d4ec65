#pragma once
// The settings store of a chart window: which axes the figure holds (by name, in registration
// order, with their grid cell and twin), which elements each axes holds, and the records that
// describe them: the whole-figure record ("chartopts"), the axes record (face, x axis, y axis)
// and the elements' own records. Records are read from what is drawn and applied back; reading,
// applying and reading again gives the same record. A record is checked whole before anything
// of it is applied, so a bad record throws and changes nothing.
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>

#include "base/dict.h"
#include "base/ordereddict.h"
#include "chartdoc/chartelement.h"
#include "chartdoc/figtext.h"
#include "h5/storedgroup.h"
#include "plot/figure.h"

namespace tvn::chartdoc {

// Free names of one registry, found along nextname's sequence (name, name0, name1, ...). It
// remembers where each search ended, so that n additions of one name probe about n names instead
// of n^2 / 2; forget() whenever the registry gives up a name.
class NameProbe {
public:
    QString firstFree(const QString &name, const std::function<bool(const QString &)> &taken) const;
    void forget() const { m_ends.clear(); }

private:
    mutable QHash<QString, QString> m_ends;  // every name from the key up to its value was taken
};

// An element of a figure file that this build could not read (a kind it does not know, a group it
// cannot read): its group as stored, written back at its place among the axes' elements, so that a
// save loses nothing the file held. Shared and never changed, so copies of an axes (an undo step)
// hold the same one.
struct KeptElement {
    QString name;
    qsizetype position = 0;  // in the stored element list
    std::shared_ptr<const h5::StoredGroup> stored;
};

// A record of the file that this build could not apply (a record), or could not read at all (the
// attribute as stored, byte for byte): written back in place of the live one until a record is
// applied, so a save loses nothing of it. Empty otherwise.
class UnappliedRecord {
public:
    UnappliedRecord() = default;
    explicit UnappliedRecord(Dict record) : m_record(std::move(record)) {}
    explicit UnappliedRecord(std::shared_ptr<const h5::StoredAttribute> stored) : m_stored(std::move(stored)) {}

    bool isEmpty() const { return !m_record && !m_stored; }
    // Writes it as the attribute `name` of `group`, in place of one of that name.
    void writeTo(const h5::Group &group, const QString &name) const;

private:
    std::optional<Dict> m_record;
    std::shared_ptr<const h5::StoredAttribute> m_stored;  // shared and never changed, as a kept element
};

// One registered axes.
struct AxesItem {
    QString obname;
    QString axtype = QStringLiteral("default");  // "default", "3d", "polar"
    plot::Axes *ax = nullptr;
    // {"row": [a, b], "col": [c, d]}: the grid cells the axes covers (equal pair: one cell).
    Dict gsindexing;
    // (base axes, "x" or "y") for a twin.
    std::optional<std::pair<QString, QString>> twinedax;
    OrderedDict<QString, ElementPtr> elements;
    // The elements of the file kept as stored, by stored place; their names stay taken.
    std::vector<KeptElement> kept;
    // Elements of the file that could not be drawn (name, stored place), until keepUndrawn keeps
    // their groups.
    std::vector<std::pair<QString, qsizetype>> undrawn;
    NameProbe elementNames;  // of `elements` and `kept`
    // Whether an element of this axes, drawn or kept, has the name.
    bool takes(const QString &name) const;
    // The axes record last stored (a Dict), or None until one is taken. What the mouse moves is
    // not kept in step here: every reader gets the limits, the 3-D view and the legend place the
    // axes shows (axesparm).
    QVariant record;
    // The axes record of the file that could not be applied.
    UnappliedRecord unapplied;
    // The axes the file shares this one's x (y) axis with where that sharing could not be made:
    // written back while the axes shares that axis with none.
    QString keptXshare, keptYshare;
};
using AxesItemPtr = std::shared_ptr<AxesItem>;

class Chartsettings {
public:
    explicit Chartsettings(plot::FigurePtr fig);

    plot::FigurePtr fig;
    Dict axAdditional;  // {"frameon": true}
    std::shared_ptr<plot::GridSpec> gs;
    OrderedDict<QString, AxesItemPtr> axs;
    // Figure texts by name.
    OrderedDict<QString, CaptionPtr> text;
    // The figure record of the file that could not be applied or read.
    UnappliedRecord unappliedChartopts;
    // Figure texts of the file that could not be drawn, by name: their records as stored, written
    // back with the others; their names stay taken.
    OrderedDict<QString, QVariant> keptTexts;
    bool takesText(const QString &name) const { return text.contains(name) || keptTexts.contains(name); }

    // The records as one map, made when asked: {"chartopts": the figure record as last applied,
    // "axesparm": {axes name: its axes record (live limits) or None} in registration order,
    // "artristparm" and "initdrawparm": empty, for readers of the whole-figure map shape}.
    Dict parm() const;
    // The stored figure record, and the stored axes records by name in registration order.
    const Dict &chartopts() const { return m_chartopts; }
    Dict axesparm() const;
    // The record of one axes (a Dict, with the limits it shows now) or None; KeyError for an
    // axes that is not registered.
    QVariant axesparm(const QString &axobname) const;
    // Writers of the stored figure record, and of the stored record (Dict or None) of a
    // registered axes (KeyError for another name, ValueError for another kind of value).
    void storeChartopts(const Dict &record);
    void storeAxesparm(const QString &axobname, const QVariant &record);
    // Moves a registered axes, with its record, to a place in registration order.
    void moveaxes(const QString &axobname, qsizetype position);
    // Gives a registered axes a name not in use, keeping its place and record (ValueError for a
    // name in use).
    void renameaxes(const QString &axobname, const QString &newname);

    // ---- registry ----
    // Registers an axes under the first free name from `name` on; returns the name used.
    QString addaxs(plot::Axes *ax, const QString &name, const QString &axtype = QStringLiteral("default"),
                   const Dict &gsindexing = {});
    // A twin of a registered axes ("x": shares x, else y), named base + "_twin" + letter.
    // (true, name) when added; (false, existing name) when the twin exists already.
    std::pair<bool, QString> add_twinax(const QString &axobname, const QString &twinaxis);
    // Registers an element under the first free name from `objname` in its axes; the name used.
    QString addartist(const QString &axobname, const QString &objname, ElementPtr obj);
    // Puts back an element under its own name at its former place (undo of a removal).
    void restoreartist(const QString &axobname, ElementPtr obj, qsizetype position);
    // Registers an element drawn already under its own name at a place in its axes' list.
    void insertartist(const QString &axobname, ElementPtr obj, qsizetype position);
    // Removes an element from its axes and the registry; its place in the axes' list.
    qsizetype deleteartist(const QString &axobname, const QString &objname);
    // Removes an axes with its elements. ValueError when it is the only one.
    void deleteaxes(const QString &axobname);
    AxesItem &axesItem(const QString &axobname) const;  // KeyError "'name'"
    ElementPtr getartist(const QString &axobname, const QString &objname) const;
    // The element names of an axes in registration order (KeyError for an unknown axes).
    QStringList ax_artistlist(const QString &axobname) const;
    // An element of another axes of the same kind, or null.
    ElementPtr get_sameartist(const QString &artisttype) const;
    std::set<QString> get_artisttype() const;
    // The registered name of a drawn axes; empty for one not registered.
    QString axesName(const plot::Axes *ax) const;
    void clear();

    // ---- grid ----
    std::pair<int, int> axgs() const;  // rows, cols (1, 1 without a grid spec)
    int axcount() const { return int(axs.size()); }
    bool isgrid() const;

    // ---- axes records ----
    // {"type", "faceparm", "xaxisparm", "yaxisparm"}, read from what the axes shows; stores and
    // returns it. With `autoParts` the parts an axes shares
    // are left out: an x twin keeps only its y axis, a y twin only its x axis, an axes sharing another's x (y) axis has
    // no x (y) part. `zaxis` adds the z record of a 3-D axes (nothing to a 2-D one), so that what
    // the axes editor changes on the z axis is kept and saved. A 3-D axes' record also holds
    // "viewparm": elev, azim, roll, zlim, zlabel; a polar axes' record "polarparm": theta_offset
    // (radians), theta_direction (1 or -1), rlabel_position (degrees) and rorigin (None: the lower
    // r limit); its theta span and r limits are the x and y limits.
    Dict get_axparm(const QString &axobname, bool autoParts = false, bool face = true, bool xaxis = true,
                    bool yaxis = true, bool zaxis = true);
    // The same reading without storing it: the stored record (or None) stays as it is.
    Dict axesReading(const QString &axobname, bool autoParts = false, bool face = true, bool xaxis = true,
                     bool yaxis = true, bool zaxis = true) const;
    // Stores `parm` as the axes' record, or, without one, the record read with the switches.
    void addaxparm(const QString &axobname, const std::optional<Dict> &parm = std::nullopt, bool autoParts = false,
                   bool face = true, bool xaxis = true, bool yaxis = true, bool zaxis = true);
    // Applies a new axes record (only the parts that differ from the stored one) and stores it.
    void axsetter(const Dict &newparm, const QString &axobname);
    Dict get_axfaceparm(const QString &axobname) const;
    void setaxfaceparm(plot::Axes *ax, const Dict &parm);
    Dict get_axisparm(plot::Axes *ax, bool x) const;
    void setaxisparm(plot::Axes *ax, bool x, const Dict &parm);
    // The z axis record of a three-dimensional axes: the x record's keys with "z" (no tick
    // label prefix or suffix; fixed ticks written with their ticks as x and y are, and a record
    // without them keeps the axis' ticks); a z label keeps no location and its axis only the
    // linear scale. ValueError for a two-dimensional axes.
    Dict get_zaxisparm(plot::Axes *ax) const;
    void setzaxisparm(plot::Axes *ax, const Dict &parm);

    // ---- figure record ----
    Dict getfigureparm() const;
    // The layout part of the figure record: autolayout, top, bottom, left, right, hspace, wspace.
    Dict subplotsparm() const;
    // Applies a layout record (the keys of subplotsparm, any of them) as the figure record's
    // layout part and merges it into the stored figure record. Nothing changes on ValueError (a
    // key that is not a layout key) or TypeError (a value of the wrong kind).
    void setSubplotsparm(const Dict &parm);
    void setChartopts(const Dict &parm);

    // ---- settings paste ----
    // The settings as values, for a later paste into another chart.
    struct Copy {
        std::pair<int, int> grid{1, 1};
        Dict chartopts;
        struct Axes {
            QString axtype;
            QVariant record;                                 // Dict or None
            std::vector<std::pair<QString, Dict>> elements;  // kind, record
        };
        std::vector<Axes> axes;
    };
    Copy copyparm() const;
    // Pastes copied settings: nothing unless both hold the same number of axes; then axes by
    // position (records between axes of the same kind, element records between elements of the
    // same kind) and the figure record (whole for the same grid, else only what fits).
    // False when nothing was pasted.
    bool pasteallparm(const Copy &source);
    // The figure record of another store, as pastedChartopts gives it.
    void pastecanvasparm(const Dict &sourceChartopts, std::pair<int, int> sourceGrid);
    // What pastecanvasparm applies: for the same grid the whole record; else its size, face
    // colour and spacing, and for the other keys this store's record holds the source's values,
    // its grid ratios left out.
    Dict pastedChartopts(const Dict &sourceChartopts, std::pair<int, int> sourceGrid) const;
    // The axes records of another store on their own: they travel with pasteallparm, so this
    // changes nothing; true when the two grids have the same shape.
    bool pasteallaxesparm(const Copy &source) const;

private:
    // The axis record of axis 0, 1 or 2 (x, y, z) and its writer.
    Dict axisRecord(plot::Axes *ax, int index) const;
    void applyAxisRecord(plot::Axes *ax, int index, const Dict &parm);
    // The minor locators that records chose, each with the axis' own one from before (the one its
    // scale gave it), so that a record naming what the own one reads gives it back exactly.
    struct MinorChoice {
        plot::LocatorPtr chosen, own;
        QString name;
        Dict value;
    };
    std::vector<MinorChoice> m_minorChoices;
    // What an axis' minor ticks read as: the name and value a record chose, else the class of
    // the axis' own minor locator ("LogLocator" on a log axis) with no value; "NullLocator" for
    // one the records cannot name.
    std::pair<QString, Dict> minorReading(const plot::Axis &axis) const;
    void applyMinor(plot::Axis &axis, const QString &name, const Dict &value);
    Dict m_chartopts;
    NameProbe m_axesNames;
};

// The locator and formatter class names the axis records use, in the editor's order.
QStringList tvnlocator();
QStringList tvnformatter();

// The names of the label functions a "FuncFormatter" axis record may name in its "func".
QStringList tvnfuncformater();

// Tick labels scaled by a factor with a prefix and suffix: prefix + repr(x * factor) + suffix.
QString scaledTickLabel(double x, double factor, const QString &prefix = {}, const QString &suffix = {});

// Where a legend stands as axes records hold it: a pair of axes fractions (dragged there), or the
// code of a named place; 0 for a legend without entries.
QVariant legendPlace(const plot::Legend &legend);

// An axes record with the given x and y limits in the axis parts it has.
Dict recordWithLimits(Dict rec, std::pair<double, double> xlim, std::pair<double, double> ylim);

// Centimetres and inches of a size pair.
std::pair<double, double> cmtoinch(std::pair<double, double> cm);
std::pair<double, double> inchtocm(std::pair<double, double> in);

// Font entries of the records: "fontname_<s>", "fontstyle_<s>", "fontweight_<s>", "fontsize_<s>".
QVariant fontWeightOf(const plot::FontProperties &f);  // "normal" when the font sets none
void applyFontRecord(plot::FontProperties &f, const Dict &parm, const QString &suffix);

}  // namespace tvn::chartdoc
