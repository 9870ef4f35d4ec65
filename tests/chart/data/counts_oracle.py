# Draws the histogram element's default record with the plotting library and writes, per case,
# the bin edges, bar heights and rectangles and the range the first drawing records to
# counts_oracle.json beside this script. Run: /usr/bin/python3 counts_oracle.py
import json
import os

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

y = [float(np.sin(i * 0.37) * 4 + (i % 7) * 0.5) for i in range(200)]
w = [float(((i % 5) - 2) * 0.5) for i in range(200)]
CASES = [
    {"name": "vertical density", "y": y, "orientation": "vertical"},
    {"name": "horizontal density", "y": y, "orientation": "horizontal"},
    {"name": "weighted by absolute weights", "y": y, "weight": w, "orientation": "vertical"},
]

result = {}
for case in CASES:
    fig = plt.figure(figsize=(12 / 2.54, 10 / 2.54), dpi=100)
    ax = fig.add_subplot(fig.add_gridspec(1, 1)[0, 0])
    weights = np.abs(np.asarray(case["weight"])) if "weight" in case else None
    parm = {"bins": 100 if weights is not None else "sqrt", "density": True, "histtype": "barstacked",
            "facecolor": "#1f77b4ff", "edgecolor": "#1f77b4ff", "linewidth": 0.2, "rwidth": 1,
            "orientation": case["orientation"], "hatch": None, "label": "h"}
    n, bins, bars = ax.hist(np.asarray(case["y"]), weights=weights, **parm)
    rects = [[float(r.get_x()), float(r.get_y()), float(r.get_width()), float(r.get_height())] for r in bars.patches]
    result[case["name"]] = dict(case, expected={"n": [float(v) for v in n], "bins": [float(v) for v in bins],
                                                "rects": rects, "range": [float(bins[0]), float(bins[-1])],
                                                "centres": [float(r.get_x() + r.get_width() / 2) for r in bars.patches]})
    plt.close(fig)
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "counts_oracle.json"), "w") as f:
    json.dump(result, f, indent=1)
    f.write("\n")
