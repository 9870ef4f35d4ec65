#!/usr/bin/env python3
"""Writes the sheet dialogs' forms (*.ui beside this script) from the tables below.

Each form is a namespaced class, so uic's calls to formTr find the catalogue context of the form.
Run it after changing a table; the .ui files are checked in.
"""
import os
from xml.sax.saxutils import escape

MAXW = 16777215
HERE = os.path.dirname(os.path.abspath(__file__))


def W(cls, name, text=None, **p):
    return {"kind": "widget", "cls": cls, "name": name, "text": text, "p": p}


def L(cls, name, *items):
    return {"kind": "layout", "cls": cls, "name": name, "items": list(items)}


def S(name, orient, w, h, hpol=None, vpol=None):
    return {"kind": "spacer", "name": name, "orient": orient, "w": w, "h": h, "hpol": hpol, "vpol": vpol}


def at(obj, row, col, rs=1, cs=1):
    return (obj, row, col, rs, cs)


def size(tag, w, h):
    return f'<property name="{tag}"><size><width>{w}</width><height>{h}</height></size></property>'


def string(text, notr=False):
    n = ' notr="true"' if notr else ""
    return f"<string{n}>{escape(text)}</string>"


def widget_xml(wd, ind):
    p = wd["p"]
    out = [f'{ind}<widget class="{wd["cls"]}" name="{wd["name"]}">']
    pi = ind + " "
    if "title" in p:
        out.append(f'{pi}<attribute name="title">{string(p["title"])}</attribute>')
    if "group" in p:
        out.append(f'{pi}<attribute name="buttonGroup">{string(p["group"], True)}</attribute>')
    if "policy" in p:
        h, v = p["policy"]
        out.append(f'{pi}<property name="sizePolicy"><sizepolicy hsizetype="{h}" vsizetype="{v}">'
                   '<horstretch>0</horstretch><verstretch>0</verstretch></sizepolicy></property>')
    if p.get("h25") or p.get("h"):
        hh = p.get("h", 25)
        out.append(pi + size("minimumSize", p.get("minw", 0), hh))
        out.append(pi + size("maximumSize", p.get("maxw", MAXW), hh))
    if "minsize" in p:
        out.append(pi + size("minimumSize", *p["minsize"]))
    if "maxsize" in p:
        out.append(pi + size("maximumSize", *p["maxsize"]))
    if "enabled" in p:
        out.append(f'{pi}<property name="enabled"><bool>{str(p["enabled"]).lower()}</bool></property>')
    if "ltr" in p:
        out.append(f'{pi}<property name="layoutDirection"><enum>Qt::LeftToRight</enum></property>')
    if wd["text"] is not None:
        out.append(f'{pi}<property name="text">{string(wd["text"])}</property>')
    if "placeholder" in p:
        out.append(f'{pi}<property name="placeholderText">{string(p["placeholder"])}</property>')
    if "align" in p:
        out.append(f'{pi}<property name="alignment"><set>{p["align"]}</set></property>')
    if "checked" in p:
        out.append(f'{pi}<property name="checked"><bool>{str(p["checked"]).lower()}</bool></property>')
    if "tristate" in p:
        out.append(f'{pi}<property name="tristate"><bool>false</bool></property>')
    for key in ("minimum", "maximum", "value"):
        if key in p:
            v = p[key]
            tag = "double" if isinstance(v, float) else "number"
            out.append(f'{pi}<property name="{key}"><{tag}>{v!r}</{tag}></property>')
    if "decimals" in p:
        out.append(f'{pi}<property name="decimals"><number>{p["decimals"]}</number></property>')
    if "orientation" in p:
        out.append(f'{pi}<property name="orientation"><enum>Qt::{p["orientation"]}</enum></property>')
    if "buttons" in p:
        out.append(f'{pi}<property name="standardButtons"><set>{p["buttons"]}</set></property>')
    if "center" in p:
        out.append(f'{pi}<property name="centerButtons"><bool>true</bool></property>')
    for key, value in p.get("raw", []):
        out.append(f'{pi}<property name="{key}">{value}</property>')
    for item in p.get("items", []):
        out.append(f'{pi}<item><property name="text">{string(item)}</property></item>')
    for page in p.get("pages", []):
        out.extend(widget_xml(page, pi))
    if "layout" in p:
        out.extend(layout_xml(p["layout"], pi))
    out.append(f"{ind}</widget>")
    return out


