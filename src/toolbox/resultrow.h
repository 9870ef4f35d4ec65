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

// The unit of a column: the trace's, none, ms or the trace's charge.
enum class ColumnUnit { Trace, None, Ms, Charge };

// A column of a named row of doubles: its name, its unit and the field it reads. A table of
// them spells a row's stored columns once.
template <class Row> struct NamedColumn {
    const char *name;
    ColumnUnit unit;
    double Row::*field;
};
using ResultColumnSpec = NamedColumn<ResultRow>;

// True when a table lists every field of its row once: a field left out, or listed twice, would
// silently never reach a stored file.
template <class Row, std::size_t N> constexpr bool coversEveryField(const std::array<NamedColumn<Row>, N> &table)
{
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = i + 1; j < N; ++j)
            if (table[i].field == table[j].field)
                return false;
    return sizeof(Row) == N * sizeof(double);
}

// Writes a row's fields in the table's order into `out` (N values).
template <class Row, std::size_t N>
void writeNamedRow(const Row &row, const std::array<NamedColumn<Row>, N> &table, double *out)
{
    for (std::size_t c = 0; c < N; ++c)
        out[c] = row.*table[c].field;
}

inline constexpr auto kResultRowColumns = std::to_array<ResultColumnSpec>({
    {"Baseline", ColumnUnit::Trace, &ResultRow::Baseline},
    {"Baseline_std", ColumnUnit::Trace, &ResultRow::Baseline_std},
    {"Current", ColumnUnit::Trace, &ResultRow::Current},
    {"I_I0", ColumnUnit::None, &ResultRow::I_I0},
    {"DeltaI", ColumnUnit::Trace, &ResultRow::DeltaI},
    {"DeltaI_I0", ColumnUnit::None, &ResultRow::DeltaI_I0},
    {"Time", ColumnUnit::Ms, &ResultRow::Time},
    {"Charge", ColumnUnit::Charge, &ResultRow::Charge},
    {"std", ColumnUnit::Trace, &ResultRow::stdev},
    {"InitialTime", ColumnUnit::Ms, &ResultRow::InitialTime},
    {"timediff", ColumnUnit::Ms, &ResultRow::timediff},
    {"tau1", ColumnUnit::Ms, &ResultRow::tau1},
    {"tau2", ColumnUnit::Ms, &ResultRow::tau2},
    {"signalLabel", ColumnUnit::None, &ResultRow::signalLabel},
    {"stageCount", ColumnUnit::None, &ResultRow::stageCount},
    {"stageindex", ColumnUnit::None, &ResultRow::stageindex},
    {"marker", ColumnUnit::None, &ResultRow::marker},
});

inline constexpr int kResultColumnCount = int(kResultRowColumns.size());
static_assert(coversEveryField(kResultRowColumns));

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

// The name of a field's column, for tables of other rows that carry a result column by its name.
consteval const char *resultName(double ResultRow::*field)
{
    return kResultRowColumns[std::size_t(resultColumnIndex(field))].name;
}

// Some of ResultRow's fields in a table's order: the columns a stage table or a detector fills.
using ResultFields = std::span<double ResultRow::*const>;
// All of them, in the table's order.
inline constexpr auto kResultFields = [] {
    std::array<double ResultRow::*, kResultRowColumns.size()> out{};
    for (std::size_t c = 0; c < out.size(); ++c)
        out[c] = kResultRowColumns[c].field;
    return out;
}();

// A unit's text for a trace's unit (an empty one still gives the charge unit "C").
QString unitText(ColumnUnit unit, const QString &traceUnit);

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
    writeNamedRow(row, kResultRowColumns, out);
}
inline ResultRow readResultRow(const double *values)
{
    ResultRow row;
    for (std::size_t c = 0; c < kResultRowColumns.size(); ++c)
        row.*kResultRowColumns[c].field = values[c];
    return row;
}

}  // namespace tvn::toolbox
