# Draws one chart kind the way the chart window does and prints, per axes name, its limits and
# labels as JSON; with a file name as argument it also saves the drawing there.
import json
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
from matplotlib.patches import Ellipse  # noqa: E402

spec = json.loads(sys.stdin.read())
kind = spec["kind"]
fig = plt.figure(figsize=(12 / 2.54, 10 / 2.54), dpi=100)
X = [np.asarray(v, float) for v in spec.get("X", [])]
Y = [np.asarray(v, float) for v in spec.get("Y", [])]
E = [np.asarray(v, float) for v in spec.get("yerr", [])]
labels = spec.get("labels", [])
xl = labels[0] if labels else ""
ylab = labels[1:]
while len(X) < len(Y):
    X.append(X[-1])
axes = {}


def one():
    ax = fig.add_subplot(fig.add_gridspec(1, 1)[0, 0])
    axes["ax0"] = ax
    return ax


def band(ax, i, color=None):
    kw = {"color": color} if color else {}
    (line,) = ax.plot(X[i], Y[i], **kw)
    if i < len(E):
        ax.fill_between(X[i], Y[i] - E[i], Y[i] + E[i], alpha=0.2, color=line.get_color())
    ax.set_xlabel(xl)
    ax.set_ylabel(ylab[i])


def hist(ax, v, orientation, label):
    ax.hist(v, bins="sqrt", density=True, histtype="barstacked", orientation=orientation, lw=0.2)
    # a new histogram labels its axes, whichever way it lies
    ax.set_xlabel(label)
    ax.set_ylabel("Density")


def density(ax, x, y):
    # coloured by row instead of the density estimate: limits and layout are what is compared
    sc = ax.scatter(x, y, c=np.arange(len(x)) / max(len(x) - 1, 1), s=3, cmap="jet_r")
    fig.colorbar(sc, ax=ax, location="right", pad=0.05, fraction=0.1, aspect=20)
    ax.margins(0)


if kind == "line":
    ax = one()
    for i in range(len(Y)):
        ax.plot(X[i], Y[i])
        ax.set_xlabel(xl)
        ax.set_ylabel(ylab[i])
elif kind == "stem":
    ax = one()
    for i in range(len(Y)):
        ax.stem(X[i], Y[i], linefmt="C%d-" % (i % 10))
        ax.set_xlabel(xl)
        ax.set_ylabel(ylab[i])
elif kind == "offset":
    ax = one()
    norm = [(y - np.min(y)) / (np.max(y) - np.min(y)) for y in Y]
    step = 2 * max(np.max(n) - np.min(n) for n in norm)
    ticks = []
    for k, y in enumerate(Y):
        n = norm[k] + k * step
        ax.plot(X[k], n)
        ticks.append(np.mean(n))
        ax.set_xlabel(xl)
        ax.set_ylabel(ylab[k])
    ax.margins(0, 0.05)
    ax.set_yticks(ticks)
elif kind == "stack":
    ax = one()
    ax.stackplot(X[0], np.column_stack(Y).T, alpha=0.8)
    ax.set_xlabel(xl)
    ax.set_ylabel(ylab[0])
elif kind == "band":
    ax = one()
    for i in range(len(Y)):
        band(ax, i)
elif kind == "twin":
    ax = one()
    tw = ax.twinx()
    axes["ax1"] = tw
    for i in range(len(Y)):
        band(ax if i == 0 else tw, i, None if i == 0 else "C%d" % i)
elif kind == "panels":
    n = len(Y)
    gs = fig.add_gridspec(n, 1)
    bottom = fig.add_subplot(gs[n - 1, 0])
    axes["ax%d" % (n - 1)] = bottom
    order = [bottom]
    for r in range(n - 2, -1, -1):
        a = fig.add_subplot(gs[r, 0], sharex=bottom)
        axes["ax%d" % r] = a
        order.append(a)
    fig.subplots_adjust(hspace=0)
    for k, a in enumerate(order):
        band(a, k)
        a.margins(0)
        if k > 0:
            a.tick_params(axis="x", labelbottom=False)
            a.set_xlabel("")
