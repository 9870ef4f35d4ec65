// The marginal-axes editor's form: pages, the rows the editor fills by number, ranges and start
// values of its number boxes, the option boxes and the shared section look.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include "chart/sidecarform.h"

using namespace tvn;

namespace {

// The next of the form's own widgets that takes keyboard focus.
QWidget *nextFocus(QWidget *w)
{
    // Steps before it tests, so the widget passed in is not its own answer unless the walk comes
    // right round the circular chain. Widgets without a name and Qt's inner ones, such as a spin
    // box's qt_spinbox_lineedit, are passed over, because they sit in the chain between the form's
    // own fields.
    do
        w = w->nextInFocusChain();
    while (w->focusPolicy() == Qt::NoFocus || w->objectName().isEmpty() || w->objectName().startsWith("qt_"));
    return w;
}

}  // namespace

TEST(SidecarForm, PagesRowsAndPickerCells)
{
    QWidget root;
    sidecarform::Ui_AxesMarginalEditerForm form;
    form.setupUi(&root);
    EXPECT_EQ(root.objectName(), "AxesMarginalEditerForm");
    EXPECT_EQ(root.size(), QSize(500, 650));
    EXPECT_EQ(root.minimumSize(), QSize(460, 500));
    EXPECT_EQ(root.maximumSize(), QSize(500, 650));
    const QList<QWidget *> pages{form.frame, form.xaxis, form.yaxis, form.marginX, form.marginY};
    // An ASSERT, because the loop below reads five pages by index and a different count would make
    // those reads meaningless.
    ASSERT_EQ(form.tabWidget->count(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(form.tabWidget->widget(i), pages[i]);
    // Counted from 0, so the form opens on marginX and not on its first page.
    EXPECT_EQ(form.tabWidget->currentIndex(), 3);

    // row counts, empty rows and the field cells the editor puts its pickers into
    struct Page {
        QFormLayout *layout;
        int rows;
        // A row in empty has no item in any role. A row in freeFields has its label but nothing
        // beside it, which is where a picker can be placed by row number.
        std::vector<int> empty, freeFields;
    };
    // The numbers depend on each other: one row added or removed moves every later one. The last
    // two pages show it: formLayout_10 has two extra empty rows, 2 and 3, so 6, 11, 17, 20 become
    // 8, 13, 19, 22, the free fields 7, 8, 22, 23 become 9, 10, 24, 25, and 25 rows become 27.
    const std::vector<Page> table = {
        {form.formLayout_3, 20, {6, 7, 11}, {1, 2, 3, 13, 14, 19}},
        {form.formLayout_5, 22, {1, 6, 14, 17}, {2, 3, 19, 20}},
        {form.formLayout_4, 22, {1, 6, 14, 17}, {2, 3, 19, 20}},
        {form.formLayout_9, 25, {6, 11, 17, 20}, {0, 7, 8, 22, 23}},
        {form.formLayout_10, 27, {2, 3, 8, 13, 19, 22}, {0, 9, 10, 24, 25}},
    };
    for (const Page &p : table) {
        const std::string name = p.layout->objectName().toStdString();
        // Comes before the item checks because itemAt also gives null for a row past the end; only
        // the right row count makes a null mean an empty row.
        EXPECT_EQ(p.layout->rowCount(), p.rows) << name;
        for (int r : p.empty)
            for (auto role : {QFormLayout::LabelRole, QFormLayout::FieldRole, QFormLayout::SpanningRole})
                EXPECT_EQ(p.layout->itemAt(r, role), nullptr) << name << " row " << r;
        for (int r : p.freeFields) {
            EXPECT_NE(p.layout->itemAt(r, QFormLayout::LabelRole), nullptr) << name << " row " << r;
            EXPECT_EQ(p.layout->itemAt(r, QFormLayout::FieldRole), nullptr) << name << " row " << r;
        }
    }
    // itemAtPosition also finds an item that merely spans the cell, so a neighbour stretched over
    // one of these places would fail here.
    for (auto [grid, row, col] : {std::tuple{form.gridLayout_2, 1, 1},
                                  {form.gridLayout_8, 1, 1},
                                  {form.gridLayout_7, 1, 1},
                                  {form.gridLayout_57, 0, 3},
                                  {form.gridLayout, 0, 3},
                                  {form.gridLayout_32, 1, 1},
                                  {form.gridLayout_43, 0, 3},
                                  {form.gridLayout_16, 0, 3},
                                  {form.gridLayout_37, 1, 1}})
        EXPECT_EQ(grid->itemAtPosition(row, col), nullptr) << grid->objectName().toStdString();
    // The table only proves that row 0 has some label; this pins which one it is.
    EXPECT_EQ(form.formLayout_10->itemAt(0, QFormLayout::LabelRole)->widget(), form.label_14);
}

TEST(SidecarForm, BoxesStartAndStopWhereTheEditorExpects)
{
    QWidget root;
    sidecarform::Ui_AxesMarginalEditerForm form;
    form.setupUi(&root);
    struct Box {
        QDoubleSpinBox *box;
        double min, max;
        int decimals;
    };
    // The limit boxes have lopsided ranges that differ between the lower and the upper box, so
    // each is written out in full. Rows with 0 to 99.99 and 2 decimals equal QDoubleSpinBox's own
    // defaults.
    for (const Box &b : std::vector<Box>{{form.spWidth, 0, 20, 2},
                                         {form.gridlw, 0, 20, 2},
                                         {form.xlimmin, -1e47, 1e41, 4},
                                         {form.xlimmax, -1e34, 1e43, 4},
                                         {form.ylimmin, -1e47, 1e41, 4},
                                         {form.xlpad, 0, 200, 1},
                                         {form.xtickwidth, 0, 10, 1},
                                         {form.xticklength, 0, 100, 1},
                                         {form.xtickspad, 0, 99.99, 2},
                                         {form.mxleftpossite, -1e29, 1e29, 2},
                                         {form.myrightpossite, 0, 99.99, 2},
                                         {form.mxylimmax, -1e34, 1e43, 4}}) {
        // The comparison tolerates a few units in the last place, which scales with the value, so
        // it works for 1e47 as well as for 20.
        EXPECT_DOUBLE_EQ(b.box->minimum(), b.min) << b.box->objectName().toStdString();
        EXPECT_DOUBLE_EQ(b.box->maximum(), b.max) << b.box->objectName().toStdString();
        EXPECT_EQ(b.box->decimals(), b.decimals) << b.box->objectName().toStdString();
        // A box starts at 0 unless its range forbids it. Here xlimmin gives max(0, -1e47) = 0; a
        // row with a minimum above zero would have to start at that minimum.
        EXPECT_DOUBLE_EQ(b.box->value(), std::max(0.0, b.min));
    }
    EXPECT_EQ(form.lgncol->minimum(), 1);
    // No zero can be entered here: the minimum of 1 also lifts the start value to 1.
    EXPECT_EQ(form.lgncol->value(), 1);
    EXPECT_EQ(form.xlocatorNum->value(), 5);
    EXPECT_EQ(form.xmlNum->value(), 0);
    EXPECT_EQ(form.myxlocatorBase->value(), 10);
    // Qt's number boxes end below 100 by default, so the maximum has to be raised before the value
    // is set, or the value would be cut off.
    EXPECT_EQ(form.xtlvmax->value(), 100);
    EXPECT_EQ(form.xtlvmax->maximum(), 100);
    EXPECT_EQ(form.ytldeg->minimum(), -360);
    EXPECT_EQ(form.mxytldeg->maximum(), 360);
    EXPECT_EQ(form.ytlvmax->width(), 45);
    EXPECT_EQ(form.myxtlvmax->maximumWidth(), 50);

    // Index 1 is the middle of the three entries, "center", whether the list runs left to right or
    // top to bottom.
    for (QComboBox *c : {form.xlabelloc, form.ylabelloc, form.mxylabelloc, form.myxlabelloc}) {
        EXPECT_EQ(c->count(), 3);
        EXPECT_EQ(c->currentIndex(), 1);
    }
    EXPECT_EQ(form.comboBox_legendloc->count(), 12);
    EXPECT_EQ(form.comboBox_legendloc->currentIndex(), 0);
    // An index of -1 means nothing is chosen and currentText() is empty. A combo box that receives
    // its first entry moves to 0 by itself, so filling one of these needs the index set back if -1
    // is to hold.
    for (QComboBox *c : {form.gridls, form.xmajorlocator, form.xminorlocator, form.xtformatter, form.mxgridls,
                         form.mxymajorlocator, form.myxtformatter})
        EXPECT_EQ(c->currentIndex(), -1) << c->objectName().toStdString();
    for (QComboBox *c : {form.xtickpos, form.ytickpos, form.mxytickpos, form.myxtickpos})
        EXPECT_EQ(c->count(), 2);
    for (QComboBox *c : {form.mxleftpostype, form.mytoppostype, form.xtickstyle, form.myxtickstyle}) {
        EXPECT_EQ(c->count(), 3);
        EXPECT_EQ(c->currentIndex(), 0);
    }
    for (QCheckBox *c : {form.legendshow, form.frameonShow, form.gridshow, form.checkBox_mxspleft})
        EXPECT_FALSE(c->isChecked());
    // Right to left puts the box's text on the left of its indicator.
    EXPECT_EQ(form.checkBox_myspTop->layoutDirection(), Qt::RightToLeft);

    // one section look and one separator height on every page
    for (QLabel *l : {form.label_1, form.label_72, form.label_168, form.label_10}) {
        EXPECT_TRUE(l->font().bold()) << l->objectName().toStdString();
        // value(0) gives an empty string when the font names no family, so the check then fails
        // instead of reading past the list.
        EXPECT_EQ(l->font().families().value(0), "Microsoft YaHei UI");
    }
    // The counterpart to the loop above: bold set on the whole form would satisfy the section
    // labels but fail on this one.
    EXPECT_FALSE(form.label_51->font().bold());
    for (QFrame *line : {form.line, form.line_11, form.line_25}) {
        // Equal minimum and maximum heights hold the separator at 10 pixels, while its width may
        // grow from 25.
        EXPECT_EQ(line->minimumSize(), QSize(25, 10));
        EXPECT_EQ(line->maximumSize(), QSize(56356, 10));
    }
    // focus in creation order, which is not the reading order
    EXPECT_EQ(nextFocus(form.xlpad), form.xlimmin);
    // Qt appends a new widget to the end of its window's focus chain, so creating these fields in
    // another order, or a setTabOrder call, changes the neighbours checked here.
    EXPECT_EQ(nextFocus(form.xtldeg), form.xlabeledit);
    EXPECT_EQ(nextFocus(form.myspWidth), form.myxlabeledit);
}

TEST(SidecarForm, TextsListsAndPageTitles)
{
    QWidget root;
    sidecarform::Ui_AxesMarginalEditerForm form;
    form.setupUi(&root);
    EXPECT_EQ(root.windowTitle(), "Form");
    const QStringList titles{"Frame", "Xaxis", "Yaxis", "marginX", "marginY"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(form.tabWidget->tabText(i), titles[i]);
    // every label and check box carries its text
    for (QLabel *l : root.findChildren<QLabel *>())
        EXPECT_FALSE(l->text().isEmpty()) << l->objectName().toStdString();
    for (QCheckBox *b : root.findChildren<QCheckBox *>())
        EXPECT_FALSE(b->text().isEmpty()) << b->objectName().toStdString();
    // the axis block: x blocks (xaxis, marginY) and y blocks (yaxis, marginX) differ only in the letter
    const struct {
        QLabel *label;
        const char *text;
    } texts[] = {
        {form.label_1, "Title:"},
        {form.label_38, "FaceColor"},
        {form.label_15, "ncol"},
        {form.label_29, "LineColor"},
        {form.label_72, "Xlabel:"},
        {form.label_70, "Ylabel:"},
        {form.label_118, "Ylabel:"},
        {form.label_130, "Xlabel:"},
        {form.label_51, "Tick style\uff1a"},
        {form.label_160, "Tick style\uff1a"},
        {form.label_57, "xMinorLocator:"},
        {form.label_43, "yMinorLocator:"},
        {form.label_168, "Xticks fmt:"},
        {form.splinesLabel_27, "Length"},
        {form.label_176, "LabelRotation"},
        {form.label_10, "Facecolor:"},
        {form.label_16, "Linecolor"},
        {form.label_177, "Grid:"},
    };
    for (const auto &t : texts)
        EXPECT_EQ(t.label->text(), QString::fromUtf8(t.text)) << t.label->objectName().toStdString();
    const struct {
        QCheckBox *box;
        const char *text;
    } boxes[] = {
        {form.checkBox_mxspBottom, "\u2193"}, {form.checkBox_myspRight, "\u2192"}, {form.checkBox_mxspleft, "\u2190"},
        {form.checkBox_myspTop, "\u2191"},    {form.mygridshow, "Show"},           {form.legendshow, "Show"}};
    for (const auto &b : boxes)
        EXPECT_EQ(b.box->text(), QString::fromUtf8(b.text)) << b.box->objectName().toStdString();

    // the lists hold exactly these entries; the label location lists show "center", the others item 0
    const QStringList tick{"in", "out", "inout"}, place{"outward", "data", "axes"};
    // Whole lists in their order, since a position in the list is what currentIndex() refers to.
    const std::vector<std::pair<QComboBox *, QStringList>> lists = {
        {form.comboBox_legendloc,
         {"best", "upper right", "upper left", "lower left", "lower right", "right", "center left", "center right",
          "lower center", "upper center", "center", "customed"}},
        {form.xtickstyle, tick},
        {form.myxtickstyle, tick},
        {form.xtickpos, {"bottom", "top"}},
        {form.mxytickpos, {"left", "right"}},
        {form.xlabelloc, {"left", "center", "right"}},
        {form.myxlabelloc, {"left", "center", "right"}},
        {form.ylabelloc, {"top", "center", "bottom"}},
        {form.mxylabelloc, {"top", "center", "bottom"}},
        {form.mxbottompostype, place},
        {form.myrightpostype, place},
    };
    for (const auto &[box, items] : lists) {
        SCOPED_TRACE(box->objectName().toStdString());
        QStringList got;
        for (int i = 0; i < box->count(); ++i)
            got << box->itemText(i);
        EXPECT_EQ(got, items);
        // The expected start entry follows from the object name, so a list that should open on
        // "center" must have a name ending in "labelloc".
        EXPECT_EQ(box->currentText(), box->objectName().endsWith("labelloc") ? "center" : items.front());
    }
    // texts set again leave the entries and the page where they were
    form.myxlabelloc->setCurrentIndex(2);
    // Index 2 was picked beforehand because it is neither the start value 1 nor the 0 a refilled
    // list would fall back to. Adding the entries again instead of renaming them would give 24
    // legend places, not 12.
    form.retranslateUi(&root);
    EXPECT_EQ(form.myxlabelloc->currentIndex(), 2);
    EXPECT_EQ(form.tabWidget->currentIndex(), 3);
    EXPECT_EQ(form.comboBox_legendloc->count(), 12);
}
