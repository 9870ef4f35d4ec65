#!/usr/bin/env python3
"""Writes baselineform.ui, the baseline-fit form, from the page tables below.

Run once from this folder (forms/gen-baselineform.py); the .ui it writes is committed and kept.
Each method row: widget, class, minimum, maximum, step, value, cell (row, col[, rows, cols]),
label name (None for a check box), label cell (None: the cell left of the widget), parameter.
"""
import os
from xml.sax.saxutils import escape

BIG = 16777215
G = 1000000000
S, D, C, K = "QSpinBox", "QDoubleSpinBox", "QCheckBox", "QComboBox"

# family page: (name, vbox layout, top margin, family grid, family rows, inner tab widget, pages)
# page: (name, title, layout: None | ("grid", g) | ("vbox", v, g), rows, spacer (name, r, c),
#        sizes {"label": ((minw,minh)|None, (maxw,maxh)), "widget": (min, max)}, overrides {name: (min, max)})
# row: (name, cls, lo, hi, step, value, cell, label, labelcell, param, items)

def R(name, cls, lo, hi, step, value, cell, label, param, labelcell=None, items=None):
    return (name, cls, lo, hi, step, value, cell, label, labelcell, param, items)

COMMON = ((0, 25), (100, 25))

FAMILIES = [
    ("poly", "verticalLayout_2", -1, "gridLayout_3",
     [R("spinBox_poly_order", S, 1, 99, 1, 2, (0, 1), "label_3", "poly_order")], "tabWidget_poly", [
        ("poly1", "poly1", None, [], None, {}, {}),
        ("modpoly", "modpoly", ("vbox", "verticalLayout_3", "gridLayout_4"), [
            R("spinBox_modpoly_maxiter", S, 200, 5000, 1, 250, (0, 1), "label_4", "max_iter"),
            R("checkBox_modpoly_use_original", C, None, None, None, None, (1, 0), None, "use_original"),
            R("checkBox_modpoly_mask_initial_peaks", C, None, None, None, None, (1, 1), None, "mask_initial_peaks"),
        ], ("verticalSpacer_14", 2, 0), {"label": ((0, 25), (150, 25)), "widget": ((0, 25), (150, 25))}, {}),
        ("imodpoly", "imodpoly", ("vbox", "verticalLayout_7", "gridLayout_5"), [
            R("spinBox_imodpoly_maxiter", S, 200, 5000, 1, 250, (0, 1), "label_5", "max_iter"),
            R("doubleSpinBox_imodpoly_num_std", D, 1.0, 99.99, 1.0, 1.0, (1, 1), "label_6", "num_std"),
            R("checkBox_imodpoly_use_original", C, None, None, None, None, (2, 0), None, "use_original"),
            R("checkBox_imodpoly_mask_initial_peaks", C, None, None, None, None, (2, 1), None, "mask_initial_peaks"),
        ], ("verticalSpacer_15", 3, 0), {"label": ((0, 25), (150, 25)), "widget": ((0, 25), (150, 25))}, {}),
        ("penalized_poly", "penalized_poly", ("grid", "gridLayout_6"), [
            R("spinBox_penalized_poly_maxiter", S, 200, 5000, 1, 250, (0, 1), "label_7", "max_iter"),
            R("comboBox_penalized_poly_cost_function", K, None, None, None, None, (1, 1), "label_8", "cost_function",
              items=["asymmetric_truncated_quadratic", "symmetric_truncated_quadratic", "asymmetric_huber",
                     "symmetric_huber", "asymmetric_indec", "symmetric_indec"]),
        ], ("verticalSpacer_16", 2, 0), {"label": ((0, 25), (120, 25)), "widget": ((0, 25), (120, 25))},
         {"comboBox_penalized_poly_cost_function": ((0, 25), (150, 25))}),
        ("loess", "loess", ("grid", "gridLayout_7"), [
            R("doubleSpinBox_loess_fraction", D, 0.0, 1.0, 0.01, 0.2, (0, 1), "label_9", "fraction"),
            R("doubleSpinBox_loess_scale", D, 0.0, 99.99, 1.0, 3.0, (1, 1), "label_10", "scale"),
            R("checkBox_loess_use_original", C, None, None, None, None, (2, 0, 1, 2), None, "use_original"),
        ], ("verticalSpacer_17", 3, 0), {}, {}),
        ("quant_reg", "quant_reg", ("grid", "gridLayout_18"), [
            R("doubleSpinBox_quantile", D, 0.0, 1.0, 0.01, 0.05, (0, 1), "label_11", "quantile"),
            R("spinBox_quant_maxiter", S, 200, 5000, 1, 250, (1, 1), "label_12", "max_iter"),
        ], ("verticalSpacer_18", 2, 0), {"widget": ((0, 25), (120, 25))}, {}),
        ("goldindec", "goldindec", ("grid", "gridLayout_16"), [
            R("comboBox_goldindec_costfunction", K, None, None, None, None, (0, 1), "label_14", "cost_function",
              items=["asymmetric_indec", "asymmetric_truncated_quadratic", "asymmetric_huber"]),
            R("doubleSpinBox_peak_ratio", D, 0.0, 1.0, 0.1, 0.5, (1, 1), "label_37", "peak_ratio"),
            R("spinBox_goldindec_maxiter", S, 200, 5000, 1, 250, (2, 1), "label_13", "max_iter"),
        ], ("verticalSpacer_19", 3, 0), {"label": ((0, 25), (120, 25)), "widget": ((0, 25), (150, 25))}, {}),
    ]),
    ("whittaker", "verticalLayout_6", 0, "gridLayout_17", [
        R("spinBox_als_lam", S, 10, G, 1, 10000000, (0, 1), "label_38", "lam"),
        R("spinBox_als_maxiter", S, 200, 5000, 1, 250, (1, 1), "label_39", "max_iter"),
    ], "tabWidget_whittaker", [
        ("asls", "asls", ("grid", "gridLayout_19"), [
            R("doubleSpinBox_asls_p", D, 0.0, 1.0, 0.01, 0.01, (3, 1), "label_40", "p"),
            R("spinBox_asls_diff_order", S, 1, 5, 1, 2, (4, 1), "label_41", "diff_order"),
        ], ("verticalSpacer_20", 5, 0), {}, {}),
        ("iasls", "iasls", ("grid", "gridLayout_20"), [
            R("doubleSpinBox_iasls_p", D, 0.0, 1.0, 0.01, 0.01, (0, 1), "label_42", "p")], ("verticalSpacer_21", 1, 0), {}, {}),
        ("airpls", "airpls", ("grid", "gridLayout_21"), [
            R("spinBox_airpls_diff_order", S, 1, 5, 1, 2, (0, 1), "label_43", "diff_order")], ("verticalSpacer_22", 1, 0), {}, {}),
        ("arpls", "arpls", ("grid", "gridLayout_22"), [
            R("spinBox_arpls_diff_order", S, 1, 5, 1, 2, (0, 1), "label_44", "diff_order")], ("verticalSpacer_23", 1, 1), {}, {}),
        ("drpls", "drpls", ("grid", "gridLayout_24"), [
            R("doubleSpinBox_drpls_eta", D, 0.0, 1.0, 0.01, 0.5, (0, 1), "label_46", "eta")], ("verticalSpacer_24", 1, 0), {}, {}),
        ("iarpls", "iarpls", ("grid", "gridLayout_23"), [
            R("spinBox_iarpls_diff_order", S, 1, 5, 1, 2, (0, 1), "label_45", "diff_order")], ("verticalSpacer_25", 1, 1), {}, {}),
        ("tab", "aspls", ("grid", "gridLayout_25"), [
            R("spinBox_aspls_diff_order", S, 1, 5, 1, 2, (0, 1), "label_47", "diff_order")], ("verticalSpacer_26", 1, 0), {}, {}),
        ("psalsa", "psalsa", ("grid", "gridLayout_26"), [
            R("doubleSpinBox_psalsa_p", D, 0.0, 1.0, 0.01, 0.5, (0, 1), "label_48", "p"),
            R("spinBox_psalsa_diff_order", S, 1, 5, 1, 2, (1, 1), "label_49", "diff_order"),
        ], ("verticalSpacer_27", 2, 0), {}, {}),
        ("derpsalsa", "derpsalsa", ("grid", "gridLayout_27"), [
            R("doubleSpinBox_derpsalsa_p", D, 0.0, 1.0, 0.01, 0.01, (0, 1), "label_51", "p"),
            R("spinBox_derpsalsa_diff_order", S, 1, 5, 1, 2, (1, 1), "label_50", "diff_order"),
            R("spinBox_derpsalsa_num_smooths", S, 1, 1000000, 1, 16, (2, 1), "label_52", "num_smooths"),
        ], ("verticalSpacer_28", 3, 1), {}, {}),
    ]),
    ("morphological", "verticalLayout_8", 0, "gridLayout_28", [
        R("spinBox_mor_half_window", S, 0, G, 1, 0, (0, 1), "label_53", "half_window"),
        R("spinBox_mor_increment", S, 1, G, 1, 1, (1, 1), "label_54", "increment"),
        R("spinBox_mor_max_hits", S, 1, G, 1, 3, (2, 1), "label_55", "max_hits"),
    ], "tabWidget_morphological", [
        ("mpls", "mpls", ("grid", "gridLayout_29"), [
            R("spinBox_mpls_lam", S, 10, G, 1, 10000000, (0, 1), "label_58", "lam", (0, 0)),
            R("doubleSpinBox_mpls_p", D, 0.0, 1.0, 1.0, 0.0, (1, 1, 2, 1), "label_56", "p", (1, 0)),
            R("spinBox_mpls_diff_order", S, 1, 5, 1, 2, (3, 1), "label_57", "diff_order", (2, 0, 2, 1)),
            R("spinBox_mpls_max_iter", S, 1, G, 1, 200, (5, 1), "label_59", "max_iter", (5, 0)),
        ], ("verticalSpacer_29", 6, 1), {}, {"label_58": ((0, 0), (100, BIG))}),
        ("mor", "mor", None, [], None, {}, {}),
        ("imor", "imor", ("grid", "gridLayout_30"), [
            R("spinBox_imor_max_iter", S, 1, G, 1, 200, (0, 1), "label_64", "max_iter")], ("verticalSpacer_30", 1, 0), {}, {}),
        ("mormol", "mormol", ("grid", "gridLayout_57"), [
            R("spinBox_mormol_half_window", S, 0, G, 1, 0, (0, 1), "label_90", "half_window"),
            R("spinBox_mormol_smooth_half_window", S, 1, G, 1, 1, (1, 1), "label_71", "smooth_half_window"),
            R("spinBox_mormol_max_iter", S, 1, G, 1, 200, (2, 1), "label_66", "max_iter"),
        ], ("verticalSpacer_51", 3, 0), {}, {"label_90": (None, (120, BIG)), "label_71": (None, (120, BIG))}),
        ("amormol", "amormol", ("grid", "gridLayout_31"), [
            R("spinBox_amormol_half_window", S, 0, G, 1, 0, (1, 1), "label_91", "half_window"),
            R("spinBox_amormol_max_iter", S, 1, G, 1, 200, (2, 1), "label_70", "max_iter"),
        ], ("verticalSpacer_31", 3, 0), {}, {}),
        ("rolling_ball", "rolling_ball", ("grid", "gridLayout_34"), [
            R("spinBox_rolling_ball_half_window", S, 0, G, 1, 0, (0, 1), "label_72", "half_window")],
         ("verticalSpacer_33", 1, 0), {}, {"label_72": (None, (120, BIG))}),
        ("mwmv", "mwmv", ("grid", "gridLayout_42"), [
            R("spinBox_mwmw_half_window", S, 0, G, 1, 0, (1, 1), "label_92", "half_window")],
         ("verticalSpacer_34", 2, 1), {}, {"label_92": (None, (120, BIG))}),
        ("tophat", "tophat", ("grid", "gridLayout_58"), [
            R("spinBox_tophat_half_window", S, 0, G, 1, 0, (0, 1), "label_93", "half_window")],
         ("verticalSpacer_52", 1, 0), {}, {"label_93": (None, (120, BIG))}),
        ("mpspline", "mpspline", ("grid", "gridLayout_32"), [
            R("spinBox_mpspline_half_window", S, 0, G, 1, 0, (1, 1), "label_94", "half_window", (1, 0)),
            R("spinBox_mpspline_lam", S, 10, G, 1, 10000, (2, 1), "label_75", "lam", (2, 0)),
            R("doubleSpinBox_mpspline_lam_smooth", D, 0.0, 10000.0, 1.0, 0.01, (2, 3), "label_74", "lam_smooth", (2, 2)),
            R("doubleSpinBox_mpspline_p", D, 0.0, 1.0, 1.0, 0.0, (4, 1), "label_76", "p", (4, 0)),
            R("spinBox_mpspline_num_knots", S, 10, G, 1, 100, (4, 3), "label_77", "num_knots", (4, 2)),
            R("spinBox_mpspline_spline_degree", S, 1, G, 1, 3, (6, 1), "label_78", "spline_degree", (6, 0)),
            R("spinBox_mpspline_diff_order", S, 1, 3, 1, 2, (6, 3), "label_79", "diff_order", (6, 2)),
        ], ("verticalSpacer_35", 8, 0), {}, {}),
        ("jbcd", "jbcd", ("grid", "gridLayout_35"), [
            R("spinBox_jbcd_half_window", S, 0, G, 1, 0, (0, 1), "label_162", "half_window", (0, 0)),
            R("spinBox_jbcd_diff_order", S, 1, 10, 1, 1, (0, 3), "label_97", "diff_order", (0, 2)),
            R("doubleSpinBox_jbcd_alpha", D, 0.01, 99.99, 1.0, 0.1, (1, 1), "label_95", "alpha", (1, 0)),
            R("doubleSpinBox_jbcd_beta", D, 0.01, 10000.0, 1.0, 10.0, (1, 3), "label_96", "beta", (1, 2)),
            R("doubleSpinBox_jbcd_gamma", D, 0.01, 10000.0, 1.0, 1.0, (3, 1), "label_98", "gamma", (3, 0)),
            R("spinBox_jbcd_max_iter", S, 10, G, 1, 20, (3, 3), "label_99", "max_iter", (3, 2)),
        ], ("verticalSpacer_36", 6, 0), {}, {
            "label_162": ((0, 0), (100, BIG)), "label_95": ((0, 0), (100, BIG)),
            "spinBox_jbcd_half_window": ((0, 0), (100, 25)), "doubleSpinBox_jbcd_alpha": ((0, 0), (100, 25)),
            "spinBox_jbcd_diff_order": ((0, 0), (100, 25)), "spinBox_jbcd_max_iter": ((0, 0), (100, 25))}),
    ]),
    ("spline", "verticalLayout_9", -1, "gridLayout_36", [
        R("spinBox_spline_lam", S, 10, G, 1, 10000, (0, 1), "label_102", "lam"),
        R("spinBox_spline_num_knots", S, 10, G, 1, 100, (1, 1), "label_104", "num_knots"),
        R("spinBox_spline_spline_degree", S, 1, G, 1, 3, (2, 1), "label_100", "spline_degree"),
        R("spinBox_spline_diff_order", S, 1, 3, 1, 2, (3, 1), "label_101", "diff_order"),
        R("spinBox_spline_maxiter", S, 10, 5000, 1, 50, (4, 1), "label_103", "max_iter"),
    ], "tabWidget_spline", [
        ("mixture_model", "mixture_model", ("grid", "gridLayout_43"), [
            R("doubleSpinBox_mixture_model_p", D, 0.0, 1.0, 1.0, 0.01, (0, 1), "label_105", "p")], ("verticalSpacer_37", 1, 0), {}, {}),
        ("irsqr", "irsqr", ("grid", "gridLayout_44"), [
            R("doubleSpinBox_irsqr_quantile", D, 0.0, 1.0, 0.01, 0.05, (0, 1), "label_106", "quantile")],
         ("verticalSpacer_38", 1, 0), {}, {"doubleSpinBox_irsqr_quantile": ((0, 25), (120, 25))}),
        ("corner_cutting", "corner_cutting", None, [], None, {}, {}),
        ("pspline_asls", "pspline_asls", ("grid", "gridLayout_45"), [
            R("doubleSpinBox_pspline_asls_p", D, 0.0, 1.0, 1.0, 0.01, (0, 1), "label_107", "p")], ("verticalSpacer_39", 1, 1), {}, {}),
        ("pspline_iasls", "pspline_iasls", ("grid", "gridLayout_46"), [
            R("doubleSpinBox_pspline_iasls_p", D, 0.0, 1.0, 1.0, 0.01, (0, 1), "label_111", "p")], ("verticalSpacer_40", 1, 0), {}, {}),
        ("pspline_airpls", "pspline_airpls", None, [], None, {}, {}),
        ("pspline_arpls", "pspline_arpls", None, [], None, {}, {}),
        ("pspline_drpls", "pspline_drpls", ("grid", "gridLayout_47"), [
            R("doubleSpinBox_pspline_drpls_eta", D, 0.0, 1.0, 1.0, 0.5, (0, 1), "label_112", "eta")], ("verticalSpacer_41", 1, 1), {}, {}),
        ("pspline_iarpls", "pspline_iarpls", None, [], None, {}, {}),
        ("pspline_aspls", "pspline_aspls", None, [], None, {}, {}),
        ("pspline_psalsa", "pspline_psalsa", ("grid", "gridLayout_48"), [
            R("doubleSpinBox_pspline_psalsa_p", D, 0.0, 1.0, 1.0, 0.5, (0, 1), "label_113", "p")], ("verticalSpacer_42", 1, 0), {}, {}),
        ("pspline_derpsalsa", "pspline_derpsalsa", ("grid", "gridLayout_49"), [
            R("doubleSpinBox_pspline_derpsalsa_p", D, 0.0, 1.0, 1.0, 0.01, (0, 1), "label_114", "p"),
            R("spinBox_pspline_derpsalsa_num_smooths", S, 2, G, 1, 16, (2, 1), "label_115", "num_smooths"),
            R("spinBox_pspline_derpsalsa_smooth_half_window", S, 0, G, 1, 0, (1, 1), "label_163", "smooth_half_window"),
        ], ("verticalSpacer_43", 3, 0), {}, {"label_115": ((0, 0), (100, BIG)), "label_163": ((0, 0), (150, BIG))}),
    ]),
    ("smooth", "verticalLayout_10", 0, None, [], "tabWidget_smooth", [
        ("noise_median", "noise_median", ("grid", "gridLayout_37"), [
            R("spinBox_noise_median_half_window", S, 1, G, 1, 10, (0, 1), "label_116", "half_window")],
         ("verticalSpacer", 1, 0), {"label": ((0, 25), (120, 25))}, {"label_116": (None, (120, BIG))}),
        ("snip", "snip", ("grid", "gridLayout_38"), [
            R("spinBox_snip_max_half_window", S, 1, G, 1, 10, (0, 1), "label_117", "max_half_window"),
            R("checkBox_snip_decreasing", C, None, None, None, None, (1, 0, 1, 2), None, "decreasing"),
            R("comboBox_snip_filter_order", K, None, None, None, None, (2, 1), "label_118", "filter_order",
              items=["2", "4", "6", "8"]),
        ], ("verticalSpacer_2", 3, 0), {"label": ((0, 25), (120, 25))},
         {"comboBox_snip_filter_order": ((0, 25), (BIG, 25)), "checkBox_snip_decreasing": ((0, 25), (BIG, 25))}),
        ("swima", "swima", ("grid", "gridLayout_39"), [
            R("spinBox_swima_min_half_window", S, 1, G, 1, 3, (1, 1), "label_165", "min_half_window"),
            R("spinBox_swima_max_half_window", S, 0, G, 1, 0, (2, 1), "label_164", "max_half_window"),
            R("spinBox_swima_smooth_half_window", S, 0, G, 1, 0, (3, 1), "label_119", "smooth_half_window"),
        ], ("verticalSpacer_3", 4, 0), {"label": ((0, 25), (120, 25))}, {}),
        ("ipsa", "ipsa", ("grid", "gridLayout_40"), [
            R("spinBox_ipsa_half_window", S, 0, G, 1, 0, (0, 1), "label_120", "half_window")],
         ("verticalSpacer_4", 1, 0), {"label": ((0, 25), (120, 25))}, {}),
        ("ria", "ria", ("grid", "gridLayout_41"), [
            R("spinBox_ria_half_window", S, 0, G, 1, 0, (0, 1), "label_121", "half_window"),
            R("comboBox_ria_side", K, None, None, None, None, (1, 1), "label_122", "side", items=["both", "left", "right"]),
            R("doubleSpinBox_ria_width_scale", D, 0.0, 1.0, 1.0, 0.1, (2, 1), "label_123", "width_scale"),
        ], ("verticalSpacer_5", 3, 0), {"label": ((0, 25), (120, 25))},
         {"label_121": (None, (120, BIG)), "comboBox_ria_side": ((0, 25), (BIG, 25)),
          "doubleSpinBox_ria_width_scale": ((0, 25), (BIG, 25))}),
    ]),
    ("classification", "verticalLayout_11", 0, None, [], "tabWidget_classification", [
        ("dietrich", "dietrich", ("grid", "gridLayout_8"), [
            R("spinBox_dietrich_smooth_half_window", S, -1, G, 1, -1, (0, 1), "label_124", "smooth_half_window"),
            R("spinBox_dietrich_num_std", S, 3, G, 1, 3, (1, 1), "label_125", "num_std"),
            R("spinBox_dietrich_interp_half_window", S, 1, G, 1, 5, (2, 1), "label_126", "interp_half_window"),
            R("spinBox_dietrich_poly_order", S, 1, G, 1, 5, (3, 1), "label_127", "poly_order"),
            R("spinBox_dietrich_max_iter", S, 1, G, 1, 50, (4, 1), "label_128", "max_iter"),
        ], ("verticalSpacer_6", 5, 0), {"label": (None, (120, BIG))}, {}),
        ("golotvin", "golotvin", ("grid", "gridLayout_11"), [
            R("spinBox_golotvin_half_window", S, 0, G, 1, 0, (0, 1), "label_129", "half_window"),
            R("spinBox_golotvin_num_std", S, 1, G, 1, 2, (1, 1), "label_136", "num_std"),
            R("spinBox_golotvin_sections", S, 1, G, 1, 32, (2, 1), "label_137", "sections"),
            R("spinBox_golotvin_interp_half_window", S, 1, G, 1, 5, (3, 1), "label_146", "interp_half_window"),
        ], ("verticalSpacer_9", 4, 0), {"label": (None, (120, BIG))}, {}),
        ("std_distribution", "std_distribution", ("grid", "gridLayout_12"), [
            R("spinBox_std_half_window", S, 0, G, 1, 0, (0, 1), "label_148", "half_window"),
            R("spinBox_std_interp_half_window", S, 1, G, 1, 5, (1, 1), "label_147", "interp_half_window"),
            R("spinBox_std_fill_half_window", S, 1, G, 1, 5, (2, 1), "label_149", "fill_half_window"),
        ], ("verticalSpacer_10", 3, 0), {"label": (None, (120, BIG))}, {}),
        ("fastchrom", "fastchrom", ("grid", "gridLayout_13"), [
            R("spinBox_fastchrom_half_window", S, 0, G, 1, 0, (0, 1), "label_150", "half_window"),
            R("spinBox_fastchrom_interp_half_window", S, 1, G, 1, 5, (1, 1), "label_151", "interp_half_window"),
            R("spinBox_fastchrom_min_fwhm", S, 0, G, 1, 0, (2, 1), "label_152", "min_fwhm"),
            R("spinBox_fastchrom_max_iter", S, 1, G, 1, 100, (3, 1), "label_153", "max_iter"),
        ], ("verticalSpacer_11", 4, 0), {"label": (None, (120, BIG))}, {}),
        ("cwt_br", "cwt_br", ("grid", "gridLayout_14"), [
            R("checkBox_cwt_br_symmetric", C, None, None, None, None, (1, 0), None, "symmetric"),
            R("spinBox_cwt_br_poly_order", S, 1, G, 1, 5, (2, 1), "label_154", "poly_order"),
            R("doubleSpinBox_cwt_br_num_std", D, 1.0, 99.99, 1.0, 1.0, (3, 1), "label_156", "num_std"),
            R("spinBox_cwt_br_max_iter", S, 1, G, 1, 50, (7, 1), "label_155", "max_iter"),
        ], ("verticalSpacer_12", 9, 1), {"label": (None, (120, BIG))}, {"checkBox_cwt_br_symmetric": (None, None)}),
        ("fabc", "fabc", ("grid", "gridLayout_15"), [
            R("spinBox_fabc_lam", S, 10, G, 1, 1000000, (0, 1), "label_108", "lam"),
            R("doubleSpinBox_fabc_num_std", D, 1.0, 99.99, 1.0, 3.0, (1, 1), "label_157", "num_std"),
            R("spinBox_fabc_diff_order", S, 1, 2, 1, 2, (2, 1), "label_158", "diff_order"),
        ], ("verticalSpacer_13", 3, 1), {"label": (None, (120, BIG))}, {"label_108": ((0, 25), (100, 25))}),
    ]),
]
FAMILY_LABELS = {"label_3": (None, (100, BIG)), "label_38": (None, (100, BIG)), "label_102": ((0, 0), (100, BIG)),
                 "label_104": ((0, 0), (100, BIG)), "label_100": ((0, 0), (100, BIG)), "label_101": ((0, 0), (100, BIG))}

