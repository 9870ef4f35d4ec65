# Writes text_extents.json: the window extents (x0, y0, width, height in pixels) of texts placed
# in figure fractions by Debian's matplotlib (/usr/bin/python3 text_extents.py > text_extents.json).
import json
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt

# name: text, size (pt), weight, rotation, ha, va, dpi
CASES = {
    "tick label": ("0.5", 10, "normal", 0, "center", "top", 100),
    "label": ("time (s)", 10, "normal", 0, "center", "top", 100),
    "title": ("Panel 0", 12, "normal", 0, "center", "baseline", 100),
    "super title": ("Event summary", 12, "normal", 0, "center", "top", 100),
    "large": ("Dwell time", 14.4, "normal", 0, "left", "bottom", 100),
    "bold": ("Blockade", 12, "bold", 0, "center", "center", 100),
    "two lines": ("first line\nsecond", 10, "normal", 0, "left", "bottom", 100),
    "rotated": ("current (pA)", 10, "normal", 90, "center", "bottom", 100),
    "300 dpi": ("current (pA)", 10, "normal", 0, "right", "center", 300),
    "small 300 dpi": ("10 ms", 8, "normal", 0, "center", "top", 300),
}
out = {}
for name, (s, size, weight, rot, ha, va, dpi) in CASES.items():
    fig = plt.figure(figsize=(4, 3), dpi=dpi)
    t = fig.text(0.5, 0.5, s, size=size, weight=weight, rotation=rot, ha=ha, va=va)
    fig.canvas.draw()
    out[name] = {"text": s, "size": size, "weight": weight, "rotation": rot, "ha": ha, "va": va, "dpi": dpi,
                 "extent": list(t.get_window_extent().bounds)}
    plt.close(fig)
print(json.dumps(out, indent=1))