elif kind == "timefreq":
    gs = fig.add_gridspec(2, 1, height_ratios=(1, 3))
    lower = fig.add_subplot(gs[1, 0])
    upper = fig.add_subplot(gs[0, 0], sharex=lower)
    axes["ax0"], axes["ax1"] = upper, lower
    y = np.asarray(spec["y"], float)
    upper.plot(np.arange(len(y)) / spec["fs"], y)
    upper.set_ylabel("signal (a.u.)")
    im = lower.imshow(np.asarray(spec["ampls"]), origin="lower", aspect="auto", extent=spec["extent"], cmap="jet")
    fig.colorbar(im, ax=lower, label="Value", pad=0.05, fraction=0.1, aspect=20)
    lower.set_xlabel("time (s)")
    lower.set_ylabel("frequency (Hz)")
    lower.margins(0)
    upper.tick_params(axis="x", labelbottom=False)
    # the sides fitted to the labels, the default heights kept
    heights = fig.subplotpars.bottom, fig.subplotpars.top, fig.subplotpars.hspace
    fig.tight_layout()
    fig.subplots_adjust(bottom=heights[0], top=heights[1], hspace=heights[2])
elif kind == "marginal":
    n = len(Y)
    gs = fig.add_gridspec(n, 2, width_ratios=(5, 2))
    for i in range(n):
        r = n - 1 - i
        la = fig.add_subplot(gs[r, 0])
        ha = fig.add_subplot(gs[r, 1], sharey=la)
        axes["ax%d0" % r], axes["ax%d1" % r] = la, ha
        band(la, i)
        hist(ha, Y[i], "horizontal", ylab[i])
        ha.tick_params(axis="y", labelleft=False)
elif kind == "bar":
    # numeric positions: each group at its x value, the bar width from the first x step
    ax = one()
    horizontal = spec["orientation"] == "horizontal"
    stacked = spec.get("stacked", False)
    x, g = X[0], len(Y)
    step = abs(x[1] - x[0])
    w = step if stacked else step / g
    first = x - w / 2 - (g / 2 - 1) * w
    base = np.zeros(len(x))
    for j in range(g):
        site = x if stacked else first + w * j
        kw = {"linewidth": 0, "error_kw": {"lw": 1, "capsize": 1, "capthick": 1}}
        if j < len(E):
            kw["xerr" if horizontal else "yerr"] = E[j]
        if stacked:
            kw["left" if horizontal else "bottom"] = base
        if horizontal:
            ax.barh(site, Y[j], height=w, **kw)
        else:
            ax.bar(site, Y[j], width=w, **kw)
        base = base + Y[j]
    xname = xl.split("/")[0]
    if horizontal:
        ax.set_ylabel(xname)
        ax.set_xlabel("Value")
        ax.invert_yaxis()
    else:
        ax.set_xlabel(xname)
        ax.set_ylabel("Value")
    ax.margins(0.05)
elif kind == "scatter":
    ax = one()
    for i in range(len(Y)):
        ax.plot(X[i], Y[i], ls="None", marker="o")
        ax.set_xlabel(xl)
        ax.set_ylabel(ylab[i])
elif kind == "labelled":
    ax = one()
    lab = np.asarray(spec["label"])
    for v in sorted(set(lab.tolist())):
        m = lab == v
        ax.plot(X[0][m], Y[0][m], ls="None", marker="o")
    ax.set_xlabel(xl)
    ax.set_ylabel(ylab[0])
elif kind == "density":
    gs = fig.add_gridspec(1, 2)
    for i in range(len(Y)):
        a = fig.add_subplot(gs[0, i])
        axes["ax%d" % i] = a
        density(a, X[i], Y[i])
        a.set_xlabel(xl)
        a.set_ylabel(ylab[i])
elif kind in ("kdemargins", "dotmargins"):
    gs = fig.add_gridspec(2, 2, width_ratios=(7, 2), height_ratios=(2, 7))
    ax = fig.add_subplot(gs[1, 0])
    top = fig.add_subplot(gs[0, 0], sharex=ax)
    right = fig.add_subplot(gs[1, 1], sharey=ax)
    axes["ax0"], axes["ax_twinx"], axes["ax_twiny"] = ax, top, right
    top.tick_params(axis="x", labelbottom=False)
    right.tick_params(axis="y", labelleft=False)
    for i in range(len(Y)):
        if kind == "kdemargins":
            density(ax, X[i], Y[i])
            ax.set_xlabel(xl)
            ax.set_ylabel(ylab[i])
        else:
            ax.plot(X[i], Y[i], ls="None", marker="o")
            ax.set_xlabel(xl)
            ax.set_ylabel(ylab[i])
        hist(top, X[i], "vertical", xl)
        hist(right, Y[i], "horizontal", ylab[i])
    if kind == "kdemargins":
        # laid out tight, where the colour bar's tick labels stand clear of the right histogram
        fig.tight_layout()
