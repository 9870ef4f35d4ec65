#pragma once
// The elements drawn as one 3-D line on a three-dimensional axes: the line through points
// (kind "line3d", record: the eleven line keys) and the cloud of unconnected markers (kind
// "scatter3d", record: the seven marker keys). Each keeps its x, y, z values and the long names
// and units that label the three axes when it is created. Figure-file group: "artistinfo"
// (objtype, name, plotparm, axobname), "artisttype" and the frame "xyzdata" of x, y, z (columns
// 0, 1, 2); long names and units are not stored.
#include <memory>
#include <vector>

#include <QStringList>

#include "chartdoc/chartelement.h"
#include "plot/axes3d.h"

namespace tvn::chartdoc {

class Spaceline : public ChartElement {
public:
    // Draws the points into `ax` (a 3-D axes; ValueError otherwise and for lengths that differ),
    // labels the three axes "name/unit" and takes the drawn look as the record.
    void create(plot::Axes *ax, std::vector<double> x, std::vector<double> y, std::vector<double> z,
                const QStringList &longnames = {}, const QStringList &units = {});

    void setName(const QString &name) override;
    void remove() override;
    void restore() override;
    Dict plotparm() const override { return m_parm; }
    // A record the line refuses (a missing key, a bad value) changes nothing and throws.
    void setPlotparm(const Dict &parm) override;
    ElementPtr copy(plot::Axes *target) const override;
    void save(const h5::Group &group) const override;
    std::function<void()> stage(plot::Axes *ax, const h5::Group &group) override;
    std::vector<plot::ArtistPtr> artists() const override { return {m_line}; }

    const std::shared_ptr<plot::Line3D> &line() const { return m_line; }
    const std::vector<double> &xdata() const { return m_x; }
    const std::vector<double> &ydata() const { return m_y; }
    const std::vector<double> &zdata() const { return m_z; }
    QStringList longnames() const { return m_longnames; }
    QStringList units() const { return m_units; }
    // "name/unit" of axis 0, 1, 2 (the name alone without a unit).
    QString axisLabel(int i) const;
    // The drawn look as a fresh record.
    virtual Dict detectsetupter() const = 0;

protected:
    virtual void drawLine() = 0;
    virtual void applyRecord(const Dict &parm) = 0;
    // Whether a copy keeps the long names and units (a line's copy starts from the defaults).
    virtual bool copyKeepsNames() const = 0;
    void draw(plot::Axes *ax);
    std::shared_ptr<plot::Line3D> m_line;
    std::vector<double> m_x, m_y, m_z;
    QStringList m_longnames{QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")};
    QStringList m_units{QString(), QString(), QString()};
    Dict m_parm;
    bool m_removed = false;
};

class Spacecurve : public Spaceline {
public:
    Spacecurve() { m_name = QStringLiteral("line3d0"); }
    QString artisttype() const override { return QStringLiteral("line3d"); }
    Dict detectsetupter() const override;

protected:
    void drawLine() override;
    void applyRecord(const Dict &parm) override;
    bool copyKeepsNames() const override { return false; }
};

class Spacedots : public Spaceline {
public:
    Spacedots() { m_name = QStringLiteral("sc3d0"); }
    QString artisttype() const override { return QStringLiteral("scatter3d"); }
    Dict detectsetupter() const override;

protected:
    void drawLine() override;
    void applyRecord(const Dict &parm) override;
    bool copyKeepsNames() const override { return true; }
};

// The 3-D axes `ax` is, or a ValueError naming the kind that needs one.
plot::Axes3D *requireAxes3d(plot::Axes *ax, const QString &kind);

}  // namespace tvn::chartdoc
