# Draws the contour cases read from standard input with the plotting library as the contour
# elements do (jet with 256 colours over a linear norm without limits, black labels of size 10 not
# cut into the lines, a bar "Value" at pad 0.05, fraction 0.1, aspect 20), then applies each case's
# changed record as the elements' setters do, and prints per case what was drawn both times as
# JSON: levels, level colours, label texts, the record values the library can tell, the boxes of
# the axes and the bar.
import json
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.colors as mcolors  # noqa: E402
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

NORMS = {"Normalize": mcolors.Normalize, "LogNorm": mcolors.LogNorm}


def hx(c):
    return mcolors.to_hex(c, keep_alpha=True)


def box(ax):
    p = ax.get_position()
    return [float(p.x0), float(p.y0), float(p.width), float(p.height)]


def short_style(ls):
    offset, dashes = ls
    return "-" if dashes is None else "--"


def state(fig, ax, cs, cb, labels, filled, first, z):
    fig.canvas.draw()
    out = {"levels": [float(v) for v in cs.levels], "colours": [hx(c[0]) for c in cs.tcolors],
           "labels": sorted(t.get_text() for t in labels) if labels is not None else None,
           "axes": box(ax), "clim": [float(v) for v in cs.get_clim()]}
    rec = {"cmap": {"name": cs.get_cmap().name, "lut": int(cs.get_cmap().N)},
           "norm": {"normtype": type(cs.norm).__name__,
                    "value": {"vmax": float(cs.norm.vmax), "vmin": float(cs.norm.vmin)}},
           "barvis": cb is not None}
    if first:
        rec["clim"] = out["clim"]  # a changed record keeps the editors' copy it was given
        # the first record's norm spans the values themselves, not the limits the levels drew
        rec["norm"]["value"] = {"vmax": float(np.nanmax(z)), "vmin": float(np.nanmin(z))}
    if not filled:
        col = cs.collections[0]
        rec["clineparm"] = {"linewidth": float(col.get_linewidth()[0]), "linestyle": short_style(col.get_linestyle()[0])}
    if cb is not None:
        out["bar"] = box(cb.ax)
        long = cb.ax.yaxis if cb.orientation == "vertical" else cb.ax.xaxis
        rec["ylabel"] = long.get_label().get_text()
        # a changed record brings its own tick settings, which the elements apply to the new bar
        if first:
            rec.update({"ylocator": type(long.get_major_locator()).__name__,
                        "yfmt": type(long.get_major_formatter()).__name__})
            out["ticks"] = [float(t) for t in cb.get_ticks()]
    if labels:
        out["label_colours"] = sorted({hx(t.get_color()) for t in labels})
        out["label_size"] = float(labels[0].get_fontsize())
    out["record"] = rec
    return out


def case(c):
    z = np.asarray(c["z"], float)
    filled = c["filled"]
    fig = plt.figure(figsize=(12 / 2.54, 10 / 2.54), dpi=100)
    ax = fig.add_subplot(fig.add_gridspec(1, 1)[0, 0])
    draw = ax.contourf if filled else ax.contour
    cs = draw(z, norm=mcolors.Normalize(), cmap=plt.get_cmap("jet", 256))
    labels = ax.clabel(cs, inline=False, fontsize=10, colors="#000000ff")
    cb = fig.colorbar(cs, ax=ax, label="Value", location="right", pad=0.05, fraction=0.1, aspect=20)
    drawn = state(fig, ax, cs, cb, labels, filled, True, z)

    ch = c["change"]
    new_labels = ch.get("clabelparm")
    norm = NORMS[ch["norm"]["normtype"]](**ch["norm"]["value"])
    if not filled and labels is not None and new_labels is None:
        # labels off: the lines are drawn anew with the record's norm
        for t in labels[::-1]:
            t.remove()
        for col in cs.collections[::-1]:
            col.remove()
        cb.remove()
        cb = None
        cs = ax.contour(z, norm=norm, cmap=plt.get_cmap("jet", 256))
        labels = None
    elif filled and labels is not None and new_labels is None:
        for t in labels:
            t.remove()
        labels = None
    elif labels is not None and new_labels is not None:
        # restyled labels say their level in the new form (labels given a colour carry the index
        # of their level)
        for i, t in enumerate(labels):
            t.set_text(new_labels["fmt"] % cs.labelLevelList[int(cs.labelCValues[i])])
    if cb is not None:
        cb.remove()
        cb = None
    cs.set_norm(NORMS[ch["norm"]["normtype"]](**ch["norm"]["value"]))
    cs.set_cmap(plt.get_cmap(ch["cmap"]["name"], ch["cmap"]["lut"]))
    cs.set_alpha(ch["alpha"])
    if ch["barvis"]:
        cb = fig.colorbar(cs, ax=ax, location=ch["location"], pad=ch["pad"], fraction=ch["fraction"],
                          aspect=ch["aspect"])
        cb.set_label("Value")  # the record keeps the bar's label
    if filled and labels is not None and new_labels is not None:
        # after the colours, which would put back the colour the labels were made with
        for t in labels:
            t.set_color(new_labels["color"])
    if not filled:
        for col in cs.collections:
            col.set_linewidth(ch["clineparm"]["linewidth"])
            col.set_linestyle(ch["clineparm"]["linestyle"])
    changed = state(fig, ax, cs, cb, labels, filled, False, z)
    plt.close(fig)
    return {"drawn": drawn, "changed": changed}


cases = json.load(sys.stdin)
print(json.dumps([case(c) for c in cases]))
