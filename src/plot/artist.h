#pragma once
// The base of everything drawn in a figure: visibility, alpha, z-order, label, picker, clipping,
// transform, free user properties (the charts attach their own names), and removal from the
// container that holds the artist.
#include <functional>
#include <memory>
#include <optional>

#include <QHash>
#include <QString>
#include <QVariant>

#include "plot/renderer.h"
#include "plot/transforms.h"

namespace tvn::plot {

class Axes;
class Figure;

class Artist {
public:
    virtual ~Artist() = default;
    virtual QString className() const = 0;

    bool visible() const { return m_visible; }
    void setVisible(bool v) { m_visible = v; }
    std::optional<double> alpha() const { return m_alpha; }
    void setAlpha(std::optional<double> a);
    double zorder() const { return m_zorder; }
    void setZorder(double z) { m_zorder = z; }
    QString label() const { return m_label; }
    void setLabel(const QString &l) { m_label = l; }
    // false/true, or a pick radius in points (a number).
    QVariant picker() const { return m_picker; }
    void setPicker(const QVariant &p) { m_picker = p; }
    bool clipOn() const { return m_clipOn; }
    void setClipOn(bool c) { m_clipOn = c; }
    bool inLayout() const { return m_inLayout; }
    void setInLayout(bool b) { m_inLayout = b; }
    TransformPtr transform() const { return m_transform ? m_transform : identityTransform(); }
    bool isTransformSet() const { return bool(m_transform); }
    void setTransform(TransformPtr t) { m_transform = std::move(t); }

    // Free properties of the application ("obname", "tvnlabel", ...).
    QVariant property(const QString &name) const { return m_props.value(name); }
    void setProperty(const QString &name, const QVariant &v) { m_props.insert(name, v); }
    bool hasProperty(const QString &name) const { return m_props.contains(name); }

    Axes *axes() const { return m_axes; }
    Figure *figure() const { return m_figure; }
    void setAxes(Axes *a) { m_axes = a; }
    void setFigure(Figure *f) { m_figure = f; }

    virtual void draw(Renderer &r) = 0;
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
    QString m_label;
    QVariant m_picker = false;
    bool m_clipOn = true;
    bool m_inLayout = true;
    TransformPtr m_transform;
    QHash<QString, QVariant> m_props;
    Axes *m_axes = nullptr;
    Figure *m_figure = nullptr;
    std::function<void()> m_remover;
    Bbox m_extent = Bbox::null();
};
using ArtistPtr = std::shared_ptr<Artist>;

// Line style names: "-", "--", "-.", ":" and "None" in short form; long names accepted.
QString shortLineStyle(const QString &ls);  // ValueError for unknown styles
QString longLineStyle(const QString &ls);   // "solid", "dashed", "dashdot", "dotted", "None"
// The on/off pattern of a line style in points, scaled by the line width as the rc asks.
std::vector<double> dashPattern(const QString &ls, double linewidth);

}  // namespace tvn::plot
