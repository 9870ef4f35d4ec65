# Writes densitybar_record.json: the colour-bar and limit entries of a density scatter's record as
# matplotlib 3.6 draws the same scatter and bar (run by hand with /usr/bin/python3; the test reads
# the JSON).
import json

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

fig, ax = plt.subplots(figsize=(12 / 2.54, 10 / 2.54), dpi=100)
sc = ax.scatter([0, 1, 2, 3, 4], [0, 1, 0, 1, 5], c=[0, 0.85, 0.86, 0.97, 1], cmap="jet_r", s=9,
                label="sckde0", norm=matplotlib.colors.Normalize(0, 1))
cb = fig.colorbar(sc, ax=ax, location="right", pad=0.05, fraction=0.1, aspect=20)
yax = cb.ax.yaxis
tick = yax.get_major_ticks()[0]
label = yax.label
record = {
    "clim": list(sc.get_clim()),
    "legend": sc.get_label(),
    "ylabel": label.get_text(),
    "fontname_yl": label.get_fontname(),
    "fontstyle_yl": label.get_style(),
    "fontweight_yl": label.get_weight(),
    "fontsize_yl": label.get_size(),
    "fontcolor_yl": label.get_color(),
    "pad_yl": yax.labelpad,
    "blloc": "center",
    "barvis": True,
    "length_yt": tick.tick1line.get_markersize(),
    "width_yt": tick.tick1line.get_markeredgewidth(),
    "color_yt": tick.tick1line.get_color(),
    "pad_yt": tick.get_pad(),
    "fontname_ytl": tick.label2.get_fontname(),
    "fontstyle_ytl": tick.label2.get_style(),
    "fontweight_ytl": tick.label2.get_weight(),
    "fontsize_ytl": tick.label2.get_size(),
    "color_ytl": tick.label2.get_color(),
    "ylocator": type(yax.get_major_locator()).__name__,
    "ylctvalue": {},
    "yfmt": type(yax.get_major_formatter()).__name__,
    "yfmtvalue": {},
}
with open("densitybar_record.json", "w") as f:
    json.dump(record, f, indent=1)
