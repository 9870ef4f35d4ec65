#pragma once
// The column statistics of the statistics dialog: peak to peak, percentile (linear, q on 0..100),
// median, mean, standard deviation and variance, over the columns (axis 0), the rows (axis 1) or
// every cell (no axis). Peak to peak, median and percentile give NaN where a value is missing;
// mean, deviation and variance skip missing values (divisor n). Only numeric columns are read.
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "frame/buffer.h"
#include "frame/frame.h"

namespace tvn::sheet {

enum class Statistic { Ptp, Percentile, Median, Mean, Std, Var };

struct StatResult {
    ColumnVector<double> values;  // one per column (axis 0), per row (axis 1), or one
    QStringList keys;             // for axis 0: the column keys (positions for median, percentile)
    QString name;
    std::optional<int> axis;
};

// The first column that is not numeric, or an empty text.
QString firstNonNumeric(const Frame &data);
// TypeError for a column that is not numeric.
StatResult computeStatistic(const Frame &data, Statistic kind, std::optional<int> axis, double q = 0,
                            const QString &name = QString());

}  // namespace tvn::sheet
