#!/usr/bin/env python3
"""Writes groupingpage.ui, the clustering window's form, from the tables below.

Widgets are written in creation order (uic creates them in document order, and without a tab
order that is also the focus order); a spin box gets its range before its step and value, since a
value set first would be clamped to the default 0-99. Run it after changing a table; the .ui file
is checked in.
"""
import os
from xml.sax.saxutils import escape

MAXW = 16777215
HERE = os.path.dirname(os.path.abspath(__file__))
CENTER = "Qt::AlignCenter"
RIGHT = "Qt::AlignRight|Qt::AlignTrailing|Qt::AlignVCenter"


def size(tag, w, h):
    return f'<property name="{tag}"><size><width>{w}</width><height>{h}</height></size></property>'


def num(tag, v):
    kind = "double" if isinstance(v, float) else "number"
    return f'<property name="{tag}"><{kind}>{v}</{kind}></property>'


def text(tag, v):
    return f'<property name="{tag}"><string>{escape(v)}</string></property>'


class Widget:
    def __init__(self, cls, name, props=(), items=(), layout=None, children=(), title=None):
        self.cls, self.name, self.props, self.items = cls, name, list(props), list(items)
        self.layout, self.children, self.title = layout, list(children), title

    def xml(self, ind):
        out = [f'{ind}<widget class="{self.cls}" name="{self.name}">']
        if self.title is not None:
            out.append(f'{ind} <attribute name="title"><string>{escape(self.title)}</string></attribute>')
        out += [ind + " " + p for p in self.props]
        for it in self.items:
            out.append(f'{ind} <item><property name="text"><string>{escape(it)}</string></property></item>')
        for c in self.children:
            out += c.xml(ind + " ")
        if self.layout:
            out += self.layout.xml(ind + " ")
        out.append(f"{ind}</widget>")
        return out


class Spacer:
    def __init__(self, name, hpol="QSizePolicy::Expanding"):
        self.name, self.hpol = name, hpol

    def xml(self, ind):
        return [f'{ind}<spacer name="{self.name}">',
                f'{ind} <property name="orientation"><enum>Qt::Horizontal</enum></property>',
                f'{ind} <property name="sizeType"><enum>{self.hpol}</enum></property>',
                f'{ind} ' + size("sizeHint", 40, 20),
                f"{ind}</spacer>"]


class Layout:
    def __init__(self, cls, name, items=(), props=()):
        self.cls, self.name, self.items, self.props = cls, name, list(items), list(props)

    def xml(self, ind):
        out = [f'{ind}<layout class="{self.cls}" name="{self.name}">']
        out += [ind + " " + p for p in self.props]
        for it in self.items:
            obj, cell = (it if isinstance(it, tuple) else (it, None))
            attrs = "" if cell is None else ' row="%d" column="%d"' % cell
            out.append(f"{ind} <item{attrs}>")
            out += obj.xml(ind + "  ")
            out.append(f"{ind} </item>")
        out.append(f"{ind}</layout>")
        return out


def fixedh(minw=0, h=25, maxw=MAXW):
    return [size("minimumSize", minw, h), size("maximumSize", maxw, h)]


def label(name, caption, align, sizes=True, bold=False, minw=0, maxw=MAXW):
    props = fixedh(minw, 25, maxw) if sizes else []
    if bold:
        props.append('<property name="font"><font><bold>true</bold></font></property>')
    props.append(text("text", caption))
    props.append(f'<property name="alignment"><set>{align}</set></property>')
    return Widget("QLabel", name, props)


def spin(name, lo=None, hi=None, step=None, value=None, minw=100, maxw=MAXW, double=False, special=None,
         decimals=None):
    props = fixedh(minw, 25, maxw)
    if special is not None:
        props.append(text("specialValueText", special))
    if decimals is not None:
        props.append(num("decimals", decimals))
    for tag, v in (("minimum", lo), ("maximum", hi), ("singleStep", step), ("value", value)):
        if v is not None:
            props.append(num(tag, float(v) if double else v))
    return Widget("QDoubleSpinBox" if double else "QSpinBox", name, props)


def combo(name, items, minw=100, maxw=MAXW):
    return Widget("QComboBox", name, fixedh(minw, 25, maxw), items)


