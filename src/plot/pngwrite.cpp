/*
 * Encodes an image as PNG in memory and hands it to the device in one write. The work runs in two
 * parallel passes that share one buffer of filtered rows: the first converts and filters, the
 * second deflates strip by strip. The second pass reads bytes written by neighbouring strips, so
 * it must not start before the first is done. A serial part then joins the strips in order,
 * combines their checksums and raises the errors the workers only recorded.
 */
#include "plot/pngwrite.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <zlib.h>

#include "base/errors.h"
#include "base/executor.h"

namespace tvn::plot {

namespace {

constexpr int kBytesPerPixel = 4;
constexpr std::size_t kWindow = 32768;        // deflate's window: each strip's dictionary
constexpr std::size_t kStripBytes = 1 << 17;  // filtered bytes per strip, at least one row

// Predicts a byte from its left (a), upper (b) and upper left (c) neighbours: the one nearest a +
// b - c wins. For 10, 20 and 15 the estimate is 15, the distances are 5, 5 and 0, and the result
// is 15. Ties go to a, then b; a PNG reader repeats the same choice, so the order of the tests
// must stay.
int paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// The filter of one row as PNG writers choose it: of the five, the one whose bytes, read as
// signed, sum to the least magnitude. `out` gets the filter type and the filtered bytes.
void filterRow(const uchar *row, const uchar *prev, std::size_t n, uchar *out, std::vector<uchar> &scratch)
{
    // Holds the four computed candidates one after another. Candidate 0 is the row itself, and the
    // loop below writes to 1 to 4 only, so the const_cast never leads to a write into the source.
    scratch.resize(4 * n);
    uchar *cand[5] = {const_cast<uchar *>(row), scratch.data(), scratch.data() + n, scratch.data() + 2 * n,
                      scratch.data() + 3 * n};
    auto left = [&](std::size_t i) { return i >= std::size_t(kBytesPerPixel) ? int(row[i - kBytesPerPixel]) : 0; };
    auto up = [&](std::size_t i) { return prev ? int(prev[i]) : 0; };
    auto upLeft = [&](std::size_t i) {
        return prev && i >= std::size_t(kBytesPerPixel) ? int(prev[i - kBytesPerPixel]) : 0;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const int x = row[i], a = left(i), b = up(i), c = upLeft(i);
        // The differences wrap modulo 256, as 3 - 5 becomes 254, and a reader's addition wraps
        // back. The sum further down counts that 254 as a magnitude of 2.
        cand[1][i] = uchar(x - a);
        cand[2][i] = uchar(x - b);
        cand[3][i] = uchar(x - ((a + b) >> 1));
        cand[4][i] = uchar(x - paeth(a, b, c));
    }
    int best = 0;
    std::uint64_t bestSum = ~std::uint64_t(0);
    for (int f = 0; f < 5; ++f) {
        std::uint64_t sum = 0;
        for (std::size_t i = 0; i < n; ++i)
            sum += cand[f][i] < 128 ? cand[f][i] : 256 - cand[f][i];
        // The strict comparison keeps the lower filter number on a tie, so an all-zero row stays
        // unfiltered.
        if (sum < bestSum) {
            bestSum = sum;
            best = f;
        }
    }
    out[0] = uchar(best);
    std::memcpy(out + 1, cand[best], n);
}

void putU32(QByteArray &b, quint32 v)
{
    const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    b.append(bytes, 4);
}

void putChunk(QByteArray &file, const char *type, const uchar *data, std::size_t n)
{
    putU32(file, quint32(n));
    // An offset and not a pointer, since the appends may move the buffer. It is taken after the
    // length because the checksum covers the type and the data but not the length.
    const qsizetype at = file.size();
    file.append(type, 4);
    if (n)
        file.append(reinterpret_cast<const char *>(data), qsizetype(n));
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef *>(file.constData() + at), uInt(n + 4));
    putU32(file, quint32(crc));
}

}  // namespace