# The top area: grid -> (top_item arguments after the depth, keywords) per widget, in cell order.
TOP = [
    ("gridLayout", [
        (("QLabel", "label", (0, 0), (0, 25), (150, 25), "method type"), {"centred": True}),
        (("QComboBox", "comboBox", (0, 1), (0, 25), (150, 25)), {}),
        (("QLabel", "label_2", (1, 0), (0, 25), (150, 25), "func"), {"centred": True}),
        (("QComboBox", "comboBox_2", (1, 1), (0, 25), (150, 25)), {}),
    ]),
    ("gridLayout_2", [
        (("QLabel", "label_15", (0, 0), None, (80, BIG), "Data Range"), {"centred": True}),
        (("QRadioButton", "radioButton", (0, 1), (0, 25), (120, 25), "between curose"), {"group": "buttonGroup"}),
        (("QRadioButton", "radioButton_2", (0, 2), (0, 25), (120, 25), "Full Trace"),
         {"checked": True, "group": "buttonGroup"}),
    ]),
    ("gridLayout_10", [
        (("QLabel", "label_17", (0, 0), (0, 25), (BIG, 25), "segmentation"), {}),
        (("QLineEdit", "lineEdit_segment", (0, 1), (0, 25), (BIG, 25)), {}),
    ]),
    ("gridLayout_59", [
        (("QLabel", "label_16", (0, 0), (0, 25), (80, 25), "Apply"), {"centred": True}),
        (("QRadioButton", "radioButton_3", (0, 1), None, None, "subtract baseline"), {"checked": True}),
        (("QRadioButton", "radioButton_4", (0, 2), None, None, "keep baseline"), {}),
    ]),
]