def page(name, title, row_layout, grid, cells):
    inner = Layout("QGridLayout", grid, cells) if grid else None
    row = Layout("QHBoxLayout", row_layout, [inner] if inner else cells)
    return Widget("QWidget", name, layout=row, title=title)


K_INIT = ["k-means++", "random"]
NEIGH = ["auto", "ball_tree", "kd_tree", "brute"]
COV = ["full", "tied", "diag", "spherical"]
MIX_INIT = ["kmeans", "random"]
ITER = dict(lo=300, hi=10000, step=10)

pages = [
    page("Tab1", "kemans", "horizontalLayout", "gridLayout_5", [
        (Spacer("horizontalSpacer_5"), (0, 6)),
        # restarts are capped: each one is a full k-means run
        (spin("kmeans_n_init", 1, 1000, 1, 10), (0, 5)),
        (label("label_11", "max_iter", CENTER, sizes=False), (1, 0)),
        (spin("kmeans_max_iter", **ITER), (1, 1)),
        (label("label_8", "init", CENTER), (0, 2)),
        (combo("kmeans_init", K_INIT), (0, 3)),
        (spin("kmeans_ncluster", 2, 100, 1), (0, 1)),
        (combo("kmeans_algm", ["lloyd", "elkan"]), (1, 3)),
        (label("label_2", "n_clusters", CENTER, bold=True), (0, 0)),
        (label("label_18", "algorithm", CENTER), (1, 2)),
        (label("label_38", "n_init", CENTER), (0, 4)),
    ]),
    page("tab8", "MiniBatchKMeans", "horizontalLayout_8", "gridLayout_10", [
        (Spacer("horizontalSpacer_12"), (0, 5)),
        (spin("MBK_max_iter", 1, 10000, 10, 300), (1, 1)),
        (label("label_40", "batch_size", CENTER), (1, 2)),
        (label("label_16", "n_clusters", CENTER, bold=True), (0, 0)),
        (label("label_15", "max_iter", CENTER, sizes=False), (1, 0)),
        (label("label_17", "init", CENTER), (0, 2)),
        (spin("MBK_ncluster", 2, 20, 1), (0, 1)),
        (combo("MBK_init", K_INIT), (0, 3)),
        (spin("MBK_batch_size", 256, 1024000000, 1, 1024), (1, 3)),
    ]),
    page("Tab2", "DBSCAN", "horizontalLayout_2", "gridLayout_6", [
        (label("label_20", "algorithm", CENTER, minw=100), (1, 0)),
        (label("label_7", "eps", CENTER, bold=True, minw=100), (0, 0)),
        (label("label_19", "min_samples", CENTER, bold=True, minw=100), (0, 2)),
        (combo("DBSCAN_algm", NEIGH), (1, 1)),
        (spin("DBSCAN_min_samples", 2, 20, None, 5), (0, 3)),
        # a radius of 0 is refused by the estimator
        (spin("DBSCAN_eps", 0.01, None, None, 0.5, double=True), (0, 1)),
        (Spacer("horizontalSpacer_6"), (0, 4)),
    ]),
    page("Tab3", "HDBSCAN", "horizontalLayout_3", "gridLayout_7", [
        (label("label_23", "algorithm", RIGHT, minw=100), (1, 0)),
        (spin("HDBSCAN_min_cluster_size", 2, 20, None, 5), (0, 3)),
        (label("label_22", "min_cluster_size", RIGHT, minw=100), (0, 2)),
        (label("label_21", "min_samples", RIGHT, minw=100), (0, 0)),
        (combo("HDBSCAN_algm", ["best", "generic", "prims_kdtree", "prims_balltree", "boruvka_kdtree",
                                "boruvka_balltree"]), (1, 1)),
        (spin("HDBSCAN_min_samples", 2, 20, None, 5), (0, 1)),
        (Spacer("horizontalSpacer_7"), (0, 4)),
    ]),
]
for pg, title, row, grid, pre, labels, spacer in (
        ("tab4", "GaussianMixture", "horizontalLayout_4", "gridLayout_8", "GMM_",
         ["label_27", "label_25", "label_24", "label_26"], "horizontalSpacer_8"),
        ("tab", "BayesianGaussianMixture", "horizontalLayout_9", "gridLayout_11", "BGM_",
         ["label_34", "label_35", "label_36", "label_37"], "horizontalSpacer_13")):
    pages.append(page(pg, title, row, grid, [
        (combo(pre + "init_params", MIX_INIT), (1, 3)),
        (spin(pre + "max_iter", 1, 10000, 10, 100), (1, 1)),
        (spin(pre + "n_components", 2, 20), (0, 1)),
        (label(labels[0], "max_iter", RIGHT, sizes=False), (1, 0)),
        (label(labels[1], "covariance_type", RIGHT, minw=100), (0, 2)),
        (label(labels[2], "n_components", RIGHT, bold=True, minw=100), (0, 0)),
        (combo(pre + "covariance_type", COV), (0, 3)),
        (label(labels[3], "init_params", RIGHT, minw=100), (1, 2)),
        (Spacer(spacer), (0, 4)),
    ]))
