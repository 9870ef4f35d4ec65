#pragma once
// The current-voltage analysis figure: a non-blocking top-level window of four panels (I-V curve
// with the branch fits, differential conductance, its derivative, rectification factor).
#include <vector>

#include <QString>

#include "dsp/ivanalysis.h"

class QCustomPlot;

namespace tvn::dspui {

// Builds and shows the window (deleted when closed) and returns it. Legend and axis texts keep
// their math-text form in the graphs' "label" property and are shown with Unicode sub- and
// superscripts. The window title is "I-V analysis_" followed by `title` ("None" when empty).
QCustomPlot *showIvAnalysis(const std::vector<double> &vols, const std::vector<double> &currents,
                            const dsp::IvAnalysis &analysis, const QString &title);

// The plain-text rendering of the math-text labels used here ("$G^+ = 2.00 \, nS$" -> "G⁺ = 2.00 nS").
QString mathTextToPlain(QString text);

}  // namespace tvn::dspui
