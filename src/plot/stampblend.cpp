#include "plot/stampblend.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/executor.h"

namespace tvn::plot {

namespace {

// src over dst for premultiplied pixels.
inline QRgb over(QRgb src, QRgb dst)
{
    const quint32 ia = 255 - qAlpha(src);
    if (ia == 0)
        return src;
    quint32 rb = (dst & 0x00ff00ff) * ia + 0x00800080;
    rb = ((rb + ((rb >> 8) & 0x00ff00ff)) >> 8) & 0x00ff00ff;
    quint32 ag = ((dst >> 8) & 0x00ff00ff) * ia + 0x00800080;
    ag = (ag + ((ag >> 8) & 0x00ff00ff)) & 0xff00ff00;
    return src + (rb | ag);
}

// src over dst along a row. Four pixels at a time compute exactly what over() computes per pixel:
// each channel's product stays below 2^16, and a blank source pixel leaves dst as it was.
inline void overRow(const QRgb *src, QRgb *dst, int n)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128i half = _mm_set1_epi16(0x80), full = _mm_set1_epi16(255), zero = _mm_setzero_si128();
    auto scale = [&](__m128i v, __m128i f) {
        const __m128i t = _mm_add_epi16(_mm_mullo_epi16(v, f), half);
        return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    };
    for (; x + 4 <= n; x += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + x));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(dst + x));
        __m128i a = _mm_srli_epi32(s, 24);
        a = _mm_sub_epi16(full, _mm_or_si128(a, _mm_slli_epi32(a, 16)));  // 255 - alpha in each half
        const __m128i lo = scale(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi32(a, a));
        const __m128i hi = scale(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi32(a, a));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + x), _mm_add_epi8(_mm_packus_epi16(lo, hi), s));
    }
#endif
    for (; x < n; ++x)
        if (src[x])
            dst[x] = over(src[x], dst[x]);
}

}  // namespace

void blendInTiles(QImage &target, const QRect &cr, const std::vector<Placed> &placed, const std::vector<Stamp> &stamps)
{
    constexpr int kTile = 64;
    const int tilesX = (cr.width() + kTile - 1) / kTile, tilesY = (cr.height() + kTile - 1) / kTile;
    const std::size_t tiles = std::size_t(tilesX) * std::size_t(tilesY);
    // the tiles a point touches, as a range of columns and rows (empty when it misses cr)
    auto range = [&](const Placed &p, int &tx0, int &tx1, int &ty0, int &ty1) {
        const Stamp &st = stamps[p.stamp];
        const int x0 = std::max(p.x + st.dx, cr.left()) - cr.left(), y0 = std::max(p.y + st.dy, cr.top()) - cr.top();
        const int x1 = std::min(p.x + st.dx + st.w, cr.right() + 1) - cr.left();
        const int y1 = std::min(p.y + st.dy + st.h, cr.bottom() + 1) - cr.top();
        if (x0 >= x1 || y0 >= y1)
            return false;
        tx0 = x0 / kTile;
        tx1 = (x1 - 1) / kTile;
        ty0 = y0 / kTile;
        ty1 = (y1 - 1) / kTile;
        return true;
    };
    // a counting sort by tile in parallel pieces of points: each piece writes its points to slots
    // of its own, after those of earlier pieces in every tile
    constexpr std::size_t kPiece = std::size_t(1) << 16;
    const std::size_t pieces = (placed.size() + kPiece - 1) / kPiece;
    std::vector<std::uint32_t> slot(pieces * tiles, 0);
    auto eachTile = [&](std::size_t piece, auto &&f) {
        const std::size_t k1 = std::min(placed.size(), (piece + 1) * kPiece);
        for (std::size_t k = piece * kPiece; k < k1; ++k) {
            int tx0, tx1, ty0, ty1;
            if (range(placed[k], tx0, tx1, ty0, ty1))
                for (int ty = ty0; ty <= ty1; ++ty)
                    for (int tx = tx0; tx <= tx1; ++tx)
                        f(placed[k], std::size_t(ty) * std::size_t(tilesX) + std::size_t(tx));
        }
    };
    parallelFor(pieces, 1, [&](std::size_t c0, std::size_t c1) {
        for (std::size_t c = c0; c < c1; ++c)
            eachTile(c, [&](const Placed &, std::size_t t) { ++slot[c * tiles + t]; });
    });
    std::vector<std::uint32_t> start(tiles + 1, 0);
    std::uint32_t total = 0;
    for (std::size_t t = 0; t < tiles; ++t) {
        start[t] = total;
        for (std::size_t c = 0; c < pieces; ++c) {
            const std::uint32_t count = slot[c * tiles + t];
            slot[c * tiles + t] = total;
            total += count;
        }
    }
    start[tiles] = total;
    // the points themselves are copied into the tiles: a tile then reads its points in a row
    // instead of one scattered cache line each
    std::vector<Placed> order(total);
    parallelFor(pieces, 1, [&](std::size_t c0, std::size_t c1) {
        for (std::size_t c = c0; c < c1; ++c)
            eachTile(c, [&](const Placed &p, std::size_t t) { order[slot[c * tiles + t]++] = p; });
    });
    uchar *bits = target.bits();
    const qsizetype bpl = target.bytesPerLine();
    parallelFor(tiles, 1, [&](std::size_t t0, std::size_t t1) {
        for (std::size_t t = t0; t < t1; ++t) {
            const int left = cr.left() + int(t % std::size_t(tilesX)) * kTile;
            const int top = cr.top() + int(t / std::size_t(tilesX)) * kTile;
            const int right = std::min(left + kTile, cr.right() + 1), bottom = std::min(top + kTile, cr.bottom() + 1);
            for (std::uint32_t o = start[t]; o < start[t + 1]; ++o) {
                const Placed &p = order[o];
                const Stamp &st = stamps[p.stamp];
                const int px = p.x + st.dx, py = p.y + st.dy;
                const int x0 = std::max(px, left), x1 = std::min(px + st.w, right);
                const int y0 = std::max(py, top), y1 = std::min(py + st.h, bottom);
                for (int y = y0; y < y1; ++y)
                    overRow(st.bits + qsizetype(y - py) * st.w + (x0 - px),
                            reinterpret_cast<QRgb *>(bits + qsizetype(y) * bpl) + x0, x1 - x0);
            }
        }
    });
}

}  // namespace tvn::plot
