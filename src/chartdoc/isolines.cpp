#include "chartdoc/isolines.h"

#include <algorithm>
#include <cmath>

#include "base/dictread.h"
#include "base/errors.h"
#include "chartdoc/chartutils.h"
#include "h5/frame.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"
#include "plot/colorbar.h"
#include "plot/colormaps.h"
#include "plot/colors.h"
#include "plot/figure.h"
#include "plot/pyformat.h"

namespace tvn::chartdoc {

namespace {

// Label fonts come from records and files; a text this large is no label any more.
constexpr double kMaxLabelSize = 1000;

QString sameMinus(QString s)
{
    return s.replace(QChar(0x2212), QLatin1Char('-'));
}

plot::FontProperties fontOf(const QVariant &v)
{
    const auto font = recordArg(v, "font");
    if (!font)
        throw TypeError(QStringLiteral("'font' must be a record, not None"));
    plot::FontProperties f;
    f.setSize(10);
    if (const QVariant *family = font->find("family"))
        f.setFamily(*family);
    if (const QVariant *style = font->find("style"))
        f.setStyle(requireText(*style, "style"));
    if (const QVariant *weight = font->find("weight"))
        f.setWeight(*weight);
    if (const QVariant *size = font->find("size")) {
        const double s = requireNumber(*size, "size");
        if (!(s > 0 && s <= kMaxLabelSize))
            throw ValueError(QStringLiteral("font size must lie in (0, %1], not %2").arg(kMaxLabelSize).arg(s));
        f.setSize(s);
    }
    return f;
}

}  // namespace

// ---- what both kinds share ----

plot::ContourSetPtr Contourelement::drawSet(const plot::NormalizePtr &norm)
{
    plot::ContourOptions o;
    o.norm = norm;
    o.cmapObject = plot::getCmap(QStringLiteral("jet"), 256);
    return filled() ? m_ax->contourf(m_z, m_rows, m_cols, {}, o) : m_ax->contour(m_z, m_rows, m_cols, {}, o);
}

void Contourelement::draw()
{
    const auto cols = columns("z");
    const int ncols = int(cols.size()), nrows = cols.empty() ? 0 : int(cols.front()->size());
    std::vector<double> z(size_t(nrows) * size_t(ncols));
    for (int c = 0; c < ncols; ++c) {
        const plot::SharedValues &col = *cols[size_t(c)];
        for (int r = 0; r < nrows; ++r)
            z[size_t(r) * size_t(ncols) + size_t(c)] = col[size_t(r)];
    }
    m_z = std::move(z);
    m_rows = nrows;
    m_cols = ncols;
    // a linear norm without limits: they follow the levels, as the colour bar's cells do
    m_set = drawSet(std::make_shared<plot::Normalize>());
    // a redrawn element (undo of a removal) keeps how its labels were coloured; its record says the rest
    const bool follow = m_labelsFollowLevels;
    m_labels.reset();
    m_labelValues.clear();
    try {
        placeLabels(QString(), QStringLiteral("#000000ff"));
        m_labelsFollowLevels = follow;
        m_barOptions = defaultGridBar();
        m_colorbar = m_ax->figure()->colorbar(m_set, m_ax, m_barOptions);
    } catch (...) {
        // a set that cannot be labelled or given its bar leaves nothing behind
        takeLabelsOff();
        m_set->remove();
        m_set.reset();
        throw;
    }
    ownDrawn();
}

Dict Contourelement::readRecord() const
{
    Dict out = gridColourRecord(*m_set, m_barOptions, m_colorbar.get());
    // The record's norm spans the values themselves, not the limits the levels gave the drawing,
    // so a reopened or copied contour colours by the data's own range. Empty cells (the padding of
    // a ragged sheet) are skipped: with them both limits would be NaN and the reopened chart
    // would draw no colour at all.
    double lo = INFINITY, hi = -INFINITY;
    for (double v : m_z)
        if (std::isfinite(v)) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    if (lo <= hi) {
        Dict value;
        value.insert("vmax", hi);
        value.insert("vmin", lo);
        Dict norm;
        norm.insert("normtype", QStringLiteral("Normalize"));
        norm.insert("value", value.toVariant());
        out.insert("norm", norm.toVariant());
    }
    const Dict drawn = drawnKeys();
    for (auto it = drawn.begin(); it != drawn.end(); ++it)
        out.insert(it.key(), it.value());
    return out;
}

std::optional<Contourelement::LabelLook> Contourelement::labelLook(const Dict &parm, bool withColour)
{
    const QVariant *v = parm.find("clabelparm");
    if (!v || isNone(*v))
        return std::nullopt;
    const auto rec = recordArg(*v, "clabelparm");
    LabelLook look;
    look.fmt = readText(*rec, "fmt");
    look.font = fontOf(requiredValue(*rec, "font"));
    if (withColour) {
        look.color = requiredValue(*rec, "color");
        plot::toRgba(look.color);  // ValueError for what is no colour
    }
    return look;
}

std::vector<QString> Contourelement::labelTexts(const QString &fmt, const std::vector<double> &values)
{
    std::vector<QString> out;
    out.reserve(values.size());
    for (double v : values)
        out.push_back(plot::percentFormat(fmt, v));
    return out;
}

void Contourelement::placeLabels(const QString &fmt, const QVariant &color)
{
    plot::ClabelOptions o;
    o.fontsize = 10;
    o.inlineGaps = false;
    o.fmt = fmt;
    o.colors = color;
    const std::vector<plot::TextPtr> made = m_ax->clabel(*m_set, o);
    // the set lists every label it was given; these are the last ones
    const std::vector<double> &values = m_set->labelCValues();
    m_labelValues.assign(values.end() - std::ptrdiff_t(made.size()), values.end());
    m_labels = made;
    m_labelsFollowLevels = !color.isValid();
}

void Contourelement::takeLabelsOff()
{
    if (m_labels)
        for (const plot::TextPtr &t : *m_labels)
            if (t->axes())
                t->remove();
    m_labels.reset();
    m_labelValues.clear();
}

void Contourelement::applyColours(const GridColourLook &look, const Dict &parm)
{
    setquadmeshparm(*m_set, m_set, m_ax, look, parm, m_colorbar, m_barOptions);
    if (!m_labels)
        return;
    const std::vector<plot::Rgba> colours = m_set->tcolors();
    const std::vector<double> &levels = m_set->levels();
    for (size_t i = 0; i < m_labels->size(); ++i) {
        const plot::TextPtr &t = (*m_labels)[i];
        t->setAlpha(look.alpha);
        if (!m_labelsFollowLevels || colours.empty())
            continue;
        const auto at = std::find(levels.begin(), levels.end(), m_labelValues[i]);
        if (at != levels.end())
            t->setColor(QVariant(colours[size_t(at - levels.begin()) % colours.size()].toTuple()));
    }
}

void Contourelement::restyleLabels(const std::vector<QString> &texts, const LabelLook &look)
{
    if (!m_labels)
        return;
    for (size_t i = 0; i < m_labels->size(); ++i) {
        plot::Text &t = *(*m_labels)[i];
        // the engine writes minus signs as the typeset minus; a printf form gives the hyphen
        if (i < texts.size() && sameMinus(t.text()) != texts[i])
            t.setText(texts[i]);
        t.setFont(look.font);
        if (look.color.isValid()) {
            t.setColor(look.color);
            m_labelsFollowLevels = false;
        }
    }
}

void Contourelement::ownDrawn()
{
    m_artists.clear();
    own(m_set);
    if (m_labels)
        for (const plot::TextPtr &t : *m_labels)
            own(t);
    setName(m_name);
}

void Contourelement::save(const h5::Group &group) const
{
    const auto z = columns("z");
    h5::PyDictItems info = elementInfo(artisttype(), m_name, m_parm, m_ax);
    h5::putFrame(group, QStringLiteral("zdata"), frameOf(z, z.empty() ? 0 : z.front()->size()));
    writeElementInfo(group, artisttype(), std::move(info));
}

std::function<void()> Contourelement::stage(plot::Axes *ax, const h5::Group &group)
{
    const Dict info = storedInfo(group);
    const QString name = readText(info, "name");
    const h5::FrameData zf = h5::getFrame(group, QStringLiteral("zdata"));
    Columns data;
    for (const std::vector<double> &col : float64Columns(zf, QStringLiteral("element '%1': zdata").arg(name)))
        data.push_back({"z", col});
    if (data.size() < 2 || zf.rows() < 2)
        throw FormatError(QStringLiteral("element '%1': zdata holds %2 x %3 values, a contour needs 2 x 2")
                              .arg(name)
                              .arg(zf.rows())
                              .arg(data.size()));
    const auto parm = recordArg(requiredValue(info, "plotparm"), "plotparm");
    m_name = name;
    m_ax = ax;
    m_data = std::move(data);
    return [this, name, parm] {
        draw();
        m_parm = readRecord();
        applyStoredLook(name, parm);
    };
}

// ---- the lines ----

Dict Isolines::drawnKeys() const
{
    return utils::getQuadContourSetparm(*m_set, m_colorbar.get(), m_labels ? &*m_labels : nullptr);
}

void Isolines::applyRecord(const Dict &parm)
{
    // everything that can be refused is read before the drawing changes
    const GridColourLook look = gridColourLook(parm, m_barOptions);
    const Dict line = requiredRecord(parm, "clineparm");
    const double width = requireNumber(requiredValue(line, "linewidth"), "linewidth");
    if (!std::isfinite(width) || width < 0)
        throw ValueError(QStringLiteral("linewidth must be a non-negative number, not %1").arg(width));
    const QString style = requireText(requiredValue(line, "linestyle"), "linestyle");
    plot::ContourSet{}.setLinestyles({style});  // ValueError for a style the lines cannot take
    const std::optional<LabelLook> labels = labelLook(parm, false);
    std::vector<QString> texts;
    if (labels)
        // labels are remade in the new fmt; keeping the old texts would make a changed fmt do nothing
        texts = labelTexts(labels->fmt, m_labels ? m_labelValues : m_set->levels());

    if (m_labels && !labels) {
        // labels off: a set without them, drawn with the record's norm (a log norm picks log levels)
        plot::ContourSetPtr fresh = drawSet(look.norm);
        takeLabelsOff();
        m_set->remove();
        m_set = fresh;
    } else if (!m_labels && labels) {
        // placed without a colour: they take their lines' colours
        placeLabels(labels->fmt, QVariant());
        texts.clear();
    }
    applyColours(look, parm);
    m_set->setLinewidths({width});
    m_set->setLinestyles({style});
    if (labels)
        restyleLabels(texts, *labels);
    ownDrawn();
}

}  // namespace tvn::chartdoc
