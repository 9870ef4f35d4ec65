#!/usr/bin/env python3
"""Writes the recording window's tool bar icons in every icon style, in the shell's drawing style.

Run from this folder's parent: icons/gen-icons.py. The files land in icons/<style>/ as
<name>_<style>.svg (the icons the shell already has are not repeated here).
"""
import os

STYLES = {"blue": "#1f6fd1", "white": "#eeeeee", "black": "#303030"}
ACCENT = {"blue": "#e07b1f", "white": "#ffb347", "black": "#c0392b"}
axes = '<path d="M4 3v17h17"/>'
trace = '<path d="M5 12l2-3 2 5 2-6 2 7 2-4 2 2 2-1"/>'
G = {
    "reset": '<path d="M4 12a8 8 0 1 0 2.3-5.7"/><path d="M4 4v5h5"/>',
    "detrend": axes + '<path d="M5 17l15-9" stroke="{accent}"/><path d="M5 15l3-4 3 3 3-6 3 2 3-4"/>',
    "reverse": '<path d="M4 8h16M16 4l4 4-4 4"/><path d="M20 16H4M8 12l-4 4 4 4"/>',
    "iv": axes + '<path d="M5 18c5 0 6-12 15-13"/><path d="M8 8h2M9 7v2"/>',
    "dropdate": '<path d="M3 12l3-4 3 6 3-5 3 4 3-3 3 2"/><rect x="8" y="4" width="6" height="16" stroke="{accent}"/>',
    "concat": '<path d="M3 10l2-3 2 4 2-2"/><path d="M15 14l2-3 2 4 2-2"/><path d="M9 12h6M13 10l2 2-2 2"/>',
    "arrowsbirection": '<path d="M3 12h18M7 8l-4 4 4 4M17 8l4 4-4 4"/><path d="M9 5v14M15 5v14" stroke="{accent}"/>',
    "cursor": '<path d="M8 3v18M16 3v18"/><path d="M6 3h4l-2 3zM14 3h4l-2 3z" fill="{fg}"/>',
    "cursor1": '<path d="M12 3v18"/><path d="M10 3h4l-2 3z" fill="{fg}"/><path d="M16 10v5" stroke="{accent}"/>',
    "cursor2": '<path d="M12 3v18"/><path d="M10 3h4l-2 3z" fill="{fg}"/><path d="M15 10h3v2h-3v3h3" stroke="{accent}"/>',
    "extract": trace + '<rect x="9" y="5" width="6" height="12" stroke="{accent}"/>',
    "denoise": '<path d="M3 9l1-2 1 3 1-4 1 4 1-2 1 2 1-3 1 2"/><path d="M13 15c2-2 5-2 8 0"/><path d="M11 12h2"/>',
    "fillter": '<path d="M3 5h18l-7 8v6l-4 2v-8z"/>',
    "baseline": '<path d="M3 17h18" stroke="{accent}"/><path d="M4 15l3-8 3 6 3-4 3 5 4-2"/>',
    "eval": '<rect x="4" y="3" width="16" height="18" rx="2"/><path d="M8 8h8M8 13h3M13 13h3M8 17h3M13 17h3"/>',
    "splets": axes + '<path d="M6 8h3v3H6zM10 12h3v3h-3zM14 6h3v4h-3zM17 14h3v3h-3z" fill="{accent}" stroke="none"/>',
    "music": '<path d="M9 18V5l11-2v13"/><circle cx="6" cy="18" r="3"/><circle cx="17" cy="16" r="3"/>',
}


def main():
    root = os.path.dirname(os.path.abspath(__file__))
    for style, fg in STYLES.items():
        folder = os.path.join(root, style)
        os.makedirs(folder, exist_ok=True)
        for name, body in G.items():
            body = body.replace("{fg}", fg).replace("{accent}", ACCENT[style])
            svg = ('<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" '
                   f'fill="none" stroke="{fg}" stroke-width="1.6" stroke-linecap="round" '
                   f'stroke-linejoin="round">{body}</svg>\n')
            with open(os.path.join(folder, f"{name}_{style}.svg"), "w") as f:
                f.write(svg)


if __name__ == "__main__":
    main()