def spacer_xml(sp, ind):
    out = [f'{ind}<spacer name="{sp["name"]}">',
           f'{ind} <property name="orientation"><enum>Qt::{sp["orient"]}</enum></property>']
    pol = sp["vpol"] if sp["orient"] == "Vertical" else sp["hpol"]
    if pol:
        out.append(f'{ind} <property name="sizeType"><enum>QSizePolicy::{pol}</enum></property>')
    out.append(f'{ind} <property name="sizeHint" stdset="0"><size><width>{sp["w"]}</width>'
               f'<height>{sp["h"]}</height></size></property>')
    out.append(f"{ind}</spacer>")
    return out


def item_xml(obj, ind):
    if obj["kind"] == "widget":
        return widget_xml(obj, ind)
    if obj["kind"] == "spacer":
        return spacer_xml(obj, ind)
    return layout_xml(obj, ind)


def layout_xml(lay, ind):
    out = [f'{ind}<layout class="{lay["cls"]}" name="{lay["name"]}">']
    for it in lay["items"]:
        if isinstance(it, tuple):
            obj, r, c, rs, cs = it
            out.append(f'{ind} <item row="{r}" column="{c}" rowspan="{rs}" colspan="{cs}">')
        else:
            obj = it
            out.append(f"{ind} <item>")
        out.extend(item_xml(obj, ind + "  "))
        out.append(f"{ind} </item>")
    out.append(f"{ind}</layout>")
    return out


