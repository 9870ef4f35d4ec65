# Writes constrained_layout.json: the axes boxes (left, bottom, width, height in figure
# fractions, in the order of fig.axes, colour bars included) of figures laid out by Debian's
# matplotlib (/usr/bin/python3 constrained_layout.py > constrained_layout.json).
import json
import numpy as np
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt

img = np.arange(120.0).reshape(10, 12)


def decorate(ax, i):
    ax.plot([0, 1, 2], [i, 10 * i + 5, 3])
    ax.set_title("Panel %d" % i)
    ax.set_xlabel("time (s)")
    ax.set_ylabel("current (pA)")


out = {}


def done(name, fig):
    fig.canvas.draw()
    out[name] = [list(a.get_position().bounds) for a in fig.axes]
    plt.close(fig)


# two grids over one figure: each fills it
fig = plt.figure(figsize=(7, 4.5), layout="constrained")
decorate(fig.add_subplot(2, 2, 1), 0)
decorate(fig.add_subplot(2, 2, 3), 1)
b = fig.add_subplot(1, 2, 2)
b.plot([0, 1], [0, 123456])
b.set_ylabel("a long label")
done("two grids", fig)

# a grid in a cell: two panels on the left, one wide-labelled panel on the right
fig = plt.figure(figsize=(7, 4), layout="constrained")
gs = fig.add_gridspec(1, 2)
inner = gs[0, 0].subgridspec(2, 1)
decorate(fig.add_subplot(inner[0]), 0)
decorate(fig.add_subplot(inner[1]), 1)
c = fig.add_subplot(gs[0, 1])
c.plot([0, 1], [0, 1e6])
c.set_title("right")
done("nested", fig)

# nested with its own ratios and spacing under a spanning panel, and a super title
fig = plt.figure(figsize=(8, 5), layout="constrained")
gs = fig.add_gridspec(2, 1, height_ratios=[1, 2])
decorate(fig.add_subplot(gs[0]), 0)
inner = gs[1].subgridspec(1, 3, wspace=0.1, width_ratios=[1, 1, 2])
for i in range(3):
    a = fig.add_subplot(inner[0, i])
    a.plot([0, 10 ** i], [0, 1])
    a.set_xlabel("x %d" % i)
fig.suptitle("Nested grid")
done("nested ratios", fig)

# one bar for all four panels
fig = plt.figure(figsize=(6, 5), layout="constrained")
axs = fig.subplots(2, 2)
for i, a in enumerate(axs.flat):
    im = a.imshow(img * (i + 1), aspect="auto")
    a.set_title("map %d" % i)
fig.colorbar(im, ax=list(axs.flat), label="counts")
done("bar for all", fig)

# one bar under the lower row, shrunk, and one beside the first panel
fig = plt.figure(figsize=(7, 5), layout="constrained")
axs = fig.subplots(2, 3)
for i, a in enumerate(axs.flat):
    decorate(a, i)
    im = a.imshow(img, aspect="auto")
fig.colorbar(im, ax=list(axs[1, :]), location="bottom", shrink=0.8)
fig.colorbar(im, ax=axs[0, 0])
done("bar for a row", fig)

# images of a fixed aspect moved together, with a bar for all
fig = plt.figure(figsize=(6, 6), layout="compressed")
axs = fig.subplots(2, 2)
for i, a in enumerate(axs.flat):
    im = a.imshow(img)
    a.set_title("image %d" % i)
fig.colorbar(im, ax=list(axs.flat), shrink=0.6)
done("compressed", fig)

# the figure's own pads and spaces
fig = plt.figure(figsize=(6.4, 4.8), layout="constrained")
fig.set_constrained_layout_pads(w_pad=0.3, h_pad=0.2, wspace=0.1, hspace=0.15)
for i, a in enumerate(fig.subplots(2, 2).flat):
    decorate(a, i)
fig.suptitle("Pads")
done("pads", fig)

# a spanning panel above a nested 2 x 2 grid beside a plain panel
fig = plt.figure(figsize=(7, 6), layout="constrained")
gs = fig.add_gridspec(2, 2)
decorate(fig.add_subplot(gs[0, :]), 0)
decorate(fig.add_subplot(gs[1, 0]), 1)
inner = gs[1, 1].subgridspec(2, 2)
for i in range(4):
    a = fig.add_subplot(inner[i // 2, i % 2])
    a.plot([0, 1], [0, 10 ** i])
done("span and nested", fig)

# without a layout: a nested grid fills its cell with its own spacing, and a bar for two panels
# shrinks both
fig = plt.figure(figsize=(6, 4))
gs = fig.add_gridspec(1, 2, wspace=0.3)
a = fig.add_subplot(gs[0, 0])
inner = gs[0, 1].subgridspec(2, 1, hspace=0.5)
b = fig.add_subplot(inner[0])
c = fig.add_subplot(inner[1])
im = b.imshow(img, aspect="auto")
fig.colorbar(im, ax=[b, c], location="left", shrink=0.9)
done("no layout", fig)

print(json.dumps(out, indent=1))
