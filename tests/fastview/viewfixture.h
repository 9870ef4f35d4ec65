#pragma once
// A trace view drawn offscreen with its axis rect filling the whole image, so image column c is
// pixel column c of the data area.
#include <memory>
#include <vector>

#include <QImage>

#include "fastview/tracecurve.h"
#include "fastview/traceplot.h"

namespace tvn::fastview::testing {

struct View {
    explicit View(int width = 400, int height = 200) : w(width), h(height)
    {
        plot.resize(w, h);
        plot.axisRect()->setAutoMargins(QCP::msNone);
        plot.axisRect()->setMargins(QMargins(0, 0, 0, 0));
        plot.xAxis->setVisible(false);
        plot.yAxis->setVisible(false);
        plot.xAxis->grid()->setVisible(false);
        plot.yAxis->grid()->setVisible(false);
        plot.setBackground(Qt::white);
        curve = plot.addTrace();
        curve->setPen(QPen(Qt::black, 1));
    }
    void show(std::vector<float> data, double rate)
    {
        samples = std::make_shared<const std::vector<float>>(std::move(data));
        curve->setSamples(SampleSource(std::span<const float>(*samples), samples), rate);
    }
    QImage render() { return plot.toPixmap(w, h).toImage().convertToFormat(QImage::Format_RGB32); }
    // Rows of the topmost and bottommost pixel of column x darker than dark, or {-1, -1} when
    // blank.
    static std::pair<int, int> ink(const QImage &img, int x, int dark = 128)
    {
        int top = -1, bottom = -1;
        for (int y = 0; y < img.height(); ++y)
            if (qGray(img.pixel(x, y)) < dark) {
                if (top < 0)
                    top = y;
                bottom = y;
            }
        return {top, bottom};
    }

    int w, h;
    TracePlot plot;
    TraceCurve *curve = nullptr;
    std::shared_ptr<const std::vector<float>> samples;
};

}  // namespace tvn::fastview::testing
