#!/usr/bin/env python3
"""Writes the workbench's icon set: one 24x24 stroke drawing per icon name, in every icon style.

Run from the repository root: tools/gen-icons.py. The files land in resources/icons/<style>/ as
<name>_<style>.svg, the resource layout the shell looks icons up in.
"""
import os

STYLES = {"blue": "#1f6fd1", "white": "#eeeeee", "black": "#303030"}
ACCENT = {"blue": "#e07b1f", "white": "#ffb347", "black": "#c0392b"}

doc = '<path d="M6 3h8l4 4v14H6z"/><path d="M14 3v4h4"/>'
grid = '<rect x="3" y="4" width="18" height="16" rx="1"/><path d="M3 9h18M3 14h18M9 4v16M15 4v16"/>'
axes = '<path d="M4 3v17h17"/>'
G = {
    "new": doc + '<path d="M12 11v6M9 14h6"/>',
    "open-file": '<path d="M3 7h6l2 2h10v10H3z"/><path d="M3 11h18"/>',
    "save-file-option": '<path d="M4 4h13l3 3v13H4z"/><path d="M8 4v5h8V4"/><rect x="8" y="13" width="8" height="7"/>',
    "save-as": '<path d="M4 4h13l3 3v5"/><path d="M4 4v16h8"/><path d="M8 4v5h8V4"/><path d="M15 20l5-5 2 2-5 5h-2z"/>',
    "recent": '<circle cx="12" cy="12" r="8"/><path d="M12 7v5l3 2"/>',
    "export": doc + '<path d="M10 14h8M15 11l3 3-3 3"/>',
    "exportfig": '<rect x="3" y="5" width="13" height="13" rx="1"/><path d="M5 15l3-4 3 3 2-2"/><path d="M15 12h7M19 9l3 3-3 3"/>',
    "reflash": '<path d="M20 12a8 8 0 1 1-2.3-5.7"/><path d="M20 4v5h-5"/>',
    "exit": '<path d="M14 4H5v16h9"/><path d="M10 12h11M17 8l4 4-4 4"/>',
    "newsheet": grid + '<circle cx="18" cy="18" r="4" fill="{bg}"/><path d="M18 16v4M16 18h4"/>',
    "show-table": grid,
    "data_sheet": grid + '<path d="M3 4h18v5H3z" fill="{accent}" fill-opacity="0.35"/>',
    "lineview": axes + '<path d="M6 15l3-6 3 8 3-10 3 6 3-2"/>',
    "import": doc + '<path d="M2 14h9M8 11l3 3-3 3"/>',
    "merge_fill": '<path d="M5 4v5a4 4 0 0 0 4 4h6a4 4 0 0 1 4 4v3"/><path d="M19 4v5a4 4 0 0 1-4 4"/><path d="M16 17l3 3 3-3"/>',
    "layoutwizard": '<rect x="3" y="3" width="8" height="8"/><rect x="13" y="3" width="8" height="8"/><rect x="3" y="13" width="18" height="8"/>',
    "line": axes + '<path d="M5 16l5-6 4 3 6-8"/>',
    "lineyoffset": axes + '<path d="M5 8l4-3 4 2 6-3M5 13l4-3 4 2 6-3M5 18l4-3 4 2 6-3"/>',
    "layerchart": axes + '<path d="M5 17l5-5 4 2 6-5v11H5z"/><path d="M5 12l5-4 4 2 6-5"/>',
    "lollipopchart": axes + '<path d="M8 20v-8M13 20v-12M18 20v-6"/><circle cx="8" cy="11" r="1.5"/><circle cx="13" cy="7" r="1.5"/><circle cx="18" cy="13" r="1.5"/>',
    "Wedgechart": '<circle cx="12" cy="12" r="9"/><path d="M12 3v9l7 5"/>',
    "linetwin": '<path d="M4 3v17h16V3"/><path d="M6 15l4-5 4 3 4-7"/>',
    "stackedpanels": '<rect x="3" y="3" width="18" height="8"/><rect x="3" y="13" width="18" height="8"/><path d="M5 9l4-3 4 2 6-3M5 19l4-3 4 2 6-3"/>',
    "lineerror": axes + '<path d="M5 14l5-5 4 3 6-6"/><path d="M5 11l5-5 4 3 6-6M5 17l5-5 4 3 6-6" stroke-dasharray="2 2"/>',
    "linefill": axes + '<path d="M5 12l5-4 4 3 6-5v6l-6 4-4-2-5 4z"/>',
    "linehist": axes + '<path d="M5 12l4-5 4 3 5-6"/><path d="M6 20v-4h3v4M10 20v-6h3v6M14 20v-3h3v3"/>',
    "regplot": axes + '<path d="M5 18L20 6"/><circle cx="8" cy="13" r="1"/><circle cx="12" cy="12" r="1"/><circle cx="15" cy="8" r="1"/><circle cx="17" cy="11" r="1"/>',
    "scatter": axes + '<circle cx="8" cy="15" r="1.5"/><circle cx="12" cy="10" r="1.5"/><circle cx="16" cy="13" r="1.5"/><circle cx="18" cy="6" r="1.5"/>',
    "scdensity": axes + '<circle cx="8" cy="15" r="2.5"/><circle cx="14" cy="10" r="1.5"/><circle cx="18" cy="6" r="3" fill="{accent}"/>',
    "sclabel": axes + '<circle cx="8" cy="15" r="1.5"/><circle cx="15" cy="9" r="1.5"/><path d="M10 13h3M17 7h3"/>',
    "schist": '<path d="M4 7v13h13"/><circle cx="8" cy="15" r="1"/><circle cx="12" cy="11" r="1"/><path d="M4 3h3v2M8 3h3v2M19 7v3h2M19 11v3h2"/>',
    "sckdehist": '<path d="M4 7v13h13"/><circle cx="8" cy="15" r="1"/><circle cx="12" cy="11" r="1"/><path d="M4 5c3-3 5-3 8 0M19 7c3 3 3 5 0 8"/>',
    "corrplot": axes + '<ellipse cx="12" cy="12" rx="7" ry="3.5" transform="rotate(-35 12 12)"/><circle cx="10" cy="13" r="1"/><circle cx="14" cy="10" r="1"/>',
    "bar": axes + '<path d="M7 20v-7h3v7M12 20v-12h3v12M17 20v-5h3v5"/>',
    "barh": axes + '<path d="M4 6h10v3H4M4 11h15v3H4M4 16h7v3H4"/>',
    "barstack": axes + '<path d="M7 20V12h4v8M13 20V7h4v13"/><path d="M7 16h4M13 13h4"/>',
    "barhstack": axes + '<path d="M4 6h12v4H4M4 13h16v4H4"/><path d="M10 6v4M12 13v4"/>',
    "histogram": axes + '<path d="M6 20v-5h3v5M9 20V8h3v12M12 20v-9h3v9M15 20v-4h3v4"/>',
    "kde": axes + '<path d="M4 19c4 0 5-13 8-13s4 13 8 13"/>',
    "violin": '<path d="M12 3c-2 4-5 5-5 9s3 5 5 9c2-4 5-5 5-9s-3-5-5-9z"/><path d="M12 8v8"/>',
    "quartilechart": '<path d="M12 3v4M12 17v4M9 3h6M9 21h6"/><rect x="7" y="7" width="10" height="10"/><path d="M7 12h10"/>',
    "spikechart": '<path d="M4 6h16M4 12h16M4 18h16"/><path d="M7 4v4M11 4v4M16 4v4M6 10v4M14 10v4M9 16v4M18 16v4"/>',
    "columnbinchart": grid.replace('M9 4v16M15 4v16', 'M9 4v16') + '<path d="M11 20v-3M13 20v-6M17 20v-4"/>',
    "hist2d": '<rect x="4" y="4" width="16" height="16"/><rect x="8" y="8" width="4" height="4" fill="{accent}"/><rect x="12" y="12" width="4" height="4" fill="{fg}"/>',
    "colormesh": '<rect x="4" y="4" width="16" height="16"/><path d="M4 9h16M4 15h16M9 4v16M15 4v16"/><rect x="9" y="9" width="6" height="6" fill="{accent}"/>',
    "heatmap": '<rect x="4" y="4" width="16" height="16"/><rect x="4" y="4" width="8" height="8" fill="{accent}"/><rect x="12" y="12" width="8" height="8" fill="{fg}"/>',
    "imshow": '<rect x="3" y="5" width="18" height="14" rx="1"/><circle cx="9" cy="10" r="2"/><path d="M3 17l6-5 4 3 3-2 5 4"/>',
    "contour": '<ellipse cx="12" cy="12" rx="9" ry="7"/><ellipse cx="12" cy="12" rx="6" ry="4.5"/><ellipse cx="12" cy="12" rx="2.5" ry="2"/>',
    "contourf": '<ellipse cx="12" cy="12" rx="9" ry="7"/><ellipse cx="12" cy="12" rx="6" ry="4.5" fill="{accent}"/><ellipse cx="12" cy="12" rx="2.5" ry="2" fill="{fg}"/>',
    "spreadfig": axes + '<path d="M5 19c3 0 3-8 6-8s3 8 9 8"/><path d="M6 6h4M6 9h6"/>',
    "fiddlefig": '<path d="M8 3c-1 3-3 4-3 7s2 4 3 7M16 3c1 3 3 4 3 7s-2 4-3 7"/><path d="M12 6v12"/>',
    "line3D": '<path d="M4 20l6-4V4M10 16l10 0"/><path d="M6 14c3-6 6 2 12-6"/>',
    "scatter3d": '<path d="M4 20l6-4V4M10 16h10"/><circle cx="13" cy="9" r="1.5"/><circle cx="17" cy="12" r="1.5"/><circle cx="8" cy="11" r="1.5"/>',
    "wireframe": '<path d="M3 15l9-5 9 5-9 5z"/><path d="M7.5 12.5l9 5M16.5 12.5l-9 5M12 10v10"/>',
    "surface3d": '<path d="M3 15c3-6 6-6 9-2s6 4 9-2v4c-3 6-6 6-9 2s-6-4-9 2z"/>',
    "bar3dplot": '<path d="M5 20V10l3-2v10zM5 10l3-2h3l-3 2zM11 20V6l3-2v14zM11 6l3-2h3l-3 2z"/>',
    "func": '<path d="M14 4c-3 0-3 4-4 8s-1 8-4 8"/><path d="M7 11h8"/><path d="M16 14l4 5M20 14l-4 5"/>',
    "cluster": '<circle cx="7" cy="8" r="1.5"/><circle cx="9" cy="6" r="1.5"/><circle cx="6" cy="5" r="1.5"/><circle cx="16" cy="16" r="1.5"/><circle cx="18" cy="18" r="1.5"/><circle cx="15" cy="19" r="1.5"/><circle cx="7.5" cy="6.5" r="4.5" stroke-dasharray="2 2"/><circle cx="16.5" cy="17.5" r="4.5" stroke-dasharray="2 2"/>',
    "nanopore": '<path d="M2 12h5l1-4 2 9 2-11 2 9 1-3h7"/><path d="M2 21h8M14 21h8"/>',
    "cascade": '<rect x="3" y="3" width="12" height="9"/><rect x="6" y="7" width="12" height="9" fill="{bg}"/><rect x="9" y="11" width="12" height="9" fill="{bg}"/>',
    "Tiles": '<rect x="3" y="3" width="8" height="8"/><rect x="13" y="3" width="8" height="8"/><rect x="3" y="13" width="8" height="8"/><rect x="13" y="13" width="8" height="8"/>',
    "showmin": '<rect x="3" y="4" width="18" height="16" rx="1"/><path d="M7 16h10"/>',
    "shownormal": '<rect x="4" y="8" width="12" height="12" rx="1"/><path d="M8 8V4h12v12h-4"/>',
    "iPython": '<rect x="3" y="4" width="18" height="16" rx="2"/><path d="M7 9l3 3-3 3M12 15h5"/>',
    "help": '<circle cx="12" cy="12" r="9"/><path d="M9.5 9.5a2.5 2.5 0 1 1 3.5 2.3c-.7.4-1 1-1 1.7v.5"/><path d="M12 17v.5"/>',
    "about": '<circle cx="12" cy="12" r="9"/><path d="M12 11v6M12 7.5v.5"/>',
    "csv": doc + '<path d="M8 13h8M8 16h8M11 11v7"/>',
    "Excel": grid + '<path d="M8 7l8 10M16 7l-8 10" stroke="{accent}"/>',
    "E-matlab": '<path d="M3 17l5-3 4-9 4 8 5 1"/><path d="M8 14l4 5 4-6"/>',
    "delete": '<path d="M4 6h16M9 6V4h6v2M6 6l1 14h10l1-14"/><path d="M10 10v7M14 10v7"/>',
    "delete_selected": '<path d="M4 6h16M9 6V4h6v2M6 6l1 14h10l1-14"/><path d="M9 13l2 2 4-4"/>',
    "deleteall": '<path d="M3 6h14M7 6V4h6v2M5 6l1 13h8l1-13"/><path d="M19 9v11M21 9v11"/>',
    "expand": '<path d="M4 6h16M4 12h16M4 18h16"/><path d="M9 3l3 3 3-3"/>',
    "collapse": '<path d="M4 6h16M4 12h16"/><path d="M9 21l3-3 3 3"/>',
    "theme": '<path d="M12 3a9 9 0 1 0 9 9c0-2-2-2-3-2h-2a2 2 0 0 1 0-4h1c1 0 1-3-5-3z"/><circle cx="8" cy="10" r="1"/><circle cx="8" cy="15" r="1"/><circle cx="12" cy="17" r="1"/>',
    "tbicon": '<rect x="3" y="4" width="18" height="16" rx="1"/><path d="M3 8h18"/><path d="M15 6h1M17.5 6h1"/>',
    "language": '<circle cx="12" cy="12" r="9"/><path d="M3 12h18M12 3c3 3 3 15 0 18M12 3c-3 3-3 15 0 18"/>',
    "scale": '<path d="M4 9V4h5M20 9V4h-5M4 15v5h5M20 15v5h-5"/>' + '<path d="M7 12l2-2 2 3 2-4 2 3 2-1"/>',
    "psd": axes + '<path d="M5 6c2 0 2 8 4 8s2-4 4-4 2 7 7 8"/>',
    "corr": axes + '<path d="M5 14l2-4 2 6 2-8 2 5 2-3 2 4 2-2"/><path d="M5 12h15" stroke="{accent}"/>',
    "extract": axes + '<path d="M5 8h3v7h3V8h9"/><path d="M8 18v-2M11 18v-2" stroke="{accent}"/>',
    "manual": '<path d="M9 11V5a1.5 1.5 0 0 1 3 0v6M12 10V4a1.5 1.5 0 0 1 3 0v7M15 10.5V6a1.5 1.5 0 0 1 3 0v8c0 4-3 7-6 7s-4-1-6-4l-2-4a1.5 1.5 0 0 1 2.5-1.5L9 14"/>',
    "cursor": axes + '<path d="M9 3v17M16 3v17" stroke="{accent}"/><path d="M7 3h4M14 3h4"/>',
    "reset": '<path d="M4 12a8 8 0 1 0 2.3-5.7"/><path d="M4 4v5h5"/><path d="M12 8v4l3 2"/>',
    "clear": '<path d="M4 20h16"/><path d="M7 16l8-11 4 3-8 11H7z"/>',
    "query": '<circle cx="10" cy="10" r="6"/><path d="M14.5 14.5L20 20"/><path d="M7.5 10h5M10 7.5v5"/>',
    "infochart": axes + '<path d="M7 20v-6h3v6M12 20v-10h3v10M17 20v-4h3v4"/><circle cx="18" cy="6" r="2.5" stroke="{accent}"/>',
    "stft": '<rect x="3" y="4" width="18" height="16" rx="1"/><path d="M3 15h4v-5h4v7h4V8h6" stroke="{accent}"/><path d="M7 4v16M11 4v16M15 4v16"/>',
    "splets": axes + '<path d="M5 14c1-5 2-5 3 0s2 5 3 0 2-8 3-8 2 8 3 8 2-3 3-3"/>',
    "ascending": '<path d="M7 20V4M3 8l4-4 4 4"/><path d="M14 8h4M14 13h6M14 18h8"/>',
    "descending": '<path d="M7 4v16M3 16l4 4 4-4"/><path d="M14 8h8M14 13h6M14 18h4"/>',
    "insertcolumn": '<rect x="3" y="4" width="12" height="16"/><path d="M9 4v16"/><path d="M19 9v6M16 12h6"/>',
    "deletecolumn": '<rect x="3" y="4" width="12" height="16"/><path d="M9 4v16"/><path d="M16 10l5 5M21 10l-5 5"/>',
    "deleterow": '<rect x="3" y="3" width="18" height="11"/><path d="M3 8.5h18"/><path d="M9 16l5 5M14 16l-5 5"/>',
    "dropnan": '<rect x="3" y="4" width="18" height="16"/><path d="M3 10h18M3 15h18"/><path d="M8 12.5h8" stroke="{accent}"/>',
    "eval": '<path d="M10 20c2 0 2-2 2.5-6L14 6c.5-2 1.5-3 3-3"/><path d="M9 10h7"/><path d="M17 14l4 5M21 14l-4 5"/>',
    "replace": '<path d="M4 8h12l-3-3M20 16H8l3 3"/>',
    "autofill": '<rect x="4" y="3" width="10" height="18"/><path d="M4 9h10M4 15h10"/><path d="M18 6v12M15 15l3 3 3-3"/>',
    "copy": '<rect x="8" y="8" width="12" height="12" rx="1"/><path d="M16 8V4H4v12h4"/>',
    "statics": '<path d="M4 20h16"/><path d="M6 20v-6M10 20v-10M14 20v-4M18 20v-12"/>',
    "norm": '<path d="M3 19h18"/><path d="M3 18c4 0 5-12 9-12s5 12 9 12"/>',
    "cov": '<circle cx="9" cy="12" r="6"/><circle cx="15" cy="12" r="6"/>',
    "chain": '<rect x="2" y="9" width="8" height="6" rx="3"/><rect x="14" y="9" width="8" height="6" rx="3"/><path d="M10 12h4"/>',
    "count": '<path d="M5 5v14M9 5v14M13 5v14M17 5v14M3 16l18-8"/>',
    "split": '<rect x="3" y="4" width="18" height="16"/><path d="M12 4v16" stroke-dasharray="2 2"/><path d="M8 12H5M16 12h3"/>',
    "pivot": '<rect x="3" y="3" width="18" height="18"/><path d="M3 8h18M8 3v18"/><path d="M12 17h5v-5M17 17l-5-5"/>',
    "unpivot": '<rect x="3" y="3" width="7" height="18"/><path d="M3 8h7"/><path d="M13 7h8M13 12h8M13 17h8"/>',
    "des": '<rect x="4" y="3" width="16" height="18" rx="1"/><path d="M8 8h8M8 12h8M8 16h5"/>',
    "ols": '<path d="M4 3v17h17"/><path d="M5 17L20 7"/><circle cx="9" cy="12" r="1"/><circle cx="14" cy="13" r="1"/><circle cx="17" cy="8" r="1"/>',
    "log": '<path d="M6 3h12v18H6z"/><path d="M9 7h6M9 11h6M9 15h4"/>',
    "show": '<path d="M2 12s4-7 10-7 10 7 10 7-4 7-10 7S2 12 2 12z"/><circle cx="12" cy="12" r="3"/>',
    "createDT": '<rect x="3" y="4" width="18" height="16" rx="1"/><path d="M3 9h18M3 14h18M9 4v16M15 4v16"/><circle cx="18" cy="18" r="4" fill="{bg}"/><path d="M18 15.5v5M15.5 18h5"/>',
    "concat": '<rect x="4" y="3" width="16" height="7"/><rect x="4" y="14" width="16" height="7"/><path d="M12 10v4"/>',
    "merge": '<rect x="3" y="5" width="8" height="14"/><rect x="13" y="5" width="8" height="14"/><path d="M11 12h2"/>',
    "undo": '<path d="M9 14L4 9l5-5"/><path d="M4 9h10a6 6 0 0 1 0 12h-3"/>',
    "redo": '<path d="M15 14l5-5-5-5"/><path d="M20 9H10a6 6 0 0 0 0 12h3"/>',
}

