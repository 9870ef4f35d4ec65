#pragma once
// The editor of a scatter with marginal histograms: {scaterparm: the seven-key marker record,
// histxparm, histyparm: histogram records}, on the pages Scatter, HistX and HistY. A histogram
// record holds bins (a whole number, or a strategy name while "Auto" is checked), range, density,
// histtype, facecolor, edgecolor, linewidth, label, stacked (always false here), orientation and
// rwidth (the gap slider's tenths). The bin width box only shows (max - min) / bins, or -1 while
// "Auto" is checked. No element kind opens it; its form has no apply-to-all button, so only a
// host's call of applytoall sends its record.
#include "chart/elementeditors.h"
#include "chart/moreeditorforms.h"

namespace tvn::chart {

class Dotmarginform : public ElementEditor, public Ui_DotmarginformForm {
    Q_OBJECT
public:
    explicit Dotmarginform(const Dict &parm = {});
    void updatexbinwidth();
    void updateybinwidth();
    // The pages in order; KeyError for a missing key, ValueError for a marker the list lacks,
    // TypeError for bins that are neither a number nor a name, a range that is not two numbers or
    // an rwidth that is not a number. The pages before keep their new values. A text a list does
    // not offer leaves that list as it is.
    void writesetting() override;
    void writescsetting(const Dict &sc);
    void writehistxsetting(const Dict &hist);
    void writehistysetting(const Dict &hist);
    Dict readsetting() const override;
    Dict readscsetting() const;
    Dict readhistxsetting() const;
    Dict readhistysetting() const;

    ColorLayout *eccolor, *fccolor, *histXegcolor, *histXfccolor, *histYegcolor, *histYfccolor;

private:
    // One histogram page's widgets.
    struct HistPage {
        QLineEdit *label;
        QCheckBox *autoBins;
        QComboBox *strategy;
        QSpinBox *number;
        QDoubleSpinBox *width, *low, *high, *edgewidth;
        QSlider *gap;
        ColorLayout *edge, *face;
        QCheckBox *density;
        QComboBox *type, *orientation;
    };
    static void updateWidth(const HistPage &p);
    static void writeHist(const HistPage &p, const Dict &hist);
    static Dict readHist(const HistPage &p);

    LineControls m_marker;
    HistPage m_x{}, m_y{};
};

}  // namespace tvn::chart
