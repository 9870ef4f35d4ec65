#pragma once
// PNG output of a drawn figure: 8-bit RGBA rows, filtered and deflated in parallel strips on the
// executor. The strips make one zlib stream (each ends on a byte boundary with a sync flush and
// starts with the previous 32 KiB as its dictionary), so any PNG reader reads the file and the
// compression stays that of one stream at the same level.
#include <QIODevice>
#include <QImage>

namespace tvn::plot {

// zlib's default level, the one the reference's PNG writer uses.
constexpr int kPngLevel = 6;

// Writes `img` (any format; converted to straight RGBA as Qt's own writer converts it) with its
// resolution. IOError when the device refuses the bytes; nothing is written for a null image.
void writePng(QIODevice *device, const QImage &img, int level = kPngLevel);

}  // namespace tvn::plot
