# Draws the test's curve once per case, sets what the case's edit of the axes editor stands for
# through the plotting library's own calls (on a log y axis when the case starts there), and
# prints what the axes then show as JSON: limits, major and minor tick places and label texts of
# both axes, tick marks, axis label, spines, grid and legend.
import json
import sys
import warnings

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
from matplotlib import ticker  # noqa: E402

spec = json.loads(sys.stdin.read())


def axis_of(ax, a):
    return ax.xaxis if a == "x" else ax.yaxis


def apply(ax, op):
    kind = op["op"]
    a = op.get("axis", "x")
    if kind == "lim":
        (ax.set_xlim if a == "x" else ax.set_ylim)(*op["v"])
    elif kind == "scale":
        (ax.set_xscale if a == "x" else ax.set_yscale)(op["v"], **op.get("kw", {}))
    elif kind == "locator":
        axis_of(ax, a).set_major_locator(getattr(ticker, op["cls"])(**op.get("kw", {})))
    elif kind == "minor":
        axis_of(ax, a).set_minor_locator(getattr(ticker, op["cls"])(**op.get("kw", {})))
    elif kind == "formatter":
        axis_of(ax, a).set_major_formatter(getattr(ticker, op["cls"])(*op.get("args", []), **op.get("kw", {})))
    elif kind == "scalefactor":
        f = op["f"]
        axis_of(ax, a).set_major_formatter(ticker.FuncFormatter(lambda x, pos: repr(float(x * f))))
    elif kind == "tick_params":
        ax.tick_params(axis=a, which="major", **op["kw"])
    elif kind == "label":
        (ax.set_xlabel if a == "x" else ax.set_ylabel)(op["text"], labelpad=op["pad"])
    elif kind == "spine":
        sp = ax.spines[op["side"]]
        sp.set_visible(op["visible"])
    elif kind == "spinewidth":
        for sp in ax.spines.values():
            sp.set_linewidth(op["v"])
    elif kind == "grid":
        ax.grid(True, **op["kw"])
    elif kind == "legend":
        # the columns are set on the legend, as the chart does (the library's legend call would
        # take one column for a single entry; the drawing is the same)
        ax.legend(loc=op["loc"]).set_ncols(op["ncols"])
    else:
        raise ValueError(kind)


def locs(axis):
    return [float(t) for t in axis.get_majorticklocs()]


out = []
for case in spec["cases"]:
    fig = plt.figure(figsize=(12 / 2.54, 10 / 2.54), dpi=100)
    gs = fig.add_gridspec(1, 1)
    ax = fig.add_subplot(gs[0, 0])
    ax.plot(spec["x"], spec["y"], label=spec["label"])
    if case["start"] == "log":
        ax.set_yscale("log")
    for op in case["ops"]:
        apply(ax, op)
    fig.canvas.draw()
    r = {"xlim": list(ax.get_xlim()), "ylim": list(ax.get_ylim())}
    for a in ("x", "y"):
        axis = axis_of(ax, a)
        r[a + "ticks"] = locs(axis)
        r[a + "minor"] = [float(t) for t in axis.get_minorticklocs()]
        r[a + "labels"] = [t.get_text() for t in (ax.get_xticklabels() if a == "x" else ax.get_yticklabels())]
        # one tick is made for its style when the locator places none
        tick = axis.get_major_ticks(max(1, len(axis.get_majorticklocs())))[0]
        r[a + "tick"] = {"direction": tick._tickdir, "size": tick.tick1line.get_markersize(),
                         "width": tick.tick1line.get_markeredgewidth(), "rotation": tick.label1.get_rotation(),
                         "pad": tick.get_pad()}
        r[a + "label"] = [axis.label.get_text(), axis.labelpad]
    r["spines"] = [[s, ax.spines[s].get_visible(), ax.spines[s].get_linewidth()]
                   for s in ("bottom", "top", "left", "right")]
    g = ax.xaxis.get_major_ticks(max(1, len(ax.xaxis.get_majorticklocs())))[0].gridline
    r["grid"] = [g.get_visible(), g.get_linestyle(), g.get_linewidth()]
    lg = ax.get_legend()
    r["legend"] = None if lg is None else [lg._loc, lg._ncols]
    out.append(r)
    plt.close(fig)
print(json.dumps(out))
