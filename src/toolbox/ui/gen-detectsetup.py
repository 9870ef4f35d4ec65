#!/usr/bin/env python3
"""Writes detectsetup.ui, the event-detection parameter form, from the tables below.

Run from this folder: ./gen-detectsetup.py. Widgets are written in their creation order, which is
also the keyboard focus order (the form sets no tab order of its own).
"""
import os

MAXW = 16777215


def size(tag, w, h):
    return f'<property name="{tag}"><size><width>{w}</width><height>{h}</height></size></property>'


def sizes(lo, hi):
    return size("minimumSize", *lo) + size("maximumSize", *hi)


def prop(name, kind, value):
    return f'<property name="{name}"><{kind}>{value}</{kind}></property>'


def text(value):
    return f'<property name="text"><string>{value}</string></property>'


def policy(h, v):
    return (f'<property name="sizePolicy"><sizepolicy hsizetype="{h}" vsizetype="{v}">'
            '<horstretch>0</horstretch><verstretch>0</verstretch></sizepolicy></property>')


def widget(cls, name, body=""):
    return f'<widget class="{cls}" name="{name}">{body}</widget>'


def item(content, row=None, col=None, rowspan=1, colspan=1):
    if row is None:
        return f"<item>{content}</item>"
    return f'<item row="{row}" column="{col}" rowspan="{rowspan}" colspan="{colspan}">{content}</item>'


CENTER = prop("alignment", "set", "Qt::AlignCenter")


def label(name, value, lo=(0, 25), hi=(MAXW, 25), align=CENTER, extra=""):
    return widget("QLabel", name, sizes(lo, hi) + extra + text(value) + align)


def title(name, value, fixed):
    extra = policy("Preferred", "Fixed") if fixed else ""
    return label(name, value, extra=extra)


def line(name, thin):
    body = (sizes((0, 2), (MAXW, 2)) if thin else "") + prop("frameShape", "enum", "QFrame::HLine") + prop(
        "frameShadow", "enum", "QFrame::Sunken")
    return widget("QFrame", name, body)


def check(name, value, checked, pol):
    return widget("QCheckBox", name, sizes((0, 25), (120, 25)) + policy(*pol) + text(value) +
                  prop("checked", "bool", "true" if checked else "false"))


def spin(name, lo, hi, minimum, maximum, value, extra=""):
    return widget("QSpinBox", name, sizes(lo, hi) + extra + prop("minimum", "number", minimum) +
                  prop("maximum", "number", maximum) + prop("value", "number", value))


def dspin(name, lo, hi, minimum, maximum, decimals, value, adaptive=False, centred=True):
    body = sizes(lo, hi)
    if centred:
        body += prop("alignment", "set", "Qt::AlignCenter")
    if adaptive:
        body += prop("stepType", "enum", "QAbstractSpinBox::AdaptiveDecimalStepType")
    body += prop("decimals", "number", decimals) + prop("minimum", "double", minimum) + prop(
        "maximum", "double", maximum) + prop("value", "double", value)
    return widget("QDoubleSpinBox", name, body)


def combo(name, extra=""):
    return widget("QComboBox", name, sizes((0, 25), (100, 25)) + extra)


def grid(name, items, spacing=None):
    sp = prop("spacing", "number", spacing) if spacing is not None else ""
    return f'<layout class="QGridLayout" name="{name}">{sp}{"".join(items)}</layout>'


def vbox(name, items, spacing=None, margins=None):
    body = prop("spacing", "number", spacing) if spacing is not None else ""
    if margins is not None:
        for side, m in zip(("leftMargin", "topMargin", "rightMargin", "bottomMargin"), margins):
            body += prop(side, "number", m)
    return f'<layout class="QVBoxLayout" name="{name}">{body}{"".join(item(i) for i in items)}</layout>'


def frame_sheet(name):
    return prop("styleSheet", "string notr=\"true\"", f"#{name} {{\nborder: 1px solid rgb(218, 218, 218);\nborder-radius:10;\n}}")


def fix_notr(s):
    return s.replace('<string notr="true">', '<string notr="true">').replace('</string notr="true">', '</string>')


# ---- frame 1: pre-processing ----
g4 = grid("gridLayout_4", [
    item(label("label_3", "polyorder"), 1, 0),
    item(label("label_2", "window_length", align=prop("alignment", "set", "Qt::AlignRight|Qt::AlignTrailing|Qt::AlignVCenter")), 0, 0),
    item(spin("sf_wl", (80, 25), (25, MAXW), 1, 101, 21, prop("displayIntegerBase", "number", 10)), 0, 1),
    item(spin("sf_po", (80, 25), (80, 25), 1, 101, 3), 1, 1),
])
g1 = grid("gridLayout", [
    item(check("checkBox_wavelets", "Wavelets", True, ("Fixed", "Fixed")), 0, 0),
    item(check("checkBox_issavgolfilter", "Savgol_filter", True, ("Preferred", "Fixed")), 2, 0),
    item(check("checkBox_isFilter", "LowPass Filter", False, ("Preferred", "Fixed")), 1, 0),
    item(check("checkBox_resampling", "Resampling", False, ("Preferred", "Fixed")), 0, 1),
    item(widget("QComboBox", "comboBox_filterNum", sizes((0, 25), (150, 25)) + policy("Preferred", "Fixed")), 1, 1),
    item(g4, 2, 1),
], spacing=6)
frame1 = widget("QFrame", "frameS1", sizes((320, 150), (360, 180)) + frame_sheet("frameS1") +
                prop("frameShape", "enum", "QFrame::NoFrame") + prop("frameShadow", "enum", "QFrame::Raised") +
                prop("lineWidth", "number", 0) + prop("midLineWidth", "number", 0) +
                vbox("verticalLayout", [title("label", "Preprocessing", True), line("line", False), g1],
                     spacing=0, margins=(-1, 0, -1, 2)))

