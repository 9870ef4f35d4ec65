#!/usr/bin/env python3
"""Writes sidecarform.ui, the form of the marginal-axes editor (a chart's main axes with its two
marginal histogram axes), from the tables below.

Objects are written in creation order (uic creates them in document order; without a tab order
that is also the focus order); every form row keeps its number, since the editor inserts its font
and colour pickers into rows by number. Run it after changing a table; the .ui file is checked in.
"""
import os
from xml.sax.saxutils import escape

MAX = 16777215
HERE = os.path.dirname(os.path.abspath(__file__))
CENTER = "Qt::AlignCenter"
RIGHT = "Qt::AlignRight|Qt::AlignTrailing|Qt::AlignVCenter"
FIELDS = {"QLabel", "QLineEdit", "QCheckBox", "QComboBox", "QSpinBox", "QDoubleSpinBox"}


def size(tag, w, h):
    return f'<property name="{tag}"><size><width>{w}</width><height>{h}</height></size></property>'


def num(tag, v):
    kind = "double" if isinstance(v, float) else "number"
    return f'<property name="{tag}"><{kind}>{v}</{kind}></property>'


def text(tag, v):
    return f'<property name="{tag}"><string>{escape(v)}</string></property>'


# --- the objects: name -> (class, options) ---------------------------------------------------
# options: min/max (w, h), fixed (w, h), natural, section, line, items (count), policy, dec, lo, hi,
# value, align, rtl, vspacing, hspacing, topmargin, nomax (a minimum size only)
def widget_xml(name, cls, o, texts, ind):
    out = [f'{ind}<widget class="{"QFrame" if o.get("line") else cls}" name="{name}">']
    p = []
    if o.get("policy"):
        p.append('<property name="sizePolicy"><sizepolicy hsizetype="Expanding" vsizetype="Preferred">'
                 '<horstretch>0</horstretch><verstretch>0</verstretch></sizepolicy></property>')
    if o.get("line"):
        p += [size("minimumSize", 25, 10), size("maximumSize", 56356, 10),
              '<property name="frameShape"><enum>QFrame::HLine</enum></property>',
              '<property name="frameShadow"><enum>QFrame::Sunken</enum></property>']
    elif not o.get("natural"):
        if "fixed" in o:
            mn = mx = o["fixed"]
        else:
            mn, mx = o.get("min", (0, 25)), o.get("max", (MAX, 25))
        if mn is not None:
            p.append(size("minimumSize", *mn))
        if mx is not None and not o.get("nomax"):
            p.append(size("maximumSize", *mx))
    if o.get("rtl"):
        p.append('<property name="layoutDirection"><enum>Qt::RightToLeft</enum></property>')
    if o.get("section"):
        p.append('<property name="font"><font><family>Microsoft YaHei UI</family><bold>true</bold></font></property>')
    if name in texts and cls in ("QLabel", "QCheckBox"):
        p.append(text("text", texts[name]))
    if o.get("section") and not o.get("plainalign"):
        p.append(f'<property name="alignment"><set>{CENTER}</set></property>')
    elif "align" in o:
        p.append(f'<property name="alignment"><set>{o["align"]}</set></property>')
    if "dec" in o:
        p.append(num("decimals", o["dec"]))
    for tag in ("lo", "hi", "value"):
        if tag in o:
            v = o[tag]
            if cls == "QDoubleSpinBox":
                v = float(v)
            p.append(num({"lo": "minimum", "hi": "maximum", "value": "value"}[tag], v))
    if "current" in o:
        p.append(num("currentIndex", o["current"]))
    out += [ind + " " + x for x in p]
    for item in texts.get(name + ".items", []) if cls == "QComboBox" else []:
        out.append(f'{ind} <item><property name="text"><string>{escape(item)}</string></property></item>')
    out.append(f"{ind}</widget>")
    return out


def page_xml(page, objects, order, texts, ind):
    """objects: name -> (class, place, options); place ('row', n, role) or (grid, r, c)."""
    children = {}
    for name, (cls, place, o) in objects.items():
        children.setdefault(place[0], []).append(name)

    def item_attrs(place):
        if place[0] == "row":
            role = {"label": 0, "field": 1}.get(place[2], 0)
            span = ' colspan="2"' if place[2] == "span" else ""
            return f' row="{place[1]}" column="{role}"{span}'
        return f' row="{place[1]}" column="{place[2]}"'

    out = []
    stack = []  # open grids

    def close_to(parent):
        while stack and stack[-1] != parent:
            g = stack.pop()
            out.append(ind + "  " * len(stack) + "   </layout>")
            out.append(ind + "  " * len(stack) + "  </item>")

    for name in order:
        cls, place, o = objects[name]
        parent = place[0] if place[0] != "row" else None
        close_to(parent)
        depth = ind + "  " * len(stack)
        out.append(f"{depth}  <item{item_attrs(place)}>")
        if cls == "QGridLayout":
            out.append(f'{depth}   <layout class="QGridLayout" name="{name}">')
            if "hspacing" in o:
                out.append(f"{depth}    " + num("horizontalSpacing", o["hspacing"]))
            if "vspacing" in o:
                out.append(f"{depth}    " + num("verticalSpacing", o["vspacing"]))
            if "topmargin" in o:
                out.append(f"{depth}    " + num("topMargin", o["topmargin"]))
            stack.append(name)
            continue
        out += widget_xml(name, cls, o, texts, depth + "   ")
        out.append(f"{depth}  </item>")
    close_to(None)
    return out


