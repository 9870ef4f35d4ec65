#pragma once
// A chart prompter that takes every question's first answer: no dialog in a benchmark.

#include <optional>

#include <QStringList>

#include "chart/plotcharts.h"

namespace tvn::chart::bench {

class FirstAnswers : public chartdoc::ChartPrompter {
public:
    // A colour mesh on the cell positions unless another start is given; boxes take what a
    // cancelled start gives.
    explicit FirstAnswers(Dict meshStart = Dict{{"xlabel", "None"},
                                                {"ylabel", "RowIndex"},
                                                {"annot", false},
                                                {"fmt", ".2g"},
                                                {"trs", false}})
        : m_mesh(std::move(meshStart))
    {
    }
    std::optional<QString> getItem(QWidget *, const QString &, const QString &, const QStringList &items,
                                   int current) override
    {
        return items.value(current);
    }
    std::optional<int> getInt(QWidget *, const QString &, const QString &, int value, int, int) override
    {
        return value;
    }
    std::optional<Dict> meshStart(QWidget *) override { return m_mesh; }

private:
    Dict m_mesh;
};

}  // namespace tvn::chart::bench