# Creation order inside a grid, which is also the keyboard focus order (the form sets no tab order).
# A label left out stands just before its widget; a spacer left out comes last. Grids not listed
# keep their rows' order.
ORDER = {
    "gridLayout": ["label_2", "comboBox", "label", "comboBox_2"],
    "gridLayout_2": ["radioButton", "radioButton_2", "label_15"],
    "gridLayout_59": ["label_16", "radioButton_4", "radioButton_3"],
    "gridLayout_4": ["label_4", "checkBox_modpoly_use_original", "spinBox_modpoly_maxiter",
                     "checkBox_modpoly_mask_initial_peaks"],
    "gridLayout_5": ["checkBox_imodpoly_mask_initial_peaks", "checkBox_imodpoly_use_original", "label_5",
                     "spinBox_imodpoly_maxiter", "label_6", "verticalSpacer_15", "doubleSpinBox_imodpoly_num_std"],
    "gridLayout_7": ["checkBox_loess_use_original", "label_10", "doubleSpinBox_loess_fraction", "label_9",
                     "doubleSpinBox_loess_scale"],
    "gridLayout_18": ["label_11", "doubleSpinBox_quantile", "spinBox_quant_maxiter", "label_12"],
    "gridLayout_16": ["doubleSpinBox_peak_ratio", "label_37", "comboBox_goldindec_costfunction",
                      "spinBox_goldindec_maxiter", "label_13", "label_14"],
    "gridLayout_19": ["label_41", "label_40", "spinBox_asls_diff_order", "doubleSpinBox_asls_p"],
    "gridLayout_22": ["spinBox_arpls_diff_order", "label_44"],
    "gridLayout_25": ["spinBox_aspls_diff_order", "label_47"],
    "gridLayout_26": ["spinBox_psalsa_diff_order", "doubleSpinBox_psalsa_p", "label_49", "label_48"],
    "gridLayout_27": ["spinBox_derpsalsa_diff_order", "doubleSpinBox_derpsalsa_p", "label_51", "label_52", "label_50",
                      "spinBox_derpsalsa_num_smooths"],
    "gridLayout_28": ["spinBox_mor_increment", "label_53", "label_54", "label_55", "spinBox_mor_half_window",
                      "spinBox_mor_max_hits"],
    "gridLayout_29": ["doubleSpinBox_mpls_p", "label_59", "spinBox_mpls_diff_order", "label_57",
                      "spinBox_mpls_max_iter", "spinBox_mpls_lam", "label_58", "label_56"],
    "gridLayout_31": ["label_70", "spinBox_amormol_half_window", "verticalSpacer_31", "spinBox_amormol_max_iter",
                      "label_91"],
    "gridLayout_42": ["label_92", "verticalSpacer_34", "spinBox_mwmw_half_window"],
    "gridLayout_58": ["spinBox_tophat_half_window", "label_93"],
    "gridLayout_32": ["label_74", "verticalSpacer_35", "spinBox_mpspline_lam", "spinBox_mpspline_half_window",
                      "label_75", "spinBox_mpspline_spline_degree", "label_78", "doubleSpinBox_mpspline_p", "label_76",
                      "label_94", "doubleSpinBox_mpspline_lam_smooth", "label_77", "spinBox_mpspline_num_knots",
                      "label_79", "spinBox_mpspline_diff_order"],
    "gridLayout_35": ["label_95", "doubleSpinBox_jbcd_alpha", "doubleSpinBox_jbcd_gamma", "verticalSpacer_36",
                      "label_97", "spinBox_jbcd_half_window", "label_162", "label_98", "spinBox_jbcd_diff_order",
                      "label_96", "doubleSpinBox_jbcd_beta", "label_99", "spinBox_jbcd_max_iter"],
    "gridLayout_38": ["spinBox_snip_max_half_window", "comboBox_snip_filter_order", "checkBox_snip_decreasing"],
    "gridLayout_39": ["spinBox_swima_max_half_window", "spinBox_swima_smooth_half_window",
                      "spinBox_swima_min_half_window"],
    "gridLayout_41": ["comboBox_ria_side", "spinBox_ria_half_window", "doubleSpinBox_ria_width_scale"],
    "gridLayout_8": ["spinBox_dietrich_interp_half_window", "spinBox_dietrich_poly_order",
                     "spinBox_dietrich_smooth_half_window", "spinBox_dietrich_num_std", "spinBox_dietrich_max_iter"],
    "gridLayout_11": ["spinBox_golotvin_sections", "spinBox_golotvin_half_window", "spinBox_golotvin_num_std",
                      "spinBox_golotvin_interp_half_window"],
    "gridLayout_12": ["spinBox_std_fill_half_window", "spinBox_std_interp_half_window", "spinBox_std_half_window"],
    "gridLayout_13": ["spinBox_fastchrom_interp_half_window", "spinBox_fastchrom_half_window",
                      "spinBox_fastchrom_min_fwhm", "spinBox_fastchrom_max_iter"],
    "gridLayout_14": ["spinBox_cwt_br_max_iter", "verticalSpacer_12", "spinBox_cwt_br_poly_order",
                      "doubleSpinBox_cwt_br_num_std", "checkBox_cwt_br_symmetric"],
    "gridLayout_15": ["spinBox_fabc_diff_order", "spinBox_fabc_lam", "doubleSpinBox_fabc_num_std"],
}