# --- general page ----------------------------------------------------------------------------
frame = {
    "label_1": ("QLabel", ("row", 0, "label"), {"section": 1}),
    "axtitleEdit": ("QLineEdit", ("row", 0, "field"), {"max": (150, 25)}),
    "label": ("QLabel", ("row", 1, "label"), {}),
    "label_2": ("QLabel", ("row", 2, "label"), {}),
    "label_38": ("QLabel", ("row", 3, "label"), {}),
    "line": ("QFrame", ("row", 4, "span"), {"line": 1}),
    "label_3": ("QLabel", ("row", 5, "label"), {"section": 1}),
    "gridLayout_2": ("QGridLayout", ("row", 5, "field"), {}),
    "spWidth": ("QDoubleSpinBox", ("gridLayout_2", 0, 1), {"hi": 20, "max": (100, 25)}),
    "label_4": ("QLabel", ("gridLayout_2", 0, 0), {"max": (100, 25)}),
    "label_5": ("QLabel", ("gridLayout_2", 1, 0), {}),
    "line_2": ("QFrame", ("row", 8, "span"), {"line": 1}),
    "label_6": ("QLabel", ("row", 9, "label"), {"section": 1}),
    "legendshow": ("QCheckBox", ("row", 9, "field"), {}),
    "label_7": ("QLabel", ("row", 10, "label"), {}),
    "gridLayout_18": ("QGridLayout", ("row", 10, "field"), {}),
    "comboBox_legendloc": ("QComboBox", ("gridLayout_18", 0, 0), {"min": (120, 25), "max": (150, 25)}),
    "lgncol": ("QSpinBox", ("gridLayout_18", 0, 2), {"lo": 1, "hi": 100, "min": (10, 25), "max": (100, 25)}),
    "label_15": ("QLabel", ("gridLayout_18", 0, 1), {"fixed": (100, 25), "align": RIGHT}),
    "label_30": ("QLabel", ("row", 12, "label"), {}),
    "frameonShow": ("QCheckBox", ("row", 12, "field"), {}),
    "label_31": ("QLabel", ("row", 13, "label"), {}),
    "label_136": ("QLabel", ("row", 14, "label"), {}),
    "line_3": ("QFrame", ("row", 15, "span"), {"line": 1}),
    "label_8": ("QLabel", ("row", 16, "label"), {"section": 1}),
    "gridshow": ("QCheckBox", ("row", 16, "field"), {}),
    "label_27": ("QLabel", ("row", 17, "label"), {}),
    "gridlw": ("QDoubleSpinBox", ("row", 17, "field"), {"hi": 20, "max": (100, 25)}),
    "label_28": ("QLabel", ("row", 18, "label"), {}),
    "gridls": ("QComboBox", ("row", 18, "field"), {"max": (150, 25)}),
    "label_29": ("QLabel", ("row", 19, "label"), {}),
}
frame_order = list(frame)