elif kind == "histfit":
    # bars of the first pair at their x values, the line of the second pair over them
    ax = one()
    ax.bar(X[0], Y[0], width=abs(X[0][1] - X[0][0]), linewidth=0)
    ax.margins(0.05)
    ax.plot(X[1], Y[1])
    ax.set_xlabel(xl)
    ax.set_ylabel(ylab[1])
elif kind == "ellipse":
    ax = one()
    for i in range(len(Y)):
        ax.plot(X[i], Y[i], ls="None", marker="o")
        cov = np.cov(X[i], Y[i])
        vals, vecs = np.linalg.eigh(cov)
        angle = np.degrees(np.arctan2(vecs[1, 1], vecs[0, 1]))
        e = Ellipse((np.mean(X[i]), np.mean(Y[i])), 4 * np.sqrt(vals[1]), 4 * np.sqrt(vals[0]), angle=angle,
                    fc="none", ec="C%d" % i, lw=1.5)
        ax.add_patch(e)
        # the library takes a turned ellipse's limits from the extremes of the unturned circle;
        # the engine takes the drawn outline's own extent, so the reference adds that outline
        outline = e.get_patch_transform().transform_path(e.get_path())
        pts = [c([0, *c.axis_aligned_extrema()[1], 1]) for c, _ in outline.iter_bezier(simplify=False)]
        ax.update_datalim(np.concatenate(pts))
        ax.autoscale_view()
        ax.set_xlabel(xl)
        ax.set_ylabel(ylab[i])