# ---- frame 2: general set-up ----
g2 = grid("gridLayout_2", [
    item(dspin("doubleSpinBox_fluctuation", (0, 25), (100, 25), 0, 100000, 2, 0), 3, 1),
    item(combo("comboBox_model", size("iconSize", 16, 16)), 1, 0),
    item(dspin("doubleSpinBox_baseline", (0, 25), (100, 25), -1e31, 1e16, 4, 0, adaptive=True), 1, 1),
    item(label("label_threhold", "Threhold"), 0, 2),
    item(label("label_fluctuation2", "fluctuation2"), 2, 2),
    item(dspin("doubleSpinBox_fluctuation2", (0, 25), (100, 25), 0, 100000, 2, 0), 3, 2),
    item(label("label_fluctuation", "fluctuation"), 2, 1),
    item(label("label_direction", "Direction"), 2, 0),
    item(label("label_baseline", "Baseline"), 0, 1),
    item(dspin("doubleSpinBox_Threhold", (0, 25), (100, 25), -1e37, 1e22, 4, 0), 1, 2),
    item(label("label_model", "Model"), 0, 0),
    item(combo("comboBox_signalDirection",
               prop("sizeAdjustPolicy", "enum", "QComboBox::AdjustToMinimumContentsLengthWithIcon") +
               prop("currentText", "string", "Downward") +
               "<item>" + text("Downward") + "</item><item>" + text("Upward") + "</item>"), 3, 0),
    item(dspin("doubleSpinBox_ignortime", (80, 25), (200, 25), 0, 100, 4, 0), 4, 2),
    item(label("label_direction_2", "ignore time less/ms:", hi=(200, 25)), 4, 0, 1, 2),
], spacing=6)
frame2 = widget("QFrame", "frameS2", sizes((0, 160), (360, 180)) + frame_sheet("frameS2") +
                prop("frameShape", "enum", "QFrame::Box") + prop("frameShadow", "enum", "QFrame::Sunken") +
                prop("midLineWidth", "number", 0) +
                vbox("verticalLayout_2", [title("label_7", "General Setup", True), line("line_2", True), g2],
                     spacing=0, margins=(0, 0, 0, 0)))

# ---- frame 3: advanced ----
FIX80 = ((80, 25), (80, 25))
g3 = grid("gridLayout_3", [
    item(label("label_stopdiff", "StopDiff"), 2, 2),
    item(spin("spinBox_StopNum", *FIX80, 0, 10000, 100), 3, 1),
    item(label("label_baselinenum", "BaseLineNum"), 2, 0),
    item(label("label_clusternum", "ClusterNum"), 0, 0),
    item(spin("spinBox_BaseNum", *FIX80, 0, 10000, 500), 3, 0),
    item(label("label_kernelsize", "Kernel Size"), 0, 1),
    item(label("label_stopnum", "StopNum"), 2, 1),
    item(spin("spinBox_Sigma", *FIX80, 0, 99, 3), 1, 2),
    item(spin("spinBox_KernelSize", *FIX80, 0, 2000, 51), 1, 1),
    item(dspin("doubleSpinBox_StopDiff", *FIX80, 0, 10000, 2, 2.0, centred=False), 3, 2),
    item(label("label_sigma", "sigma"), 0, 2),
    item(spin("spinBox_ClusterNum", *FIX80, 0, 1000, 2), 1, 0),
], spacing=0)
frame3 = widget("QFrame", "frameS3", sizes((320, 130), (360, 150)) + frame_sheet("frameS3") +
                prop("frameShape", "enum", "QFrame::Box") + prop("frameShadow", "enum", "QFrame::Sunken") +
                prop("midLineWidth", "number", 0) +
                vbox("verticalLayout_3", [title("label_11", "Advanced", False), line("line_3", True), g3],
                     spacing=0, margins=(0, 0, 0, 0)))

buttons = widget("QDialogButtonBox", "buttonBox",
                 prop("styleSheet", "string notr=\"true\"", "QPushButton {\nheight:25;\nmax-width:100;\nwidth:80;\n}") +
                 prop("orientation", "enum", "Qt::Horizontal") +
                 prop("standardButtons", "set", "QDialogButtonBox::Cancel|QDialogButtonBox::Ok") +
                 prop("centerButtons", "bool", "true"))

dialog = widget("QDialog", "Dialog",
                '<property name="geometry"><rect><x>0</x><y>0</y><width>350</width><height>570</height></rect></property>' +
                sizes((350, 450), (350, 600)) + prop("windowTitle", "string", "Dialog") +
                vbox("verticalLayout_4", [frame1, frame2, frame3, buttons]))

ui = ('<?xml version="1.0" encoding="UTF-8"?>\n<ui version="4.0">\n <class>tvn::detectsetup::Dialog</class>\n '
      + fix_notr(dialog) +
      '\n <resources/>\n <connections><connection><sender>buttonBox</sender><signal>accepted()</signal>'
      '<receiver>Dialog</receiver><slot>accept()</slot></connection><connection><sender>buttonBox</sender>'
      '<signal>rejected()</signal><receiver>Dialog</receiver><slot>reject()</slot></connection></connections>\n</ui>\n')
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "detectsetup.ui"), "w") as f:
    f.write(ui)