out = []


def w(line, depth):
    out.append(" " * depth + line)


def size(depth, prop, wh):
    w(f'<property name="{prop}">', depth)
    w("<size>", depth + 1)
    w(f"<width>{wh[0]}</width>", depth + 2)
    w(f"<height>{wh[1]}</height>", depth + 2)
    w("</size>", depth + 1)
    w("</property>", depth)


def prop(depth, name, kind, value):
    w(f'<property name="{name}">', depth)
    w(f"<{kind}>{value}</{kind}>", depth + 1)
    w("</property>", depth)


def num(cls, v):
    return f"{v:.2f}" if cls == D else str(v)


def sizes(depth, name, default, overrides):
    mn, mx = overrides.get(name, default)
    if mn is not None:
        size(depth, "minimumSize", mn)
    if mx is not None:
        size(depth, "maximumSize", mx)


def cellattrs(cell):
    r, c = cell[0], cell[1]
    a = f'row="{r}" column="{c}"'
    if len(cell) == 4:
        a += f' rowspan="{cell[2]}" colspan="{cell[3]}"'
    return a


def label(depth, name, text, cell, lsizes, overrides):
    w(f"<item {cellattrs(cell)}>", depth)
    w(f'<widget class="QLabel" name="{name}">', depth + 1)
    sizes(depth + 2, name, lsizes, overrides)
    prop(depth + 2, "text", "string", escape(text))
    prop(depth + 2, "alignment", "set", "Qt::AlignCenter")
    w("</widget>", depth + 1)
    w("</item>", depth)


