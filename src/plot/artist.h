#pragma once
// The base of everything drawn in a figure: visibility, alpha, z-order, label, picker, clipping,
// transform, free user properties (the charts attach their own names), and removal from the
// container that holds the artist.
//
// Stale chain: every setter marks its artist stale, and the mark travels to the artist's axes
// and from there to the figure, whose stale callback (the canvas) schedules one redraw however
// many marks arrive. Drawing the figure clears the marks. Mutable accessors of parts that
// are not artists (font(), prop(), tickStyle()) mark as well: their callers are about to change
// what they return.
//
// Properties by name: set(name, value) / get(name) go through the class's PropertyTable
// (plot/properties.h), the same typed setters and getters as the C++ calls.
//
// Threads: see figure.h. An artist belongs to the thread that owns its figure.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <QVariant>

#include "base/dict.h"
#include "plot/properties.h"
#include "plot/renderer.h"
#include "plot/transforms.h"

namespace tvn::plot {

class Axes;
class Figure;

class Artist;
using ArtistPtr = std::shared_ptr<Artist>;

// Throws JobCancelled when the job the calling thread runs was cancelled: a drawing asks it
// between its parts, so that a cancelled render stops within one artist.
void stopWhenCancelled();

class Artist {
public:
    virtual ~Artist() = default;
    virtual QString className() const = 0;

    bool visible() const { return m_visible; }
    void setVisible(bool v)
    {
        m_visible = v;
        markStale();
    }
    std::optional<double> alpha() const { return m_alpha; }
    void setAlpha(std::optional<double> a);
    double zorder() const { return m_zorder; }
    void setZorder(double z)
    {
        m_zorder = z;
        m_zorderAsSet = QVariant();
        markStale();
    }
    QString label() const { return m_label; }
    void setLabel(const QString &l)
    {
        m_label = l;
        markStale();
    }
    // false/true, or a pick radius in points (a number).
    QVariant picker() const { return m_picker; }
    void setPicker(const QVariant &p)
    {
        m_picker = p;
        markStale();
    }
    bool clipOn() const { return m_clipOn; }
    void setClipOn(bool c)
    {
        m_clipOn = c;
        markStale();
    }
    bool inLayout() const { return m_inLayout; }
    void setInLayout(bool b)
    {
        m_inLayout = b;
        markStale();
    }
    TransformPtr transform() const { return m_transform ? m_transform : identityTransform(); }
    bool isTransformSet() const { return bool(m_transform); }
    void setTransform(TransformPtr t)
    {
        m_transform = std::move(t);
        markStale();
    }

    // Free properties of the application ("obname", "tvnlabel", ...), apart from the artist's
    // own properties (set/get below).
    QVariant property(const QString &name) const { return m_props.value(name); }
    void setProperty(const QString &name, const QVariant &v) { m_props.insert(name, v); }
    bool hasProperty(const QString &name) const { return m_props.contains(name); }

    // --- properties by name ---
    // The table of this artist's class (its base classes' rows included); every class with
    // properties of its own has a static propertyTable() and returns it here.
    static const PropertyTable &propertyTable();
    virtual const PropertyTable &properties() const { return propertyTable(); }
    // set(name=value): AttributeError "Line2D.set() got an unexpected keyword argument 'foo'".
    void set(const QString &name, const QVariant &value);
    // set(**props), in the record's order; TypeError when a name and its alias both appear.
    void set(const Dict &props);
    // getp(artist, name): AttributeError "'Line2D' object has no attribute 'get_foo'".
    QVariant get(const QString &name) const;

    // --- stale chain ---
    bool isStale() const { return m_stale; }
    // Sets the mark; a true mark travels to the axes (or, outside an axes, the figure).
    void setStale(bool stale);
    void markStale() { setStale(true); }
    // The artists this one is made of, in the library's get_children order.
    virtual std::vector<ArtistPtr> getChildren() const { return {}; }

    Axes *axes() const { return m_axes; }
    Figure *figure() const { return m_figure; }
    void setAxes(Axes *a) { m_axes = a; }
    void setFigure(Figure *f) { m_figure = f; }

    virtual void draw(Renderer &r) = 0;
    // About how many values a drawing goes through (points, paths, cells): what tells a long
    // drawing from a short one before it starts. Cheap: it makes no pass over the data.
    virtual std::size_t drawnValues() const { return 0; }
    // Whether the display point (pixels, y up) hits the artist within `radius` pixels.
    virtual bool contains(double x, double y, double radius) const;
    // The display box the artist covers on the last drawing (null when not drawn).
    virtual Bbox windowExtent() const { return m_extent; }

    // Removes the artist from its axes or figure; ValueError when it is not in one.
    void remove();
    void setRemover(std::function<void()> f) { m_remover = std::move(f); }

    // Alpha applied to a colour: the artist's alpha replaces the colour's own when set.
    QColor withAlpha(const QColor &c) const;

protected:
    bool m_visible = true;
    std::optional<double> m_alpha;
    double m_zorder = 1;
    QVariant m_zorderAsSet;  // the value set by name (an int stays an int)
    QString m_label;
    QVariant m_picker = false;
    bool m_clipOn = true;
    bool m_inLayout = true;
    TransformPtr m_transform;
    Dict m_props;
    bool m_stale = true;
    Axes *m_axes = nullptr;
    Figure *m_figure = nullptr;
    std::function<void()> m_remover;
    Bbox m_extent = Bbox::null();
};

// Clears the stale marks of an artist and everything below it (after a drawing).
void clearStale(Artist &root);
// Forgets, in an artist and everything below it, an axes or a figure that goes away or no longer
// holds them, so that a later change marks nothing that is gone.
void detachTree(Artist &root, const Axes *axes, const Figure *figure);

// Line style names: "-", "--", "-.", ":" and "None" in short form; long names accepted.
QString shortLineStyle(const QString &ls);  // ValueError for unknown styles
QString longLineStyle(const QString &ls);   // "solid", "dashed", "dashdot", "dotted", "None"
// The on/off pattern of a line style in points, scaled by the line width as the rc asks.
std::vector<double> dashPattern(const QString &ls, double linewidth);

}  // namespace tvn::plot
