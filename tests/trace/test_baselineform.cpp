/*
 * Builds the baseline dialog's form and checks it against fixed tables and against the library's
 * list of method families. The widgets' object names tie everything together: the tests find pages
 * and boxes by name, and the names encode the page and the parameter a widget stands for. The
 * tests share no state, as each sets up a form of its own. One helper walks the focus chain and
 * hands the order per page to the Tab test. Renaming, moving or recreating a widget in another
 * order can therefore fail several tests at once.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>

#include "baseline_worker/tvnbaseline.h"
#include "trace/baselineform.h"

namespace {

// A form set up on its own dialog, made new for each test. The ui member only points at widgets;
// the dialog owns them as their parent, so those pointers are good only as long as the Form lives.
struct Form {
    QDialog dialog;
    Ui::DialogBaseline ui;
    Form() { ui.setupUi(&dialog); }
};

}  // namespace

TEST(BaselineForm, FrameTopAreaAndCounts)
{
    Form f;
    EXPECT_EQ(f.dialog.objectName(), "DialogBaseline");
    EXPECT_EQ(f.dialog.size(), QSize(401, 507));
    // The width has no limit (16777215 is Qt's maximum widget size), while the height may grow by
    // only 24 pixels, from 507 to 531.
    EXPECT_EQ(f.dialog.maximumSize(), QSize(16777215, 531));
    EXPECT_EQ(f.dialog.windowTitle(), "Dialog");
    // A name set before setupUi must survive it; "DialogBaseline" goes only to a dialog that has
    // no name yet.
    QDialog named;
    named.setObjectName("mine");
    Ui::DialogBaseline ui;
    ui.setupUi(&named);
    EXPECT_EQ(named.objectName(), "mine");

    // findChildren searches all depths, so a widget added on any page changes these totals. The
    // 108 labels are 103 parameter labels on the pages plus five in the top area, and the 7 tab
    // widgets are the outer one plus one per family. Integer and double boxes count separately
    // because neither class derives from the other.
    EXPECT_EQ(f.dialog.findChildren<QLabel *>().size(), 108);
    EXPECT_EQ(f.dialog.findChildren<QSpinBox *>().size(), 73);
    EXPECT_EQ(f.dialog.findChildren<QDoubleSpinBox *>().size(), 26);
    EXPECT_EQ(f.dialog.findChildren<QCheckBox *>().size(), 7);
    EXPECT_EQ(f.dialog.findChildren<QRadioButton *>().size(), 4);
    EXPECT_EQ(f.dialog.findChildren<QTabWidget *>().size(), 7);
    // Counts cannot be negative, so a sum of 0 means that both boxes start empty; the form itself
    // fills in neither the method types nor the functions.
    EXPECT_EQ(f.ui.comboBox->count() + f.ui.comboBox_2->count(), 0);
    EXPECT_TRUE(f.ui.lineEdit_segment->text().isEmpty());
    for (QCheckBox *box : f.dialog.findChildren<QCheckBox *>())
        EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();

    // All four radio buttons are direct children of the dialog, where Qt's automatic exclusion
    // alone would treat them as one set. The clicks show that each pair is exclusive by itself:
    // choosing in one pair leaves the other as it was.
    EXPECT_TRUE(f.ui.radioButton_2->isChecked());
    EXPECT_TRUE(f.ui.radioButton_3->isChecked());
    f.ui.radioButton->click();
    EXPECT_FALSE(f.ui.radioButton_2->isChecked());
    EXPECT_TRUE(f.ui.radioButton_3->isChecked()) << "the two pairs are independent";
    f.ui.radioButton_4->click();
    EXPECT_FALSE(f.ui.radioButton_3->isChecked());
    EXPECT_TRUE(f.ui.radioButton->isChecked());

    // The spies must exist before the clicks, since they record only later signals. Apply may
    // neither accept nor reject, so the sum stays 0, and OK then gives exactly one accepted
    // signal.
    QSignalSpy accepted(&f.dialog, &QDialog::accepted), rejected(&f.dialog, &QDialog::rejected);
    f.ui.buttonBox->button(QDialogButtonBox::Apply)->click();
    EXPECT_EQ(accepted.size() + rejected.size(), 0) << "Apply is left to the dialog";
    f.ui.buttonBox->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(accepted.size(), 1);
}

// Compares the tabs with the library's own table, so a method added, renamed or moved on one side
// alone shows up here.
TEST(BaselineForm, PagesFollowTheLibrarysMethodOrder)
{
    Form f;
    const auto families = tvn::baseline_worker::Tvnbaseline::funcs();
    ASSERT_EQ(f.ui.tabWidget->count(), 6);
    int k = 0;
    // Tab k is matched with the k-th family in the table's iteration order. The bound on k keeps
    // widget(k) from returning null past the sixth tab.
    for (auto it = families.begin(); it != families.end() && k < 6; ++it, ++k) {
        QWidget *family = f.ui.tabWidget->widget(k);
        ASSERT_EQ(family->objectName(), it.key());
        auto *inner = family->findChild<QTabWidget *>("tabWidget_" + it.key());
        ASSERT_TRUE(inner) << it.key().toStdString();
        QStringList pages;
        for (int i = 0; i < inner->count(); ++i) {
            const QString name = inner->widget(i)->objectName();
            // Two pages have object names that differ from their method: "poly1" holds "poly" and
            // "tab" holds "aspls". They are translated before the comparison; other names must
            // match as they are.
            pages << (name == "poly1" ? "poly" : name == "tab" ? "aspls" : name);
        }
        EXPECT_EQ(pages, it.value()) << it.key().toStdString();
        // The morphological family opens on its second page, the others on their first.
        EXPECT_EQ(inner->currentIndex(), it.key() == "morphological" ? 1 : 0);
    }
    EXPECT_EQ(f.ui.tabWidget->currentIndex(), 0);
    // These method pages carry no widgets of their own. A layout would also count as a child, so
    // code that reads parameters from a page must cope with finding nothing here.
    for (QWidget *empty : {f.ui.poly1, f.ui.mor, f.ui.corner_cutting, f.ui.pspline_airpls, f.ui.pspline_arpls,
                           f.ui.pspline_iarpls, f.ui.pspline_aspls}) {
        EXPECT_EQ(empty->layout(), nullptr);
        EXPECT_TRUE(empty->children().isEmpty()) << empty->objectName().toStdString();
    }
}

TEST(BaselineForm, RangesStepsAndDefaults)
{
    Form f;
    // One table serves both kinds of box. Its numbers are doubles, which hold integers up to 1e9
    // exactly, so comparing them with a QSpinBox's int values loses nothing.
    const struct {
        const char *name;
        double lo, hi, step, value;
    } spins[] = {
        {"spinBox_poly_order", 1, 99, 1, 2},
        {"spinBox_modpoly_maxiter", 200, 5000, 1, 250},
        {"doubleSpinBox_imodpoly_num_std", 1, 99.99, 1, 1},
        {"doubleSpinBox_loess_fraction", 0, 1, 0.01, 0.2},
        {"doubleSpinBox_peak_ratio", 0, 1, 0.1, 0.5},
        {"spinBox_als_lam", 10, 1e9, 1, 1e7},
        {"doubleSpinBox_asls_p", 0, 1, 0.01, 0.01},
        {"spinBox_aspls_diff_order", 1, 5, 1, 2},
        {"spinBox_derpsalsa_num_smooths", 1, 1e6, 1, 16},
        {"spinBox_mor_half_window", 0, 1e9, 1, 0},
        {"spinBox_mor_max_hits", 1, 1e9, 1, 3},
        {"spinBox_mwmw_half_window", 0, 1e9, 1, 0},
        {"doubleSpinBox_mpspline_lam_smooth", 0, 10000, 1, 0.01},
        {"doubleSpinBox_jbcd_beta", 0.01, 10000, 1, 10},
        {"spinBox_spline_maxiter", 10, 5000, 1, 50},
        {"spinBox_pspline_derpsalsa_num_smooths", 2, 1e9, 1, 16},
        {"doubleSpinBox_ria_width_scale", 0, 1, 1, 0.1},
        {"spinBox_dietrich_smooth_half_window", -1, 1e9, 1, -1},
        {"doubleSpinBox_cwt_br_num_std", 1, 99.99, 1, 1},
        {"spinBox_fabc_lam", 10, 1e9, 1, 1e6},
        {"spinBox_std_fill_half_window", 1, 1e9, 1, 5},
    };
    for (const auto &c : spins) {
        // The search by base class finds either kind and the cast then picks the branch. A row
        // must name a QSpinBox or a QDoubleSpinBox, as the result of the second cast is used
        // unchecked.
        QAbstractSpinBox *box = f.dialog.findChild<QAbstractSpinBox *>(c.name);
        ASSERT_TRUE(box) << c.name;
        if (auto *d = qobject_cast<QDoubleSpinBox *>(box)) {
            // With two decimals a box rounds its limits and values to hundredths, so a table entry
            // such as 0.005 could not match.
            EXPECT_EQ(d->decimals(), 2);
            EXPECT_DOUBLE_EQ(d->minimum(), c.lo) << c.name;
            EXPECT_DOUBLE_EQ(d->maximum(), c.hi) << c.name;
            EXPECT_DOUBLE_EQ(d->singleStep(), c.step) << c.name;
            EXPECT_DOUBLE_EQ(d->value(), c.value) << c.name;
        } else {
            auto *s = qobject_cast<QSpinBox *>(box);
            EXPECT_EQ(s->minimum(), c.lo) << c.name;
            EXPECT_EQ(s->maximum(), c.hi) << c.name;
            EXPECT_EQ(s->singleStep(), c.step) << c.name;
            EXPECT_EQ(s->value(), c.value) << c.name;
        }
    }
    // The order of the items matters as well as their texts: each box starts at index 0, so its
    // first item is the default, for example "both" for comboBox_ria_side.
    const struct {
        const char *name;
        QStringList items;
    } combos[] = {
        {"comboBox_penalized_poly_cost_function",
         {"asymmetric_truncated_quadratic", "symmetric_truncated_quadratic", "asymmetric_huber", "symmetric_huber",
          "asymmetric_indec", "symmetric_indec"}},
        {"comboBox_goldindec_costfunction", {"asymmetric_indec", "asymmetric_truncated_quadratic", "asymmetric_huber"}},
        {"comboBox_snip_filter_order", {"2", "4", "6", "8"}},
        {"comboBox_ria_side", {"both", "left", "right"}},
    };
    for (const auto &c : combos) {
        auto *box = f.dialog.findChild<QComboBox *>(c.name);
        ASSERT_TRUE(box) << c.name;
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(box->currentIndex(), 0);
    }
    // Every parameter widget but the family-level ones is named kind_page_parameter or on the
    // list of names the dialog reads as they are.
    const QStringList kept = {"spinBox_quant_maxiter",          "doubleSpinBox_quantile",
                              "doubleSpinBox_peak_ratio",       "spinBox_mwmw_half_window",
                              "spinBox_aspls_diff_order",       "spinBox_std_half_window",
                              "spinBox_std_interp_half_window", "spinBox_std_fill_half_window"};
    // For example, spinBox_asls_diff_order on page asls contains "_asls_" and passes.
    // spinBox_std_half_window on std_distribution does not contain its page's name, so it needs
    // its place in the list. Boxes standing directly on a family page are skipped through indexOf,
    // which gives -1 for any other parent.
    for (QAbstractSpinBox *box : f.dialog.findChildren<QAbstractSpinBox *>()) {
        const QString name = box->objectName();
        const QString page = box->parentWidget()->objectName();
        if (kept.contains(name) || f.ui.tabWidget->indexOf(box->parentWidget()) >= 0)
            continue;
        EXPECT_TRUE(name.contains("_" + page + "_")) << name.toStdString() << " on " << page.toStdString();
    }
}

namespace {

// The widgets a user reaches with Tab, in focus-chain order, grouped by the page (or top-area
// dialog) they stand on.
QMap<QString, QStringList> focusOrderByPage(QDialog &dialog)
{
    QMap<QString, QStringList> out;
    QWidget *w = &dialog;
    // The focus chain is a ring, so the walk starts after the dialog and ends on coming back to
    // it. A continue in a do-while still evaluates the condition, so skipped widgets cannot make
    // it run on.
    do {
        w = w->nextInFocusChain();
        // Drops what is no input of the form: tab widgets, unnamed widgets, and Qt's inner parts,
        // whose names start with "qt_", such as the line edit inside a spin box. The parent test
        // must come before the parent is used below.
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->parentWidget() || qobject_cast<QTabWidget *>(w) ||
            w->objectName().isEmpty() || w->objectName().startsWith("qt_"))
            continue;
        // Direct children of the dialog are all taken, the line edit included; deeper down only
        // spin boxes, combo boxes and buttons count. Grouping by parent keeps the order within a
        // page and ignores how pages follow each other.
        const bool top = w->parentWidget() == &dialog;
        if (top || qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QComboBox *>(w) ||
            qobject_cast<QAbstractButton *>(w))
            out[top ? QString("(top)") : w->parentWidget()->objectName()] << w->objectName();
    } while (w != &dialog);
    return out;
}

}  // namespace

// The expected lists follow the order in which widgets are made, not their numbering:
// radioButton_4 comes before radioButton_3. Reordering the creation code changes how Tab moves.
TEST(BaselineForm, TabWalksEachPageInItsCreationOrder)
{
    Form f;
    const QMap<QString, QStringList> order = focusOrderByPage(f.dialog);
    const struct {
        const char *page;
        QStringList widgets;
    } cases[] = {
        {"(top)",
         {"comboBox", "comboBox_2", "radioButton", "radioButton_2", "lineEdit_segment", "radioButton_4",
          "radioButton_3"}},
        {"modpoly",
         {"checkBox_modpoly_use_original", "spinBox_modpoly_maxiter", "checkBox_modpoly_mask_initial_peaks"}},
        {"imodpoly",
         {"checkBox_imodpoly_mask_initial_peaks", "checkBox_imodpoly_use_original", "spinBox_imodpoly_maxiter",
          "doubleSpinBox_imodpoly_num_std"}},
        {"loess", {"checkBox_loess_use_original", "doubleSpinBox_loess_fraction", "doubleSpinBox_loess_scale"}},
        {"goldindec", {"doubleSpinBox_peak_ratio", "comboBox_goldindec_costfunction", "spinBox_goldindec_maxiter"}},
        {"asls", {"spinBox_asls_diff_order", "doubleSpinBox_asls_p"}},
        {"psalsa", {"spinBox_psalsa_diff_order", "doubleSpinBox_psalsa_p"}},
        {"morphological", {"spinBox_mor_increment", "spinBox_mor_half_window", "spinBox_mor_max_hits"}},
        {"mpls", {"doubleSpinBox_mpls_p", "spinBox_mpls_diff_order", "spinBox_mpls_max_iter", "spinBox_mpls_lam"}},
        {"mpspline",
         {"spinBox_mpspline_lam", "spinBox_mpspline_half_window", "spinBox_mpspline_spline_degree",
          "doubleSpinBox_mpspline_p", "doubleSpinBox_mpspline_lam_smooth", "spinBox_mpspline_num_knots",
          "spinBox_mpspline_diff_order"}},
        {"jbcd",
         {"doubleSpinBox_jbcd_alpha", "doubleSpinBox_jbcd_gamma", "spinBox_jbcd_half_window", "spinBox_jbcd_diff_order",
          "doubleSpinBox_jbcd_beta", "spinBox_jbcd_max_iter"}},
        {"pspline_derpsalsa",
         {"doubleSpinBox_pspline_derpsalsa_p", "spinBox_pspline_derpsalsa_num_smooths",
          "spinBox_pspline_derpsalsa_smooth_half_window"}},
        {"snip", {"spinBox_snip_max_half_window", "comboBox_snip_filter_order", "checkBox_snip_decreasing"}},
        {"swima",
         {"spinBox_swima_max_half_window", "spinBox_swima_smooth_half_window", "spinBox_swima_min_half_window"}},
        {"ria", {"comboBox_ria_side", "spinBox_ria_half_window", "doubleSpinBox_ria_width_scale"}},
        {"dietrich",
         {"spinBox_dietrich_interp_half_window", "spinBox_dietrich_poly_order", "spinBox_dietrich_smooth_half_window",
          "spinBox_dietrich_num_std", "spinBox_dietrich_max_iter"}},
        {"std_distribution",
         {"spinBox_std_fill_half_window", "spinBox_std_interp_half_window", "spinBox_std_half_window"}},
        {"cwt_br",
         {"spinBox_cwt_br_max_iter", "spinBox_cwt_br_poly_order", "doubleSpinBox_cwt_br_num_std",
          "checkBox_cwt_br_symmetric"}},
        {"fabc", {"spinBox_fabc_diff_order", "spinBox_fabc_lam", "doubleSpinBox_fabc_num_std"}},
    };
    // value() gives an empty list for an unknown page, so a renamed page fails the comparison with
    // its name in the message.
    for (const auto &c : cases)
        EXPECT_EQ(order.value(c.page), c.widgets) << c.page;
}

TEST(BaselineForm, EachLabelNamesTheParameterOfTheWidgetBesideIt)
{
    Form f;
    // Widget names that spell their parameter differently; the label carries the parameter's name.
    const QMap<QString, QString> spelled = {{"maxiter", "max_iter"}, {"costfunction", "cost_function"}};
    const QStringList defaultAligned{"label_72", "label_92", "label_93", "label_106"};
    int labelled = 0;
    // Only grids on family and method pages are examined. The dialog's own grid is skipped,
    // because its labels are captions rather than parameter names and are checked by text further
    // down.
    for (QGridLayout *grid : f.dialog.findChildren<QGridLayout *>()) {
        QWidget *page = grid->parentWidget();
        if (!page || page == &f.dialog)
            continue;
        for (int i = 0; i < grid->count(); ++i) {
            // Items that hold a layout or a spacer give a null widget, which the cast passes
            // through as null, so they are skipped like any non-label.
            auto *label = qobject_cast<QLabel *>(grid->itemAt(i)->widget());
            if (!label)
                continue;
            int row, col, rs, cs;
            grid->getItemPosition(i, &row, &col, &rs, &cs);
            // A label spanning rows titles the widget that starts within its span.
            QString widget;
            // itemAtPosition also returns an item that began in a higher row and merely reaches
            // into this one; wr == r rejects it. For a label on rows 2 and 3 beside a widget
            // spanning rows 1 and 2, row 2 gives wr 1 and is passed over, then row 3 is tried. If
            // nothing starts within the span, the name stays empty and the check below fails.
            for (int r = row; r < row + rs && widget.isEmpty(); ++r) {
                QLayoutItem *beside = grid->itemAtPosition(r, col + 1);
                int wr, wc, wrs, wcs;
                if (beside && beside->widget()) {
                    grid->getItemPosition(grid->indexOf(beside->widget()), &wr, &wc, &wrs, &wcs);
                    if (wr == r)
                        widget = beside->widget()->objectName();
                }
            }
            // A label "max_iter" beside spinBox_modpoly_maxiter is turned into "maxiter" and
            // matches the ending. Beside spinBox_mpls_max_iter the text stays as it is, because
            // that name does not end in "_maxiter".
            QString parameter = label->text();
            for (auto it = spelled.begin(); it != spelled.end(); ++it)
                if (widget.endsWith("_" + it.key()) && label->text() == it.value())
                    parameter = it.key();
            EXPECT_TRUE(widget.endsWith("_" + parameter))
                << label->objectName().toStdString() << " \"" << label->text().toStdString() << "\" beside "
                << widget.toStdString();
            // four labels of the morphological and spline pages keep Qt's default alignment
            const bool plain = defaultAligned.contains(label->objectName());
            // The default is read from a fresh QLabel instead of being spelled out, so it follows
            // Qt.
            EXPECT_EQ(label->alignment(), plain ? QLabel().alignment() : Qt::AlignCenter)
                << label->objectName().toStdString();
            ++labelled;
        }
    }
    // Without this count the loop would also pass if it met no labels at all.
    EXPECT_EQ(labelled, 103) << "every parameter label of the family and method pages";
    // Looks the four up by name as well, since the loop would not notice a listed label that no
    // longer exists.
    for (const QString &name : defaultAligned) {
        const auto *label = f.dialog.findChild<QLabel *>(name);
        ASSERT_TRUE(label) << name.toStdString();
        EXPECT_EQ(label->alignment(), QLabel().alignment()) << name.toStdString();
    }
    for (QCheckBox *box : f.dialog.findChildren<QCheckBox *>())
        EXPECT_TRUE(box->objectName().endsWith("_" + box->text())) << box->objectName().toStdString();

    // Reading the "text" property lets labels and radio buttons share one table of QWidget
    // pointers without casts.
    const QMap<QWidget *, QString> common = {{f.ui.label, "method type"},
                                             {f.ui.label_2, "func"},
                                             {f.ui.label_15, "Data Range"},
                                             {f.ui.radioButton, "between curose"},
                                             {f.ui.radioButton_2, "Full Trace"},
                                             {f.ui.label_17, "segmentation"},
                                             {f.ui.label_16, "Apply"},
                                             {f.ui.radioButton_3, "subtract baseline"},
                                             {f.ui.radioButton_4, "keep baseline"}};
    for (auto it = common.begin(); it != common.end(); ++it)
        EXPECT_EQ(it.key()->property("text").toString(), it.value()) << it.key()->objectName().toStdString();

    // Page titles are the page names, except the aspls page "tab".
    for (QTabWidget *tabs : f.dialog.findChildren<QTabWidget *>())
        for (int i = 0; i < tabs->count(); ++i) {
            // Covers the outer tabs and the inner ones. The page "poly1" must show "poly1" as its
            // title here, although the method order test reads it as "poly".
            const QString name = tabs->widget(i)->objectName();
            EXPECT_EQ(tabs->tabText(i), name == "tab" ? QString("aspls") : name);
        }
}
