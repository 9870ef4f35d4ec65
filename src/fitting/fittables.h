#pragma once
// The table of a fit's parameters (name, value, standard error, then the r-squared row) and its
// three text forms: tab-separated for the clipboard, an HTML table for the report area and a
// pipe table for the Markdown log, each laid out as the data-frame tools the reports follow.
#include <vector>

#include <QString>

#include "fit/parameters.h"

namespace tvn::fitting {

struct ParameterRow {
    QString name;
    double value = 0;
    double stderror = 0;  // NaN where the fit estimated none
};

// One row per parameter in the set's order (derived ones included), then ("rsquared", r2, 0).
std::vector<ParameterRow> parameterTable(const fit::Parameters &params, double rsquared);

// "\tname\tvalue\tstderr\n0\tslope\t1.99...\t0.0121...\n": shortest round-trip numbers, a
// missing error as an empty field.
QString tableClipboardText(const std::vector<ParameterRow> &rows);
// An HTML table with the row numbers first; numbers with six decimals per column (or exponents
// when a column holds very small values), names escaped.
QString tableHtml(const std::vector<ParameterRow> &rows);
// A pipe table with the row numbers first, numbers in the shortest general form aligned on
// their decimal points.
QString tableMarkdown(const std::vector<ParameterRow> &rows);

}  // namespace tvn::fitting