def form(fname, cls, name, geom, layout, minsize=None, maxsize=None, title="Dialog", extra=(), groups=()):
    out = ['<?xml version="1.0" encoding="UTF-8"?>', '<ui version="4.0">', f" <class>{cls}</class>",
           f' <widget class="QDialog" name="{name}">',
           f'  <property name="geometry"><rect><x>0</x><y>0</y><width>{geom[0]}</width>'
           f"<height>{geom[1]}</height></rect></property>"]
    if minsize:
        out.append("  " + size("minimumSize", *minsize))
    if maxsize:
        out.append("  " + size("maximumSize", *maxsize))
    out.append(f'  <property name="windowTitle">{string(title)}</property>')
    out.extend(layout_xml(layout, "  "))
    out.append(" </widget>")
    out.append(" <resources/>")
    out.append(" <connections>")
    conns = [("buttonBox", "accepted()", name, "accept()"), ("buttonBox", "rejected()", name, "reject()")]
    conns += list(extra)
    for s, sig, r, slot in conns:
        out.append(f"  <connection><sender>{s}</sender><signal>{sig}</signal><receiver>{r}</receiver>"
                   f"<slot>{slot}</slot></connection>")
    out.append(" </connections>")
    if groups:
        out.append(" <buttongroups>")
        for g in groups:
            out.append(f'  <buttongroup name="{g}"/>')
        out.append(" </buttongroups>")
    out.append("</ui>")
    with open(os.path.join(HERE, fname), "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


OKC = "QDialogButtonBox::Cancel|QDialogButtonBox::Ok"
C = "Qt::AlignCenter"
NUMOPS = ["=", "!=", ">", ">=", "<", "<="]
STROPS = ["regex", "=", "!=", "startwith", "not startwith", "endwith", "not endwith", "contain", "not contain"]


def box(**p):
    return W("QDialogButtonBox", "buttonBox", orientation="Horizontal", buttons=OKC, **p)


# --- find and replace ---------------------------------------------------------------------------
num = W("QWidget", "tab", title="Numeric", layout=L("QGridLayout", "gridLayout_2",
    at(W("QLabel", "label_3", "condition", h25=1), 0, 0),
    at(W("QLabel", "label_4", "Value", h25=1), 0, 1),
    at(W("QComboBox", "comboBox_numcond1", h25=1, items=NUMOPS), 1, 0),
    at(W("QLineEdit", "lineEdit_numcond1", h25=1), 1, 1),
    at(L("QGridLayout", "gridLayout",
         at(W("QRadioButton", "radioButton_numand", "and", h25=1, checked=False, group="buttonGroup_num"), 0, 0),
         at(W("QRadioButton", "radioButton_numor", "or", h25=1, group="buttonGroup_num"), 0, 1),
         at(W("QRadioButton", "radioButton_numnone", "None", checked=True, group="buttonGroup_num"), 0, 2)), 2, 0),
    at(W("QComboBox", "comboBox_numcond2", h25=1, items=NUMOPS), 3, 0),
    at(W("QLineEdit", "lineEdit_numcond2", h25=1), 3, 1)))
txt = W("QWidget", "String", title="String", layout=L("QGridLayout", "gridLayout_5",
    at(W("QLabel", "label_8", "condition", h25=1), 0, 0),
    at(W("QLabel", "label_7", "expression", h25=1), 0, 1),
    at(W("QComboBox", "comboBox_strcond1", h25=1, items=STROPS), 1, 0),
    at(W("QLineEdit", "lineEdit_strcond1", h25=1), 1, 1),
    at(W("QCheckBox", "checkBox_strcase", "Case"), 1, 2),
    at(L("QGridLayout", "gridLayout_4",
         at(W("QRadioButton", "radioButton_strand", "and", h25=1, checked=False, group="buttonGroup_str"), 0, 0),
         at(W("QRadioButton", "radioButton_stror", "or", h25=1, group="buttonGroup_str"), 0, 1),
         at(W("QRadioButton", "radioButton_strnone", "None", h25=1, checked=True, group="buttonGroup_str"), 0, 2)),
       2, 0),
    at(W("QComboBox", "comboBox_strcond2", h25=1, items=STROPS), 3, 0),
    at(W("QLineEdit", "lineEdit_strcond2", h25=1), 3, 1),
    at(W("QCheckBox", "checkBox_strcase_2", "Case"), 3, 2)))
form("seekswapform.ui", "tvn::seekswapform::Seekswapform", "Seekswapform", (450, 340), minsize=(400, 340),
     maxsize=(500, 400), groups=["buttonGroup_num", "buttonGroup_str"], layout=L("QVBoxLayout", "verticalLayout",
    L("QGridLayout", "gridLayout_3",
      at(W("QLabel", "label", "Search Range", h25=1, align=C), 0, 0),
      at(W("QLabel", "label_9", "Columns", align=C), 0, 1),
      at(W("QLabel", "label_2", "*DataType", h25=1, align=C), 0, 2),
      at(W("QComboBox", "comboBox_range", h25=1, items=["All Sheet", "custom columns"]), 1, 0),
      at(W("QComboBox", "comboBox_datatype", h25=1, items=["str", "int", "float"]), 1, 2)),
    W("QLabel", "label_5", "Find"),
    W("QTabWidget", "tabWidget", pages=[num, txt], raw=[("currentIndex", "<number>1</number>")]),
    L("QGridLayout", "gridLayout_6",
      at(W("QLabel", "label_6", "Replace", h25=1), 0, 0),
      at(W("QRadioButton", "re_matched", "matched", checked=True), 0, 1),
      at(W("QRadioButton", "re_whole", "whole cell"), 0, 2)),
    W("QLineEdit", "lineEdit_replace", h25=1),
    box(minsize=(0, 25))))

# --- query expression ---------------------------------------------------------------------------
form("exprform.ui", "tvn::exprform::QueryDialog", "QueryDialog", (421, 140), minsize=(300, 0), maxsize=(500, 140),
     extra=[("lineEdit", "returnPressed()", "QueryDialog", "accept()")], layout=L("QVBoxLayout", "verticalLayout",
    L("QHBoxLayout", "horizontalLayout",
      W("QLabel", "label", "expression:", h25=1),
      W("QLineEdit", "lineEdit", h=40)),
    L("QGridLayout", "gridLayout",
      at(W("QPushButton", "pbt_localvar", "local var", h25=1, maxw=200), 0, 0),
      at(W("QPushButton", "pbt_operate", "Operator", h25=1, maxw=200), 0, 1),
      at(W("QPushButton", "pbt_func", "Functions", h25=1), 0, 2)),
    box(h25=1, center=1)))

# --- column renaming ----------------------------------------------------------------------------
form("retitleform.ui", "tvn::retitleform::Dialog_retitleform", "Dialog_retitleform", (260, 138), maxsize=(300, 150),
     title="Reset Names", layout=L("QVBoxLayout", "verticalLayout",
    L("QGridLayout", "gridLayout",
      at(W("QLabel", "label", "prefix", h25=1), 0, 0),
      at(W("QLineEdit", "lineEdit_prefix", "newCol", h25=1), 0, 1, 1, 2),
      at(W("QLabel", "label_2", "suffix", h25=1), 1, 0),
      at(W("QLineEdit", "lineEdit_suffix", h25=1), 1, 1, 1, 2),
      at(W("QRadioButton", "radioButton", "use number", h25=1, checked=True), 2, 1),
      at(W("QRadioButton", "radioButton_2", "use letter", h25=1), 2, 2)),
    box(h25=1, center=1)))

# --- sheet generation ---------------------------------------------------------------------------
RIGHT = "Qt::AlignRight|Qt::AlignTrailing|Qt::AlignVCenter"
fillpage = W("QWidget", "tab_1", title="Tab 1", layout=L("QVBoxLayout", "verticalLayout_2",
    L("QGridLayout", "gridLayout_6",
      at(W("QRadioButton", "radioButton_line", "linspace", h25=1, checked=False, group="buttonGroup_2"), 0, 0),
      at(W("QRadioButton", "radioButton_log", "logspace", h25=1, group="buttonGroup_2"), 0, 1),
      at(W("QRadioButton", "radioButton_rand", "Random", h25=1, checked=True, group="buttonGroup_2"), 0, 2),
      at(W("QRadioButton", "radioButton_empty", "empty", h25=1, group="buttonGroup_2"), 0, 3)),
    L("QGridLayout", "gridLayout_5",
      at(W("QLabel", "label_5", "Start", h25=1), 0, 0),
      at(W("QDoubleSpinBox", "fillstart", h25=1, minimum=-999999999999999.0, maximum=1e25), 0, 1),
      at(W("QLabel", "label_6", "Step", h25=1), 0, 2),
      at(W("QDoubleSpinBox", "fillstep", h25=1, minimum=-1e22, maximum=1e22, value=1.0), 0, 3))))


def listpage(page, title, lay, combo):
    return W("QWidget", page, title=title, layout=L("QVBoxLayout", lay,
        W("QComboBox", combo, h=30, minw=200)))


form("synthsheetform.ui", "tvn::synthsheetform::Dialog_generate_table", "Dialog_generate_table", (411, 235),
     groups=["buttonGroup", "buttonGroup_2"], layout=L("QVBoxLayout", "verticalLayout",
    L("QGridLayout", "gridLayout",
      at(W("QLabel", "label", "Rows:", h25=1, maxw=50, ltr=1, align=RIGHT), 0, 0),
      at(W("QSpinBox", "spinBox_rows", h25=1, minimum=1, maximum=1000000000, value=1000), 0, 1),
      at(W("QLabel", "label_2", "Cols:", h25=1, maxw=50, ltr=1, align=RIGHT), 0, 2),
      at(W("QSpinBox", "spinBox_cols", h25=1, minimum=1, maximum=1000000000, value=10), 0, 3)),
    L("QGridLayout", "gridLayout_2",
      at(W("QRadioButton", "radioButton_1", "default", h25=1, checked=True, group="buttonGroup"), 0, 0),
      at(W("QRadioButton", "radioButton_2", "Figuredata", h25=1, group="buttonGroup"), 0, 1),
      at(W("QRadioButton", "radioButton_3", "distributions", group="buttonGroup"), 0, 2),
      at(W("QRadioButton", "radioButton_4", "others (Pydata)", h25=1, group="buttonGroup"), 0, 3)),
    W("QFrame", "line", raw=[("frameShadow", "<enum>QFrame::Sunken</enum>"), ("lineWidth", "<number>2</number>"),
                             ("midLineWidth", "<number>1</number>"), ("frameShape", "<enum>QFrame::HLine</enum>")]),
    W("QTabWidget", "tabWidget", raw=[("tabPosition", "<enum>QTabWidget::North</enum>"),
                                      ("tabShape", "<enum>QTabWidget::Rounded</enum>"),
                                      ("elideMode", "<enum>Qt::ElideNone</enum>"),
                                      ("documentMode", "<bool>true</bool>"),
                                      ("tabBarAutoHide", "<bool>false</bool>"),
                                      ("currentIndex", "<number>0</number>")],
      pages=[fillpage, listpage("tab_2", "Tab 2", "verticalLayout_3", "comboBox_galleryset"),
             listpage("tab_3", "Tab 3", "verticalLayout_4", "comboBox_func"),
             listpage("tab_4", "Tab 4", "verticalLayout_5", "comboBox_buildin")]),
    S("verticalSpacer", "Vertical", 20, 10, vpol="Expanding"),
    box(center=1)))

# --- merge --------------------------------------------------------------------------------------
H = dict(h25=1)
form("joinform.ui", "tvn::joinform::Joinform", "Joinform", (400, 200), minsize=(0, 200), maxsize=(MAXW, 230),
     layout=L("QVBoxLayout", "verticalLayout", L("QGridLayout", "gridLayout",
    at(W("QComboBox", "comboBox_right", **H), 0, 3),
    at(W("QCheckBox", "checkBox_indicator", "indicator", tristate=0, **H), 4, 3),
    at(W("QLabel", "label_4", "on", align=C, **H), 2, 2),
    at(W("QCheckBox", "checkBox_rightindex", "right_index", tristate=0, **H), 4, 1),
    at(W("QLabel", "label_5", "left_on", align=C, **H), 3, 0),
    at(W("QLabel", "label_6", "right_on", align=C, **H), 3, 2),
    at(W("QCheckBox", "checkBox_sort", "sort", tristate=0, **H), 4, 2),
    at(W("QLabel", "label_2", "rightsheet", align=C, **H), 0, 2),
    at(W("QComboBox", "comboBox_left", **H), 0, 1),
    at(W("QLabel", "label_3", "how", align=C, **H), 2, 0),
    at(W("QComboBox", "comboBox_how", items=["inner", "outer", "left", "right", "cross"], **H), 2, 1),
    at(W("QLabel", "label", "Leftsheet", align=C, **H), 0, 0),
    at(W("QCheckBox", "checkBox_leftindex", "left_index", **H), 4, 0),
    at(W("QLabel", "label_7", "Column index", align=C, **H), 1, 0),
    at(W("QRadioButton", "radioButton", "Use Header", checked=True, **H), 1, 1),
    at(W("QRadioButton", "radioButton_2", "Use Name", **H), 1, 2)),
    box(h25=1, center=1)))

# --- concatenate --------------------------------------------------------------------------------
PP, MP = ("Preferred", "Preferred"), ("Minimum", "Preferred")
form("stackform.ui", "tvn::stackform::Stackform", "Stackform", (465, 197), minsize=(0, 150), maxsize=(MAXW, 210),
     extra=[("checkBox_keys", "clicked(bool)", "lineEdit_keys", "setEnabled(bool)")],
     layout=L("QVBoxLayout", "verticalLayout", L("QGridLayout", "gridLayout_2",
    at(W("QLabel", "label", "sheet", align=C, policy=PP), 0, 0),
    at(W("QCheckBox", "checkBox_ignorindex", "ignor_index", policy=MP), 0, 3),
    at(W("QLabel", "label_5", "Column index", align=C, policy=PP), 1, 0),
    at(W("QRadioButton", "radioButton", "Use Header", checked=True, policy=MP), 1, 1),
    at(W("QRadioButton", "radioButton_2", "Use Name", policy=MP), 1, 2),
    at(W("QLabel", "label_2", "axis", align=C, policy=PP), 2, 0),
    at(W("QComboBox", "comboBox_axis", items=["along Row", "along Column"], policy=PP), 2, 1),
    at(W("QLabel", "label_3", "join", align=C, policy=PP), 2, 2),
    at(W("QComboBox", "comboBox_join", items=["inner", "outer"], policy=PP,
         raw=[("currentIndex", "<number>1</number>")]), 2, 3),
    at(W("QLabel", "label_4", "keys", align=C, policy=PP), 3, 0),
    at(L("QGridLayout", "gridLayout",
         at(W("QCheckBox", "checkBox_keys", policy=MP), 0, 0),
         at(W("QLineEdit", "lineEdit_keys", enabled=False, policy=("Expanding", "Preferred"),
              placeholder='input a list separate with","'), 0, 1)), 3, 1, 1, 3)),
    box(policy=("Expanding", "Expanding"), center=1)))

# --- pivot and unpivot --------------------------------------------------------------------------
RAW = [("dragEnabled", "<bool>true</bool>"), ("dragDropOverwriteMode", "<bool>false</bool>"),
       ("dragDropMode", "<enum>QAbstractItemView::DragDrop</enum>"),
       ("defaultDropAction", "<enum>Qt::MoveAction</enum>"), ("movement", "<enum>QListView::Free</enum>"),
       ("viewMode", "<enum>QListView::ListMode</enum>")]
TARGET = [("dragEnabled", "<bool>true</bool>"), ("dragDropMode", "<enum>QAbstractItemView::DragDrop</enum>"),
          ("defaultDropAction", "<enum>Qt::MoveAction</enum>")]


def column(lay, label, text, lst, raw):
    return L("QGridLayout", lay, at(W("QLabel", label, text, h25=1), 0, 0), at(W("QListWidget", lst, raw=raw), 1, 0))


form("crosstabform.ui", "tvn::crosstabform::Dialogcrosstabform", "Dialogcrosstabform", (545, 349),
     layout=L("QVBoxLayout", "verticalLayout",
    L("QHBoxLayout", "horizontalLayout",
      column("gridLayout", "label", "Columns", "rawcol", RAW),
      column("gridLayout_2", "label_2", "Pivot Index", "pivotindex", TARGET),
      column("gridLayout_3", "label_3", "Pivot Columns", "pivotcol", TARGET),
      column("gridLayout_4", "label_4", "Pivot Values", "pivotvalue", TARGET)),
    L("QGridLayout", "gridLayout_5",
      at(W("QComboBox", "comboBox_aggfunc", minsize=(200, 25), maxsize=(200, 25)), 0, 1),
      at(box(), 0, 3),
      at(W("QLabel", "label_5", "aggfunc"), 0, 0),
      at(S("horizontalSpacer", "Horizontal", 40, 20, hpol="Expanding"), 0, 2))))

form("meltform.ui", "tvn::meltform::Dialogmeltform", "Dialogmeltform", (468, 349),
     layout=L("QVBoxLayout", "verticalLayout",
    L("QHBoxLayout", "horizontalLayout",
      column("gridLayout", "label", "Columns", "rawcol", RAW),
      column("gridLayout_2", "label_2", "id_vars", "idvars", TARGET),
      column("gridLayout_3", "label_3", "value_vars", "valuevars", TARGET),
      L("QGridLayout", "gridLayout_4")),
    L("QGridLayout", "gridLayout_5", at(box(h25=1, center=1), 0, 0))))

# --- fill, normalisation, Markov-chain grouping -------------------------------------------------
form("rampform.ui", "tvn::rampform::Dialog_rampform", "Dialog_rampform", (292, 140), title="Rampform",
     groups=["buttonGroup"], layout=L("QVBoxLayout", "verticalLayout",
    L("QGridLayout", "gridLayout_2",
      at(W("QRadioButton", "radioButton_line", "linspace", checked=True, group="buttonGroup"), 0, 0),
      at(W("QRadioButton", "radioButton_log", "logspace", group="buttonGroup"), 0, 1),
      at(W("QRadioButton", "radioButton_rand", "Random", group="buttonGroup"), 0, 2)),
    L("QGridLayout", "gridLayout",
      at(W("QLabel", "label", "Start"), 0, 0),
      at(W("QLabel", "label_2", "Step"), 0, 1),
      at(W("QDoubleSpinBox", "fillstart", minimum=-999999999999999.0, maximum=1e25), 1, 0),
      at(W("QDoubleSpinBox", "fillstep", minimum=-1e22, maximum=1e22, value=1.0), 1, 1)),
    box(center=1)))

form("rescaleform.ui", "tvn::rescaleform::Dialog", "Dialog", (244, 107), layout=L("QVBoxLayout", "verticalLayout",
    L("QGridLayout", "gridLayout",
      at(W("QLabel", "label", "Method"), 0, 0),
      at(W("QComboBox", "comboBox", items=["Z-Score", "Min-Max", "Sigmoid"]), 0, 1),
      at(W("QRadioButton", "radioButton", "To all", h25=1), 1, 0),
      at(W("QRadioButton", "radioButton_2", " To Col", h25=1, checked=True), 1, 1)),
    box(center=1)))

form("statehopform.ui", "tvn::statehopform::Dialog_statehopform", "Dialog_statehopform", (360, 160),
     minsize=(360, 160), maxsize=(360, 160), title="Rampform", layout=L("QVBoxLayout", "verticalLayout",
    L("QGridLayout", "gridLayout",
      at(W("QLabel", "label_2", "cut bins", h25=1), 1, 0),
      at(W("QLineEdit", "lineEdit", h25=1), 1, 1, 1, 2),
      at(W("QLabel", "label", "Rf Columns", h25=1), 0, 0),
      at(W("QComboBox", "comboBox", h25=1), 0, 1, 1, 2)),
    box(h25=1, center=1)))
