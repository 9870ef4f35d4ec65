# Draws stacked areas with the plotting library as the stacked area element does and writes, per
# case, the look record read back from the layers and the axes limits to layers_oracle.json
# beside this script. Run: /usr/bin/python3 layers_oracle.py
import json
import os

import matplotlib

matplotlib.use("Agg")
import matplotlib.colors as mcolors  # noqa: E402
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

CASES = [
    {"name": "three layers", "x": [0, 1, 2, 3], "y": [[1, 2, 3, 2], [2, 2, 1, 0], [0.5, 1, 1.5, 2]],
     "labels": ["I1", "I2", "I3"]},
    {"name": "negative layer", "x": [1, 2, 4], "y": [[3, -1, 2], [1, 1, 1]], "labels": ["a", "b"]},
]


def record(layers):
    out = {"fc": [], "ec": [], "label": []}
    for layer in layers:
        out["label"].append(layer.get_label())
        fc = mcolors.to_hex(layer.get_facecolor(), keep_alpha=True)
        out["fc"].append(fc)
        try:
            out["ec"].append(mcolors.to_hex(layer.get_ec(), keep_alpha=True))
        except Exception:
            out["ec"].append(fc)
    out["edgewidth"] = float(layers[-1].get_linewidth()[0])
    out["alpha"] = 0.8
    return out


result = {}
for case in CASES:
    fig = plt.figure(figsize=(12 / 2.54, 10 / 2.54), dpi=100)
    ax = fig.add_subplot(fig.add_gridspec(1, 1)[0, 0])
    layers = ax.stackplot(np.asarray(case["x"], float), *[np.asarray(v, float) for v in case["y"]],
                          labels=case["labels"], alpha=0.8, picker=True)
    fig.canvas.draw()
    result[case["name"]] = dict(case, expected={"record": record(layers), "xlim": [float(v) for v in ax.get_xlim()],
                                                "ylim": [float(v) for v in ax.get_ylim()]})
    plt.close(fig)
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "layers_oracle.json"), "w") as f:
    json.dump(result, f, indent=1)
    f.write("\n")