pages += [
    page("tab5", "OPTICS", "horizontalLayout_5", "gridLayout_9", [
        (label("label_29", "cluster_method", CENTER, minw=90, maxw=90), (0, 2)),
        (label("label_30", "algorithm", CENTER, minw=60, maxw=60), (1, 4)),
        (label("label_14", "min_cluster_size", CENTER, minw=50), (1, 0)),
        (label("label_12", "xi", CENTER, minw=60, maxw=60), (0, 4)),
        (spin("OPTICS_min_samples", 2, 20, 1, 5, minw=60, maxw=60), (0, 1)),
        (combo("OPTICS_cluster_method", ["xi", "dbscan"], minw=60, maxw=60), (0, 3)),
        # a fraction of the rows: the estimator takes (0, 1] here
        (spin("OPTICS_min_cluster_size", 0.01, 1.0, 0.01, 0.05, minw=60, maxw=60, double=True), (1, 1)),
        (spin("OPTICS_eps", 0.01, None, None, 0.5, minw=60, maxw=60, double=True), (1, 3)),
        # xi of 1 divides by zero in the steep-area search
        (spin("OPTICS_xi", 0.01, 0.99, 0.01, 0.05, minw=60, maxw=60, double=True), (0, 5)),
        (combo("OPTICS_algm", NEIGH, minw=60, maxw=60), (1, 5)),
        (label("label_28", "min_samples", CENTER, minw=50), (0, 0)),
        (label("label_13", "eps", CENTER, minw=90, maxw=90), (1, 2)),
        (Spacer("horizontalSpacer_9"), (0, 6)),
    ]),
    page("tab6", "SpectralClustering", "horizontalLayout_6", None, [
        label("label_5", "n_clusters", RIGHT),
        spin("SPEC_ncluster", 2, 20, 1),
        label("label_31", "assign_labels", RIGHT, minw=90, maxw=90),
        combo("SPEC_assign_labels", ["kmeans", "discretize"], minw=80, maxw=80),
        label("label_6", "random_state", RIGHT),
        spin("SPEC_random_state", 0, 2147483647, 1, 0),
        Spacer("horizontalSpacer_10"),
    ]),
    page("tab7", "MeanShift", "horizontalLayout_7", None, [
        label("label_33", "bandwidth", RIGHT, sizes=False),
        # 0 reads as "auto": the bandwidth is then estimated from the data
        spin("MeanShift_bandwidth", 0.0, 100.0, 0.1, 0.0, double=True, special="auto"),
        label("label_32", "max_iter", RIGHT, sizes=False),
        spin("MeanShift_max_iter", **ITER),
        Spacer("horizontalSpacer_11"),
    ]),
]


def button(name, caption):
    return Widget("QPushButton", name, [size("minimumSize", 80, 30), size("maximumSize", 80, 30),
                                        text("text", caption),
                                        '<property name="autoDefault"><bool>false</bool></property>'])


tab = Widget("QTabWidget", "tabWidget", [
    '<property name="sizePolicy"><sizepolicy hsizetype="Expanding" vsizetype="Preferred">'
    '<horstretch>0</horstretch><verstretch>0</verstretch></sizepolicy></property>',
    size("minimumSize", 0, 0), num("currentIndex", 0)], children=pages)

FIXED = "QSizePolicy::Fixed"
actions = Layout("QGridLayout", "gridLayout_2", [
    (button("pbt_apply", "Apply"), (0, 8)),
    (button("pbt_record", "Record"), (0, 7)),
    (button("pbt_cancel", "Cancel"), (0, 9)),
    (Spacer("horizontalSpacer", FIXED), (0, 6)),
    (button("pbt_fit", "Fit"), (0, 4)),
    (button("pbt_break", "Break"), (0, 5)),
    (Spacer("horizontalSpacer_4", FIXED), (0, 10)),
    (Widget("QLabel", "labelmsg", [text("text", "idle...")]), (0, 0)),
    (Spacer("horizontalSpacer_3"), (0, 3)),
])