elif kind == "counts":
    # one density histogram per column; a single cell overlays them in translucent colours
    rows, cols = spec["grid"]
    gs = fig.add_gridspec(rows, cols)
    made = []
    for i in range(min(len(Y), rows * cols)):
        a = fig.add_subplot(gs[i // cols, i % cols])
        axes["ax%d" % (i // cols * cols + i % cols)] = a
        made.append(a)
    tableau = list(matplotlib.colors.TABLEAU_COLORS.values())
    for i in range(len(Y)):
        a = made[min(i, len(made) - 1)]
        c = tableau[i % 10] + "7d" if rows == cols == 1 else "#1f77b4ff"
        W = [np.abs(np.asarray(w, float)) for w in spec.get("weights", [])]
        if "weights" in spec:
            c = "#1f77b4ff"
        a.hist(Y[i], bins=100 if i < len(W) else "sqrt", weights=W[i] if i < len(W) else None, density=True,
               histtype="barstacked", facecolor=c, edgecolor=c, lw=0.2, rwidth=1, orientation="vertical",
               label="hist%d" % i)
        a.set_xlabel(ylab[i])
        a.set_ylabel("Density")
elif kind == "hist2d":
    # pairs in two columns, each a density mesh of 100 x 100 bins with its bar
    n = len(Y)
    cols = 1 if n == 1 else 2
    gs = fig.add_gridspec((n + cols - 1) // cols, cols)
    for k in range(n):
        a = fig.add_subplot(gs[k // cols, k % cols])
        axes["ax%d" % k] = a
        h, xe, ye, mesh = a.hist2d(X[k], Y[k], bins=[100, 100], density=True, norm=matplotlib.colors.Normalize(),
                                   cmap=plt.get_cmap("jet", 256))
        fig.colorbar(mesh, ax=a, label="Density", location="right", pad=0.05, fraction=0.1, aspect=20)
        a.margins(0)
        a.set_xlabel(xl.split("/")[0])
        a.set_ylabel(ylab[k].split("/")[0])
    for k in range(n, gs.nrows * gs.ncols):
        axes["ax%d" % k] = fig.add_subplot(gs[k // cols, k % cols])
elif kind in ("kde", "violin", "box", "event", "contour", "contourf", "imshow", "pcolor", "columnbins", "heatmap"):
    # one axes over the table of the Y columns, one column each
    ax = one()
    names = [n.split("/")[0] for n in ylab[:len(Y)]]
    Z = np.column_stack(Y)
    jet = plt.get_cmap("jet", 256)
    if kind == "kde":
        from scipy.stats import gaussian_kde
        for i, col in enumerate(Y):
            grid = np.linspace(col.min(), col.max(), 200)
            ax.fill_between(grid, gaussian_kde(col, bw_method="scott").pdf(grid), alpha=0.5, label=names[i])
        ax.set_xlabel("values")
        ax.set_ylabel("Density")
    elif kind == "violin":
        # the categorical violin plot at its defaults (seaborn 0.12), written out: bodies two
        # bandwidths past the data, scaled by the largest density, 0.8 wide, a box inside
        from scipy.stats import gaussian_kde
        dens = []
        for col in Y:
            col = col[np.isfinite(col)]
            kde = gaussian_kde(col, "scott")
            bw = kde.factor * col.std(ddof=1)
            support = np.linspace(col.min() - 2 * bw, col.max() + 2 * bw, 100)
            dens.append((support, kde.evaluate(support)))
        top = max(d.max() for _, d in dens)
        for i, (support, d) in enumerate(dens):
            ax.fill_betweenx(support, i - d / top * 0.4, i + d / top * 0.4)
            q1, q3 = np.percentile(Y[i], [25, 75])
            ax.plot([i, i], [q1, q3], linewidth=4.5)
        ax.set_xticks(range(len(Y)), names)
        ax.set_xlim(-0.5, len(Y) - 0.5)
        ax.set_xlabel("Items")
        ax.set_ylabel("Values")
    elif kind == "box":
        ax.boxplot(Y, patch_artist=True, labels=names, notch=True, showmeans=True, vert=True)
        ax.set_xlabel("Items")
        ax.set_ylabel("Values")
    elif kind == "event":
        ax.eventplot(Y, orientation="horizontal", linestyles="solid", colors=["C%d" % i for i in range(len(Y))],
                     lineoffsets=[2 * (i + 1) for i in range(len(Y))], linelengths=1, linewidths=1.5)
        ax.set_xlabel("Values")
        ax.set_ylabel("Items")
    elif kind in ("contour", "contourf"):
        cs = (ax.contourf if kind == "contourf" else ax.contour)(Z, norm=matplotlib.colors.Normalize(), cmap=jet)
        ax.clabel(cs, inline=False, fontsize=10, colors="#000000ff")
        fig.colorbar(cs, ax=ax, label="Value", location="right", pad=0.05, fraction=0.1, aspect=20)
        ax.set_xlabel("X")
        ax.set_ylabel("Y")
        ax.margins(0)
    elif kind == "imshow":
        im = ax.imshow(Z, norm=matplotlib.colors.Normalize(), cmap=jet, origin="lower", aspect="auto")
        fig.colorbar(im, ax=ax, label="Value", location="right", pad=0.05, fraction=0.1, aspect=20)
        ax.set_xlabel("xpixel")
        ax.set_ylabel("ypixel")
        ax.margins(0)
    elif kind in ("pcolor", "heatmap"):
        m = ax.pcolormesh(np.arange(Z.shape[1]), np.arange(Z.shape[0]), Z, norm=matplotlib.colors.Normalize(),
                          cmap=jet)
        fig.colorbar(m, ax=ax, label="Value", location="right", pad=0.05, fraction=0.1, aspect=20)
        if kind == "pcolor":
            ax.set_xlabel("column")
            ax.set_ylabel("row index")
        ax.margins(0)
    else:
        counts = []
        for i in range(Z.shape[1]):
            h, edges = np.histogram(Z[:, i], bins=100, range=[np.nanmin(Z), np.nanmax(Z)], density=True)
            counts.append(h)
        m = np.column_stack(counts)
        mesh = ax.pcolormesh(np.arange(-0.5, Z.shape[1], 1), edges, m,
                             norm=matplotlib.colors.Normalize(vmax=np.nanmax(m), vmin=np.nanmin(m)), cmap=jet)
        fig.colorbar(mesh, ax=ax, label="Density", location="right", pad=0.05, fraction=0.1, aspect=20)
        ax.set_xlabel("Frame")
        ax.set_ylabel("hist")
        ax.margins(0)
elif kind == "pie":
    rows, cols = spec["grid"]
    gs = fig.add_gridspec(rows, cols)
    lab = [str(v) for v in X[0]]
    for k in range(len(Y)):
        a = fig.add_subplot(gs[k // cols, k % cols])
        axes["ax%d" % k] = a
        a.pie(Y[k], labels=lab, explode=None, autopct="%1.1f%%", pctdistance=0.6, shadow=False, normalize=True,
              labeldistance=1.1, startangle=90.0, radius=1.0)
    for k in range(len(Y), rows * cols):
        axes["ax%d" % k] = fig.add_subplot(gs[k // cols, k % cols])
else:
    raise SystemExit("unknown kind " + kind)

fig.canvas.draw()
if len(sys.argv) > 1:
    # the drawing itself, to look at beside ours
    fig.savefig(sys.argv[1])
print(json.dumps({name: {"xlim": list(a.get_xlim()), "ylim": list(a.get_ylim()), "xlabel": a.get_xlabel(),
                         "ylabel": a.get_ylabel(), "position": list(a.get_position().bounds)}
                  for name, a in axes.items()}))
