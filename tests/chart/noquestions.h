#pragma once
// A chart prompter that answers every start question with Cancel's "no answer": charts built
// through it take their defaults and ask nothing.
#include <optional>

#include <QString>
#include <QStringList>

#include "chartdoc/plotdata.h"

namespace tvn::chart::testprompt {

class NoQuestions : public chartdoc::ChartPrompter {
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

}  // namespace tvn::chart::testprompt
