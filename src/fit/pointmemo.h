#pragma once
// Values that depend on the points alone (x!, log x), which a model would otherwise make again at
// every evaluation of a fit. A short fit evaluates the same few pieces of x over and over, so each
// thread keeps the values of a few pieces it has met twice and hands them out again while a piece
// is the same to the bit (at most four pieces of up to 8192 points: half a megabyte a thread). The
// pieces of long fits go to whichever thread is free and are seldom met twice by one thread; they
// cost a look at a few addresses.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <span>
#include <vector>

namespace tvn::fit {

class PointMemo {
public:
    // The points of the longest piece kept (a longer one would cost what it saves, and memory).
    static constexpr std::size_t kPoints = std::size_t(1) << 13;

    // Fills out[0, x.size()) with f's values over x and returns f's flag: f(x, out) writes them
    // and returns a flag of its own (true: some point needed a slow path), both kept with them.
    template <class F> bool fill(std::span<const double> x, double *out, F &&f)
    {
        const std::size_t n = x.size();
        Piece *met = nullptr;
        for (Piece &p : m_pieces)
            if (p.where == x.data() && p.seen == n)
                met = &p;
        if (met && met->kept && std::memcmp(x.data(), met->x.data(), n * sizeof(double)) == 0) {
            std::copy(met->values.begin(), met->values.end(), out);
            met->used = ++m_clock;
            return met->flag;
        }
        const bool flag = f(x, out);
        if (!met) {
            // a piece met for the first time takes the place of the one used longest ago
            met = &*std::min_element(m_pieces.begin(), m_pieces.end(),
                                     [](const Piece &a, const Piece &b) { return a.used < b.used; });
            drop(*met);
            met->where = x.data();
            met->seen = n;
        } else if (n <= kPoints) {
            // met again: kept from now on
            met->x.assign(x.begin(), x.end());
            met->values.assign(out, out + n);
            met->flag = flag;
            met->kept = true;
        }
        met->used = ++m_clock;
        return flag;
    }

private:
    struct Piece {
        const double *where = nullptr;
        std::size_t seen = 0, used = 0;
        bool kept = false, flag = false;
        std::vector<double> x, values;
    };
    // its buffers stay for the next piece in its place
    static void drop(Piece &p)
    {
        p.kept = false;
        p.x.clear();
        p.values.clear();
    }

    std::array<Piece, 4> m_pieces;
    std::size_t m_clock = 0;
};

}  // namespace tvn::fit
