# Draws images with the plotting library as the image element does (jet with 256 levels, a linear
# norm over the values, origin lower, aspect auto, a bar "Value" at pad 0.05, fraction 0.1,
# aspect 20, no margins) and writes, per case, the record values read back, where the axes and
# the bar stand, the axes limits and the bar's ticks, first as drawn and then after a changed
# record (bar hidden, or placed and mapped anew), to raster_oracle.json beside this script.
# Run: /usr/bin/python3 raster_oracle.py
import json
import os

import matplotlib

matplotlib.use("Agg")
import matplotlib.colors as mcolors  # noqa: E402
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

CASES = [
    {"name": "pixel cells", "z": [[0, 1, 2, 3], [4, 5, 6, 7.5], [-1, 2, 2, 9]], "extent": None,
     "change": {"barvis": False}},
    {"name": "placed by extent", "z": [[1, 2], [3, 4], [5, 6], [7, 8], [9, 10]], "extent": [0, 2.5, 10, 60],
     "change": {"barvis": True, "location": "left", "pad": 0.1, "fraction": 0.2, "aspect": 10,
                "cmap": {"name": "viridis", "lut": 8},
                "norm": {"normtype": "Normalize", "value": {"vmin": 2.0, "vmax": 8.0}}}},
]


def box(ax):
    p = ax.get_position()
    return [float(p.x0), float(p.y0), float(p.width), float(p.height)]


def state(fig, ax, im, cb):
    fig.canvas.draw()
    out = {"axes": box(ax), "xlim": [float(v) for v in ax.get_xlim()], "ylim": [float(v) for v in ax.get_ylim()],
           "cmap": im.get_cmap().name, "lut": int(im.get_cmap().N), "clim": [float(v) for v in im.get_clim()],
           "alpha": im.get_alpha()}
    if cb is not None:
        long = cb.ax.yaxis if cb.orientation == "vertical" else cb.ax.xaxis
        out["bar"] = box(cb.ax)
        out["ticks"] = [float(t) for t in cb.get_ticks()]
        out["ylabel"] = long.get_label().get_text()
        out["first_colour"] = mcolors.to_hex(im.cmap(im.norm(np.asarray(im.get_array())[0, 0])), keep_alpha=True)
    return out


result = {}
for case in CASES:
    z = np.asarray(case["z"], float)
    fig = plt.figure(figsize=(12 / 2.54, 10 / 2.54), dpi=100)
    ax = fig.add_subplot(fig.add_gridspec(1, 1)[0, 0])
    im = ax.imshow(z, norm=mcolors.Normalize(), cmap=plt.get_cmap("jet", 256), origin="lower", aspect="auto",
                   extent=case["extent"])
    cb = fig.colorbar(im, ax=ax, label="Value", location="right", pad=0.05, fraction=0.1, aspect=20)
    ax.margins(0)
    drawn = state(fig, ax, im, cb)
    change = case["change"]
    cb.remove()
    cb = None
    if "norm" in change:
        im.set_norm(mcolors.Normalize(**change["norm"]["value"]))
    if "cmap" in change:
        im.set_cmap(plt.get_cmap(change["cmap"]["name"], change["cmap"]["lut"]))
    if change["barvis"]:
        cb = fig.colorbar(im, ax=ax, location=change["location"], pad=change["pad"], fraction=change["fraction"],
                          aspect=change["aspect"])
    changed = state(fig, ax, im, cb)
    result[case["name"]] = dict(case, drawn=drawn, changed=changed)
    plt.close(fig)
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "raster_oracle.json"), "w") as f:
    json.dump(result, f, indent=1)
    f.write("\n")
