#include "cluster/dbscan.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "base/errors.h"
#include "base/executor.h"

namespace tvn::cluster {

namespace {

// Rows sorted into cells of a grid over the first (at most three) columns. In up to three
// columns the cell side is eps / sqrt(d), so any two rows of one cell are neighbours; with more
// columns it is eps and every candidate is checked.
struct Grid {
    using Key = std::array<std::int64_t, 3>;
    struct KeyHash {
        std::size_t operator()(const Key &k) const noexcept
        {
            std::uint64_t h = 1469598103934665603ULL;
            for (std::int64_t v : k)
                h = (h ^ std::uint64_t(v)) * 1099511628211ULL;
            return std::size_t(h);
        }
    };

    std::size_t dims = 0;                   // grid columns
    bool exact = false;                     // rows of one cell are all neighbours
    std::vector<std::size_t> start, rows;   // rows of cell c: rows[start[c] .. start[c + 1])
    std::vector<std::size_t> nstart, near;  // cells near cell c (itself included)
    std::vector<std::size_t> cellOf;        // the cell of each row
    std::vector<Key> keys;                  // each cell's grid coordinates
    double side = 0;

    Grid(const Samples &x, double eps)
    {
        const std::size_t n = x.rows, d = x.cols;
        dims = std::min<std::size_t>(d, 3);
        exact = d <= 3;
        side = exact ? eps / std::sqrt(double(d)) : eps;
        const std::int64_t reach = exact ? std::int64_t(std::ceil(std::sqrt(double(d)))) : 1;
        std::vector<double> low(dims, 0);
        for (std::size_t k = 0; k < dims; ++k) {
            low[k] = x.values[k];
            for (std::size_t i = 1; i < n; ++i)
                low[k] = std::min(low[k], x.values[i * d + k]);
        }
        std::unordered_map<Key, std::size_t, KeyHash> index;
        cellOf.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            Key key{0, 0, 0};
            for (std::size_t k = 0; k < dims; ++k)
                key[k] = std::int64_t(std::floor((x.values[i * d + k] - low[k]) / side));
            auto [it, fresh] = index.try_emplace(key, keys.size());
            if (fresh)
                keys.push_back(key);
            cellOf[i] = it->second;
        }
        const std::size_t cells = keys.size();
        start.assign(cells + 1, 0);
        for (std::size_t c : cellOf)
            ++start[c + 1];
        for (std::size_t c = 0; c < cells; ++c)
            start[c + 1] += start[c];
        rows.resize(n);
        std::vector<std::size_t> fill(start.begin(), start.end() - 1);
        for (std::size_t i = 0; i < n; ++i)  // rows stay in ascending order within a cell
            rows[fill[cellOf[i]]++] = i;
        nstart.assign(1, 0);
        const std::int64_t span = 2 * reach + 1;
        std::int64_t combos = 1;
        for (std::size_t k = 0; k < dims; ++k)
            combos *= span;
        for (std::size_t c = 0; c < cells; ++c) {
            for (std::int64_t o = 0; o < combos; ++o) {
                Key key = keys[c];
                std::int64_t rest = o;
                for (std::size_t k = 0; k < dims; ++k) {
                    key[k] += rest % span - reach;
                    rest /= span;
                }
                if (auto it = index.find(key); it != index.end())
                    near.push_back(it->second);
            }
            nstart.push_back(near.size());
        }
    }
};

// Whether two rows lie within the radius; stops summing once the sum is past it.
bool within(const Samples &x, std::size_t a, std::size_t b, double eps2)
{
    const double *p = x.values.data() + a * x.cols, *q = x.values.data() + b * x.cols;
    double s = 0;
    std::size_t k = 0;
    for (; k + 4 <= x.cols; k += 4) {
        const double t0 = p[k] - q[k], t1 = p[k + 1] - q[k + 1], t2 = p[k + 2] - q[k + 2], t3 = p[k + 3] - q[k + 3];
        s += t0 * t0 + t1 * t1 + t2 * t2 + t3 * t3;
        if (s > eps2)
            return false;
    }
    for (; k < x.cols; ++k)
        s += (p[k] - q[k]) * (p[k] - q[k]);
    return s <= eps2;
}

std::size_t findRoot(std::vector<std::size_t> &parent, std::size_t i)
{
    while (parent[i] != i) {
        parent[i] = parent[parent[i]];
        i = parent[i];
    }
    return i;
}

// The union-find the pieces of a parallel loop share: a root only ever changes from itself to a
// smaller root, and halving only moves a pointer up its own path, so every reader sees a valid
// forest.
class SharedForest {
public:
    explicit SharedForest(std::size_t n) : m_parent(n)
    {
        for (std::size_t i = 0; i < n; ++i)
            m_parent[i].store(i, std::memory_order_relaxed);
    }
    std::size_t find(std::size_t i)
    {
        for (;;) {
            std::size_t up = m_parent[i].load(std::memory_order_relaxed);
            if (up == i)
                return i;
            const std::size_t next = m_parent[up].load(std::memory_order_relaxed);
            if (next != up)
                m_parent[i].compare_exchange_weak(up, next, std::memory_order_relaxed);
            i = next;
        }
    }
    void unite(std::size_t a, std::size_t b)
    {
        for (;;) {
            a = find(a);
            b = find(b);
            if (a == b)
                return;
            if (a < b)
                std::swap(a, b);
            std::size_t expected = a;
            if (m_parent[a].compare_exchange_strong(expected, b, std::memory_order_acq_rel))
                return;
        }
    }

private:
    std::vector<std::atomic<std::size_t>> m_parent;
};

// More columns than the grid has: the rows are copied in cell order (candidates are read in one
// run instead of scattered over the matrix), every cell gets its box over all columns so a whole
// cell farther than the radius is skipped, and the core rows are joined in parallel.
std::vector<int> dbscanWide(const Samples &x, const Grid &grid, double eps2, std::size_t need)
{
    const std::size_t n = x.rows, d = x.cols, cells = grid.start.size() - 1;
    std::vector<double> xs(n * d), lo(cells * d), hi(cells * d);
    parallelFor(cells, 64, [&](std::size_t begin, std::size_t end) {
        for (std::size_t c = begin; c < end; ++c) {
            double *l = lo.data() + c * d, *h = hi.data() + c * d;
            for (std::size_t s = grid.start[c]; s < grid.start[c + 1]; ++s) {
                const double *from = x.values.data() + grid.rows[s] * d;
                std::copy(from, from + d, xs.data() + s * d);
                for (std::size_t k = 0; k < d; ++k) {
                    l[k] = s == grid.start[c] ? from[k] : std::min(l[k], from[k]);
                    h[k] = s == grid.start[c] ? from[k] : std::max(h[k], from[k]);
                }
            }
        }
    });
    const auto row = [&](std::size_t s) { return xs.data() + s * d; };
    const auto close = [&](const double *p, const double *q) {
        double t = 0;
        std::size_t k = 0;
        for (; k + 4 <= d; k += 4) {
            const double t0 = p[k] - q[k], t1 = p[k + 1] - q[k + 1], t2 = p[k + 2] - q[k + 2], t3 = p[k + 3] - q[k + 3];
            t += t0 * t0 + t1 * t1 + t2 * t2 + t3 * t3;
            if (t > eps2)
                return false;
        }
        for (; k < d; ++k)
            t += (p[k] - q[k]) * (p[k] - q[k]);
        return t <= eps2;
    };
    const auto reaches = [&](const double *p, std::size_t cell) {
        const double *l = lo.data() + cell * d, *h = hi.data() + cell * d;
        double t = 0;
        for (std::size_t k = 0; k < d; ++k) {
            const double g = std::max({l[k] - p[k], p[k] - h[k], 0.0});
            t += g * g;
            if (t > eps2)
                return false;
        }
        return true;
    };

    // core rows (in cell order), counting only up to min_samples
    std::vector<std::uint8_t> core(n, 0);
    parallelFor(cells, 16, [&](std::size_t begin, std::size_t end) {
        for (std::size_t c = begin; c < end; ++c) {
            if (cancelRequested())
                throw JobCancelled();
            for (std::size_t s = grid.start[c]; s < grid.start[c + 1]; ++s) {
                const double *p = row(s);
                std::size_t count = 0;
                for (std::size_t q = grid.nstart[c]; q < grid.nstart[c + 1] && count < need; ++q) {
                    const std::size_t cell = grid.near[q];
                    if (!reaches(p, cell))
                        continue;
                    for (std::size_t t = grid.start[cell]; t < grid.start[cell + 1] && count < need; ++t)
                        count += close(p, row(t));
                }
                core[s] = count >= need;
            }
        }
    });

    // each pair of core neighbours once: the later row of the own cell, or any row of a later cell
    SharedForest forest(n);
    parallelFor(cells, 16, [&](std::size_t begin, std::size_t end) {
        for (std::size_t c = begin; c < end; ++c) {
            if (cancelRequested())
                throw JobCancelled();
            for (std::size_t s = grid.start[c]; s < grid.start[c + 1]; ++s) {
                if (!core[s])
                    continue;
                const double *p = row(s);
                for (std::size_t q = grid.nstart[c]; q < grid.nstart[c + 1]; ++q) {
                    const std::size_t cell = grid.near[q];
                    if (cell < c || !reaches(p, cell))
                        continue;
                    for (std::size_t t = cell == c ? s + 1 : grid.start[cell]; t < grid.start[cell + 1]; ++t)
                        if (core[t] && forest.find(s) != forest.find(t) && close(p, row(t)))
                            forest.unite(s, t);
                }
            }
        }
    });

    // numbered as a row-order expansion numbers them: by the first core row of each cluster
    std::vector<std::size_t> at(n);
    for (std::size_t s = 0; s < n; ++s)
        at[grid.rows[s]] = s;
    std::vector<int> sorted(n, -1), number(n, -1);
    int next = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (const std::size_t s = at[i]; core[s]) {
            const std::size_t root = forest.find(s);
            if (number[root] < 0)
                number[root] = next++;
            sorted[s] = number[root];
        }
    // a border row joins the first cluster that reaches it: the lowest number among its core
    // neighbours
    std::vector<int> labels(n, -1);
    parallelFor(cells, 16, [&](std::size_t begin, std::size_t end) {
        for (std::size_t c = begin; c < end; ++c)
            for (std::size_t s = grid.start[c]; s < grid.start[c + 1]; ++s) {
                int best = sorted[s];
                if (!core[s]) {
                    const double *p = row(s);
                    for (std::size_t q = grid.nstart[c]; q < grid.nstart[c + 1]; ++q) {
                        const std::size_t cell = grid.near[q];
                        if (!reaches(p, cell))
                            continue;
                        for (std::size_t t = grid.start[cell]; t < grid.start[cell + 1]; ++t)
                            if (core[t] && (best < 0 || sorted[t] < best) && close(p, row(t)))
                                best = sorted[t];
                    }
                }
                labels[grid.rows[s]] = best;
            }
    });
    return labels;
}

// Any metric: each core row's neighbours found by a scan of every row, clusters grown from core
// rows in row order, a border row taken by the first cluster reaching it.
template <class Distance> std::vector<int> dbscanScan(const Samples &x, const DbscanOptions &options, Distance metric)
{
    const std::size_t n = x.rows, d = x.cols, need = options.minSamples;
    const double *v = x.values.data();
    std::vector<std::uint8_t> core(n, 0);
    parallelFor(n, 64, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            if (cancelRequested())
                throw JobCancelled();
            std::size_t count = 0;
            for (std::size_t j = 0; j < n && count < need; ++j)
                count += metric(v + i * d, v + j * d, d) <= options.eps;
            core[i] = count >= need;
        }
    });
    const std::size_t pieces = std::max<std::size_t>(1, std::min<std::size_t>(Executor::threadCount(), n / 4096));
    const std::size_t grain = (n + pieces - 1) / pieces;
    std::vector<std::vector<std::size_t>> found(pieces);
    std::vector<int> labels(n, -1);
    std::vector<std::size_t> stack;
    int next = 0;
    for (std::size_t seed = 0; seed < n; ++seed) {
        if (labels[seed] != -1 || !core[seed])
            continue;
        labels[seed] = next;
        stack.assign(1, seed);
        while (!stack.empty()) {
            const std::size_t i = stack.back();
            stack.pop_back();
            if (cancelRequested())
                throw JobCancelled();
            parallelFor(n, grain, [&](std::size_t begin, std::size_t end) {
                std::vector<std::size_t> &mine = found[begin / grain];
                mine.clear();
                for (std::size_t j = begin; j < end; ++j)
                    if (labels[j] == -1 && metric(v + i * d, v + j * d, d) <= options.eps)
                        mine.push_back(j);
            });
            for (const std::vector<std::size_t> &piece : found)
                for (std::size_t j : piece) {
                    labels[j] = next;
                    if (core[j])
                        stack.push_back(j);
                }
        }
        ++next;
    }
    return labels;
}

}  // namespace