void writePng(QIODevice *device, const QImage &img, int level)
{
    if (img.isNull())
        return;
    const int w = img.width(), h = img.height();
    const std::size_t rowBytes = std::size_t(w) * kBytesPerPixel, lineBytes = rowBytes + 1;
    // A row 1000 pixels wide takes 4001 bytes with its filter byte, so 32 rows make a strip. A row
    // longer than a strip's size still gets a strip of its own.
    const std::size_t rowsPerStrip = std::max<std::size_t>(1, kStripBytes / lineBytes);
    const std::size_t strips = (std::size_t(h) + rowsPerStrip - 1) / rowsPerStrip;
    // These three formats can be viewed in place, strip by strip. Others are converted whole
    // first: a view built from raw scan lines would lack the colour table of an indexed image.
    const QImage src = img.format() == QImage::Format_ARGB32_Premultiplied || img.format() == QImage::Format_ARGB32 ||
                               img.format() == QImage::Format_RGB32
                           ? img
                           : img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Each strip writes only its own range of rows here, so the workers need no lock.
    std::vector<uchar> filtered(lineBytes * std::size_t(h));
    struct Strip {
        std::vector<uchar> out;
        uLong adler = 1;
        std::size_t begin = 0, end = 0;  // in filtered bytes
        bool ok = true;
    };
    std::vector<Strip> parts(strips);
    // Each strip converts its rows (and the one above, which the filters read) to straight RGBA as
    // Qt converts a whole image for its writer, then filters them: no second copy of the image.
    parallelFor(strips, 1, [&](std::size_t s0, std::size_t s1) {
        std::vector<uchar> scratch;
        for (std::size_t s = s0; s < s1; ++s) {
            const int y0 = int(s * rowsPerStrip), y1 = int(std::min(std::size_t(h), (s + 1) * rowsPerStrip));
            // A strip's first row is filtered against the unfiltered row above it, so the view
            // starts one row early except at the top of the image.
            const int from = std::max(0, y0 - 1);
            const QImage view(src.constScanLine(from), w, y1 - from, src.bytesPerLine(), src.format());
            const QImage rgba =
                view.convertToFormat(src.hasAlphaChannel() ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888);
            for (int y = y0; y < y1; ++y)
                filterRow(rgba.constScanLine(y - from), y ? rgba.constScanLine(y - 1 - from) : nullptr, rowBytes,
                          filtered.data() + std::size_t(y) * lineBytes, scratch);
            parts[s].begin = std::size_t(y0) * lineBytes;
            parts[s].end = std::size_t(y1) * lineBytes;
        }
    });
    // every strip deflated on its own, primed with the bytes before it
    parallelFor(strips, 1, [&](std::size_t s0, std::size_t s1) {
        for (std::size_t s = s0; s < s1; ++s) {
            Strip &part = parts[s];
            const bool last = s + 1 == strips;
            z_stream zs{};
            // Negative window bits give raw deflate data without header or checksum; only so can
            // the strips' outputs be joined into one stream.
            if (deflateInit2(&zs, level, Z_DEFLATED, -15, 8, Z_FILTERED) != Z_OK) {
                part.ok = false;
                continue;
            }
            const std::size_t dict = std::min(kWindow, part.begin);
            if (dict)
                deflateSetDictionary(&zs, filtered.data() + part.begin - dict, uInt(dict));
            const std::size_t len = part.end - part.begin;
            part.out.resize(deflateBound(&zs, uLong(len)) + 64);
            zs.next_in = filtered.data() + part.begin;
            zs.avail_in = uInt(len);
            std::size_t done = 0;
            int rc = Z_OK;
            // A sync flush is complete once output room is left over, the last strip once the
            // stream's end is reported. Otherwise the buffer doubles and deflate goes on at
            // `done`; next_out is set anew each round because the resize may move the buffer.
            for (;;) {
                zs.next_out = part.out.data() + done;
                zs.avail_out = uInt(part.out.size() - done);
                rc = deflate(&zs, last ? Z_FINISH : Z_SYNC_FLUSH);
                done = part.out.size() - zs.avail_out;
                if (rc == Z_STREAM_ERROR || (last ? rc == Z_STREAM_END : zs.avail_out > 0))
                    break;
                part.out.resize(part.out.size() * 2);
            }
            deflateEnd(&zs);
            part.ok = rc != Z_STREAM_ERROR;
            part.out.resize(done);
            part.adler = adler32(1L, filtered.data() + part.begin, uInt(len));
        }
    });

    QByteArray file;
    file.reserve(qsizetype(64 + filtered.size() / 2));
    file.append("\x89PNG\r\n\x1a\n", 8);
    uchar ihdr[13] = {uchar(w >> 24),
                      uchar(w >> 16),
                      uchar(w >> 8),
                      uchar(w),
                      uchar(h >> 24),
                      uchar(h >> 16),
                      uchar(h >> 8),
                      uchar(h),
                      8,
                      6,
                      0,
                      0,
                      0};
    putChunk(file, "IHDR", ihdr, sizeof ihdr);
    if (img.dotsPerMeterX() > 0 && img.dotsPerMeterY() > 0) {
        const quint32 dx = quint32(img.dotsPerMeterX()), dy = quint32(img.dotsPerMeterY());
        const uchar phys[9] = {uchar(dx >> 24), uchar(dx >> 16), uchar(dx >> 8), uchar(dx), uchar(dy >> 24),
                               uchar(dy >> 16), uchar(dy >> 8),  uchar(dy),      1};
        putChunk(file, "pHYs", phys, sizeof phys);
    }
    // the zlib stream: header, the strips' deflate data in order, the checksum of all of it
    uLong adler = 1;
    // The header and the checksum that raw deflate leaves out are added by hand. Readers join the
    // data of consecutive IDAT chunks, so these pieces may stand in chunks of their own.
    std::vector<uchar> head = {0x78, 0x9c};
    putChunk(file, "IDAT", head.data(), head.size());
    for (const Strip &part : parts) {
        if (!part.ok)
            throw IOError(QStringLiteral("cannot write png image: compression failed"));
        // The combination needs the length of the strip before compression and depends on the
        // order of the strips.
        adler = adler32_combine(adler, part.adler, z_off_t(part.end - part.begin));
        if (!part.out.empty())
            putChunk(file, "IDAT", part.out.data(), part.out.size());
    }
    const uchar tail[4] = {uchar(adler >> 24), uchar(adler >> 16), uchar(adler >> 8), uchar(adler)};
    putChunk(file, "IDAT", tail, sizeof tail);
    putChunk(file, "IEND", nullptr, 0);
    if (device->write(file) != file.size())
        throw IOError(QStringLiteral("cannot write png image: %1").arg(device->errorString()));
}

}  // namespace tvn::plot