# --- axis pages: (xaxis name, yaxis name, class, place by xaxis names, options) ----------------
axis = [
    ("label_72", "label_70", "QLabel", ("row", 0, "label"), {"section": 1}),
    ("gridLayout_3", "gridLayout_15", "QGridLayout", ("row", 0, "field"), {}),
    ("xlabeledit", "ylabeledit", "QLineEdit", ("gridLayout_3", 0, 0), {}),
    ("xlabelloc", "ylabelloc", "QComboBox", ("gridLayout_3", 0, 1), {"current": 1}),
    ("label_73", "label_71", "QLabel", ("row", 2, "label"), {}),
    ("label_135", "label_133", "QLabel", ("row", 3, "label"), {}),
    ("label_137", "label_134", "QLabel", ("row", 4, "label"), {}),
    ("xlpad", "ylpad", "QDoubleSpinBox", ("row", 4, "field"), {"fixed": (80, 25), "dec": 1, "hi": 200}),
    ("line_9", "line_8", "QFrame", ("row", 5, "span"), {"line": 1}),
    ("label_26", "label_25", "QLabel", ("row", 7, "label"), {"section": 1}),
    ("gridLayout_6", "gridLayout_5", "QGridLayout", ("row", 7, "field"), {"vspacing": 10}),
    ("label_39", "label_32", "QLabel", ("gridLayout_6", 0, 0), {"min": (30, 25), "max": (100, 25)}),
    ("xlimmin", "ylimmin", "QDoubleSpinBox", ("gridLayout_6", 0, 1),
     {"fixed": (100, 25), "dec": 4, "lo": -1e47, "hi": 1e41}),
    ("label_41", "label_33", "QLabel", ("gridLayout_6", 0, 2), {"min": (30, 25), "max": (100, 25)}),
    ("xlimmax", "ylimmax", "QDoubleSpinBox", ("gridLayout_6", 0, 3),
     {"fixed": (100, 25), "dec": 4, "lo": -1e34, "hi": 1e43}),
    ("line_11", "line_10", "QFrame", ("row", 8, "span"), {"line": 1}),
    ("label_51", "label_34", "QLabel", ("row", 9, "label"), {"natural": 1}),
    ("gridLayout_8", "gridLayout_7", "QGridLayout", ("row", 9, "field"), {"vspacing": 10}),
    ("label_12", "label_11", "QLabel", ("gridLayout_8", 0, 0), {"align": CENTER}),
    ("xtickpos", "ytickpos", "QComboBox", ("gridLayout_8", 0, 1), {}),
    ("splinesLabel_11", "splinesLabel_10", "QLabel", ("gridLayout_8", 0, 2), {"policy": 1, "align": CENTER}),
    ("xtickstyle", "ytickstyle", "QComboBox", ("gridLayout_8", 0, 3), {"min": (80, 25), "max": (100, 25)}),
    ("label_52", "label_35", "QLabel", ("gridLayout_8", 1, 0), {"natural": 1}),
    ("splinesLabel_15", "splinesLabel_13", "QLabel", ("gridLayout_8", 1, 2), {"policy": 1, "align": CENTER}),
    ("xtickwidth", "ytickwidth", "QDoubleSpinBox", ("gridLayout_8", 1, 3), {"fixed": (80, 25), "dec": 1, "hi": 10}),
    ("label_53", "label_36", "QLabel", ("row", 10, "label"), {"section": 1}),
    ("xmajorlocator", "ymajorlocator", "QComboBox", ("row", 10, "field"), {}),
    ("gridLayout_12", "gridLayout_9", "QGridLayout", ("row", 11, "field"), {}),
    ("label_55", "label_40", "QLabel", ("gridLayout_12", 0, 0), {"max": (80, 25), "align": CENTER}),
    ("xlocatorNum", "ylocatorNum", "QSpinBox", ("gridLayout_12", 0, 1), {"value": 5}),
    ("label_54", "label_37", "QLabel", ("gridLayout_12", 0, 2), {"align": CENTER}),
    ("xlocatorBase", "ylocatorBase", "QSpinBox", ("gridLayout_12", 0, 3), {"value": 10}),
    ("splinesLabel_16", "splinesLabel_14", "QLabel", ("gridLayout_12", 1, 0),
     {"policy": 1, "max": (80, 25), "align": CENTER}),
    ("xticklength", "yticklength", "QDoubleSpinBox", ("gridLayout_12", 1, 1), {"fixed": (80, 25), "dec": 1, "hi": 100}),
    ("label_56", "label_42", "QLabel", ("gridLayout_12", 1, 2), {"natural": 1, "align": CENTER}),
    ("xtickspad", "ytickspad", "QDoubleSpinBox", ("gridLayout_12", 1, 3), {"min": (80, 25), "nomax": 1}),
    ("label_57", "label_43", "QLabel", ("row", 12, "label"), {"natural": 1}),
    ("xminorlocator", "yminorlocator", "QComboBox", ("row", 12, "field"), {}),
    ("gridLayout_13", "gridLayout_10", "QGridLayout", ("row", 13, "field"), {}),
    ("label_60", "label_46", "QLabel", ("gridLayout_13", 0, 0), {"align": CENTER}),
    ("xmlNum", "ymlNum", "QSpinBox", ("gridLayout_13", 0, 1), {}),
    ("label_61", "label_47", "QLabel", ("gridLayout_13", 0, 2), {"natural": 1, "align": CENTER}),
    ("xmlBase", "ymlBase", "QSpinBox", ("gridLayout_13", 0, 3), {"value": 10}),
    ("line_16", "line_15", "QFrame", ("row", 15, "span"), {"line": 1}),
    ("label_58", "label_44", "QLabel", ("row", 16, "label"), {"section": 1}),
    ("xtformatter", "ytformatter", "QComboBox", ("row", 16, "field"), {}),
    ("gridLayout_14", "gridLayout_11", "QGridLayout", ("row", 18, "field"), {}),
    ("label_63", "label_49", "QLabel", ("gridLayout_14", 0, 0), {"fixed": (40, 25), "align": CENTER}),
    ("xtlfmt", "ytlfmt", "QLineEdit", ("gridLayout_14", 0, 1), {}),
    ("label_62", "label_48", "QLabel", ("gridLayout_14", 0, 2), {"natural": 1}),
    ("xtlunit", "ytlunit", "QLineEdit", ("gridLayout_14", 0, 3), {}),
    ("label_9", "label_13", "QLabel", ("gridLayout_14", 0, 4), {"natural": 1}),
    ("xtlvmax", "ytlvmax", "QSpinBox", ("gridLayout_14", 0, 5), {"fixed": (50, 25), "hi": 100, "value": 100}),
    ("label_59", "label_45", "QLabel", ("row", 19, "label"), {}),
    ("label_149", "label_148", "QLabel", ("row", 20, "label"), {}),
    ("label_64", "label_50", "QLabel", ("row", 21, "label"), {"natural": 1}),
    ("xtldeg", "ytldeg", "QSpinBox", ("row", 21, "field"), {"fixed": (80, 25), "lo": -360, "hi": 360}),
]
xaxis_order = ("label_72 label_73 label_135 label_137 xlpad line_9 label_26 gridLayout_6 xlimmin label_39 "
               "label_41 xlimmax line_11 label_51 gridLayout_8 xtickstyle label_12 splinesLabel_15 xtickwidth "
               "splinesLabel_11 xtickpos label_52 label_53 xmajorlocator gridLayout_12 xlocatorNum label_54 "
               "xticklength xlocatorBase label_55 label_56 xtickspad splinesLabel_16 label_57 xminorlocator "
               "line_16 label_58 label_59 label_149 gridLayout_13 xmlNum label_60 label_61 xmlBase xtformatter "
               "gridLayout_14 xtlunit xtlfmt label_62 label_63 label_9 xtlvmax xtldeg label_64 gridLayout_3 "
               "xlabeledit xlabelloc").split()


