# Draws colour meshes with the plotting library as the colour-mesh element does (cells centred on
# their tick values, texts as categories, jet with 256 levels, a linear norm over the cells, a bar
# "Value" at pad 0.05, fraction 0.1, aspect 20; transposed: y ticks along x and the table turned)
# and writes, per case, the mesh's vertices and values, the colour limits, the axes limits and
# tick texts, and where the axes and the bar stand. Cases come as JSON on standard input.
import json
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.colors as mcolors  # noqa: E402
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402


def box(ax):
    p = ax.get_position()
    return [float(p.x0), float(p.y0), float(p.width), float(p.height)]


out = []
for case in json.load(sys.stdin):
    fig = plt.figure(figsize=(12 / 2.54, 10 / 2.54), dpi=100)
    ax = fig.add_subplot(fig.add_gridspec(1, 1)[0, 0])
    x, y, z = np.asarray(case["x"]), np.asarray(case["y"]), np.asarray(case["z"], float)
    if case["trs"]:
        m = ax.pcolormesh(y, x, z.T, norm=mcolors.Normalize(), cmap=plt.get_cmap("jet", 256), label="qm1")
    else:
        m = ax.pcolormesh(x, y, z, norm=mcolors.Normalize(), cmap=plt.get_cmap("jet", 256), label="qm1")
    cb = fig.colorbar(m, ax=ax, label="Value", location="right", pad=0.05, fraction=0.1, aspect=20)
    fig.canvas.draw()
    coords = m.get_coordinates()
    along, up = (y, x) if case["trs"] else (x, y)
    out.append({
        "vx": coords[..., 0].ravel().tolist(), "vy": coords[..., 1].ravel().tolist(),
        "shape": list(coords.shape[:2]), "values": np.asarray(m.get_array(), float).ravel().tolist(),
        "clim": [float(v) for v in m.get_clim()],
        "xlim": [float(v) for v in ax.get_xlim()], "ylim": [float(v) for v in ax.get_ylim()],
        # the tick texts of a side whose ticks are texts (categories)
        "xticks": [t.get_text() for t in ax.get_xticklabels()] if along.dtype.kind in "US" else [],
        "yticks": [t.get_text() for t in ax.get_yticklabels()] if up.dtype.kind in "US" else [],
        "axes": box(ax), "bar": box(cb.ax), "barlabel": cb.ax.get_ylabel(),
    })
    plt.close(fig)
print(json.dumps(out))
