/*
 * Groups rows by density and returns one label per row, -1 for rows in no chosen cluster. Each row
 * first gets a core distance, which sets a lower bound on the weights of a spanning tree; the
 * tree's edges, taken lightest first, become a binary merge tree. That is condensed so that only a
 * split with two sides of at least minClusterSize rows opens new clusters, and a subset of these
 * is chosen by stability or as leaves. Each stage reads arrays the one before filled, so their
 * order is fixed.
 */
#include "cluster/hdbscan.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>

#include "base/errors.h"
#include "base/executor.h"
#include "cluster/rowscan.h"

namespace tvn::cluster {

namespace {

// A child below n is a row leaving the cluster, with size 1; a child of n or more is a new cluster
// with its row count. Lambda is the inverse of the merge height, so it grows with density.
struct Edge {
    std::size_t parent, child;
    double lambda;
    std::size_t size;
};

// The k-th smallest distance from row i to every row, itself (0) included.
template <class Distance>
double kthDistance(const Metric &metric, Distance distance, const double *v, std::size_t n, std::size_t d,
                   std::size_t i, std::size_t k, std::vector<double> &scratch)
{
    if (metric.euclidean())
        return std::sqrt(kthSquaredDistance(v, n, d, i, k, scratch));
    scratch.resize(n);
    for (std::size_t j = 0; j < n; ++j)
        scratch[j] = distance(v + i * d, v + j * d, d);
    // Needs 1 <= k <= n. The call reorders scratch, which is why the distances are refilled for
    // every row.
    std::nth_element(scratch.begin(), scratch.begin() + std::ptrdiff_t(k - 1), scratch.end());
    return scratch[k - 1];
}

}  // namespace

std::vector<std::int64_t> hdbscan(const Samples &x, const HdbscanOptions &options)
{
    const std::size_t n = x.rows, d = x.cols;
    checkSamples(x);
    if (options.minClusterSize < 2)
        throw ValueError("Min cluster size must be greater than one");
    // With one row, k would end up as 1 below and ask for the second smallest of a single
    // distance.
    if (n == 1)
        return {-1};
    // min_samples neighbours besides the row itself, at most every other row
    std::size_t k = options.minSamples ? options.minSamples : options.minClusterSize;
    // With n = 4 and 5 wanted, k becomes 3, and the k + 1 passed below is 4: the row itself plus
    // every other row.
    k = std::max<std::size_t>(1, std::min(k, n - 1));
    const double *v = x.values.data();

    std::vector<double> core(n);
    withMetric(options.metric, [&](auto distance) {
        blockedRows(n, 8192, 256, [&](std::size_t begin, std::size_t end) {
            std::vector<double> scratch;
            for (std::size_t i = begin; i < end; ++i)
                core[i] = kthDistance(options.metric, distance, v, n, d, i, k + 1, scratch);
        });
    });

    // Prim's tree over the mutual reachability, from row 0
    struct Link {
        std::size_t a, b;
        double w;
    };
    std::vector<Link> mst;
    mst.reserve(n - 1);
    std::vector<char> inTree(n, 0);
    std::vector<double> best(n, std::numeric_limits<double>::infinity());
    std::vector<std::size_t> from(n, 0);
    std::size_t current = 0;
    inTree[0] = 1;
    OpenRows open(n);
    withMetric(options.metric, d, [&](auto distance) {
        for (std::size_t step = 1; step < n; ++step) {
            // The first poll comes at step 1024, so inputs of up to 1024 rows finish this loop
            // without one.
            if (step % 1024 == 0 && cancelRequested())
                throw JobCancelled();
            const double *at = v + current * d;
            const double coreHere = core[current];
            // by value, so the sweep keeps them in registers
            const auto visit = [=, cores = core.data(), least = best.data(), parent = from.data(),
                                alpha = options.alpha](std::size_t j) {
                // the weight is at least either core distance, so a row whose best is already
                // that low cannot gain and needs no distance
                const double floor = std::max(coreHere, cores[j]);
                if (!(floor < least[j]))
                    return;
                // Alpha scales the distance only, not the core distances: with cores 2 and 4,
                // distance 6 and alpha 2, the weight is max(4, 3) = 4.
                const double w = std::max(floor, distance(at, v + j * d, d) / alpha);
                if (w < least[j]) {
                    least[j] = w;
                    parent[j] = current;
                }
            };
            const std::size_t next = scanStep(open, inTree, best, visit);
            mst.push_back({from[next], next, best[next]});
            inTree[next] = 1;
            current = next;
        }
    });
    // Stable, so edges of equal weight merge in the order the tree gained them and ties always
    // give the same hierarchy.
    std::stable_sort(mst.begin(), mst.end(), [](const Link &a, const Link &b) { return a.w < b.w; });

    // single linkage: node n + i joins the two components of the i-th lightest edge
    const std::size_t nodes = 2 * n - 1;
    std::vector<std::size_t> uf(nodes), left(n - 1), right(n - 1), size(nodes, 1);
    std::vector<double> height(n - 1);
    std::iota(uf.begin(), uf.end(), 0);
    // Returns the newest merge node above a, halving the path on the way so later lookups are
    // shorter.
    auto find = [&](std::size_t a) {
        while (uf[a] != a)
            a = uf[a] = uf[uf[a]];
        return a;
    };
    // Example with n = 4 and edges 0-1 at 1, 2-3 at 2, 1-2 at 5: node 4 holds rows 0 and 1, node 5
    // rows 2 and 3, and node 6, the root, joins both at height 5.
    for (std::size_t i = 0; i < n - 1; ++i) {
        const std::size_t a = find(mst[i].a), b = find(mst[i].b), node = n + i;
        left[i] = a;
        right[i] = b;
        height[i] = mst[i].w;
        size[node] = size[a] + size[b];
        uf[a] = uf[b] = node;
    }

    // condensed tree: clusters are numbered from n (the root) in the order they appear
    std::vector<Edge> tree;
    std::vector<std::size_t> relabel(nodes, 0);
    const std::size_t root = nodes - 1;
    relabel[root] = n;
    std::size_t nextLabel = n + 1;
    // Records every row below node as leaving parent at the same lambda. The explicit stack keeps
    // a long chain of merges from becoming deep recursion.
    auto fallOut = [&](std::size_t node, std::size_t parent, double lambda) {
        std::vector<std::size_t> stack{node};
        while (!stack.empty()) {
            const std::size_t s = stack.back();
            stack.pop_back();
            if (s < n)
                tree.push_back({parent, s, lambda, 1});
            else {
                stack.push_back(right[s - n]);
                stack.push_back(left[s - n]);
            }
        }
    };
    std::vector<std::size_t> queue{root};
    // Walked by index because the loop appends to the queue. Parents are handled before their
    // parts, so a sub-cluster always gets a higher label than its parent.
    for (std::size_t q = 0; q < queue.size(); ++q) {
        const std::size_t node = queue[q];
        if (node < n)
            continue;
        const std::size_t l = left[node - n], r = right[node - n];
        const double lambda = height[node - n] > 0 ? 1 / height[node - n] : std::numeric_limits<double>::infinity();
        const bool bigL = size[l] >= options.minClusterSize, bigR = size[r] >= options.minClusterSize;
        const std::size_t parent = relabel[node];
        if (bigL && bigR) {
            // A true split. In the example with minClusterSize 2, clusters 5 and 6 are born from
            // root 4 at lambda 1 / 5 = 0.2.
            for (std::size_t c : {l, r}) {
                relabel[c] = nextLabel++;
                tree.push_back({parent, relabel[c], lambda, size[c]});
                queue.push_back(c);
            }
        } else if (!bigL && !bigR) {
            fallOut(l, parent, lambda);
            fallOut(r, parent, lambda);
        } else {
            // The parent only sheds a few rows here, so the large side carries on under the
            // parent's label and no cluster is born.
            const std::size_t keep = bigL ? l : r, drop = bigL ? r : l;
            relabel[keep] = parent;
            fallOut(drop, parent, lambda);
            queue.push_back(keep);
        }
    }

    // stability of each cluster: the mass its rows and sub-clusters hold beyond its birth
    const std::size_t clusters = nextLabel - n;
    std::vector<double> birth(clusters, 0.0), stability(clusters, 0.0);
    std::vector<std::size_t> up(clusters, 0), members(clusters, 0);
    for (const Edge &e : tree)
        if (e.child >= n) {
            birth[e.child - n] = e.lambda;
            up[e.child - n] = e.parent;
            members[e.child - n] = e.size;
            if (e.parent == n)
                members[0] += e.size;  // the root counts the rows of its sub-clusters only
        }
    // Births must all be known first. In the example cluster 5 loses its two rows at lambda 1,
    // giving 2 * (1 - 0.2) = 1.6; cluster 6 gets 2 * (0.5 - 0.2) = 0.6.
    for (const Edge &e : tree)
        stability[e.parent - n] += (e.lambda - birth[e.parent - n]) * double(e.size);
    std::vector<std::vector<std::size_t>> children(clusters);
    for (const Edge &e : tree)
        if (e.child >= n)
            children[e.parent - n].push_back(e.child - n);
    const auto descendants = [&](std::size_t c) {
        std::vector<std::size_t> out, stack(children[c]);
        while (!stack.empty()) {
            const std::size_t s = stack.back();
            stack.pop_back();
            out.push_back(s);
            stack.insert(stack.end(), children[s].begin(), children[s].end());
        }
        return out;
    };
    // No cluster can hold n + 1 rows, so this stands for no limit.
    const std::size_t largest = options.maxClusterSize ? options.maxClusterSize : n + 1;
    const std::size_t lowest = options.allowSingleCluster ? 0 : 1;  // the root (0) only when allowed
    std::vector<char> selected(clusters, 0);
    // Counts down so that sub-clusters are settled before their parent.
    for (std::size_t c = clusters; c-- > lowest;) {
        if (options.leaf) {
            selected[c] = c > 0 && children[c].empty();
            continue;
        }
        double sub = 0;
        for (std::size_t ch : children[c])
            sub += stability[ch];
        // The better total moves up as the cluster's own stability, so ancestors compete with the
        // best choice below them. A tie goes to the parent. In the example an allowed root has 0.8
        // against 2.2 and is not selected.
        if (sub > stability[c] || members[c] > largest) {
            stability[c] = sub;
        } else {
            selected[c] = 1;
            for (std::size_t s : descendants(c))
                selected[s] = 0;
        }
    }
    if (options.selectionEpsilon != 0 && clusters > 1) {
        const double eps = options.selectionEpsilon;
        // The merge distance at which the cluster split off, 1 / 0.2 = 5 in the example.
        const auto bornAt = [&](std::size_t c) { return 1 / birth[c]; };
        // the nearest ancestor born above eps; the root only where a single cluster is allowed
        const auto upwards = [&](std::size_t c) {
            for (;;) {
                const std::size_t parent = up[c] - n;
                if (parent == 0)
                    return options.allowSingleCluster ? parent : c;
                if (bornAt(parent) > eps)
                    return parent;
                c = parent;
            }
        };
        std::vector<std::size_t> chosen;
        for (std::size_t c = 0; c < clusters; ++c)
            if (selected[c])
                chosen.push_back(c);
        std::vector<char> kept(clusters, 0), covered(clusters, 0);
        // Selecting the root clears everything below it, so it can only be chosen alone. It must
        // not reach upwards, as it has no parent and up[0] - n would wrap around.
        if (!(chosen.size() == 1 && chosen[0] == 0)) {
            for (std::size_t c : chosen) {
                if (bornAt(c) >= eps) {
                    kept[c] = 1;
                } else if (!covered[c]) {
                    const std::size_t a = upwards(c);
                    kept[a] = 1;
                    // Siblings that would climb to the same ancestor are marked, so the merged
                    // cluster is not split again by a later one.
                    for (std::size_t s : descendants(a))
                        covered[s] = 1;
                }
            }
        } else if (options.allowSingleCluster) {
            kept[0] = 1;
        }
        selected = kept;
    }
    std::vector<std::int64_t> number(clusters, -1);
    std::int64_t count = 0;
    // Labels run from 0 without gaps, in ascending cluster order.
    for (std::size_t c = 0; c < clusters; ++c)
        if (selected[c])
            number[c] = count++;
    // A single cluster at the root keeps the rows that stay to its densest level (or to eps).
    double rootLevel = 0;
    for (const Edge &e : tree)
        if (e.parent == n)
            rootLevel = std::max(rootLevel, e.lambda);
    // A given epsilon replaces the densest level: with 4, rows leaving at lambda 0.25 or more are
    // kept.
    if (options.selectionEpsilon != 0)
        rootLevel = 1 / options.selectionEpsilon;
    const bool singleRoot = selected[0] && count == 1;
    std::vector<std::int64_t> labels(n, -1);
    for (const Edge &e : tree) {
        if (e.child >= n)
            continue;
        std::size_t c = e.parent - n;
        // Climbs to the nearest selected cluster, so rows of an unselected sub-cluster take its
        // ancestor's label. Rows that reach the root stay -1 unless the root is the sole cluster.
        while (c != 0 && !selected[c])
            c = up[c] - n;
        if (c != 0)
            labels[e.child] = number[c];
        else if (singleRoot && e.lambda >= rootLevel)
            labels[e.child] = number[0];
    }
    return labels;
}

}  // namespace tvn::cluster