def captured(fn, *args, **kwargs):
    """The lines fn writes, taken out of the output."""
    global out
    kept, out = out, []
    fn(*args, **kwargs)
    lines, out = out, kept
    return lines


def emit_ordered(grid, items):
    """Writes the (name, lines, label of) items of one grid in its creation order."""
    names = [n for n, _, _ in items]
    given = ORDER.get(grid)
    if given is None:
        order = names
    else:
        assert len(set(given)) == len(given) and set(given) <= set(names), grid
        order = []
        for n in given:
            order += [m for m, _, owner in items if owner == n and m not in given]
            order.append(n)
        order += [n for n in names if n not in order]
    assert sorted(order) == sorted(names), grid
    lines = {n: l for n, l, _ in items}
    for n in order:
        out.extend(lines[n])


def row_items(depth, rowlist, lsizes, wsizes, overrides):
    """(name, lines, widget it titles) of every label and widget of the rows, in row order."""
    items = []
    for row in rowlist:
        name, lab, labcell, param, cell = row[0], row[7], row[8], row[9], row[6]
        if lab:
            items.append((lab, captured(label, depth, lab, param, labcell or (cell[0], cell[1] - 1), lsizes,
                                        overrides), name))
        items.append((name, captured(rows, depth, [row[:7] + (None,) + row[8:]], lsizes, wsizes, overrides), None))
    return items


