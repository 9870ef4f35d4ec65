# Writes contour_masked.json: contour and contourf of small grids with masked corners, drawn by
# Debian's matplotlib (/usr/bin/python3 contour_masked.py > contour_masked.json).
import json
import numpy as np
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
from matplotlib import colors, ticker
from matplotlib.path import Path

R, C = 7, 8
x = np.array([0.0, 0.7, 1.5, 2.0, 3.1, 3.6, 4.4, 5.0])
y = np.array([0.0, 0.6, 1.4, 2.1, 2.5, 3.3, 4.0])
X, Y = np.meshgrid(x, y)
# positive, over three decades; one zero and one negative value for the log sets
logz = 10 ** (0.6 * X - 0.35 * Y + 0.4 * np.sin(1.3 * X * Y / 3) - 0.37)
logz[3, 4] = 0.0
logz[5, 1] = -2.0
logz[0, 6] = 0.0  # on the border
# a plain field with NaN: one alone, two side by side (their shared cells are dropped)
plain = np.cos(0.9 * X) * np.sin(0.8 * Y + 0.3) + 0.1 * X + 0.013
plain[2, 3] = np.nan
plain[4, 5] = np.nan
plain[4, 6] = np.nan
plain[6, 0] = np.nan  # a corner of the grid


def area(segs, kinds):
    total = 0.0
    for v, k in zip(segs, kinds):
        for p in Path(v, k).to_polygons(closed_only=False):
            total += 0.5 * np.sum(p[:-1, 0] * p[1:, 1] - p[1:, 0] * p[:-1, 1]) + 0.5 * (
                p[-1, 0] * p[0, 1] - p[0, 0] * p[-1, 1])
    return abs(total)


cases = {
    "log lines": ("log", False, {"locator": ticker.LogLocator()}),
    "log lines norm": ("log", False, {"norm": colors.LogNorm(), "levels": [0.3, 1, 3, 10, 30]}),
    "log filled": ("log", True, {"locator": ticker.LogLocator()}),
    "nan lines": ("plain", False, {"levels": [-0.6, -0.3, 0.0, 0.3, 0.6]}),
    "nan filled": ("plain", True, {"levels": [-0.9, -0.6, -0.3, 0.0, 0.3, 0.6, 0.9]}),
}
out = {"x": x.tolist(), "y": y.tolist(),
       "log": [None if not np.isfinite(v) else float(v) for v in logz.ravel()],
       "plain": [None if not np.isfinite(v) else float(v) for v in plain.ravel()]}
for name, (field, filled, kw) in cases.items():
    z = logz if field == "log" else np.ma.masked_invalid(plain)
    fig, ax = plt.subplots()
    cs = (ax.contourf if filled else ax.contour)(x, y, z, **kw)
    r = {"field": field, "filled": filled, "levels": list(map(float, cs.levels))}
    if filled:
        r["areas"] = [area(s, k) for s, k in zip(cs.allsegs, cs.allkinds)]
    else:
        r["paths"] = [[np.round(p, 12).ravel().tolist() for p in s] for s in cs.allsegs]
    out[name] = r
    plt.close(fig)
print(json.dumps(out, indent=1))