def twin_page(table, col, order, changes=None, reorder=None, rowshift=None):
    names = {row[0]: row[col] for row in table}
    objects = {}
    for row in table:
        cls, place, o = row[2], row[3], dict(row[4])
        if place[0] == "row":
            r = place[1] if rowshift is None else rowshift(place[1])
            place = ("row", r, place[2])
        else:
            place = (names[place[0]],) + place[1:]
        objects[row[col]] = (cls, place, o)
    for name, update in (changes or {}).items():
        cls, place, o = objects[name]
        o = dict(o)
        for k in update.get("drop", []):
            o.pop(k, None)
        o.update({k: v for k, v in update.items() if k != "drop"})
        objects[name] = (cls, place, o)
    order = [names[n] for n in order]
    if reorder:
        order = reorder(order)
    return objects, order


xaxis, xorder = twin_page(axis, 0, xaxis_order)


def y_formatter_order(order):
    group = ["ytlunit", "ytlfmt", "label_48", "label_49", "label_13", "ytlvmax"]
    at = order.index("ytlunit")
    rest = [n for n in order if n not in group]
    return rest[:at] + ["label_49", "ytlunit", "ytlfmt", "label_48", "label_13", "ytlvmax"] + rest[at:]


yaxis, yorder = twin_page(axis, 1, xaxis_order,
                          {"label_49": {"drop": ["fixed"], "min": (60, 25), "max": (80, 25)},
                           "ytlvmax": {"fixed": (45, 25)}}, y_formatter_order)

