#pragma once
// The listed colour-map dialog: turns a list of n colours into n new ones, either the list itself
// ("fromFig") or n entries of a named colour map taken from its start, from its end or spread
// evenly over it, with one opacity for all, under a live preview strip. getValue runs it
// window-modal and hands back "#rrggbbaa" texts, or nothing when it was cancelled.
#include <optional>
#include <vector>

#include <QDialog>
#include <QStringList>
#include <QVariant>

#include "plot/colormaps.h"
#include "plot/colors.h"
#ifndef Q_MOC_RUN
#include "ui_huestripform.h"
#endif

namespace tvn::widgets {

// The preview: one patch per colour, left to right, over the white of a figure.
class HuestripPreview : public QWidget {
    Q_OBJECT
public:
    explicit HuestripPreview(QWidget *parent = nullptr);
    void setColors(std::vector<plot::Rgba> colors);
    const std::vector<plot::Rgba> &colors() const { return m_colors; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<plot::Rgba> m_colors;
};

class MplListColor : public QDialog, public Ui_Huestripform {
    Q_OBJECT
public:
    // IndexError for an empty list; ValueError for an entry that is not a colour (no dialog).
    explicit MplListColor(QWidget *parent = nullptr, const QVariantList &listcolor = {});

    // The colours handed in, never changed.
    const QVariantList listcolor;
    int colornum() const { return int(listcolor.size()); }
    // The slider's opacity, 0 to 1.
    double alpha() const { return slider_alpha->value() / 100.0; }
    // The current colours as "#rrggbbaa" texts (computed anew at each read).
    QStringList colorlist() const { return updatecolorlist(); }
    QStringList updatecolorlist() const;
    // Every colour with the slider's opacity in place of its own.
    QStringList updatealpha(const QVariantList &colors) const;
    // The current colours as a listed map.
    plot::ColormapPtr getcmap() const;
    // The chosen colours when accepted, nothing otherwise.
    std::optional<QStringList> getValue();
    HuestripPreview *canvas;

public slots:
    void initui();
    void updatelabel();
    void updateplot();
    void getcolor() {}

signals:
    // Declared for callers that listen; the dialog hands its colours back by getValue.
    void fontSignal(const QVariantMap &value);

private:
    // The colours before the opacity: the list itself or the map entries as RGBA tuples.
    QVariantList chosenColors() const;
};

}  // namespace tvn::widgets
