#pragma once
// The result row most detectors, the step fits and the hand-made events write: a measured event
// or level by name. The table of its columns below is the one place their names, units and order
// are spelled; the result table, its header, the document's header table and the model file
// take them from here.
#include <array>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include <QString>
#include <QStringList>

namespace tvn {
class Frame;
}  // namespace tvn

namespace tvn::toolbox {

struct ResultRow {
    double Baseline = 0, Baseline_std = 0, Current = 0, I_I0 = 0, DeltaI = 0, DeltaI_I0 = 0, Time = 0, Charge = 0,
           stdev = 0, InitialTime = 0, timediff = 0, tau1 = -1, tau2 = -1, signalLabel = 0, stageCount = 1,
           stageindex = -1, marker = 0;
};

// A column of that table: its name, its unit (the trace's, none, ms or the trace's charge) and
// the field it reads.
struct ResultColumnSpec {
    const char *name;
    enum Unit { Trace, None, Ms, Charge } unit;
    double ResultRow::*field;
};

inline constexpr auto kResultRowColumns = std::to_array<ResultColumnSpec>({
    {"Baseline", ResultColumnSpec::Trace, &ResultRow::Baseline},
    {"Baseline_std", ResultColumnSpec::Trace, &ResultRow::Baseline_std},
    {"Current", ResultColumnSpec::Trace, &ResultRow::Current},
    {"I_I0", ResultColumnSpec::None, &ResultRow::I_I0},
    {"DeltaI", ResultColumnSpec::Trace, &ResultRow::DeltaI},
    {"DeltaI_I0", ResultColumnSpec::None, &ResultRow::DeltaI_I0},
    {"Time", ResultColumnSpec::Ms, &ResultRow::Time},
    {"Charge", ResultColumnSpec::Charge, &ResultRow::Charge},
    {"std", ResultColumnSpec::Trace, &ResultRow::stdev},
    {"InitialTime", ResultColumnSpec::Ms, &ResultRow::InitialTime},
    {"timediff", ResultColumnSpec::Ms, &ResultRow::timediff},
    {"tau1", ResultColumnSpec::Ms, &ResultRow::tau1},
    {"tau2", ResultColumnSpec::Ms, &ResultRow::tau2},
    {"signalLabel", ResultColumnSpec::None, &ResultRow::signalLabel},
    {"stageCount", ResultColumnSpec::None, &ResultRow::stageCount},
    {"stageindex", ResultColumnSpec::None, &ResultRow::stageindex},
    {"marker", ResultColumnSpec::None, &ResultRow::marker},
});

inline constexpr int kResultColumnCount = int(kResultRowColumns.size());

namespace detail {
constexpr bool everyFieldOnce()
{
    for (std::size_t i = 0; i < kResultRowColumns.size(); ++i)
        for (std::size_t j = i + 1; j < kResultRowColumns.size(); ++j)
            if (kResultRowColumns[i].field == kResultRowColumns[j].field)
                return false;
    return true;
}
}  // namespace detail
// a field left out of the table, or listed twice, would silently never reach a stored file
static_assert(sizeof(ResultRow) == kResultRowColumns.size() * sizeof(double) && detail::everyFieldOnce());

inline const auto &resultRowColumns()
{
    return kResultRowColumns;
}

// The position of a field's column in the table.
constexpr int resultColumnIndex(double ResultRow::*field)
{
    for (std::size_t c = 0; c < kResultRowColumns.size(); ++c)
        if (kResultRowColumns[c].field == field)
            return int(c);
    return -1;
}

// The column names in their order.
const QStringList &resultColumns();
// The name of a field's column.
QString resultColumnName(double ResultRow::*field);

// The cell of a field's column in a result or stage table (KeyError without that column), and
// that float64 column's values to write.
double resultCell(const Frame &table, double ResultRow::*field, qsizetype row);
std::span<double> resultColumn(Frame &table, double ResultRow::*field);

// The (name, unit) pairs of the table for a trace's unit text (an empty one still gives the
// charge unit "C").
std::vector<std::pair<QString, QString>> extractionHead(const QString &unit);

// Writes a row into `out` (kResultColumnCount values in the table's order) and reads one back.
inline void writeResultRow(const ResultRow &row, double *out)
{
    for (std::size_t c = 0; c < kResultRowColumns.size(); ++c)
        out[c] = row.*kResultRowColumns[c].field;
}
inline ResultRow readResultRow(const double *values)
{
    ResultRow row;
    for (std::size_t c = 0; c < kResultRowColumns.size(); ++c)
        row.*kResultRowColumns[c].field = values[c];
    return row;
}

}  // namespace tvn::toolbox
