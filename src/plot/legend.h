#pragma once
// The axes legend: entries for lines, patches and collections, placed by a location code (0-10,
// 0 = "best": the place that covers the least data) or by an (x, y) pair in axes fractions (what
// a drag leaves), in one or more columns, with frame, font and label colours.
#include <vector>

#include "plot/artist.h"
#include "plot/fonts.h"
#include "plot/text.h"

namespace tvn::plot {

class Axes;

// Location names and their codes: "best" 0, "upper right" 1, ... "center" 10.
int legendLocCode(const QVariant &loc);  // ValueError for unknown names or codes
QStringList legendLocNames();

class Legend : public Artist {
public:
    Legend(Axes *parent, std::vector<ArtistPtr> handles, QStringList labels);
    QString className() const override { return QStringLiteral("Legend"); }
    static const PropertyTable &propertyTable();
    const PropertyTable &properties() const override { return propertyTable(); }
    // The title, then the entry texts.
    std::vector<ArtistPtr> getChildren() const override;

    // The location as the library keeps it: an int code, or an (x, y) pair after a drag.
    QVariant loc() const { return m_loc; }
    void setLoc(const QVariant &loc);
    int ncols() const { return m_ncols; }
    void setNcols(int n);
    FontProperties &prop()
    {
        markStale();
        return m_prop;
    }
    QVariant labelcolor() const { return m_labelcolor; }
    void setLabelcolor(const QVariant &c);  // None, "linecolor", "markerfacecolor", "markeredgecolor" or a colour
    bool frameOn() const { return m_frameon; }
    void setFrameOn(bool b)
    {
        m_frameon = b;
        markStale();
    }
    double framealpha() const { return m_framealpha; }
    void setFramealpha(double a)
    {
        m_framealpha = a;
        markStale();
    }
    QVariant facecolor() const { return m_facecolor; }
    void setFacecolor(const QVariant &c);
    QVariant edgecolor() const { return m_edgecolor; }
    void setEdgecolor(const QVariant &c);
    QString title() const { return m_title->text(); }
    void setTitle(const QString &t)
    {
        m_title->setText(t);
        markStale();
    }
    bool draggable() const { return m_draggable; }
    void setDraggable(bool d)
    {
        m_draggable = d;
        markStale();
    }
    const std::vector<ArtistPtr> &handles() const { return m_handles; }
    // Other entries for the same legend: its place, columns, font, colours, frame and title stay.
    void setEntries(std::vector<ArtistPtr> handles, const QStringList &labels);
    std::vector<TextPtr> texts() const { return m_texts; }

    // Box in display pixels for a dpi (placement included).
    Bbox extent(double dpi);
    void draw(Renderer &r) override;
    bool contains(double x, double y, double radius) const override;
    // Moves the legend by a display offset and keeps the place as an axes-fraction pair.
    void dragBy(double dx, double dy);
    // The location code "best" resolved to on the last layout.
    int resolvedLoc() const { return m_resolved; }

private:
    struct Layout {
        double width = 0, height = 0;
        std::vector<QPointF> handleOrigins;  // bottom-left of every handle box, relative to the legend
        std::vector<QPointF> textAnchors;
        double fontPx = 10, handleW = 20, handleH = 7;
    };
    void makeTexts(const QStringList &labels);
    Layout computeLayout(double dpi) const;
    Bbox placed(const Layout &lay, int code, double dpi) const;
    int bestLoc(const Layout &lay, double dpi) const;
    QColor textColor(std::size_t i) const;
    void drawHandle(Renderer &r, const ArtistPtr &h, double x, double y, double w, double hgt, double fontPx);

    Axes *m_parent;
    std::vector<ArtistPtr> m_handles;
    std::vector<TextPtr> m_texts;
    QVariant m_loc;
    int m_ncols = 1;
    FontProperties m_prop;
    QVariant m_labelcolor;
    bool m_frameon;
    double m_framealpha;
    QVariant m_facecolor, m_edgecolor;
    TextPtr m_title;
    bool m_draggable = false;
    int m_resolved = 1;
    Bbox m_lastBox = Bbox::null();
};

}  // namespace tvn::plot