std::vector<int> dbscan(const Samples &x, const DbscanOptions &options)
{
    if (!(options.eps > 0))
        throw ValueError("eps must be greater than 0");
    if (options.minSamples == 0)
        throw ValueError("min_samples must be at least 1");
    if (x.values.size() != x.rows * x.cols)
        throw ValueError("the sample matrix does not hold rows x cols values");
    for (double v : x.values)
        if (!std::isfinite(v))
            throw ValueError("Input contains NaN, infinity or a value too large for dtype('float64').");
    const std::size_t n = x.rows;
    if (n == 0)
        return {};
    if (!options.metric.euclidean())
        return withMetric(options.metric, [&](auto distance) { return dbscanScan(x, options, distance); });
    const double eps2 = options.eps * options.eps;
    const std::size_t need = options.minSamples;
    const Grid grid(x, options.eps);
    if (!grid.exact)
        return dbscanWide(x, grid, eps2, need);
    const std::size_t cells = grid.start.size() - 1;

    // core rows: counting stops at min_samples, so dense regions cost little, and no neighbour
    // list is ever kept
    std::vector<std::uint8_t> core(n, 0);
    parallelFor(cells, 16, [&](std::size_t begin, std::size_t end) {
        for (std::size_t c = begin; c < end; ++c) {
            if (cancelRequested())
                throw JobCancelled();
            const std::size_t own = grid.start[c + 1] - grid.start[c];
            for (std::size_t r = grid.start[c]; r < grid.start[c + 1]; ++r) {
                const std::size_t i = grid.rows[r];
                if (own >= need) {
                    core[i] = 1;
                    continue;
                }
                std::size_t count = 0;
                for (std::size_t q = grid.nstart[c]; q < grid.nstart[c + 1] && count < need; ++q) {
                    const std::size_t cell = grid.near[q];
                    if (cell == c) {
                        count += own;
                        continue;
                    }
                    for (std::size_t s = grid.start[cell]; s < grid.start[cell + 1] && count < need; ++s)
                        count += within(x, i, grid.rows[s], eps2);
                }
                core[i] = count >= need;
            }
        }
    });

    // clusters: core rows joined with their core neighbours
    std::vector<std::size_t> parent(n);
    for (std::size_t i = 0; i < n; ++i)
        parent[i] = i;
    {
        // the core rows of one cell form one cluster; two cells join when any pair of their core
        // rows are neighbours. Nearer cells go first, so most farther pairs are joined already.
        std::vector<std::size_t> first(cells, n);
        for (std::size_t c = 0; c < cells; ++c)
            for (std::size_t r = grid.start[c]; r < grid.start[c + 1]; ++r) {
                const std::size_t i = grid.rows[r];
                if (!core[i])
                    continue;
                if (first[c] == n)
                    first[c] = i;
                else
                    parent[i] = first[c];
            }
        std::int64_t reach = 0;
        for (std::size_t c = 0; c < cells; ++c)
            for (std::size_t q = grid.nstart[c]; q < grid.nstart[c + 1]; ++q)
                for (std::size_t k = 0; k < grid.dims; ++k)
                    reach = std::max(reach, std::abs(grid.keys[grid.near[q]][k] - grid.keys[c][k]));
        for (std::int64_t ring = 1; ring <= reach; ++ring)
            for (std::size_t c = 0; c < cells; ++c) {
                if (cancelRequested())
                    throw JobCancelled();
                if (first[c] == n)
                    continue;
                for (std::size_t q = grid.nstart[c]; q < grid.nstart[c + 1]; ++q) {
                    const std::size_t o = grid.near[q];
                    if (o <= c || first[o] == n)
                        continue;
                    std::int64_t cheb = 0;
                    double gap2 = 0;  // the least squared distance the two cells allow
                    for (std::size_t k = 0; k < grid.dims; ++k) {
                        const std::int64_t dk = std::abs(grid.keys[o][k] - grid.keys[c][k]);
                        cheb = std::max(cheb, dk);
                        gap2 += std::pow(double(std::max<std::int64_t>(dk - 1, 0)) * grid.side, 2);
                    }
                    if (cheb != ring || gap2 > eps2)
                        continue;
                    const std::size_t ra = findRoot(parent, first[c]), rb = findRoot(parent, first[o]);
                    if (ra == rb)
                        continue;
                    bool joined = false;
                    for (std::size_t a = grid.start[c]; a < grid.start[c + 1] && !joined; ++a) {
                        const std::size_t i = grid.rows[a];
                        if (!core[i])
                            continue;
                        for (std::size_t b = grid.start[o]; b < grid.start[o + 1] && !joined; ++b)
                            joined = core[grid.rows[b]] && within(x, i, grid.rows[b], eps2);
                    }
                    if (joined)
                        parent[std::max(ra, rb)] = std::min(ra, rb);
                }
            }
    }

    // numbered as a row-order expansion numbers them: by the first core row of each cluster
    std::vector<int> labels(n, -1), number(n, -1);
    int next = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (core[i]) {
            const std::size_t root = findRoot(parent, i);
            if (number[root] < 0)
                number[root] = next++;
            labels[i] = number[root];
        }
    // a border row joins the first cluster that reaches it: the lowest number among its core
    // neighbours
    parallelFor(cells, 16, [&](std::size_t begin, std::size_t end) {
        for (std::size_t c = begin; c < end; ++c)
            for (std::size_t r = grid.start[c]; r < grid.start[c + 1]; ++r) {
                const std::size_t i = grid.rows[r];
                if (core[i])
                    continue;
                int best = -1;
                for (std::size_t q = grid.nstart[c]; q < grid.nstart[c + 1]; ++q) {
                    const std::size_t cell = grid.near[q];
                    for (std::size_t s = grid.start[cell]; s < grid.start[cell + 1]; ++s) {
                        const std::size_t j = grid.rows[s];
                        if (core[j] && (best < 0 || labels[j] < best) && within(x, i, j, eps2))
                            best = labels[j];
                    }
                }
                labels[i] = best;
            }
    });
    return labels;
}

}  // namespace tvn::cluster
