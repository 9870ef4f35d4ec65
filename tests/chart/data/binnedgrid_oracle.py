# Draws the cases it reads from standard input as the binned grid elements draw them: hist2d with
# jet over 256 colours and a linear norm over the bins, and the per-column histograms of numpy
# over one range as a pcolormesh centred on the column indices; each with a bar "Density" at pad
# 0.05, fraction 0.1, aspect 20 and no margins. Writes, per case, the bin values (NaN as null),
# the edges, the colour limits, the bar's ticks and where the axes and the bar stand, as JSON on
# standard output.
# Run: /usr/bin/python3 binnedgrid_oracle.py < cases.json
import json
import sys
import warnings

import matplotlib

matplotlib.use("Agg")
import matplotlib.colors as mcolors  # noqa: E402
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

warnings.simplefilter("ignore")  # 0 / 0 of an empty density is NaN, as expected


def values(a):
    return [float(v) if np.isfinite(v) else None for v in np.ravel(np.asarray(a, float))]


def box(ax):
    p = ax.get_position()
    return [float(p.x0), float(p.y0), float(p.width), float(p.height)]


def drawn(fig, ax, mesh, cb):
    ax.margins(0)
    fig.canvas.draw()
    return {"clim": values(mesh.get_clim()), "axes": box(ax), "bar": box(cb.ax),
            "barlabel": cb.ax.yaxis.get_label().get_text(), "ticks": values(cb.get_ticks()),
            "xlim": [float(v) for v in ax.get_xlim()], "ylim": [float(v) for v in ax.get_ylim()]}


def new_axes():
    fig = plt.figure(figsize=(12 / 2.54, 10 / 2.54), dpi=100)
    return fig, fig.add_subplot(fig.add_gridspec(1, 1)[0, 0])


cases = json.load(sys.stdin)
out = {"hist2d": [], "columns": []}
for c in cases["hist2d"]:
    fig, ax = new_axes()
    h, xe, ye, mesh = ax.hist2d(np.asarray(c["x"], float), np.asarray(c["y"], float), bins=c["bins"],
                                range=c["range"], density=c["density"], norm=mcolors.Normalize(),
                                cmap=plt.get_cmap("jet", 256), label="histmesh1")
    cb = fig.colorbar(mesh, ax=ax, label="Density", location="right", pad=0.05, fraction=0.1, aspect=20)
    r = drawn(fig, ax, mesh, cb)
    r.update({"counts": values(h), "xedges": values(xe), "yedges": values(ye)})
    out["hist2d"].append(r)
    plt.close(fig)
for c in cases["columns"]:
    z = np.column_stack([np.asarray(col, float) for col in c["z"]])
    rng = c["range"] if c["range"] is not None else [z.min(), z.max()]
    counts = []
    for i in range(z.shape[1]):
        n, edges = np.histogram(z[:, i], bins=c["bins"], range=rng, density=c["density"])
        counts.append(n)
    m = np.column_stack(counts)
    fig, ax = new_axes()
    mesh = ax.pcolormesh(np.arange(-0.5, z.shape[1], 1), edges, m,
                         norm=mcolors.Normalize(vmax=np.nanmax(m), vmin=np.nanmin(m)),
                         cmap=plt.get_cmap("jet", 256), label="qm1")
    cb = fig.colorbar(mesh, ax=ax, label="Density", location="right", pad=0.05, fraction=0.1, aspect=20)
    r = drawn(fig, ax, mesh, cb)
    r.update({"matrix": values(m), "edges": values(edges), "range": [float(v) for v in rng],
              "columnedges": values(mesh.get_coordinates()[0, :, 0])})
    out["columns"].append(r)
    plt.close(fig)
print(json.dumps(out))
