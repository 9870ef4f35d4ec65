# Draws the bar element's cases with the plotting library the way the element lays them out and
# writes, per case, every bar rectangle, the look record read back from the drawing, the axes
# labels and limits to bars_oracle.json beside this script. Run: /usr/bin/python3 bars_oracle.py
import copy
import json
import os

import matplotlib

matplotlib.use("Agg")
import matplotlib.colors as mcolors  # noqa: E402
import matplotlib.pyplot as plt  # noqa: E402
import matplotlib.ticker as mticker  # noqa: E402
import numpy as np  # noqa: E402

CASES = [
    {"name": "grouped numbers with errors", "x": [10, 20, 30], "y": [[1, 2, 3], [3, 1, 2]],
     "yerr": [[0.1, 0.2, 0.3]], "orientation": "vertical", "stacked": False},
    {"name": "stacked horizontal of mixed sign", "x": [0, 1, 5], "y": [[2, -1, 1], [1, 1, 1]],
     "yerr": [], "orientation": "horizontal", "stacked": True},
    {"name": "one series descending", "x": [3, 2, 1], "y": [[1, 4, 2]], "yerr": [[0.5, 0.5, 0.5]],
     "orientation": "vertical", "stacked": False},
    {"name": "three series horizontal", "x": [0, 0.5, 1], "y": [[1, 2, 3], [2, 2, 2], [3, 2, 1]],
     "yerr": [[0.2, 0.2, 0.2], [0.1, 0.1, 0.1]], "orientation": "horizontal", "stacked": False},
]

INIT = {"barparm": {}, "barlabelparm": {"exist": False, "fontdict": {"family": "Times New Roman", "style": "normal",
                                                                       "weight": "normal", "size": 10},
                                        "label_type": "center", "padding": 0, "color": "#000000ff", "fmt": "%g"}}


def hexa(c):
    return mcolors.to_hex(c, keep_alpha=True)


def plain(v):
    if isinstance(v, np.ndarray):
        return v.tolist()
    if isinstance(v, (np.floating, np.integer, np.bool_)):
        return v.item()
    return v


def draw(case):
    fig = plt.figure(figsize=(12 / 2.54, 10 / 2.54), dpi=100)
    ax = fig.add_subplot(fig.add_gridspec(1, 1)[0, 0])
    x = np.asarray(case["x"], float)
    ys = [np.asarray(v, float) for v in case["y"]]
    errs = [np.asarray(v, float) for v in case["yerr"]]
    g, stacked = len(ys), case["stacked"]
    vertical = case["orientation"] == "vertical"
    s = abs(x[1] - x[0])
    if stacked:
        w, sites = s, [x] * g
    else:
        w = s / g
        first = x - w / 2 - (g / 2 - 1) * w
        sites = [first + w * j for j in range(g)]
    conts = []
    base = np.zeros(len(x))
    for j in range(g):
        kw = {"linewidth": 0, "label": "s%d" % j, "error_kw": {"lw": 1, "capsize": 1, "capthick": 1}}
        if j < len(errs):
            kw["yerr" if vertical else "xerr"] = errs[j]
        if stacked:
            kw["bottom" if vertical else "left"] = base
        if vertical:
            c = ax.bar(sites[j], ys[j], width=w, **kw)
        else:
            c = ax.barh(sites[j], ys[j], height=w, **kw)
        base = base + ys[j]
        conts.append(c)
    if vertical:
        ax.set_xlabel("X")
        ax.xaxis.set_major_locator(mticker.AutoLocator())
        ax.set_ylabel("Value")
    else:
        ax.set_ylabel("X")
        ax.yaxis.set_major_locator(mticker.AutoLocator())
        ax.set_xlabel("Value")
        ax.invert_yaxis()
    ax.margins(0.05)
    fig.canvas.draw()
    record = {}
    for j, c in enumerate(conts):
        r = c.patches[0]
        entry = copy.deepcopy(INIT)
        entry["barparm"] = {"label": c.get_label(), "linewidth": r.get_linewidth(), "linestyle": r.get_linestyle(),
                            "fccolor": hexa(r.get_facecolor()), "egcolor": hexa(r.get_edgecolor()),
                            "hatch": r.get_hatch(), "fill": r.get_fill(),
                            "width": r.get_width() if c.orientation == "vertical" else r.get_height()}
        if c.errorbar is not None:
            lc, cap = c.errorbar.lines[2][0], c.errorbar.lines[1][0]
            entry["errorparm"] = {
                "errorline": {"linewidth": plain(lc.get_linewidth()), "linestyle": "-",
                              "linecolor": hexa(lc.get_color())},
                "errormarker": {"markerstyle": cap.get_marker(), "markersize": cap.get_markersize(),
                                "markeredgewidth": cap.get_markeredgewidth(),
                                "markeredgecolor": plain(cap.get_markeredgecolor()),
                                "markerfacecolor": plain(cap.get_markerfacecolor()),
                                "fillstyle": cap.get_fillstyle()}}
        record["rect%d" % j] = entry
    rects = [[[float(r.get_x()), float(r.get_y()), float(r.get_width()), float(r.get_height())] for r in c.patches]
             for c in conts]
    out = {"record": record, "rects": rects, "xlabel": ax.get_xlabel(), "ylabel": ax.get_ylabel(),
           "xlim": [float(v) for v in ax.get_xlim()], "ylim": [float(v) for v in ax.get_ylim()]}
    plt.close(fig)
    return out


result = {c["name"]: dict(c, expected=draw(c)) for c in CASES}
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "bars_oracle.json"), "w") as f:
    json.dump(result, f, indent=1)
    f.write("\n")