# --- marginal pages: (marginX name, marginY name, class, place by marginX names, options) -------
margin = [
    ("label_10", "label_14", "QLabel", ("row", 0, "label"), {"section": 1, "plainalign": 1}),
    ("label_223", "label_167", "QLabel", ("row", 1, "label"), {"section": 1}),
    ("gridLayout_53", "gridLayout_39", "QGridLayout", ("row", 1, "field"), {"hspacing": 5, "topmargin": 2}),
    ("checkBox_mxspleft", "checkBox_myspleft", "QCheckBox", ("gridLayout_53", 0, 0), {"fixed": (30, 25), "rtl": 1}),
    ("mxleftpostype", "myleftpostype", "QComboBox", ("gridLayout_53", 0, 1), {"max": (65, 25)}),
    ("mxleftpossite", "myleftpossite", "QDoubleSpinBox", ("gridLayout_53", 0, 2),
     {"fixed": (60, 25), "lo": -1e29, "hi": 1e29}),
    ("checkBox_mxspRight", "checkBox_myspRight", "QCheckBox", ("gridLayout_53", 0, 3), {"fixed": (30, 25), "rtl": 1}),
    ("mxrightpostype", "myrightpostype", "QComboBox", ("gridLayout_53", 0, 4), {"max": (65, 25)}),
    ("mxrightpossite", "myrightpossite", "QDoubleSpinBox", ("gridLayout_53", 0, 5), {"fixed": (60, 25)}),
    ("checkBox_mxspBottom", "checkBox_myspBottom", "QCheckBox", ("gridLayout_53", 1, 0),
     {"max": (30, 25), "rtl": 1}),
    ("mxbottompostype", "mybottompostype", "QComboBox", ("gridLayout_53", 1, 1), {"max": (65, 25)}),
    ("mxbottompossite", "mybottompossite", "QDoubleSpinBox", ("gridLayout_53", 1, 2), {"fixed": (60, 25)}),
    ("checkBox_mxspTop", "checkBox_myspTop", "QCheckBox", ("gridLayout_53", 1, 3), {"fixed": (30, 25), "rtl": 1}),
    ("mxtoppostype", "mytoppostype", "QComboBox", ("gridLayout_53", 1, 4), {"max": (65, 25)}),
    ("mxtoppossite", "mytoppossite", "QDoubleSpinBox", ("gridLayout_53", 1, 5), {"fixed": (60, 25)}),
    ("gridLayout_57", "gridLayout_43", "QGridLayout", ("row", 2, "field"), {}),
    ("label_224", "label_171", "QLabel", ("gridLayout_57", 0, 0), {}),
    ("mxspWidth", "myspWidth", "QDoubleSpinBox", ("gridLayout_57", 0, 1), {"max": (100, 25), "hi": 20}),
    ("label_225", "label_172", "QLabel", ("gridLayout_57", 0, 2), {}),
    ("label_182", "label_177", "QLabel", ("row", 3, "label"), {"section": 1}),
    ("gridLayout_44", "gridLayout_42", "QGridLayout", ("row", 3, "field"), {}),
    ("mxgridshow", "mygridshow", "QCheckBox", ("gridLayout_44", 0, 0), {}),
    ("label_181", "label_178", "QLabel", ("gridLayout_44", 0, 1), {}),
    ("mxgridlw", "mygridlw", "QDoubleSpinBox", ("gridLayout_44", 0, 2), {"max": (100, 25), "hi": 20}),
    ("gridLayout", "gridLayout_16", "QGridLayout", ("row", 4, "field"), {}),
    ("label_180", "label_179", "QLabel", ("gridLayout", 0, 0), {}),
    ("mxgridls", "mygridls", "QComboBox", ("gridLayout", 0, 1), {"max": (150, 25)}),
    ("label_16", "label_17", "QLabel", ("gridLayout", 0, 2), {"natural": 1}),
    ("label_118", "label_130", "QLabel", ("row", 5, "label"), {"section": 1}),
    ("gridLayout_36", "gridLayout_41", "QGridLayout", ("row", 5, "field"), {}),
    ("mxylabeledit", "myxlabeledit", "QLineEdit", ("gridLayout_36", 0, 0), {}),
    ("mxylabelloc", "myxlabelloc", "QComboBox", ("gridLayout_36", 0, 1), {"current": 1}),
    ("label_119", "label_145", "QLabel", ("row", 7, "label"), {}),
    ("label_143", "label_146", "QLabel", ("row", 8, "label"), {}),
    ("label_144", "label_156", "QLabel", ("row", 9, "label"), {}),
    ("mxylpad", "myxlpad", "QDoubleSpinBox", ("row", 9, "field"), {"fixed": (80, 25), "dec": 1, "hi": 200}),
    ("line_20", "line_23", "QFrame", ("row", 10, "span"), {"line": 1}),
    ("label_120", "label_157", "QLabel", ("row", 12, "label"), {"section": 1}),
    ("gridLayout_31", "gridLayout_34", "QGridLayout", ("row", 12, "field"), {"vspacing": 10}),
    ("label_121", "label_158", "QLabel", ("gridLayout_31", 0, 0), {"min": (30, 25), "max": (100, 25)}),
    ("mxylimmin", "myxlimmin", "QDoubleSpinBox", ("gridLayout_31", 0, 1),
     {"fixed": (100, 25), "dec": 4, "lo": -1e47, "hi": 1e41}),
    ("label_122", "label_159", "QLabel", ("gridLayout_31", 0, 2), {"min": (30, 25), "max": (100, 25)}),
    ("mxylimmax", "myxlimmax", "QDoubleSpinBox", ("gridLayout_31", 0, 3),
     {"fixed": (100, 25), "dec": 4, "lo": -1e34, "hi": 1e43}),
    ("line_21", "line_24", "QFrame", ("row", 13, "span"), {"line": 1}),
    ("label_123", "label_160", "QLabel", ("row", 14, "label"), {"natural": 1}),
    ("gridLayout_32", "gridLayout_37", "QGridLayout", ("row", 14, "field"), {"vspacing": 10}),
    ("label_124", "label_161", "QLabel", ("gridLayout_32", 0, 0), {"align": CENTER}),
    ("mxytickpos", "myxtickpos", "QComboBox", ("gridLayout_32", 0, 1), {}),
    ("splinesLabel_23", "splinesLabel_26", "QLabel", ("gridLayout_32", 0, 2), {"policy": 1, "align": CENTER}),
    ("mxytickstyle", "myxtickstyle", "QComboBox", ("gridLayout_32", 0, 3), {"min": (80, 25), "max": (100, 25)}),
    ("label_125", "label_162", "QLabel", ("gridLayout_32", 1, 0), {"natural": 1}),
    ("splinesLabel_22", "splinesLabel_25", "QLabel", ("gridLayout_32", 1, 2), {"policy": 1, "align": CENTER}),
    ("mxytickwidth", "myxtickwidth", "QDoubleSpinBox", ("gridLayout_32", 1, 3),
     {"fixed": (80, 25), "dec": 1, "hi": 10}),
    ("label_126", "label_163", "QLabel", ("row", 15, "label"), {"section": 1}),
    ("mxymajorlocator", "myxmajorlocator", "QComboBox", ("row", 15, "field"), {}),
    ("gridLayout_33", "gridLayout_38", "QGridLayout", ("row", 16, "field"), {}),
    ("label_128", "label_165", "QLabel", ("gridLayout_33", 0, 0), {"max": (80, 25), "align": CENTER}),
    ("mxylocatorNum", "myxlocatorNum", "QSpinBox", ("gridLayout_33", 0, 1), {"value": 5}),
    ("label_127", "label_164", "QLabel", ("gridLayout_33", 0, 2), {"align": CENTER}),
    ("mxylocatorBase", "myxlocatorBase", "QSpinBox", ("gridLayout_33", 0, 3), {"value": 10}),
    ("splinesLabel_24", "splinesLabel_27", "QLabel", ("gridLayout_33", 1, 0),
     {"policy": 1, "max": (80, 25), "align": CENTER}),
    ("mxyticklength", "myxticklength", "QDoubleSpinBox", ("gridLayout_33", 1, 1),
     {"fixed": (80, 25), "dec": 1, "hi": 100}),
    ("label_129", "label_166", "QLabel", ("gridLayout_33", 1, 2), {"natural": 1, "align": CENTER}),
    ("mxytickspad", "myxtickspad", "QDoubleSpinBox", ("gridLayout_33", 1, 3), {"min": (80, 25), "nomax": 1}),
    ("line_22", "line_25", "QFrame", ("row", 18, "span"), {"line": 1}),
    ("label_131", "label_168", "QLabel", ("row", 19, "label"), {"section": 1}),
    ("mxytformatter", "myxtformatter", "QComboBox", ("row", 19, "field"), {}),
    ("gridLayout_35", "gridLayout_40", "QGridLayout", ("row", 21, "field"), {}),
    ("label_147", "label_174", "QLabel", ("gridLayout_35", 0, 0), {"min": (60, 25), "max": (80, 25), "align": CENTER}),
    ("mxytlfmt", "myxtlfmt", "QLineEdit", ("gridLayout_35", 0, 1), {}),
    ("label_153", "label_173", "QLabel", ("gridLayout_35", 0, 2), {"natural": 1}),
    ("mxytlunit", "myxtlunit", "QLineEdit", ("gridLayout_35", 0, 3), {}),
    ("label_154", "label_175", "QLabel", ("gridLayout_35", 0, 4), {"natural": 1}),
    ("mxytlvmax", "myxtlvmax", "QSpinBox", ("gridLayout_35", 0, 5), {"fixed": (45, 25), "hi": 100, "value": 100}),
    ("label_132", "label_169", "QLabel", ("row", 22, "label"), {}),
    ("label_152", "label_170", "QLabel", ("row", 23, "label"), {}),
    ("label_155", "label_176", "QLabel", ("row", 24, "label"), {"natural": 1}),
    ("mxytldeg", "myxtldeg", "QSpinBox", ("row", 24, "field"), {"fixed": (80, 25), "lo": -360, "hi": 360}),
]
mx_order = ("label_10 label_223 gridLayout_53 mxbottompostype checkBox_mxspBottom mxbottompossite checkBox_mxspRight "
            "checkBox_mxspleft mxleftpostype mxtoppostype checkBox_mxspTop mxrightpostype mxleftpossite "
            "mxrightpossite mxtoppossite gridLayout_57 mxspWidth label_224 label_225 label_182 gridLayout_44 "
            "mxgridshow label_181 mxgridlw gridLayout mxgridls label_180 label_16 label_118 gridLayout_36 "
            "mxylabelloc mxylabeledit label_119 label_143 label_144 mxylpad line_20 label_120 gridLayout_31 "
            "mxylimmin label_121 label_122 mxylimmax line_21 label_123 gridLayout_32 mxytickstyle label_124 "
            "splinesLabel_22 mxytickwidth splinesLabel_23 mxytickpos label_125 label_126 mxymajorlocator "
            "gridLayout_33 mxylocatorNum label_127 mxyticklength mxylocatorBase label_128 label_129 mxytickspad "
            "splinesLabel_24 line_22 label_131 mxytformatter gridLayout_35 label_147 mxytlunit mxytlfmt "
            "label_153 label_154 mxytlvmax label_132 label_152 label_155 mxytldeg").split()
