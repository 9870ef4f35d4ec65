# What the plotting library draws for the settings the colour-mapped editors gave: the counts of
# a two-dimensional histogram and of per-column histograms binned as edited, and the level
# colours of a contour set whose colour map, number of colours and colour limits were edited.
# Reads one JSON object on standard input, prints one.
import json
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.colors as mcolors
import matplotlib.pyplot as plt
import numpy as np

c = json.load(sys.stdin)
out = {}
h = c["hist2d"]
counts, xe, ye = np.histogram2d(h["x"], h["y"], bins=h["bins"], range=h["range"], density=h["density"])
out["hist2d"] = {"counts": counts.ravel().tolist(), "xedges": xe.tolist(), "yedges": ye.tolist()}
m = c["histmesh"]
strips = [np.histogram(col, bins=m["bins"], range=m["range"], density=m["density"])[0] for col in m["columns"]]
out["histmesh"] = np.stack(strips, axis=1).ravel().tolist()  # bins x columns, row by row
k = c["contour"]
fig = plt.figure()
ax = fig.add_subplot()
cs = ax.contour(np.asarray(k["z"], float), norm=mcolors.Normalize(), cmap=plt.get_cmap("jet", 256))
cs.set_cmap(plt.get_cmap(k["cmap"], k["lut"]))
cs.set_norm(mcolors.Normalize(vmin=k["clim"][0], vmax=k["clim"][1]))
out["contour"] = {"levels": [float(v) for v in cs.levels], "colors": np.asarray(cs.tcolors)[:, 0, :].tolist()}
print(json.dumps(out))