BG = {"blue": "#ffffff", "white": "#2b2b2b", "black": "#ffffff"}

# The pore calculator's Run button: a round button with a play mark, at rest and under the pointer
# (or pressed), written as 64x64 32-bit icon files (resources/icons/base/img47*.ico).
RUN_BUTTON = {"img47": (41, 128, 185), "img47s": (230, 126, 34)}


def run_button_pixels(rgb, size=64, samples=4):
    """Rows top to bottom of (b, g, r, a), the disc in `rgb` and a white play mark, antialiased."""
    c = size / 2.0
    radius = size / 2.0 - 1.5
    # the play mark: a triangle pointing right, centred by its area
    tri = [(c - 9.0, c - 13.0), (c - 9.0, c + 13.0), (c + 14.0, c)]

    def inside_triangle(x, y):
        sign = []
        for i in range(3):
            (x0, y0), (x1, y1) = tri[i], tri[(i + 1) % 3]
            sign.append((x1 - x0) * (y - y0) - (y1 - y0) * (x - x0) >= 0)
        return all(sign) or not any(sign)

    rows = []
    step = 1.0 / samples
    for py in range(size):
        row = []
        for px in range(size):
            disc = mark = 0
            for sy in range(samples):
                for sx in range(samples):
                    x, y = px + (sx + 0.5) * step, py + (sy + 0.5) * step
                    if (x - c) ** 2 + (y - c) ** 2 <= radius * radius:
                        disc += 1
                        if inside_triangle(x, y):
                            mark += 1
            n = samples * samples
            a = disc / n
            if disc == 0:
                row.append((0, 0, 0, 0))
                continue
            w = mark / disc  # the share of the covered part that is mark
            r, g, b = (round(ch * (1 - w) + 255 * w) for ch in rgb)
            row.append((b, g, r, round(255 * a)))
        rows.append(row)
    return rows


