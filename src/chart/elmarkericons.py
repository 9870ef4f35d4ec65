#!/usr/bin/env python3
"""Writes the marker icons of the scatter editor's marker list, resources/icons/marker/<name>.svg,
one per marker name the editor offers, drawn from the plotting library's own marker outlines.

Run from anywhere with Debian's interpreter: /usr/bin/python3 src/chart/elmarkericons.py. The
files are checked in; the build only packs them.
"""
import os

import matplotlib
from matplotlib.markers import MarkerStyle
from matplotlib.path import Path

matplotlib.use("Agg")

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "resources", "icons", "marker")
COLOUR = "#1f6fd1"
NAMES = {".": "point", ",": "pixel", "o": "circle", "v": "triangle_down", "^": "triangle_up",
         "<": "triangle_left", ">": "triangle_right", "1": "tri_down", "2": "tri_up", "3": "tri_left",
         "4": "tri_right", "8": "octagon", "s": "square", "p": "pentagon", "*": "star", "h": "hexagon1",
         "H": "hexagon2", "+": "plus", "x": "x", "D": "diamond", "d": "thin_diamond", "|": "vline",
         "_": "hline", "P": "plus_filled", "X": "x_filled", 0: "tickleft", 1: "tickright", 2: "tickup",
         3: "tickdown", 4: "caretleft", 5: "caretright", 6: "caretup", 7: "caretdown", 8: "caretleftbase",
         9: "caretrightbase", 10: "caretupbase", 11: "caretdownbase", "None": "nothing"}


def svg_path(path, size):
    # marker units to a 24-pixel box, y down, centred
    out = []
    for verts, code in path.iter_segments(simplify=False, curves=True):
        pts = [(12 + size * verts[i], 12 - size * verts[i + 1]) for i in range(0, len(verts), 2)]
        text = " ".join(f"{x:.3f} {y:.3f}" for x, y in pts)
        out.append({Path.MOVETO: "M", Path.LINETO: "L", Path.CURVE3: "Q", Path.CURVE4: "C"}.get(code, "") + text
                   if code != Path.CLOSEPOLY else "Z")
    return " ".join(out)


def main():
    os.makedirs(OUT, exist_ok=True)
    for code, name in NAMES.items():
        body = ""
        if name != "nothing":
            m = MarkerStyle(code)
            path = m.get_path().transformed(m.get_transform())
            # the point is drawn at half the size of the other markers; a pixel is one dot
            size = {"point": 9, "pixel": 3}.get(name, 18)
            d = svg_path(path, size)
            fill = COLOUR if m.is_filled() else "none"
            body = f'<path d="{d}" fill="{fill}" stroke="{COLOUR}" stroke-width="1.5" stroke-linejoin="round"/>'
        svg = ('<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">'
               f"{body}</svg>\n")
        with open(os.path.join(OUT, f"{name}.svg"), "w") as f:
            f.write(svg)


if __name__ == "__main__":
    main()