model_row = Layout("QGridLayout", "gridLayout_3", [
    # wide enough for its caption in this platform's fonts (30 clips the colon)
    (Widget("QLabel", "label_10", [size("minimumSize", 45, 25), size("maximumSize", 45, 25),
                                   text("text", "Model:")]), (0, 0)),
    (Spacer("horizontalSpacer_2"), (0, 2)),
    (Widget("QComboBox", "comboBox_model", [size("minimumSize", 200, 25), size("maximumSize", 300, 25)]), (0, 1)),
    (Widget("QPushButton", "pushButton", fixedh() + [text("text", "HELP"),
                                                     '<property name="flat"><bool>false</bool></property>']), (0, 3)),
])

plot_host = Widget("QWidget", "widget_3", [
    '<property name="sizePolicy"><sizepolicy hsizetype="Preferred" vsizetype="Expanding">'
    '<horstretch>0</horstretch><verstretch>0</verstretch></sizepolicy></property>'],
    layout=Layout("QVBoxLayout", "verticalLayout_7", [Layout("QVBoxLayout", "verticalLayout_5")],
                  [num("spacing", 0)] + [num(m, 0) for m in ("leftMargin", "topMargin", "rightMargin",
                                                            "bottomMargin")]))

right = Widget("QWidget", "widget_2", layout=Layout("QVBoxLayout", "verticalLayout_9", [
    Layout("QVBoxLayout", "verticalLayout_8", [model_row, tab, actions]), plot_host]))

data_grid = Layout("QGridLayout", "gridLayout", [
    (Widget("QComboBox", "comboBox_xdata", fixedh()), (1, 1)),
    (Widget("QComboBox", "comboBox_ydata", fixedh()), (2, 1)),
    (Widget("QLabel", "label", fixedh() + [text("text", "DataSource")]), (0, 0)),
    (Widget("QLabel", "label_4", fixedh() + [text("text", "Ydata")]), (2, 0)),
    (Widget("QLineEdit", "lineEdit_datasource", fixedh() + [
        '<property name="alignment"><set>Qt::AlignLeading|Qt::AlignLeft|Qt::AlignVCenter</set></property>']),
     (0, 1)),
    (Widget("QLabel", "label_3", fixedh() + [text("text", "Xdata")]), (1, 0)),
], [num("topMargin", 2)])
results = Layout("QVBoxLayout", "verticalLayout_3", [
    Widget("QFrame", "line", [size("minimumSize", 0, 20), num("lineWidth", 2),
                              '<property name="frameShape"><enum>QFrame::HLine</enum></property>',
                              '<property name="frameShadow"><enum>QFrame::Sunken</enum></property>']),
    Widget("QLabel", "label_9", fixedh() + [text("text", "Results")]),
    Widget("QTextBrowser", "textBrowser"),
], [num("spacing", 0)])
left = Widget("QWidget", "widget", [size("maximumSize", 500, MAXW)],
              layout=Layout("QVBoxLayout", "verticalLayout_4", [data_grid, results],
                            [num("spacing", 2), num("leftMargin", 2), num("topMargin", 0), num("rightMargin", 2),
                             num("bottomMargin", 0)]))

splitter = Widget("QSplitter", "splitter", ['<property name="orientation"><enum>Qt::Horizontal</enum></property>'],
                  children=[left, right])
top = Widget("QDialog", "Groupingpage",
             ['<property name="geometry"><rect><x>0</x><y>0</y><width>906</width><height>729</height></rect>'
              '</property>', text("windowTitle", "Cluster Tools")],
             layout=Layout("QGridLayout", "gridLayout_4",
                           [(Layout("QVBoxLayout", "verticalLayout_2", [splitter]), (0, 0))]))

lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<ui version="4.0">', " <class>Groupingpage</class>"]
lines += top.xml(" ")
lines += [" <resources/>", " <connections/>", "</ui>", ""]
with open(os.path.join(HERE, "groupingpage.ui"), "w", encoding="utf-8") as f:
    f.write("\n".join(lines))
