# Draws the chart the test draws and prints its axes records as JSON, read the way the chart
# window reads them (face, x axis, y axis).
import json
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

spec = json.loads(sys.stdin.read())
fig = plt.figure(figsize=(12 / 2.54, 10 / 2.54), dpi=100)
ax = fig.add_subplot(1, 1, 1)
ax.plot(spec["x"], spec["y"], label="line0")
if spec.get("title"):
    ax.set_title(spec["title"])
if spec.get("legend"):
    ax.legend()
if spec.get("grid"):
    ax.grid(True, linewidth=1.5, linestyle="--", color="red")
if spec.get("log"):
    ax.set_yscale("log")
fig.canvas.draw()


def face(ax):
    t = ax.title
    p = {"title": ax.get_title(), "titleColor": t.get_color(), "fontname_tl": t.get_fontname(),
         "fontstyle_tl": t.get_fontstyle(), "fontweight_tl": t.get_fontweight(), "fontsize_tl": t.get_fontsize(),
         "axfc": ax._facecolor}
    a = ax.get_aspect()
    p["aspecttype"], p["aspectvalue"] = (a, 1) if isinstance(a, str) else ("customed", float(a))
    for s in ("bottom", "top", "left", "right"):
        sp = ax.spines[s]
        p[s + "width"] = sp.get_linewidth()
        p[s + "color"] = "black"
        p[s + "Vis"] = sp.get_visible()
        p[s + "loc"] = list(sp.get_position())
    lg = ax.get_legend()
    if lg is not None:
        texts = lg.get_texts()
        p.update({"lengedShow": True, "lengedloc": lg._loc, "lgframeon": lg.get_frame_on(),
                  "fontname_lg": texts[0].get_fontname(), "fontstyle_lg": texts[0].get_fontstyle(),
                  "fontweight_lg": texts[0].get_fontweight(), "fontsize_lg": texts[0].get_fontsize(),
                  "lgcolor": texts[0].get_color(), "lgncol": lg._ncols})
    else:
        p.update({"lengedShow": False, "lengedloc": 0, "lgframeon": True, "fontname_lg": "Times New Roman",
                  "fontstyle_lg": "normal", "fontweight_lg": "normal", "fontsize_lg": 10, "lgcolor": "black",
                  "lgncol": 1})
    g = ax.xaxis.get_gridlines()[0]
    p.update({"gridshow": g.get_visible(), "gridlw": g.get_linewidth(), "gridls": g.get_linestyle(),
              "gridlc": g.get_color()})
    return p


def axis(ax, a):
    ax_ = getattr(ax, a + "axis")
    lab = ax_.label
    p = {a + "label": lab.get_text(), a + "labelloc": "center", "pad_" + a + "l": ax_.labelpad,
         "fontname_" + a + "l": lab.get_fontname(), "fontstyle_" + a + "l": lab.get_fontstyle(),
         "fontweight_" + a + "l": lab.get_fontweight(), "fontsize_" + a + "l": lab.get_fontsize(),
         "fontcolor_" + a + "l": lab.get_color(), a + "lim": list(getattr(ax, "get_" + a + "lim")()),
         a + "axisPos": ax_.get_ticks_position()}
    loc = ax_.get_major_locator()
    name = type(loc).__name__
    value = {}
    if name == "LogLocator":
        value = {"base": loc._base, "numticks": loc.numticks}
    # the minor ticks read as the class that draws them (a log axis' own LogLocator)
    minor = type(ax_.get_minor_locator()).__name__
    p.update({a + "locator": name, a + "lctvalue": value, a + "mlocator": minor, a + "mlctvalue": {},
              a + "fmt": type(ax_.get_major_formatter()).__name__, a + "fmtvalue": {}})
    tl = getattr(ax, "get_" + a + "ticklabels")()[0]
    p.update({"fontname_" + a + "tl": tl.get_fontname(), "fontstyle_" + a + "tl": tl.get_fontstyle(),
              "fontweight_" + a + "tl": tl.get_fontweight(), "fontsize_" + a + "tl": tl.get_fontsize(),
              "prefix_" + a + "tl": "", "suffix_" + a + "tl": ""})
    major = ax_.get_major_ticks()[0]
    minor_len = matplotlib.rcParams[a + "tick.minor.size"]
    minor_w = matplotlib.rcParams[a + "tick.minor.width"]
    p.update({"direction_major" + a + "t": str(ax_.get_ticks_direction()[0]),
              "length_major" + a + "t": major.tick1line.get_markersize(),
              "width_major" + a + "t": major._width,
              "color_major" + a + "t": major.tick1line.get_color(), "pad_major" + a + "t": major.get_pad(),
              "direction_minor" + a + "t": str(ax_.get_ticks_direction()[0]),
              "length_minor" + a + "t": minor_len, "width_minor" + a + "t": minor_w,
              "color_minor" + a + "t": "black", a + "tl_deg": tl.get_rotation(), "color_" + a + "tl": tl.get_color()})
    return p


print(json.dumps({"faceparm": face(ax), "xaxisparm": axis(ax, "x"), "yaxisparm": axis(ax, "y")}))
