#pragma once
// How much of a box of a rendered figure is inked (visibly off white), and the ink's mean colour:
// the drawing tests compare ours with the plotting library's picture by it.
#include <cstddef>

#include <QImage>
#include <QRect>

namespace tvn::plottest {

struct Ink {
    double share = 0;  // inked pixels / pixels
    double r = 0, g = 0, b = 0;
};

inline Ink inkIn(const QImage &src, const QRect &box)
{
    const QImage img = src.convertToFormat(QImage::Format_RGB32);
    Ink k;
    std::size_t inked = 0, total = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QRgb p = img.pixel(x, y);
            ++total;
            if (qRed(p) + qGreen(p) + qBlue(p) > 3 * 245)
                continue;
            ++inked;
            k.r += qRed(p);
            k.g += qGreen(p);
            k.b += qBlue(p);
        }
    k.share = total ? double(inked) / double(total) : 0;
    if (inked) {
        k.r /= double(inked);
        k.g /= double(inked);
        k.b /= double(inked);
    }
    return k;
}

}  // namespace tvn::plottest