def rows(depth, rowlist, lsizes, wsizes, overrides):
    for (name, cls, lo, hi, step, value, cell, lab, labcell, param, items) in rowlist:
        if lab:
            label(depth, lab, param, labcell or (cell[0], cell[1] - 1), lsizes, overrides)
        w(f"<item {cellattrs(cell)}>", depth)
        w(f'<widget class="{cls}" name="{name}">', depth + 1)
        sizes(depth + 2, name, wsizes, overrides)
        if cls == C:
            prop(depth + 2, "text", "string", escape(param))
        elif cls == K:
            for it in items:
                w("<item>", depth + 2)
                prop(depth + 3, "text", "string", escape(it))
                w("</item>", depth + 2)
        else:
            kind = "double" if cls == D else "number"
            prop(depth + 2, "minimum", kind, num(cls, lo))
            prop(depth + 2, "maximum", kind, num(cls, hi))
            prop(depth + 2, "singleStep", kind, num(cls, step))
            prop(depth + 2, "value", kind, num(cls, value))
        w("</widget>", depth + 1)
        w("</item>", depth)


def spacer(depth, sp):
    name, r, c = sp
    w(f'<item row="{r}" column="{c}">', depth)
    w(f'<spacer name="{name}">', depth + 1)
    prop(depth + 2, "orientation", "enum", "Qt::Vertical")
    w('<property name="sizeHint" stdset="0">', depth + 2)
    w("<size>", depth + 3)
    w("<width>20</width>", depth + 4)
    w("<height>40</height>", depth + 4)
    w("</size>", depth + 3)
    w("</property>", depth + 2)
    w("</spacer>", depth + 1)
    w("</item>", depth)


