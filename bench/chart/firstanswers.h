#pragma once
// A chart prompter that takes every question's first answer: no dialog in a benchmark.

#include <optional>

#include <QStringList>

#include "chart/plotcharts.h"

namespace tvn::chart::bench {

class FirstAnswers : public chartdoc::ChartPrompter {
public:
    std::optional<QString> getItem(QWidget *, const QString &, const QString &, const QStringList &items,
                                   int current) override
    {
        return items.value(current);
    }
    std::optional<int> getInt(QWidget *, const QString &, const QString &, int value, int, int) override
    {
        return value;
    }
};

}  // namespace tvn::chart::bench