my_order = ("label_167 gridLayout_39 mybottompostype checkBox_myspBottom mybottompossite checkBox_myspRight "
            "checkBox_myspleft myleftpostype mytoppostype checkBox_myspTop myrightpostype myleftpossite "
            "myrightpossite mytoppossite gridLayout_43 label_171 myspWidth label_172 label_130 gridLayout_41 "
            "myxlabeledit myxlabelloc label_145 label_146 label_156 myxlpad line_23 label_157 gridLayout_34 "
            "myxlimmin label_158 label_159 myxlimmax line_24 label_160 gridLayout_37 myxtickstyle label_161 "
            "splinesLabel_25 myxtickwidth splinesLabel_26 myxtickpos label_162 label_163 myxmajorlocator "
            "gridLayout_38 myxlocatorNum label_164 myxticklength myxlocatorBase label_165 label_166 myxtickspad "
            "splinesLabel_27 line_25 label_168 myxtformatter gridLayout_40 myxtlunit myxtlfmt label_173 label_174 "
            "label_175 myxtlvmax label_169 label_170 label_176 myxtldeg label_177 gridLayout_42 mygridshow "
            "label_178 mygridlw label_14 gridLayout_16 label_179 mygridls label_17").split()
marginX, mxorder = twin_page(margin, 0, mx_order)
marginY, myorder = twin_page(margin, 1, mx_order,
                             {"myleftpostype": {"min": None},
                              "myxtickspad": {"drop": ["nomax"], "max": (MAX, 25)},
                              "label_174": {"drop": ["min", "max"], "fixed": (40, 25)},
                              "myxtlvmax": {"fixed": (50, 25)}},
                             lambda order: my_order, lambda r: r if r < 2 else r + 2)

