# The mesh and distribution pages of plot-demo drawn by the reference library, to compare by eye:
#   /usr/bin/python3 demo_mesh_reference.py BASE   writes BASE-mesh-ref.png and BASE-dist-ref.png
import sys
import numpy as np
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt

base = sys.argv[1] if len(sys.argv) > 1 else "plot-demo"


def field(x, y):
    return np.exp(-((x - 1) ** 2 + y ** 2)) - 0.8 * np.exp(-((x + 1.2) ** 2 + (y - 0.5) ** 2) / 0.5)


fig, axs = plt.subplots(2, 3, figsize=(13, 8), dpi=100)
ax = axs.ravel()
xe = -3 + 6 * (np.arange(13) / 12) ** 1.3
ye = -2 + 4 * np.arange(9) / 8
c = field(*np.meshgrid(0.5 * (xe[:-1] + xe[1:]), 0.5 * (ye[:-1] + ye[1:])))
m0 = ax[0].pcolormesh(xe, ye, c, shading="flat", cmap="RdBu_r", edgecolors="k", linewidths=0.3)
fig.colorbar(m0, ax=ax[0])
ax[0].set_title("pcolormesh, flat, uneven grid")
gx = -3 + 6 * np.arange(40) / 39
gy = -2 + 4 * np.arange(30) / 29
gz = field(*np.meshgrid(gx, gy))
ax[1].pcolormesh(gx, gy, gz, shading="gouraud", cmap="viridis")
ax[1].set_title("pcolormesh, gouraud")
i = np.arange(200000)
hx = np.sin(i * 0.37) + 0.3 * np.cos(i * 0.0013)
hy = np.cos(i * 0.21) * (1 + 0.5 * np.sin(i * 0.05))
h = ax[2].hist2d(hx, hy, bins=[60, 40], cmin=1, cmap="magma")
fig.colorbar(h[3], ax=ax[2])
ax[2].set_title("hist2d, 60 x 40 bins")
cs = ax[3].contour(gx, gy, gz, colors="k")
ax[3].clabel(cs, fmt="%1.2f")
ax[3].set_title("contour + clabel")
cf = ax[4].contourf(gx, gy, gz, levels=10, extend="both", cmap="coolwarm")
fig.colorbar(cf, ax=ax[4])
ax[4].set_title("contourf, extend both")
r, k = np.mgrid[0:5, 0:6]
hm = np.sin(0.9 * k + 0.4 * r) * (r + 1)
mesh = ax[5].pcolormesh(np.arange(7), np.arange(6), hm, cmap="viridis", edgecolors="white", linewidths=1)
ax[5].set_xlim(0, 6); ax[5].set_ylim(5, 0)
ax[5].set_xticks(np.arange(6) + 0.5, [str(v) for v in range(6)])
ax[5].set_yticks(np.arange(5) + 0.5, [str(v) for v in range(5)])
for (rr, kk), v in np.ndenumerate(hm):
    rgb = mesh.cmap(mesh.norm(v))[:3]
    lum = np.dot([0.2126, 0.7152, 0.0722], [x / 12.92 if x <= 0.03928 else ((x + 0.055) / 1.055) ** 2.4 for x in rgb])
    ax[5].text(kk + 0.5, rr + 0.5, format(v, ".2g"), ha="center", va="center", color=".15" if lum > .408 else "w")
ax[5].set_title("heat map with annotations")
fig.tight_layout()
fig.savefig(base + "-mesh-ref.png")

fig, axs = plt.subplots(2, 3, figsize=(13, 8), dpi=100)
ax = axs.ravel()
i = np.arange(400)
groups = [np.exp(0.35 * np.sin(i * 0.37 + g) + 0.25 * np.cos(i * 0.011 * (g + 1))) * (g + 2)
          + np.where(i % 97 == 0, 3.0 * (g + 1), 0.0) for g in range(4)]
b = ax[0].boxplot(groups, notch=True, showmeans=True, patch_artist=True, labels=list("ABCD"))
for box, hatch in zip(b["boxes"], ["/", "o", "x", "."]):
    box.set_hatch(hatch)
ax[0].set_title("boxplot: notches, means, hatches")
ax[1].violinplot(groups, showmeans=True, showmedians=True, quantiles=[[0.1, 0.9], [0.25], [], [0.5]])
ax[1].set_title("violinplot with quantiles")
ax[2].pie([45, 25, 20, 10], labels=["single", "double", "folded", "clogged"], explode=[0, 0.08, 0, 0.15],
          autopct="%1.1f%%", shadow=True, startangle=90)
ax[2].set_title("pie")
events = [np.fmod(np.arange(30) * 3.7 + row * 1.3 + np.sin(np.arange(30) * 1.1) * 2, 100) for row in range(5)]
ax[3].eventplot(events, colors=["C0", "C1", "C2", "C3", "C4"], linelengths=0.8)
ax[3].set_title("eventplot")
hatches = ["/", "\\", "|", "-", "+", "x", "o", "O", ".", "*", "/o", "\\|", "|*", "-\\", "+o", "x*", "o-", "O|",
           "O.", "*-", "//"]
ax[4].bar(range(len(hatches)), np.ones(len(hatches)), color="white", edgecolor="k", hatch=hatches)
ax[4].set_xticks(range(len(hatches)), hatches)
ax[4].set_title("hatches")
ax[5].boxplot(groups, vert=False, whis=(5, 95), showmeans=True, meanline=True)
ax[5].set_title("horizontal, whiskers at 5-95 %")
fig.tight_layout()
fig.savefig(base + "-dist-ref.png")