def ico_bytes(rows):
    """A one-image ICO file of 32-bit BGRA rows (bottom-up DIB with its AND mask)."""
    import struct
    size = len(rows)
    pixels = b"".join(bytes(ch for px in row for ch in px) for row in reversed(rows))
    mask_row = ((size + 31) // 32) * 4
    mask = bytes(mask_row * size)  # transparency comes from the alpha channel
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    image = header + pixels + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), 6 + 16)
    return directory + entry + image


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "icons")
    for style, fg in STYLES.items():
        folder = os.path.join(root, style)
        os.makedirs(folder, exist_ok=True)
        for name, body in G.items():
            body = body.replace("{fg}", fg).replace("{accent}", ACCENT[style]).replace("{bg}", BG[style])
            svg = ('<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" '
                   f'fill="none" stroke="{fg}" stroke-width="1.6" stroke-linecap="round" '
                   f'stroke-linejoin="round">{body}</svg>\n')
            with open(os.path.join(folder, f"{name}_{style}.svg"), "w") as f:
                f.write(svg)
    base = os.path.join(root, "base")
    for name, rgb in RUN_BUTTON.items():
        with open(os.path.join(base, f"{name}.ico"), "wb") as f:
            f.write(ico_bytes(run_button_pixels(rgb)))


if __name__ == "__main__":
    main()