# --- texts -----------------------------------------------------------------------------------
# The form's own texts; uic passes each through translate() in the context
# "AxesMarginalEditerForm", which the catalogue leaves without entries (the form stays English).
T = {
    "label_1": "Title:", "label": "Font", "label_2": "Color", "label_38": "FaceColor", "label_3": "Splines:",
    "label_4": "LineWidth", "label_5": "LineColor", "label_6": "Legend:", "legendshow": "Show", "label_7": "Loc",
    "label_15": "ncol", "label_30": "Frameon", "frameonShow": "Show", "label_31": "Font", "label_136": "Color",
    "label_8": "Grid:", "gridshow": "Show", "label_27": "LineWidth", "label_28": "LineStyle", "label_29": "LineColor",
    "comboBox_legendloc.items": ["best", "upper right", "upper left", "lower left", "lower right", "right",
                                 "center left", "center right", "lower center", "upper center", "center",
                                 "customed"],
}
# The axis block, four times: (text, or (x block text, y block text)), xaxis, yaxis, marginX, marginY.
AXIS_T = [
    (("Xlabel:", "Ylabel:"), "label_72", "label_70", "label_118", "label_130"),
    ("Font", "label_73", "label_71", "label_119", "label_145"),
    ("Color", "label_135", "label_133", "label_143", "label_146"),
    ("Pad", "label_137", "label_134", "label_144", "label_156"),
    (("Xlim:", "Ylim:"), "label_26", "label_25", "label_120", "label_157"),
    ("From", "label_39", "label_32", "label_121", "label_158"),
    ("To", "label_41", "label_33", "label_122", "label_159"),
    ("Tick style\uff1a", "label_51", "label_34", "label_123", "label_160"),
    ("Position", "label_12", "label_11", "label_124", "label_161"),
    ("Width", "splinesLabel_15", "splinesLabel_13", "splinesLabel_22", "splinesLabel_25"),
    ("Style", "splinesLabel_11", "splinesLabel_10", "splinesLabel_23", "splinesLabel_26"),
    ("Color", "label_52", "label_35", "label_125", "label_162"),
    (("xMajorLocator:", "yMajorLocator:"), "label_53", "label_36", "label_126", "label_163"),
    ("Base", "label_54", "label_37", "label_127", "label_164"),
    ("Num", "label_55", "label_40", "label_128", "label_165"),
    ("Pad", "label_56", "label_42", "label_129", "label_166"),
    ("Length", "splinesLabel_16", "splinesLabel_14", "splinesLabel_24", "splinesLabel_27"),
    (("xMinorLocator:", "yMinorLocator:"), "label_57", "label_43", None, None),
    ("Num", "label_60", "label_46", None, None),
    ("Base", "label_61", "label_47", None, None),
    (("Xticks fmt:", "Yticks fmt:"), "label_58", "label_44", "label_131", "label_168"),
    ("labelFont", "label_59", "label_45", "label_132", "label_169"),
    ("labelColor", "label_149", "label_148", "label_152", "label_170"),
    ("Unit", "label_62", "label_48", "label_153", "label_173"),
    ("fmt", "label_63", "label_49", "label_147", "label_174"),
    ("Vmax", "label_9", "label_13", "label_154", "label_175"),
    ("LabelRotation", "label_64", "label_50", "label_155", "label_176"),
]
for caption, *names in AXIS_T:
    for col, name in enumerate(names):
        if name:
            # x blocks: the main x axis and the marginal y axes' x axis
            T[name] = caption if isinstance(caption, str) else caption[0 if col in (0, 3) else 1]
# The face colour, spine and grid blocks of the two marginal pages: text, marginX, marginY.
MARGIN_T = [
    ("Facecolor:", "label_10", "label_14"),
    ("Splines:", "label_223", "label_167"),
    ("\u2193", "checkBox_mxspBottom", "checkBox_myspBottom"),
    ("\u2192", "checkBox_mxspRight", "checkBox_myspRight"),
    ("\u2190", "checkBox_mxspleft", "checkBox_myspleft"),
    ("\u2191", "checkBox_mxspTop", "checkBox_myspTop"),
    ("LineWidth", "label_224", "label_171"),
    ("LineColor", "label_225", "label_172"),
    ("Grid:", "label_182", "label_177"),
    ("Show", "mxgridshow", "mygridshow"),
    ("LineWidth", "label_181", "label_178"),
    ("LineStyle", "label_180", "label_179"),
    ("Linecolor", "label_16", "label_17"),
]
for caption, *names in MARGIN_T:
    for name in names:
        T[name] = caption
