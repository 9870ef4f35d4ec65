#pragma once
// Text and Annotation. The position is in the coordinates of the text's transform (data, axes or
// figure fraction); font, colour, rotation and alignment read back as set.
#include <optional>

#include "plot/artist.h"
#include "plot/colors.h"
#include "plot/fonts.h"

namespace tvn::plot {

// The box drawn behind a text ("bbox" keyword): style "square", "round", "round4", "sawtooth"...
struct TextBox {
    QString boxstyle = "square";
    double pad = 0.3;  // in font sizes
    QVariant facecolor = QStringLiteral("white");
    QVariant edgecolor = QStringLiteral("black");
    double linewidth = 1.0;
    QString linestyle = "-";
    std::optional<double> alpha;
};

QStringList boxStyleNames();
QStringList arrowStyleNames();
QStringList connectionStyleNames();

class Text : public Artist {
public:
    Text(double x = 0, double y = 0, QString text = {});
    QString className() const override { return QStringLiteral("Text"); }
    static const PropertyTable &propertyTable();
    const PropertyTable &properties() const override { return propertyTable(); }

    QString text() const { return m_text; }
    void setText(const QString &t)
    {
        m_text = t;
        markStale();
    }
    QPointF position() const { return {m_x, m_y}; }
    void setPosition(double x, double y)
    {
        m_x = x;
        m_y = y;
        markStale();
    }
    void setX(double x)
    {
        m_x = x;
        markStale();
    }
    void setY(double y)
    {
        m_y = y;
        markStale();
    }
    QVariant color() const { return m_color; }
    void setColor(const QVariant &c);
    // The font to change in place (marks the text stale).
    FontProperties &font()
    {
        markStale();
        return m_font;
    }
    const FontProperties &font() const { return m_font; }
    void setFont(const FontProperties &f)
    {
        m_font = f;
        markStale();
    }
    QString fontname() const { return m_font.resolvedFamily(); }
    double rotation() const { return m_rotation; }
    void setRotation(const QVariant &r);  // degrees, "horizontal" or "vertical"
    QString ha() const { return m_ha; }
    void setHa(const QString &ha);
    QString va() const { return m_va; }
    void setVa(const QString &va);
    std::optional<TextBox> bbox() const { return m_bbox; }
    void setBbox(std::optional<TextBox> b);  // ValueError for an unknown box style
    // Extra offset in points applied after the transform (labels and titles use it).
    void setOffsetPoints(double dx, double dy)
    {
        m_offX = dx;
        m_offY = dy;
        markStale();
    }

    void draw(Renderer &r) override;
    // The display box for a figure of the given dpi (without drawing).
    Bbox windowExtent(double dpi) const;
    Bbox windowExtent() const override { return m_extent; }
    // The anchor in display coordinates.
    QPointF anchor(double dpi) const;

protected:
    void drawBox(Renderer &r, const Bbox &textBox);
    double m_x, m_y;
    QString m_text;
    QVariant m_color;
    FontProperties m_font;
    double m_rotation = 0;
    QString m_ha = "left", m_va = "baseline";
    std::optional<TextBox> m_bbox;
    double m_offX = 0, m_offY = 0;
};
using TextPtr = std::shared_ptr<Text>;

// Arrow properties ("arrowprops").
struct ArrowProps {
    QString arrowstyle = "-|>";
    QString connectionstyle = "arc3";
    QVariant facecolor = QStringLiteral("black");
    QVariant edgecolor = QStringLiteral("black");
    double linewidth = 1.0;
    double shrinkA = 2, shrinkB = 2;  // points
    double mutationScale = 10;
};

class Annotation : public Text {
public:
    // Coordinate systems: "data", "axes fraction", "figure fraction", "figure pixels",
    // "axes pixels", "offset points" (xytext only).
    Annotation(QString text, QPointF xy, QString xycoords = "data");
    QString className() const override { return QStringLiteral("Annotation"); }
    QPointF xy() const { return m_xy; }
    void setXy(QPointF xy)
    {
        m_xy = xy;
        markStale();
    }
    QPointF xyann() const { return {m_x, m_y}; }
    void setXyann(QPointF p)
    {
        setPosition(p.x(), p.y());
        markStale();
    }
    QString xycoords() const { return m_xycoords; }
    QString textcoords() const { return m_textcoords; }
    void setXytext(QPointF p, const QString &coords);
    std::optional<ArrowProps> arrowprops() const { return m_arrow; }
    void setArrowprops(std::optional<ArrowProps> a);
    void draw(Renderer &r) override;

private:
    QPointF toDisplay(QPointF p, const QString &coords, double dpi) const;
    QPointF m_xy;
    QString m_xycoords, m_textcoords;
    std::optional<ArrowProps> m_arrow;
};

}  // namespace tvn::plot
