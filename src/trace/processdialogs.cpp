/*
 * Runs the settings dialogs for baseline fitting, denoising, filtering, expressions, IV curves,
 * joining sweeps and dropping data. The ModelessDialog forms stay open beside the window and send
 * their settings through applysignal with a code: -1 for a preview, 1 for apply and close, 0 for
 * cancel; fields are checked before the first two. The expression, IV and sweep dialogs run
 * modally inside getValue, which returns a null variant on cancel. The baseline form reads its
 * parameters through one table that maps family, method and key to a widget name, so the form, the
 * table and the method list must agree.
 */
#include "trace/processdialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDesktopServices>
#include <QDoubleSpinBox>
#include <QIntValidator>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTabWidget>

#include "base/errorboundary.h"
#include "base/errors.h"
#include "baseline_worker/tvnbaseline.h"
#include "dsp/wavelet.h"
#include "expr/expression.h"
#include "widgets/entrymenu.h"
#include "widgets/pagetabs.h"
#include "widgets/typednumber.h"

namespace tvn::trace {

// Reads the whole text as a decimal integer with an optional sign and single underscores between
// digits: " 1_000 " gives 1000, while "1__0", "_1", "1_" and an empty text throw ValueError. The
// test against 128 is needed because isDigit() also accepts the digits of other scripts.
qint64 pyInt(const QString &text)
{
    const QString t = text.trimmed();
    int i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        ++i;
    QString digits;
    bool lastDigit = false;
    for (; i < t.size(); ++i) {
        if (t[i].isDigit() && t[i].unicode() < 128) {
            digits += t[i];
            lastDigit = true;
        } else if (t[i] == '_' && lastDigit) {
            // An underscore clears the flag, so a second one in a row ends the loop and one at the
            // very end fails the check below.
            lastDigit = false;
        } else {
            lastDigit = false;
            break;
        }
    }
    // Stopping early leaves i short of the end. The digits are converted without their sign, so
    // the smallest qint64 is refused like any other magnitude that overflows; toLongLong reports
    // that through ok.
    bool ok = i == t.size() && lastDigit;
    const qint64 value = ok ? digits.toLongLong(&ok) : 0;
    if (!ok)
        throw ValueError(QStringLiteral("invalid literal for int() with base 10: '%1'").arg(text));
    return t.startsWith('-') ? -value : value;
}

const char *const HelpLinks::baseline = "https://pybaselines.readthedocs.io/en/latest/examples/index.html";
const char *const HelpLinks::expression =
    "https://numexpr.readthedocs.io/en/latest/user_guide.html#supported-operators";

// Hands out the one stored function by reference, so assigning to the result replaces how links
// are opened for the whole program. The default passes the address to the desktop.
std::function<void(const QUrl &)> &HelpLinks::opener()
{
    static std::function<void(const QUrl &)> open = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    return open;
}

// Opens an address only if its scheme is https and an opener is set. An empty function assigned to
// opener() therefore turns the links off without an error.
void HelpLinks::open(const char *address)
{
    const QUrl url(QString::fromLatin1(address));
    if (url.scheme() == QLatin1String("https") && opener())
        opener()(url);
}

// A row holds the family, the method, the key written to the record, the widget's object name and
// the conversion of its value. The method "*" stands for the whole family, and a row naming the
// method replaces a "*" row with the same key: for mormol, half_window comes from
// spinBox_mormol_half_window and not from spinBox_mor_half_window. A new parameter needs its row
// here and a widget with exactly that name in the form, or the constructor of Flatteningform
// throws KeyError.
const QList<BaselineParamRow> &baselineParamTable()
{
    using Conv = ParamConv;
    // Built on the first call and kept until the program ends, so a reference to the list or to a
    // row stays valid.
    static const QList<BaselineParamRow> rows = {
        {"poly", "*", "poly_order", "spinBox_poly_order", Conv::Int},
        {"poly", "modpoly", "max_iter", "spinBox_modpoly_maxiter", Conv::Int},
        {"poly", "modpoly", "use_original", "checkBox_modpoly_use_original", Conv::Bool},
        {"poly", "modpoly", "mask_initial_peaks", "checkBox_modpoly_mask_initial_peaks", Conv::Bool},
        {"poly", "imodpoly", "max_iter", "spinBox_imodpoly_maxiter", Conv::Int},
        {"poly", "imodpoly", "use_original", "checkBox_imodpoly_use_original", Conv::Bool},
        {"poly", "imodpoly", "mask_initial_peaks", "checkBox_imodpoly_mask_initial_peaks", Conv::Bool},
        {"poly", "imodpoly", "num_std", "doubleSpinBox_imodpoly_num_std", Conv::Real},
        {"poly", "penalized_poly", "max_iter", "spinBox_penalized_poly_maxiter", Conv::Int},
        {"poly", "penalized_poly", "cost_function", "comboBox_penalized_poly_cost_function", Conv::Text},
        {"poly", "loess", "fraction", "doubleSpinBox_loess_fraction", Conv::Real},
        {"poly", "loess", "scale", "doubleSpinBox_loess_scale", Conv::Real},
        {"poly", "loess", "use_original", "checkBox_loess_use_original", Conv::Bool},
        {"poly", "quant_reg", "max_iter", "spinBox_quant_maxiter", Conv::Int},
        {"poly", "quant_reg", "quantile", "doubleSpinBox_quantile", Conv::Real},
        {"poly", "goldindec", "cost_function", "comboBox_goldindec_costfunction", Conv::Text},
        {"poly", "goldindec", "peak_ratio", "doubleSpinBox_peak_ratio", Conv::Real},
        {"poly", "goldindec", "max_iter", "spinBox_goldindec_maxiter", Conv::Int},
        {"whittaker", "*", "lam", "spinBox_als_lam", Conv::Int},
        {"whittaker", "*", "max_iter", "spinBox_als_maxiter", Conv::Int},
        {"whittaker", "asls", "p", "doubleSpinBox_asls_p", Conv::Real},
        {"whittaker", "asls", "diff_order", "spinBox_asls_diff_order", Conv::Int},
        {"whittaker", "iasls", "p", "doubleSpinBox_iasls_p", Conv::Real},
        {"whittaker", "airpls", "diff_order", "spinBox_airpls_diff_order", Conv::Int},
        {"whittaker", "arpls", "diff_order", "spinBox_arpls_diff_order", Conv::Int},
        {"whittaker", "drpls", "eta", "doubleSpinBox_drpls_eta", Conv::Real},
        {"whittaker", "iarpls", "diff_order", "spinBox_iarpls_diff_order", Conv::Int},
        {"whittaker", "aspls", "diff_order", "spinBox_aspls_diff_order", Conv::Int},
        {"whittaker", "psalsa", "diff_order", "spinBox_psalsa_diff_order", Conv::Int},
        {"whittaker", "derpsalsa", "p", "doubleSpinBox_derpsalsa_p", Conv::Real},
        {"whittaker", "derpsalsa", "diff_order", "spinBox_derpsalsa_diff_order", Conv::Int},
        {"whittaker", "derpsalsa", "num_smooths", "spinBox_derpsalsa_num_smooths", Conv::Int},
        {"morphological", "*", "half_window", "spinBox_mor_half_window", Conv::NullAt0},
        {"morphological", "*", "increment", "spinBox_mor_increment", Conv::Int},
        {"morphological", "*", "max_hits", "spinBox_mor_max_hits", Conv::Int},
        {"morphological", "mpls", "lam", "spinBox_mpls_lam", Conv::Int},
        {"morphological", "mpls", "p", "doubleSpinBox_mpls_p", Conv::Real},
        {"morphological", "mpls", "diff_order", "spinBox_mpls_diff_order", Conv::Int},
        {"morphological", "mpls", "max_iter", "spinBox_mpls_max_iter", Conv::Int},
        {"morphological", "imor", "max_iter", "spinBox_imor_max_iter", Conv::Int},
        {"morphological", "mormol", "half_window", "spinBox_mormol_half_window", Conv::NullAt0},
        {"morphological", "mormol", "smooth_half_window", "spinBox_mormol_smooth_half_window", Conv::Int},
        {"morphological", "mormol", "max_iter", "spinBox_mormol_max_iter", Conv::Int},
        {"morphological", "amormol", "half_window", "spinBox_amormol_half_window", Conv::NullAt0},
        {"morphological", "amormol", "max_iter", "spinBox_amormol_max_iter", Conv::Int},
        {"morphological", "rolling_ball", "half_window", "spinBox_rolling_ball_half_window", Conv::NullAt0},
        {"morphological", "mwmv", "half_window", "spinBox_mwmw_half_window", Conv::NullAt0},
        {"morphological", "tophat", "half_window", "spinBox_tophat_half_window", Conv::NullAt0},
        {"morphological", "mpspline", "half_window", "spinBox_mpspline_half_window", Conv::NullAt0},
        {"morphological", "mpspline", "lam", "spinBox_mpspline_lam", Conv::Int},
        {"morphological", "mpspline", "lam_smooth", "doubleSpinBox_mpspline_lam_smooth", Conv::Real},
        {"morphological", "mpspline", "p", "doubleSpinBox_mpspline_p", Conv::Real},
        {"morphological", "mpspline", "num_knots", "spinBox_mpspline_num_knots", Conv::Int},
        {"morphological", "mpspline", "spline_degree", "spinBox_mpspline_spline_degree", Conv::Int},
        {"morphological", "mpspline", "diff_order", "spinBox_mpspline_diff_order", Conv::Int},
        {"morphological", "jbcd", "half_window", "spinBox_jbcd_half_window", Conv::NullAt0},
        {"morphological", "jbcd", "alpha", "doubleSpinBox_jbcd_alpha", Conv::Real},
        {"morphological", "jbcd", "beta", "doubleSpinBox_jbcd_beta", Conv::Real},
        {"morphological", "jbcd", "gamma", "doubleSpinBox_jbcd_gamma", Conv::Real},
        {"morphological", "jbcd", "max_iter", "spinBox_jbcd_max_iter", Conv::Int},
        {"spline", "*", "lam", "spinBox_spline_lam", Conv::Int},
        {"spline", "*", "num_knots", "spinBox_spline_num_knots", Conv::Int},
        {"spline", "*", "spline_degree", "spinBox_spline_spline_degree", Conv::Int},
        {"spline", "*", "max_iter", "spinBox_spline_maxiter", Conv::Int},
        {"spline", "*", "diff_order", "spinBox_spline_diff_order", Conv::Int},
        {"spline", "mixture_model", "p", "doubleSpinBox_mixture_model_p", Conv::Real},
        {"spline", "irsqr", "quantile", "doubleSpinBox_irsqr_quantile", Conv::Real},
        {"spline", "pspline_asls", "p", "doubleSpinBox_pspline_asls_p", Conv::Real},
        {"spline", "pspline_iasls", "p", "doubleSpinBox_pspline_iasls_p", Conv::Real},
        {"spline", "pspline_drpls", "eta", "doubleSpinBox_pspline_drpls_eta", Conv::Real},
        {"spline", "pspline_psalsa", "p", "doubleSpinBox_pspline_psalsa_p", Conv::Real},
        {"spline", "pspline_derpsalsa", "p", "doubleSpinBox_pspline_derpsalsa_p", Conv::Real},
        {"spline", "pspline_derpsalsa", "num_smooths", "spinBox_pspline_derpsalsa_num_smooths", Conv::Int},
        {"spline", "pspline_derpsalsa", "smooth_half_window", "spinBox_pspline_derpsalsa_smooth_half_window",
         Conv::NullAt0},
        {"smooth", "noise_median", "half_window", "spinBox_noise_median_half_window", Conv::Int},
        {"smooth", "snip", "max_half_window", "spinBox_snip_max_half_window", Conv::Int},
        {"smooth", "snip", "decreasing", "checkBox_snip_decreasing", Conv::Bool},
        {"smooth", "snip", "filter_order", "comboBox_snip_filter_order", Conv::IntOfText},
        {"smooth", "swima", "smooth_half_window", "spinBox_swima_smooth_half_window", Conv::NullAt0},
        {"smooth", "swima", "max_half_window", "spinBox_swima_max_half_window", Conv::NullAt0},
        {"smooth", "swima", "min_half_window", "spinBox_swima_min_half_window", Conv::Int},
        {"smooth", "ipsa", "half_window", "spinBox_ipsa_half_window", Conv::NullAt0},
        {"smooth", "ria", "half_window", "spinBox_ria_half_window", Conv::NullAt0},
        {"smooth", "ria", "side", "comboBox_ria_side", Conv::Text},
        {"smooth", "ria", "width_scale", "doubleSpinBox_ria_width_scale", Conv::Real},
        {"classification", "dietrich", "smooth_half_window", "spinBox_dietrich_smooth_half_window", Conv::NullAtMinus1},
        {"classification", "dietrich", "num_std", "spinBox_dietrich_num_std", Conv::Int},
        {"classification", "dietrich", "interp_half_window", "spinBox_dietrich_interp_half_window", Conv::Int},
        {"classification", "dietrich", "poly_order", "spinBox_dietrich_poly_order", Conv::Int},
        {"classification", "dietrich", "max_iter", "spinBox_dietrich_max_iter", Conv::Int},
        {"classification", "golotvin", "half_window", "spinBox_golotvin_half_window", Conv::NullAt0},
        {"classification", "golotvin", "num_std", "spinBox_golotvin_num_std", Conv::Int},
        {"classification", "golotvin", "sections", "spinBox_golotvin_sections", Conv::Int},
        {"classification", "golotvin", "interp_half_window", "spinBox_golotvin_interp_half_window", Conv::Int},
        {"classification", "std_distribution", "half_window", "spinBox_std_half_window", Conv::NullAt0},
        {"classification", "std_distribution", "interp_half_window", "spinBox_std_interp_half_window", Conv::Int},
        {"classification", "std_distribution", "fill_half_window", "spinBox_std_fill_half_window", Conv::Int},
        {"classification", "fastchrom", "half_window", "spinBox_fastchrom_half_window", Conv::NullAt0},
        {"classification", "fastchrom", "interp_half_window", "spinBox_fastchrom_interp_half_window", Conv::Int},
        {"classification", "fastchrom", "min_fwhm", "spinBox_fastchrom_min_fwhm", Conv::NullAt0},
        {"classification", "fastchrom", "max_iter", "spinBox_fastchrom_max_iter", Conv::Int},
        {"classification", "cwt_br", "symmetric", "checkBox_cwt_br_symmetric", Conv::Bool},
        {"classification", "cwt_br", "poly_order", "spinBox_cwt_br_poly_order", Conv::Int},
        {"classification", "cwt_br", "num_std", "doubleSpinBox_cwt_br_num_std", Conv::Real},
        {"classification", "cwt_br", "max_iter", "spinBox_cwt_br_max_iter", Conv::Int},
        {"classification", "fabc", "lam", "spinBox_fabc_lam", Conv::Int},
        {"classification", "fabc", "num_std", "doubleSpinBox_fabc_num_std", Conv::Real},
        {"classification", "fabc", "diff_order", "spinBox_fabc_diff_order", Conv::Int},
        // Shown on their pages and accepted by their methods, so they are read too.
        {"whittaker", "psalsa", "p", "doubleSpinBox_psalsa_p", Conv::Real},
        {"morphological", "jbcd", "diff_order", "spinBox_jbcd_diff_order", Conv::Int},
    };
    return rows;
}

// ---------------------------------------------------------------------------------------------

namespace {

// Non-blocking, so the dialog stays usable and a test can read the text.
void warn(widgets::UserDialogs &dialogs, QWidget *parent, const QString &text)
{
    dialogs.notice(parent,
                   {QMessageBox::Warning, QCoreApplication::translate("tvn::trace::ModelessDialog", "Alert"), text});
}

// Keeps a language switch from a button box: the box would put its standard texts back over the
// dialog's own, and OK (which applies) would read "OK" and Apply (which previews) "Apply".
class KeepButtonTexts : public QObject {
public:
    using QObject::QObject;
    // True swallows the event before the box sees it; other kinds of event pass through untouched.
    bool eventFilter(QObject *, QEvent *event) override { return event->type() == QEvent::LanguageChange; }
};

}  // namespace

// Common setup for the modeless forms. Call it after setupUi, because it needs the finished box
// with both an Ok and an Apply button. From here on the dialog deletes itself when it closes, so
// an owner must not use a plain pointer to it after accept() or reject().
void ModelessDialog::setupButtons(QDialogButtonBox *box)
{
    m_box = box;
    box->button(QDialogButtonBox::Ok)->setText(tr("Apply"));
    box->button(QDialogButtonBox::Apply)->setText(tr("Preview"));
    // The box is the filter's parent, so the two are destroyed together.
    box->installEventFilter(new KeepButtonTexts(box));
    setWindowModality(Qt::NonModal);
    setAttribute(Qt::WA_DeleteOnClose);
    widgets::keepTypedCommas(this);
}

// While busy, neither a preview nor an apply can be sent from the buttons, but Cancel is left
// alone. m_box is set in setupButtons, so that call has to come first.
void ModelessDialog::setBusy(bool busy)
{
    m_box->button(QDialogButtonBox::Ok)->setEnabled(!busy);
    m_box->button(QDialogButtonBox::Apply)->setEnabled(!busy);
}

// Only shows the reason. The dialog stays open, and the caller must return without emitting or
// closing.
void ModelessDialog::problem(const QString &text)
{
    warn(*dialogs, this, text);
}

// ---------------------------------------------------------------------------------------------

namespace {

// Reads the widget of one table row and converts its value as the row's conv says. A widget that
// is missing, or of another type than conv expects, throws KeyError with its name. The null
// variant is the result for a spin box standing at its null mark.
QVariant widgetValue(const QWidget *form, const BaselineParamRow &row)
{
    const QString name = QString::fromLatin1(row.widget);
    // Shared by the three whole-number cases. The comma check runs before value(), so a number
    // typed with a comma is refused instead of being read as some other number.
    auto spin = [&]() -> int {
        auto *w = form->findChild<QSpinBox *>(name);
        if (!w)
            throw KeyError(name);
        widgets::refuseTypedCommas(w);
        return w->value();
    };
    switch (row.conv) {
    case ParamConv::Int:
        return spin();
    // A spin box has no empty state, so 0 stands for null: 0 gives a null variant and 25 gives 25.
    case ParamConv::NullAt0: {
        const int v = spin();
        return v == 0 ? QVariant() : QVariant(v);
    }
    // Here 0 is an ordinary value that must reach the method, so -1 marks null instead.
    case ParamConv::NullAtMinus1: {
        const int v = spin();
        return v == -1 ? QVariant() : QVariant(v);
    }
    case ParamConv::Real: {
        auto *w = form->findChild<QDoubleSpinBox *>(name);
        if (!w)
            throw KeyError(name);
        widgets::refuseTypedCommas(w);
        return w->value();
    }
    case ParamConv::Bool: {
        auto *w = form->findChild<QCheckBox *>(name);
        if (!w)
            throw KeyError(name);
        return w->isChecked();
    }
    // Both kinds read the combo box. IntOfText then converts the item, so "4" gives the integer 4
    // and a text that is no whole number throws ValueError from pyInt.
    case ParamConv::Text:
    case ParamConv::IntOfText: {
        auto *w = form->findChild<QComboBox *>(name);
        if (!w)
            throw KeyError(name);
        if (row.conv == ParamConv::Text)
            return w->currentText();
        return int(pyInt(w->currentText()));
    }
    }
    return {};
}

}  // namespace

// The order matters: setupUi makes the widgets, the inner tab widgets are gathered into tabdict,
// the parameter table is checked against the form, and only then are the combo boxes filled and
// connected. A KeyError leaves the constructor, so the caller never gets a half-built form.
Flatteningform::Flatteningform(QWidget *parent) : ModelessDialog(parent)
{
    setupUi(this);
    setWindowTitle(QStringLiteral("Baseline Fit"));
    setupButtons(buttonBox);
    // The rule admits 0 to INT_MAX, but a validator lets an unfinished text such as an empty field
    // stand while the user types. A button can be pressed in that state, so record() checks the
    // text again.
    auto *validator = widgets::numberRule(new widgets::CommaKeepingRule<QIntValidator>(0, INT_MAX, lineEdit_segment));
    lineEdit_segment->setValidator(validator);
    lineEdit_segment->setText(QStringLiteral("500000"));
    widgets::hidePageTabs(tabWidget);
    for (const char *family : {"poly", "whittaker", "morphological", "spline", "smooth", "classification"}) {
        const QString key = QStringLiteral("tabWidget_") + QLatin1String(family);
        // tabdict is keyed by the object name, which updatetabwidget() puts together again from
        // the family text. The six names must therefore exist in the form as spelled here.
        auto *inner = findChild<QTabWidget *>(key);
        tabdict.insert(key, inner);
        widgets::hidePageTabs(inner);
        inner->setStyleSheet(QStringLiteral("QTabWidget::pane { border: 0; }"));
    }
    // A parameter row without its widget is a broken form: fail here, not on a button press.
    for (const BaselineParamRow &row : baselineParamTable())
        if (!findChild<QWidget *>(QString::fromLatin1(row.widget)))
            throw KeyError(QString::fromLatin1(row.widget));
    // The items are added before the signals are connected, so updatefunc() has to be called by
    // hand below to fill the method box and choose the first pages.
    comboBox->addItems(baseline_worker::Tvnbaseline::funcs().keys());
    connect(comboBox, &QComboBox::currentIndexChanged, this, &Flatteningform::updatefunc);
    connect(comboBox_2, &QComboBox::currentIndexChanged, this, &Flatteningform::updatetabwidget);
    updatefunc();
    connect(buttonBox->button(QDialogButtonBox::Apply), &QPushButton::clicked, this, &Flatteningform::apply);
    // the title bar's "?" enters What's-This mode, which opens the help (Qt 6 no longer sets it)
    setWindowFlag(Qt::WindowContextHelpButtonHint, true);
    tabWidget->tabBar()->hide();
    tabWidget->setCurrentIndex(0);
}

// Refills the method list for the chosen family. clear() and addItems() move the index themselves
// and so trigger updatetabwidget() on the way, once with index -1, which the guard there skips;
// the last call settles the pages.
void Flatteningform::updatefunc()
{
    comboBox_2->clear();
    comboBox_2->addItems(baseline_worker::Tvnbaseline::funcs().value(comboBox->currentText()));
    comboBox_2->setCurrentIndex(0);
    updatetabwidget();
}

// Pages are matched by position and not by name: those of tabWidget must stand in the order of the
// keys of funcs(), and those of an inner tab widget in the order of that family's methods. With
// another order the form would show the boxes of one method while record() reads those of another.
void Flatteningform::updatetabwidget()
{
    tabWidget->setCurrentIndex(comboBox->currentIndex());
    // value() gives null for a family without an entry in tabdict, and the method index is -1
    // while the list is being refilled; in both cases the inner page stays as it is.
    if (QTabWidget *inner = tabdict.value(QStringLiteral("tabWidget_") + comboBox->currentText());
        inner && comboBox_2->currentIndex() >= 0)
        inner->setCurrentIndex(comboBox_2->currentIndex());
}

QVariant Flatteningform::getValue() const
{
    return record(std::nullopt);
}

// Builds the settings from the widgets: the general fields first, then the table rows that fit the
// chosen family and method. With segmentOverride the segment text is not read at all, which lets
// checkedValue() and reject() tell a bad segment from a bad box. A wrong segment or a refused box
// throws ValueError.
QVariant Flatteningform::record(std::optional<int> segmentOverride) const
{
    const QString family = comboBox->currentText(), method = comboBox_2->currentText();
    Dict record;
    record.insert(QStringLiteral("method"), family);
    record.insert(QStringLiteral("func"), method);
    record.insert(QStringLiteral("index"), radioButton->isChecked());
    record.insert(QStringLiteral("applyremove"), radioButton_3->isChecked());
    const qint64 segment = segmentOverride ? *segmentOverride : pyInt(lineEdit_segment->text());
    // pyInt returns 64 bits, so the range is checked before the value is narrowed to int:
    // 3000000000 parses but is refused here.
    if (segment < 0 || segment > INT_MAX)
        throw ValueError(QStringLiteral("segment out of range: %1").arg(segment));
    record.insert(QStringLiteral("segment"), int(segment));
    bool known = false;
    for (const char *f : {"poly", "whittaker", "morphological", "spline", "smooth", "classification"})
        known = known || family == QLatin1String(f);
    // A family outside the six gives a null variant, which apply() and accept() take as nothing to
    // send.
    if (!known)
        return {};
    // Family-wide and method-specific values are kept apart until the end, because the shared ones
    // may still be cut down before the two are merged.
    Dict shared, own;
    for (const BaselineParamRow &row : baselineParamTable()) {
        if (family != QLatin1String(row.family))
            continue;
        if (qstrcmp(row.method, "*") == 0)
            shared.insert(QString::fromLatin1(row.key), widgetValue(this, row));
        else if (method == QLatin1String(row.method))
            own.insert(QString::fromLatin1(row.key), widgetValue(this, row));
    }
    // This method takes max_iter alone from the family's shared values; the other shared rows are
    // dropped so that they do not reach it as parameters.
    if (method == QLatin1String("corner_cutting"))
        shared = {{QStringLiteral("max_iter"), shared.value(QStringLiteral("max_iter"))}};
    // The method's own values go in last and win over a shared value with the same key: for
    // amormol, a shared half_window of 10 and an own box at 0 give null, not 10.
    for (const auto &[key, value] : own)
        shared.insert(key, value);
    // The parameters lie on the same level as method, func, index, applyremove and segment, so a
    // key in the table must not reuse one of those names.
    for (const auto &[key, value] : shared)
        record.insert(key, value);
    return record.toVariant();
}

// The record for Preview and Apply; null (with the reason shown, the dialog staying open) when a
// field is wrong: unread, the field would only fail later in the viewer with nothing emitted.
QVariant Flatteningform::checkedValue()
{
    try {
        record(0);  // the boxes alone: a comma is refused in its own words
    } catch (const ValueError &e) {
        problem(e.message());
        return {};
    }
    // The boxes have just passed, so a ValueError can now come only from the segment text. An
    // empty field ends here, and so does a number above INT_MAX.
    try {
        return getValue();
    } catch (const ValueError &) {
        problem(tr("segmentation must be a whole number"));
        return {};
    }
}

// Preview: code -1 goes out with the record and the dialog stays open. A null record sends
// nothing.
void Flatteningform::apply()
{
    const QVariant record = checkedValue();
    if (!record.isNull())
        emit applysignal(-1, record);
}

// Code 1 goes out before the dialog closes, so a directly connected slot runs while the dialog
// still exists. With a refused field both steps are skipped and the entries stay for correction.
void Flatteningform::accept()
{
    const QVariant record = checkedValue();
    if (record.isNull())
        return;
    emit applysignal(1, record);
    QDialog::accept();
}

// Falls back in steps that need less and less: the full record, the record with segment 0, and
// last the index alone. An empty segment field ends at the second step; a box with a comma fails
// the first two and ends at the third. Escape and the title bar's close button come here too,
// since QDialog routes both to reject().
void Flatteningform::reject()
{
    // Cancel always closes; the viewer reads "index" even then, so a record goes along.
    QVariant record;
    guarded(QStringLiteral("Flatteningform::reject"), [&] {
        try {
            record = getValue();
        } catch (const ValueError &) {
            try {
                // The prefix this-> is needed because the local variable hides the method of the
                // same name.
                record = this->record(0);
            } catch (const ValueError &) {  // a box holds a comma: what the viewer reads is enough
                record = Dict{{"index", radioButton->isChecked()}}.toVariant();
            }
        }
    });
    // The signal and the close stand after the guarded block, so they do not depend on which step
    // filled the record.
    emit applysignal(0, record);
    QDialog::reject();
}

// Opens the help page when What's-This mode begins. The event is still passed on, so the dialog's
// normal handling is kept.
bool Flatteningform::event(QEvent *e)
{
    if (e->type() == QEvent::EnterWhatsThisMode)
        HelpLinks::open(HelpLinks::baseline);
    return QDialog::event(e);
}

// ---------------------------------------------------------------------------------------------

Denoise::Denoise(QWidget *parent) : ModelessDialog(parent)
{
    setupUi(this);
    setWindowTitle(tr("Denoise"));
    setupButtons(buttonBox);
    // Both lists come from the dsp code. The defaults take effect only if their names are in those
    // lists, because setCurrentText on a combo box that is not editable ignores a text it does not
    // find.
    comboBox_wavelet->addItems(dsp::waveletNames());
    comboBox_wavelet->setCurrentText(QStringLiteral("db4"));
    comboBox_wavemode->addItems(dsp::waveletModeNames());
    comboBox_wavemode->setCurrentText(QStringLiteral("symmetric"));
    // Asks the style for a plain list popup, which keeps to the box's limit on visible items.
    comboBox_wavelet->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    widgets::hidePageTabs(tabWidget);
    tabWidget->setCurrentIndex(0);
    connect(buttonBox->button(QDialogButtonBox::Apply), &QPushButton::clicked, this, &Denoise::apply);
}

// Returns the method, the index flag and a nested parm with the settings of the chosen method
// alone; a method without a branch here gets an empty parm. The method texts come from the combo
// box and must match these strings exactly, so they cannot be translated in the form.
Dict Denoise::getValue() const
{
    const QString method = comboBox_method->currentText();
    Dict parm;
    if (method == QLatin1String("savgol_filter")) {
        parm = {{"window_length", spinBox_wl->value()},
                {"polyorder", spinBox_poly->value()},
                {"deriv", spinBox_deriv->value()},
                {"delta", spinBox_delta->value()},
                {"mode", comboBox_sfmode->currentText()}};
    } else if (method == QLatin1String("wavelets")) {
        // Level 0 in the box means that no level is given and goes out as null; 3 goes out as 3.
        const int level = spinBox_wavelevel->value();
        parm = {{"wavelet", comboBox_wavelet->currentText()},
                {"mode", comboBox_wavemode->currentText()},
                {"level", level == 0 ? QVariant() : QVariant(level)}};
    } else if (method == QLatin1String("lowess")) {
        // The box holds a percentage and the parameter is a fraction: 30 becomes 0.3.
        parm = {{"frac", lowessfrac->value() / 100.0}};
    } else if (method == QLatin1String("medfilt")) {
        parm = {{"kernel_size", spinBox_kernelsize->value()}};
    } else if (method == QLatin1String("nlm")) {
        parm = {{"block_size_sec", spinBox_block_size_sec->value()},
                {"clip_size", spinBox_clip_size->value()},
                {"whitening_pctvar", spinBox_whitening_pctvar->value()},
                {"denom_threshold", spinBox_denom_threshold->value()}};
    }
    return {{"method", method}, {"index", radioButton->isChecked()}, {"parm", parm.toVariant()}};
}

// Returns the first reason found for refusing the settings, or an empty string when they may be
// sent. apply() and accept() both ask it before they emit.
QString Denoise::invalidReason() const
{
    // Refused here with a box, the dialog staying open: such values would fail in the denoiser,
    // later, and a failed Apply would lose the settings.
    // the page of the chosen method holds the boxes read
    if (const QString comma = widgets::typedCommaRefusal(tabWidget->currentWidget()); !comma.isEmpty())
        return comma;
    // With window_length 5, a polyorder of 4 passes and 5 is refused; with polyorder 4, a deriv of
    // 4 passes and 5 is refused.
    const QString method = comboBox_method->currentText();
    if (method == QLatin1String("savgol_filter") && spinBox_poly->value() >= spinBox_wl->value())
        return tr("polyorder must be less than window_length");
    if (method == QLatin1String("savgol_filter") && spinBox_deriv->value() > spinBox_poly->value())
        return tr("deriv must not exceed polyorder");
    // A median window is centred on a sample, so it needs the same number of neighbours on both
    // sides: 5 passes and 4 is refused.
    if (method == QLatin1String("medfilt") && spinBox_kernelsize->value() % 2 == 0)
        return tr("kernel_size must be odd");
    // the multilevel decomposition takes only discrete wavelets
    if (const QString name = comboBox_wavelet->currentText();
        method == QLatin1String("wavelets") && !dsp::discreteWaveletNames().contains(name))
        return QStringLiteral("%1 is a continuous wavelet; the wavelet denoising needs a discrete one").arg(name);
    return {};
}

// Previews with code -1. For refused settings the reason is shown and nothing is emitted.
void Denoise::apply()
{
    if (const QString why = invalidReason(); !why.isEmpty())
        return problem(why);
    emit applysignal(-1, getValue().toVariant());
}

// A refusal returns before QDialog::accept(), which would close the dialog and delete it together
// with its settings.
void Denoise::accept()
{
    if (const QString why = invalidReason(); !why.isEmpty())
        return problem(why);
    emit applysignal(1, getValue().toVariant());
    QDialog::accept();
}

// Cancel sends code 0 with a null variant, so a receiver must look at the code before it reads any
// settings.
void Denoise::reject()
{
    emit applysignal(0, QVariant());
    QDialog::reject();
}

// ---------------------------------------------------------------------------------------------

DataFilter::DataFilter(QWidget *parent) : ModelessDialog(parent)
{
    setupUi(this);
    setupButtons(buttonBox);
    setWindowTitle(tr("Filter"));
    connect(buttonBox->button(QDialogButtonBox::Apply), &QPushButton::clicked, this, &DataFilter::apply);
}

// The texts of the combo boxes and of the checked radio button go out as they stand, so
// relabelling or translating a button changes the btype that the receiver gets. Both cut-offs are
// sent whatever the type.
Dict DataFilter::getValue() const
{
    QString btype;
    // One of the four buttons is expected to be checked; with none, btype stays empty.
    for (QRadioButton *b : {radioButton, radioButton_2, radioButton_3, radioButton_4})
        if (b->isChecked())
            btype = b->text();
    return {{"filtertype", comboBox_filtertype->currentText()},
            {"padmethod", comboBox_method->currentText()},
            {"btype", btype},
            {"low", spinBox_low->value()},
            {"high", spinBox_high->value()},
            {"order", spinBox_order->value()},
            {"index", radioButton_7->isChecked()}};
}

// getValue() reads the same boxes whatever filter is chosen, so the comma check covers the whole
// dialog and not one page as in Denoise.
QString DataFilter::invalidReason() const
{
    if (const QString comma = widgets::typedCommaRefusal(this); !comma.isEmpty())
        return comma;
    // The cut-offs are compared for the third and fourth button only: there, low 100 with high 100
    // is refused and low 99 passes. With the first two buttons the relation between the boxes is
    // not tested.
    const bool band = radioButton_3->isChecked() || radioButton_4->isChecked();
    // such a band would fail in the filter
    if (band && spinBox_low->value() >= spinBox_high->value())
        return tr("the low cut-off must be below the high cut-off");
    return {};
}

void DataFilter::apply()
{
    if (const QString why = invalidReason(); !why.isEmpty())
        return problem(why);
    emit applysignal(-1, getValue().toVariant());
}

// Keeps the same contract as Denoise: either show the reason and stay open, or send code 1 and
// close.
void DataFilter::accept()
{
    if (const QString why = invalidReason(); !why.isEmpty())
        return problem(why);
    emit applysignal(1, getValue().toVariant());
    QDialog::accept();
}

// Code 0 comes with a null variant here, unlike in Flatteningform, whose receiver gets a record
// even on cancel.
void DataFilter::reject()
{
    emit applysignal(0, QVariant());
    QDialog::reject();
}

// ---------------------------------------------------------------------------------------------

namespace {

// Compared with QString::size(), which counts UTF-16 units: a text of 4096 passes and one of 4097
// is refused.
constexpr int kMaxExpressionLength = 4096;

}  // namespace

// Supplies the operator menu. addfunc() inserts an entry's text unchanged, so an entry must be
// usable inside an expression as it is spelled here.
QStringList DataEvalDia::operators()
{
    // Only what the expression engine evaluates.
    return {QStringLiteral("+"),  QStringLiteral("-"),  QStringLiteral("*"),
            QStringLiteral(" /"), QStringLiteral("**"), QStringLiteral("%")};
}

// Offers the engine's functions and the channel names both as completions and as menu entries.
// localvar is also kept in m_localvar, because accept() checks the names in the expression against
// it.
DataEvalDia::DataEvalDia(QWidget *parent, const QIcon &ico, const QStringList &localvar)
    : QDialog(parent), m_localvar(localvar)
{
    setupUi(this);
    setWindowIcon(ico);
    setWindowTitle(tr("Data Eval"));
    radioButton_incursor->setChecked(true);
    lineEdit_expr->setClearButtonEnabled(true);
    const QStringList functions = expr::functionNames();
    // The model and the completer are children of the dialog and are destroyed with it.
    auto *model = new QStandardItemModel(this);
    for (const QString &name : functions + localvar)
        model->appendRow(new QStandardItem(name));
    auto *completer = new QCompleter(model, this);
    // Matches anywhere in a name and not just at its start, so typing "cd" finds an entry "abcd".
    completer->setFilterMode(Qt::MatchContains);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    lineEdit_expr->setCompleter(completer);
    // One handler serves all three menus. It captures this, so it must not be called after the
    // dialog is gone.
    const auto pick = [this](QAction *a) { addfunc(a); };
    widgets::setEntryMenu(pbt_func, functions, true, pick);
    widgets::setEntryMenu(pbt_operate, operators(), false, pick);
    widgets::setEntryMenu(pbt_localvar, localvar, false, pick);
    // the title bar's "?" enters What's-This mode, which opens the help (Qt 6 no longer sets it)
    setWindowFlag(Qt::WindowContextHelpButtonHint, true);
}

// Inserts at the cursor and replaces a selection, so a formula can be put together from the menus
// without losing the rest of the text.
void DataEvalDia::addfunc(QAction *action)
{
    lineEdit_expr->insert(action->text());
}

void DataEvalDia::accept()
{
    // The expression is only ever read by the engine over the channel names; refuse here what it
    // would refuse later, so nothing is applied from a bad expression.
    const QString text = lineEdit_expr->text();
    // Holds the first reason for a refusal; it is still empty at the end only if the checks have
    // passed.
    QString why;
    if (text.trimmed().isEmpty()) {
        why = tr("Enter an expression.");
    } else if (text.size() > kMaxExpressionLength) {
        // Tested before parsing, so the parser never gets a text above the limit.
        why = tr("The expression is longer than %1 characters.").arg(kMaxExpressionLength);
    } else {
        try {
            const expr::Expression e = expr::Expression::parse(text);
            if (e.isAssignment())
                why = tr("The expression cannot assign to a name.");
            // An earlier message is kept, so an assignment is reported before an unknown name, and
            // only one unknown channel is named at a time.
            for (const QString &name : e.columnNames())
                if (why.isEmpty() && !m_localvar.contains(name))
                    why = tr("Unknown channel: %1").arg(name);
        } catch (const expr::ExprError &error) {
            why = error.message();
        }
    }
    // Returning without QDialog::accept() keeps the exec() in getValue() running, so the user can
    // correct the text.
    if (!why.isEmpty())
        return warn(*dialogs, this, why);
    QDialog::accept();
}

// Blocks in exec() until the dialog ends, so accept() has already checked the text that is read
// here. Cancel gives a null variant. The expression goes out as typed, including spaces around it.
QVariant DataEvalDia::getValue()
{
    if (exec() != QDialog::Accepted)
        return {};
    return Dict{{"index", radioButton_incursor->isChecked()}, {"expr", lineEdit_expr->text()}}.toVariant();
}

bool DataEvalDia::event(QEvent *e)
{
    if (e->type() == QEvent::EnterWhatsThisMode)
        HelpLinks::open(HelpLinks::expression);
    return QDialog::event(e);
}

// ---------------------------------------------------------------------------------------------

IvCurve::IvCurve(QWidget *parent, const QStringList &chns) : QDialog(parent)
{
    setupUi(this);
    setWindowTitle(tr("IV Curve"));
    // Both boxes list the same channels. The current starts on the first and the voltage on the
    // second; with a single channel both show it, and accept() then refuses the choice.
    comboBox_vols->addItems(chns);
    comboBox_curr->addItems(chns);
    comboBox_curr->setCurrentIndex(0);
    comboBox_vols->setCurrentIndex(chns.size() > 1 ? 1 : 0);
}

// Compares by text, so two channels listed under the same name count as one.
void IvCurve::accept()
{
    // a channel against itself gives no IV curve
    if (comboBox_vols->currentText() == comboBox_curr->currentText())
        return warn(*dialogs, this, tr("Choose two different channels for current and voltage."));
    QDialog::accept();
}

// Channels go out by name and not by index: vch is the voltage box and Ich the current box. A
// cancelled dialog gives a null variant.
QVariant IvCurve::getValue()
{
    if (exec() != QDialog::Accepted)
        return {};
    return Dict{{"vch", comboBox_vols->currentText()},
                {"Ich", comboBox_curr->currentText()},
                {"spanchoiceform", radioButton->isChecked()},
                {"fit", checkBox_fit->isChecked()}}
        .toVariant();
}

DataSelect::DataSelect(QWidget *parent) : QDialog(parent)
{
    setupUi(this);
    setWindowTitle(tr("Concat Sweeps"));
}

// One variant carries three outcomes: null when cancelled, otherwise true or false for
// radioButton. Test for null first, because toBool() on a null variant gives false as well.
QVariant DataSelect::getValue()
{
    if (exec() != QDialog::Accepted)
        return {};
    return radioButton->isChecked();
}

// ---------------------------------------------------------------------------------------------

WaitDropdata::WaitDropdata(const QString &text, QWidget *parent) : QDialog(parent)
{
    // This dialog has no getValue(): it stays open beside the window, reports through its signals
    // and deletes itself on closing. A receiver has to be connected before the user can press a
    // button.
    setupUi(this);
    setWindowModality(Qt::NonModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(text);
    connect(pushButton, &QPushButton::clicked, this, &WaitDropdata::addspanchoiceform);
}

// Sends the request and leaves the dialog open, so the button can be used again before accept() or
// reject() ends it.
void WaitDropdata::addspanchoiceform()
{
    emit addsignal(true);
}

// The signal goes out before the dialog closes and is deleted, so a directly connected slot can
// still use its sender.
void WaitDropdata::accept()
{
    emit applysignal(true);
    QDialog::accept();
}

// The value false marks a cancel. Escape and the title bar's close button lead here as well, so a
// receiver hears of those endings too.
void WaitDropdata::reject()
{
    emit applysignal(false);
    QDialog::reject();
}

}  // namespace tvn::trace