T["xlabelloc.items"] = T["myxlabelloc.items"] = ["left", "center", "right"]
T["ylabelloc.items"] = T["mxylabelloc.items"] = ["top", "center", "bottom"]
T["xtickpos.items"] = T["myxtickpos.items"] = ["bottom", "top"]
T["ytickpos.items"] = T["mxytickpos.items"] = ["left", "right"]
for n in ("xtickstyle", "ytickstyle", "mxytickstyle", "myxtickstyle"):
    T[n + ".items"] = ["in", "out", "inout"]
for side in ("bottom", "left", "top", "right"):
    for page in ("mx", "my"):
        T[page + side + "postype.items"] = ["outward", "data", "axes"]

# --- the form --------------------------------------------------------------------------------
PAGES = [  # page, title, vertical layout, spacing, scroll area, plain shadow, contents, geometry, form
    ("frame", "Frame", frame, frame_order, "verticalLayout_4", 0, "scrollArea", True, "scrollAreaWidgetContents",
     (0, 0, 494, 625), "formLayout_3"),
    ("xaxis", "Xaxis", xaxis, xorder, "verticalLayout_2", 0, "scrollArea_2", False, "scrollAreaWidgetContents_4",
     (0, 0, 477, 627), "formLayout_5"),
    ("yaxis", "Yaxis", yaxis, yorder, "verticalLayout_3", 0, "scrollArea_3", False, "scrollAreaWidgetContents_3",
     (0, 0, 477, 627), "formLayout_4"),
    ("marginX", "marginX", marginX, mxorder, "verticalLayout_11", 0, "scrollArea_7", False,
     "scrollAreaWidgetContents_7", (0, -133, 477, 758), "formLayout_9"),
    ("marginY", "marginY", marginY, myorder, "verticalLayout", None, "scrollArea_8", False,
     "scrollAreaWidgetContents_8", (0, 0, 477, 770), "formLayout_10"),
]
for *_, objects, order, _vl, _sp, _sa, _pl, _c, _g, _f in [(p[0], p[1], p[2], p[3], *p[4:]) for p in PAGES]:
    assert sorted(order) == sorted(objects), set(order) ^ set(objects)

L = ['<?xml version="1.0" encoding="UTF-8"?>', '<ui version="4.0">', " <class>AxesMarginalEditerForm</class>",
     ' <widget class="QWidget" name="AxesMarginalEditerForm">',
     '  <property name="geometry"><rect><x>0</x><y>0</y><width>500</width><height>650</height></rect></property>',
     "  " + size("minimumSize", 460, 500), "  " + size("maximumSize", 500, 650),
     "  " + text("windowTitle", "Form"),
     '  <layout class="QHBoxLayout" name="horizontalLayout">', "   " + num("spacing", 0)]
L += ["   " + num(m, 0) for m in ("leftMargin", "topMargin", "rightMargin", "bottomMargin")]
L += ["   <item>", '    <widget class="QTabWidget" name="tabWidget">', "     " + num("currentIndex", 3)]
for page, title, objects, order, vl, spacing, sa, plain, contents, geo, form in PAGES:
    L += [f'     <widget class="QWidget" name="{page}">',
          f'      <attribute name="title"><string>{title}</string></attribute>',
          f'      <layout class="QVBoxLayout" name="{vl}">']
    if spacing is not None:
        L.append("       " + num("spacing", spacing))
    L += ["       " + num(m, 0) for m in ("leftMargin", "topMargin", "rightMargin", "bottomMargin")]
    L += ["       <item>", f'        <widget class="QScrollArea" name="{sa}">',
          '         <property name="frameShape"><enum>QFrame::NoFrame</enum></property>']
    if plain:
        L.append('         <property name="frameShadow"><enum>QFrame::Plain</enum></property>')
    L += ["         " + num("lineWidth", 0), '         <property name="widgetResizable"><bool>true</bool></property>',
          f'         <widget class="QWidget" name="{contents}">',
          '          <property name="geometry"><rect><x>%d</x><y>%d</y><width>%d</width><height>%d</height></rect>'
          '</property>' % geo, f'          <layout class="QFormLayout" name="{form}">']
    L += page_xml(page, objects, order, T, "          ")
    L += ["          </layout>", "         </widget>", "        </widget>", "       </item>", "      </layout>",
          "     </widget>"]
L += ["    </widget>", "   </item>", "  </layout>", " </widget>", " <resources/>", " <connections/>", "</ui>", ""]
with open(os.path.join(HERE, "sidecarform.ui"), "w", encoding="utf-8") as f:
    f.write("\n".join(L))