def margins(depth, top):
    for side, v in (("leftMargin", 0), ("topMargin", top), ("rightMargin", 0), ("bottomMargin", 0)):
        prop(depth, side, "number", v)


def method_page(depth, page):
    name, title, layout, rowlist, sp, sz, overrides = page
    w(f'<widget class="QWidget" name="{name}">', depth)
    w('<attribute name="title">', depth + 1)
    w(f"<string>{escape(title)}</string>", depth + 2)
    w("</attribute>", depth + 1)
    lsizes = sz.get("label", COMMON)
    wsizes = sz.get("widget", COMMON)
    if layout:
        d = depth + 1
        if layout[0] == "vbox":
            w(f'<layout class="QVBoxLayout" name="{layout[1]}">', d)
            w("<item>", d + 1)
            d += 2
        w(f'<layout class="QGridLayout" name="{layout[-1]}">', d)
        items = row_items(d + 1, rowlist, lsizes, wsizes, overrides)
        items.append((sp[0], captured(spacer, d + 1, sp), None))
        emit_ordered(layout[-1], items)
        w("</layout>", d)
        if layout[0] == "vbox":
            w("</item>", depth + 2)
            w("</layout>", depth + 1)
    w("</widget>", depth)


def family_page(depth, fam):
    name, vbox, top, grid, frows, inner, pages = fam
    w(f'<widget class="QWidget" name="{name}">', depth)
    w('<attribute name="title">', depth + 1)
    w(f"<string>{name}</string>", depth + 2)
    w("</attribute>", depth + 1)
    w(f'<layout class="QVBoxLayout" name="{vbox}">', depth + 1)
    prop(depth + 2, "spacing", "number", 0)
    margins(depth + 2, top)
    if grid:
        w("<item>", depth + 2)
        w(f'<layout class="QGridLayout" name="{grid}">', depth + 3)
        emit_ordered(grid, row_items(depth + 4, frows, COMMON, COMMON, FAMILY_LABELS))
        w("</layout>", depth + 3)
        w("</item>", depth + 2)
    w("<item>", depth + 2)
    w(f'<widget class="QTabWidget" name="{inner}">', depth + 3)
    prop(depth + 4, "currentIndex", "number", 1 if name == "morphological" else 0)
    for page in pages:
        method_page(depth + 4, page)
    w("</widget>", depth + 3)
    w("</item>", depth + 2)
    w("</layout>", depth + 1)
    w("</widget>", depth)


