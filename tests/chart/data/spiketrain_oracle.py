# Draws event rasters with the plotting library as the event raster element does. Reads the cases
# as JSON on standard input ({"cases": [{"z": columns, "orientation": ..., "edit": record}],
# "bad": [record, ...]}) and writes, per case, the fresh record, what the collections hold after
# the first drawing and after the edited record, the limits and the axis labels; per bad record,
# whether the library refuses it as the element's setter applies it.
import json
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.colors as mcolors  # noqa: E402
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

KEYS = ["linestyles", "colors", "lineoffsets", "linelengths", "linewidths"]


def defaults(n):
    return {
        "linestyles": "solid",
        "colors": [mcolors.to_hex("C{}".format(i), keep_alpha=True) for i in range(n)],
        "lineoffsets": [2 * (i + 1) for i in range(n)],
        "linelengths": [1 for _ in range(n)],
        "linewidths": 1.5,
    }


def setevparm(artist, parm):
    for i, ev in enumerate(artist):
        ev.set_linestyle(parm["linestyles"])
        ev.set_linewidth(parm["linewidths"])
        ev.set_linelength(parm["linelengths"][i])
        ev.set_lineoffset(parm["lineoffsets"][i])
        ev.set_color(parm["colors"][i])


def drawn(artist):
    out = []
    for ev in artist:
        out.append({
            "positions": [None if np.isnan(p) else float(p) for p in ev.get_positions()],
            "lineoffset": float(ev.get_lineoffset()),
            "linelength": float(ev.get_linelength()),
            "color": mcolors.to_hex(np.atleast_2d(ev.get_color())[0], keep_alpha=True),
            "linewidth": float(np.atleast_1d(ev.get_linewidth())[0]),
            "horizontal": bool(ev.is_horizontal()),
        })
    return out


def raster(z, orientation):
    fig, ax = plt.subplots()
    parm = defaults(len(z))
    artist = ax.eventplot(np.array(z, dtype=float), orientation=orientation, **{k: parm[k] for k in KEYS})
    if orientation == "horizontal":
        ax.set_xlabel("Values")
        ax.set_ylabel("Items")
    else:
        ax.set_xlabel("Items")
        ax.set_ylabel("Values")
    return fig, ax, artist, parm


def main():
    spec = json.load(sys.stdin)
    cases = []
    for case in spec["cases"]:
        fig, ax, artist, parm = raster(case["z"], case["orientation"])
        out = {
            "record": parm,
            "fresh": drawn(artist),
            "xlim": list(ax.get_xlim()),
            "ylim": list(ax.get_ylim()),
            "xlabel": ax.get_xlabel(),
            "ylabel": ax.get_ylabel(),
        }
        setevparm(artist, case["edit"])
        out["edited"] = drawn(artist)
        cases.append(out)
        plt.close(fig)
    refused = []
    for bad in spec["bad"]:
        fig, ax, artist, parm = raster(spec["badz"], "horizontal")
        try:
            setevparm(artist, bad)
            # a value the setters keep is refused at the latest when the raster is drawn
            fig.canvas.draw()
            refused.append(False)
        except Exception:
            refused.append(True)
        plt.close(fig)
    print(json.dumps({"cases": cases, "refused": refused}))


main()
