# Draws the box, violin, density and pie cases read from standard input with the plotting
# library and prints what it drew as JSON: the records as the elements read them back and the
# geometry of the parts (box statistics and whisker ends, violin outlines, density tables, wedge
# angles and texts).
import json
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt
import numpy as np
from matplotlib.colors import to_hex
from scipy.stats import gaussian_kde


def hx(c):
    return to_hex(c, keep_alpha=True)


def box_case(c):
    fig, ax = plt.subplots()
    z = np.array(c["z"], dtype=float).T
    kw = c["initparm"]
    bp = ax.boxplot(z, patch_artist=True, labels=c["names"], **kw)
    rec = {"box": {"linewidth": bp["boxes"][0].get_linewidth(), "fc": [hx(b.get_facecolor()) for b in bp["boxes"]],
                   "ec": hx(bp["boxes"][0].get_ec())}}
    if bp["caps"]:
        rec["caps"] = {"linewidth": bp["caps"][0].get_linewidth(), "lc": hx(bp["caps"][0].get_color())}
    if bp["means"]:
        m = bp["means"][0]
        rec["means"] = {"marker": m.get_marker(), "markersize": m.get_markersize(), "ec": hx(m.get_markeredgecolor()),
                        "fc": hx(m.get_markerfacecolor()), "ew": m.get_markeredgewidth()}
    for key in ("medians", "whiskers"):
        if bp[key]:
            rec[key] = {"lw": bp[key][0].get_linewidth(), "lc": hx(bp[key][0].get_color())}
    vert = kw.get("vert", True)
    along = (lambda l: l.get_ydata()) if vert else (lambda l: l.get_xdata())
    out = {"record": rec,
           "medians": [list(map(float, along(l))) for l in bp["medians"]],
           "whiskers": [list(map(float, along(l))) for l in bp["whiskers"]],
           "caps": [list(map(float, along(l))) for l in bp["caps"]],
           "fliers": [list(map(float, along(l))) for l in bp["fliers"]],
           "means": [list(map(float, along(l))) for l in bp["means"]],
           "boxes": [b.get_path().vertices[:-1].tolist() for b in bp["boxes"]],  # without the CLOSEPOLY vertex
           "ticks": [t.get_text() for t in (ax.get_xticklabels() if vert else ax.get_yticklabels())],
           "tickpos": list(map(float, ax.get_xticks() if vert else ax.get_yticks()))}
    plt.close(fig)
    return out


def violin_case(c):
    # the categorical violin plot with its box inside at its defaults (seaborn 0.12), written
    # out: Scott's kernel density on a support two bandwidths past the extremes (100 points),
    # densities scaled by the largest of all violins, bodies 0.8 wide at the widest, the colour
    # cycle desaturated to 0.75 and a gray from the lightest of them
    import colorsys
    fig, ax = plt.subplots()
    z = np.array(c["z"], dtype=float).T
    n = z.shape[1]
    cols = [z[:, i][np.isfinite(z[:, i])] for i in range(n)]
    supports, densities = [], []
    for col in cols:
        kde = gaussian_kde(col, "scott")
        bw = kde.factor * col.std(ddof=1)
        support = np.linspace(col.min() - bw * 2, col.max() + bw * 2, 100)
        supports.append(support)
        densities.append(kde.evaluate(support))
    top = max(d.max() for d in densities)
    bodies = []
    for i, (support, d) in enumerate(zip(supports, densities)):
        d = d / top * 0.4
        pc = ax.fill_betweenx(support, i - d, i + d)
        bodies.append(pc.get_paths()[0].vertices[:-1].tolist())  # without the CLOSEPOLY vertex
    cycle = plt.rcParams["axes.prop_cycle"].by_key()["color"]
    faces = []
    for i in range(n):
        h, l, s = colorsys.rgb_to_hls(*matplotlib.colors.to_rgb(cycle[i % len(cycle)]))
        faces.append(colorsys.hls_to_rgb(h, l, s * 0.75))
    lum = min(colorsys.rgb_to_hls(*f)[1] for f in faces) * 0.6
    from matplotlib import cbook
    stats = cbook.boxplot_stats(z)
    plt.close(fig)
    return {"bodies": bodies, "faces": [hx(f) for f in faces], "gray": hx((lum, lum, lum)),
            "inner": [[s["whislo"], s["whishi"], s["q1"], s["q3"], s["med"]] for s in stats]}


def kde_case(c):
    fig, ax = plt.subplots()
    z = np.array(c["z"], dtype=float).T
    num = c.get("num", 200)
    bw = c.get("bw_method", "scott")
    cols = []
    for i in range(z.shape[1]):
        col = z[:, i]
        grid = np.linspace(col.min(), col.max(), num=num)
        cols += [grid, gaussian_kde(col, bw_method=bw).pdf(grid)]
    table = np.vstack(cols).T
    polys = []
    for i in range(z.shape[1]):
        p = ax.fill_between(table[:, 2 * i], table[:, 2 * i + 1], alpha=0.5)
        p.set_label(c["names"][i])
        polys.append(p)
    rec = {"fc": [hx(p.get_facecolor()[0]) for p in polys], "label": [p.get_label() for p in polys],
           "edgewidth": float(polys[-1].get_linewidths()[0]),
           "edges": [len(p.get_edgecolor()) for p in polys]}
    plt.close(fig)
    return {"table": table.T.tolist(), "record": rec}


def pie_case(c):
    fig, ax = plt.subplots()
    wedges, texts, autotexts = ax.pie(c["y"], labels=c["x"], **c["initparm"])
    for t in autotexts:
        t.set_color("#ffffffff")

    def style(t):
        return {"color": hx(t.get_color()), "fontname": t.get_fontname(), "fontstyle": t.get_fontstyle(),
                "fontweight": t.get_fontweight(), "fontsize": t.get_fontsize()}

    rec = {"wedges": {"color": [hx(w.get_facecolor()) for w in wedges]}, "texts": style(texts[0]),
           "autotexts": style(autotexts[0])}
    out = {"record": rec,
           "wedges": [[w.theta1, w.theta2, w.r, float(w.center[0]), float(w.center[1])] for w in wedges],
           "texts": [[t.get_text(), float(t.get_position()[0]), float(t.get_position()[1])] for t in texts],
           "autotexts": [[t.get_text(), float(t.get_position()[0]), float(t.get_position()[1])] for t in autotexts],
           "shadows": sum(1 for p in ax.patches if type(p).__name__ == "Shadow"),
           "xlim": list(ax.get_xlim()), "ylim": list(ax.get_ylim()), "aspect": float(ax.get_aspect())}
    plt.close(fig)
    return out


cases = json.load(sys.stdin)
kinds = {"box": box_case, "violin": violin_case, "kde": kde_case, "pie": pie_case}
print(json.dumps({k: [kinds[k](c) for c in v] for k, v in cases.items()}))
