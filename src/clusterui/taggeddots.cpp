#include "clusterui/taggeddots.h"

#include <map>
#include <span>
#include <vector>

#include <QLoggingCategory>

#include "base/errors.h"
#include "plot/axes.h"
#include "plot/collections.h"
#include "plot/lines.h"

Q_LOGGING_CATEGORY(lcTaggedDots, "tvn.cluster.plot")

namespace tvn::clusterui {

std::vector<double> columnNumbers(const TvnSeriers &column)
{
    const Column &values = column.data().values;
    if (values.dtype() == DType::DateTime64 || values.dtype() == DType::Category)
        throw TypeError(QStringLiteral("cannot plot a column of type %1").arg(values.dtypeName()));
    const Column f = values.dtype() == DType::Float64 ? values : values.astype(DType::Float64);
    const std::span<const double> v = f.doubles();
    return std::vector<double>(v.begin(), v.end());
}

void plotLabelledScatter(plot::Figure &figure, const ScatterData &data)
{
    figure.clear();
    if (data.X.isEmpty() || data.Y.isEmpty())
        throw ValueError(QStringLiteral("one X and Y must be selected at least!"));
    if (data.label.isEmpty())
        qCWarning(lcTaggedDots) << "no label data is selected! Maybe you could use scatter to plot this datasets.";
    const int pairs = int(std::min(data.X.size(), data.Y.size()));
    for (int p = 0; p < pairs; ++p) {
        plot::Axes *ax = figure.addSubplot(pairs, 1, p + 1);
        const std::vector<double> x = columnNumbers(data.X[p]), y = columnNumbers(data.Y[p]);
        const std::size_t n = std::min(x.size(), y.size());
        ax->setXlabel(data.X[p].label());
        ax->setYlabel(data.Y[p].label());
        if (data.label.isEmpty()) {
            ax->scatter(std::vector<double>(x.begin(), x.begin() + long(n)),
                        std::vector<double>(y.begin(), y.begin() + long(n)));
            continue;
        }
        const Column &labels = data.label.front().data().values;
        const Column codes = labels.dtype() == DType::Int64 ? labels : labels.astype(DType::Int64);
        const std::span<const std::int64_t> code = codes.int64s();
        std::map<std::int64_t, std::pair<std::vector<double>, std::vector<double>>> groups;
        for (std::size_t i = 0; i < std::min(n, code.size()); ++i) {
            auto &[gx, gy] = groups[code[i]];
            gx.push_back(x[i]);
            gy.push_back(y[i]);
        }
        int colour = 0;
        std::vector<plot::ArtistPtr> handles;
        QStringList names;
        for (auto &[value, points] : groups) {
            const QString c = QStringLiteral("C%1").arg(colour++ % 10);
            plot::ScatterOptions options;
            options.c = c;
            options.label = QStringLiteral("label_%1").arg(value);
            ax->scatter(points.first, points.second, options);
            // the legend shows each group by a marker of its colour
            auto handle = std::make_shared<plot::Line2D>();
            handle->setMarker(QStringLiteral("o"));
            handle->setLinestyle(QStringLiteral("None"));
            handle->setColor(c);
            handles.push_back(handle);
            names << options.label;
        }
        ax->legend(handles, names);
    }
}

}  // namespace tvn::clusterui