def top_item(depth, cls, name, cell, mn, mx, text=None, centred=False, checked=False, group=None):
    w(f"<item {cellattrs(cell)}>", depth)
    w(f'<widget class="{cls}" name="{name}">', depth + 1)
    if mn:
        size(depth + 2, "minimumSize", mn)
    if mx:
        size(depth + 2, "maximumSize", mx)
    if text is not None:
        prop(depth + 2, "text", "string", escape(text))
    if centred:
        prop(depth + 2, "alignment", "set", "Qt::AlignCenter")
    if checked:
        prop(depth + 2, "checked", "bool", "true")
    if group:
        w(f'<attribute name="buttonGroup">', depth + 2)
        w(f"<string notr=\"true\">{group}</string>", depth + 3)
        w("</attribute>", depth + 2)
    w("</widget>", depth + 1)
    w("</item>", depth)


def main():
    w('<?xml version="1.0" encoding="UTF-8"?>', 0)
    w('<ui version="4.0">', 0)
    w("<class>DialogBaseline</class>", 1)
    w('<widget class="QDialog" name="DialogBaseline">', 1)
    w('<property name="geometry">', 2)
    w("<rect><x>0</x><y>0</y><width>401</width><height>507</height></rect>", 3)
    w("</property>", 2)
    size(2, "minimumSize", (0, 25))
    size(2, "maximumSize", (BIG, 531))
    prop(2, "windowTitle", "string", "Dialog")
    w('<layout class="QVBoxLayout" name="verticalLayout">', 2)
    # the top area
    for grid, widgets in TOP:
        w("<item>", 3)
        w(f'<layout class="QGridLayout" name="{grid}">', 4)
        emit_ordered(grid, [(a[1], captured(top_item, 5, *a, **k), None) for a, k in widgets])
        w("</layout>", 4)
        w("</item>", 3)
    w("<item>", 3)
    w('<widget class="QTabWidget" name="tabWidget">', 4)
    prop(5, "currentIndex", "number", 0)
    for fam in FAMILIES:
        family_page(5, fam)
    w("</widget>", 4)
    w("</item>", 3)
    w("<item>", 3)
    w('<widget class="QDialogButtonBox" name="buttonBox">', 4)
    prop(5, "orientation", "enum", "Qt::Horizontal")
    prop(5, "standardButtons", "set", "QDialogButtonBox::Apply|QDialogButtonBox::Cancel|QDialogButtonBox::Ok")
    prop(5, "centerButtons", "bool", "true")
    w("</widget>", 4)
    w("</item>", 3)
    w("</layout>", 2)
    w("</widget>", 1)
    w("<resources/>", 1)
    w("<connections>", 1)
    for sig, slot in (("accepted()", "accept()"), ("rejected()", "reject()")):
        w("<connection>", 2)
        w("<sender>buttonBox</sender>", 3)
        w(f"<signal>{sig}</signal>", 3)
        w("<receiver>DialogBaseline</receiver>", 3)
        w(f"<slot>{slot}</slot>", 3)
        w("<hints/>", 3)
        w("</connection>", 2)
    w("</connections>", 1)
    w("<buttongroups>", 1)
    w('<buttongroup name="buttonGroup"/>', 2)
    w("</buttongroups>", 1)
    w("</ui>", 0)
    target = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "baselineform.ui")
    with open(target, "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
