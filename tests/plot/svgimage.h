#pragma once
// An SVG text drawn by Qt's renderer on white, to compare a file with the raster drawing.
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QSize>
#include <QSvgRenderer>

namespace tvn::plottest {

// Null when the text is not SVG the renderer reads.
inline QImage svgImage(const QByteArray &svg, QSize size)
{
    QSvgRenderer r(svg);
    if (!r.isValid())
        return {};
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    r.render(&p);
    p.end();
    return img;
}

}  // namespace tvn::plottest
