/*
 * Turns the column table of the result row into Qt strings and finds cells and columns of a stored
 * table by the name that a field has there.
 */
#include "toolbox/resultrow.h"

#include "frame/frame.h"

namespace tvn::toolbox {

// Built on the first call and kept, so the reference stays valid.
const QStringList &resultColumns()
{
    static const QStringList names = [] {
        QStringList out;
        for (const ResultColumnSpec &c : kResultRowColumns)
            out << QString::fromLatin1(c.name);
        return out;
    }();
    return names;
}

QString resultColumnName(double ResultRow::*field)
{
    // A field outside the table has index -1, for which value() gives an empty name.
    return resultColumns().value(resultColumnIndex(field));
}

double resultCell(const Frame &table, double ResultRow::*field, qsizetype row)
{
    return table.column(resultColumnName(field)).number(row);
}

std::span<double> resultColumn(Frame &table, double ResultRow::*field)
{
    return table.column(resultColumnName(field)).mutableDoubles();
}

QString unitText(ColumnUnit unit, const QString &u)
{
    switch (unit) {
    case ColumnUnit::Trace:
        return u;
    case ColumnUnit::Ms:
        return QStringLiteral("ms");
    // The unit's first character serves as the prefix: "pA" gives "pC", "nA" gives "nC".
    case ColumnUnit::Charge:
        // an empty unit gives plain coulombs instead of failing
        return u.left(1) + QStringLiteral("C");
    case ColumnUnit::None:
        break;
    }
    return QString();
}

std::vector<std::pair<QString, QString>> extractionHead(const QString &u)
{
    std::vector<std::pair<QString, QString>> out;
    for (const ResultColumnSpec &c : kResultRowColumns)
        out.emplace_back(QString::fromLatin1(c.name), unitText(c.unit, u));
    return out;
}

}  // namespace tvn::toolbox
