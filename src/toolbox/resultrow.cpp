#include "toolbox/resultrow.h"

#include "frame/frame.h"

namespace tvn::toolbox {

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

std::vector<std::pair<QString, QString>> extractionHead(const QString &u)
{
    std::vector<std::pair<QString, QString>> out;
    for (const ResultColumnSpec &c : kResultRowColumns) {
        const QString unit = c.unit == ResultColumnSpec::Trace    ? u
                             : c.unit == ResultColumnSpec::Ms     ? QStringLiteral("ms")
                             : c.unit == ResultColumnSpec::Charge ? u.left(1) + QStringLiteral("C")
                                                                  : QString();
        out.emplace_back(QString::fromLatin1(c.name), unit);
    }
    return out;
}

}  // namespace tvn::toolbox
