#!/usr/bin/env python3
"""Writes resources/splash/splash.gif, the start-up animation: the program's logo and name over an
ionic-current trace that draws itself, with two blockades. Run once after changing the picture
(needs python3-pil and ImageMagick's convert for the logo); the GIF is committed."""
import math
import os
import subprocess
import tempfile

from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
W, H = 480, 260
FRAMES = 24
BG = (244, 247, 251)
BLUE = (31, 111, 209)
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
FONT_REGULAR = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"


def logo(size):
    with tempfile.TemporaryDirectory() as tmp:
        png = os.path.join(tmp, "logo.png")
        subprocess.run(["convert", "-background", "none", "-density", "192",
                        os.path.join(ROOT, "resources/icons/base/logo.svg"), "-resize", f"{size}x{size}", png],
                       check=True)
        return Image.open(png).convert("RGBA")


def trace():
    # open-pore current with noise-free steps: two blockades of different depth
    points = []
    for i in range(W - 56):
        x = 28 + i
        level = 0.0
        if 120 <= i < 170:
            level = 22.0
        elif 290 <= i < 320:
            level = 34.0
        wobble = 2.0 * math.sin(i * 0.7) + 1.2 * math.sin(i * 2.3)
        points.append((x, 200 + level + wobble))
    return points


def main():
    mark = logo(96)
    title = ImageFont.truetype(FONT, 34)
    sub = ImageFont.truetype(FONT_REGULAR, 14)
    points = trace()
    frames = []
    for f in range(FRAMES):
        im = Image.new("RGB", (W, H), BG)
        im.paste(mark, (28, 40), mark)
        d = ImageDraw.Draw(im)
        d.text((140, 56), "Tarvena", font=title, fill=BLUE)
        d.text((142, 104), "Nanopore workbench", font=sub, fill=(60, 60, 60))
        shown = max(2, int(len(points) * (f + 1) / FRAMES))
        d.line(points[:shown], fill=BLUE, width=2)
        frames.append(im.convert("P", palette=Image.ADAPTIVE, colors=64))
    out = os.path.join(ROOT, "resources/splash/splash.gif")
    frames[0].save(out, save_all=True, append_images=frames[1:], duration=60, loop=0, optimize=True)


if __name__ == "__main__":
    main()
