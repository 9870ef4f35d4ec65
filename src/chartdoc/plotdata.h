#pragma once
// The data a chart is drawn from: sheet columns by role ("X", "Y", "yerr", "label", "color",
// "size"), as the sheet's selection or the recording view hands them over, or the time-frequency
// record of a short-time analysis. And the questions some charts ask before they draw (the chart
// windows answer them with input dialogs: chart/dialogprompter.h).
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include <QList>
#include <QString>
#include <QStringList>

#include "base/dict.h"
#include "base/errors.h"
#include "base/ordereddict.h"
#include "core/sheetgrid.h"
#include "plot/values.h"

class QWidget;

namespace tvn::chartdoc {

// Role -> columns, in the order the roles were given.
struct PlotData {
    OrderedDict<QString, QList<TvnSeriers>> roles;

    bool has(const QString &role) const { return roles.contains(role); }
    QList<TvnSeriers> get(const QString &role) const { return roles.value(role); }
    void set(const QString &role, QList<TvnSeriers> columns) { roles.insert(role, std::move(columns)); }
};

// A short-time analysis: ampls rows are frequencies, columns times; extent (t0, t1, f0, f1); the
// signal it was made from (may be empty) and its sampling rate.
struct TimeFreqData {
    std::vector<std::vector<double>> ampls;
    std::array<double, 4> extent{};
    std::vector<double> y;
    double fs = 0;
};

// What a chart is drawn from: columns by role, a short-time analysis, or (for the distribution
// and grid kinds) the selected columns as one sheet, every row kept.
struct PlotInput {
    PlotData data;
    std::optional<TimeFreqData> timefreq;
    std::shared_ptr<const Sheetgrid> sheet = nullptr;
};

// The user's own Cancel of a start dialog: the chart is closed without a message.
class PlotCancelled : public ValueError {
public:
    PlotCancelled() : ValueError(QStringLiteral("Cancel plot")) {}
};

// The plot data of a map role -> QList<TvnSeriers> (other values are left out).
PlotData plotDataOf(const Dict &map);
// The time-frequency record of {"image": rows, "extent": [4 numbers], "fs": rate[, "y": values]}.
// ValueError for a record of another shape, a ragged image, a non-finite extent or fs <= 0.
TimeFreqData timeFreqOf(const Dict &map);

// A column's values as numbers (texts that are no numbers become NaN).
std::vector<double> valuesOf(const TvnSeriers &s);
// The same values held without a copy where the column is float64: the chart shares the sheet's
// cells, which the sheet copies out before it writes them.
plot::SharedValues sharedValuesOf(const TvnSeriers &s);
// Refuses, naming the column, what a number axis cannot place, so that no empty chart is drawn
// from it: a text cell from row `from` on that is no number (`v`: the cells as numbers), or a
// column of date-times.
void refuseNonNumbers(const Column &col, std::span<const double> v, const QString &name, qsizetype from = 0);
// The same refusal for a column not read as numbers yet (a column of numbers or truth values
// passes unread).
void refuseNonNumberColumn(const Column &col, const QString &name, qsizetype from = 0);
// The column's long name ("" when the header has none) and unit.
QString longnameOf(const TvnSeriers &s);
QString unitOf(const TvnSeriers &s);

// The questions a chart asks while it draws; a null answer is Cancel.
class ChartPrompter {
public:
    virtual ~ChartPrompter() = default;
    virtual std::optional<QString> getItem(QWidget *parent, const QString &title, const QString &label,
                                           const QStringList &items, int current) = 0;
    virtual std::optional<int> getInt(QWidget *parent, const QString &title, const QString &label, int value,
                                      int minimum, int maximum) = 0;
    // The start settings of the pies of one pie chart (explode, autopct, pctdistance, shadow,
    // normalize, labeldistance, startangle, radius) for `wedges` wedges; null is Cancel. Without
    // a dialog of its own a prompter answers with the form's initial settings.
    virtual std::optional<Dict> pieStart(QWidget *parent, int wedges);
    // The start settings of a box chart {notch, showmeans, vert}; null is Cancel, which draws
    // the boxes notched, upright and with their means. Without a dialog of its own a prompter
    // answers Cancel.
    virtual std::optional<Dict> boxStart(QWidget *parent);
    // The start settings of a colour mesh (xlabel, ylabel, trs, annot, fmt); null is Cancel,
    // which ends the chart. Without a dialog of its own a prompter answers Cancel.
    virtual std::optional<Dict> meshStart(QWidget *parent);
};

// A prompter that answers every question with Cancel's "no answer": a chart drawn through it
// takes its defaults and asks nothing.
class NoAnswers final : public ChartPrompter {
public:
    std::optional<QString> getItem(QWidget *, const QString &, const QString &, const QStringList &, int) override
    {
        return std::nullopt;
    }
    std::optional<int> getInt(QWidget *, const QString &, const QString &, int, int, int) override
    {
        return std::nullopt;
    }
};

// The pie start settings a fresh start form shows.
Dict defaultPieStart();

}  // namespace tvn::chartdoc
