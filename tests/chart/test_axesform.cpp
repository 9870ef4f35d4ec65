// The axes editor's form on a bare host: every object by its name and class, the rows and cells
// the editors address, ranges and initial values, combo items and page orders, the texts and
// their catalogue context; and the rules that keep an axis tab consistent with its locator and
// formatter choices.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QSpinBox>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QTranslator>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include "chart/axesform.h"
#include "markingtranslator.h"

using namespace tvn;
using namespace tvn::chart::axesform;

namespace {

// A host with the form built on it.
struct Built {
    // The host owns the widgets that setupUi creates, and form just points at them, so those
    // pointers are good for as long as the Built object lives.
    QWidget host;
    Ui_FramerulerForm form;
    Built() { form.setupUi(&host); }

    template <typename T> T *get(const QString &name) const
    {
        const auto all = host.findChildren<QObject *>(name);
        EXPECT_EQ(all.size(), 1) << qPrintable(name);
        return all.isEmpty() ? nullptr : qobject_cast<T *>(all.first());
    }
};

// "%" stands for the axis letter; the three expansions are the x, y and z names.
QStringList perAxis(const QString &pattern)
{
    // The pattern is copied before the replacement because replace changes the string in place.
    // "%lpad" gives xlpad, ylpad, zlpad, in that order; a pattern without "%" would give one name
    // three times.
    QStringList out;
    for (const QChar a : {u'x', u'y', u'z'})
        out << QString(pattern).replace(u'%', a);
    return out;
}

// Empty parts are skipped, so the space that ends each piece of a split literal does no harm. That
// space is needed: without it the last name of one piece and the first of the next would fuse into
// one, as in "label_9label_37".
QStringList words(const char *list)
{
    return QString::fromUtf8(list).split(u' ', Qt::SkipEmptyParts);
}

// A class name as the Qt meta-object reports it, with the object names that must have exactly that
// class.
struct NamedClass {
    const char *className;
    QStringList names;
};

// Lists the named objects of the form, grouped by class. Names that follow a pattern are generated
// per axis or per suffix, and irregular ones are written out, so a renamed object in the form
// needs the matching change here.
std::vector<NamedClass> objectTable()
{
    // The numbers of these labels follow no rule from one axis to the next, so they cannot be
    // generated: the label beside xlpad is label_137, beside ylpad label_134 and beside zlpad
    // label_139.
    QStringList axisLabels = words(
        // x page
        "label_72 label_73 label_135 label_137 label_26 label_39 label_41 label_51 label_12 splinesLabel_11 "
        "splinesLabel_16 splinesLabel_15 label_52 label_56 label_53 label_24 label_22 label_23 label_65 label_13 "
        "label_66 label_67 label_19 label_68 label_57 label_60 label_61 label_58 label_80 label_62 label_63 label_9 "
        "label_37 label_16 label_17 label_18 label_59 label_149 label_64 "
        // y page
        "label_70 label_71 label_133 label_134 label_25 label_32 label_33 label_34 label_11 splinesLabel_10 "
        "splinesLabel_14 splinesLabel_13 label_35 label_42 label_36 label_69 label_74 label_75 label_76 label_84 "
        "label_77 label_78 label_85 label_79 label_43 label_46 label_47 label_44 label_81 label_82 label_83 label_40 "
        "label_54 label_55 label_20 label_21 label_45 label_148 label_50 "
        // z page
        "label_86 label_87 label_138 label_139 label_48 label_49 label_88 label_89 label_91 splinesLabel_12 "
        "splinesLabel_18 splinesLabel_17 label_90 label_92 label_93 label_94 label_95 label_96 label_97 label_98 "
        "label_99 label_100 label_101 label_102 label_103 label_104 label_105 label_106 label_107 label_108 label_109 "
        "label_110 label_111 label_112 label_113 label_114 label_115 label_150 label_116");
    QStringList labels = words("label_1 label label_2 label_38 label_14 label_3 label_4 label_5 label_6 label_30 "
                               "label_31 label_136 label_8 label_27 label_28 label_29 label_15 label_7 label_10") +
                         axisLabels;

    QStringList pages = words("frame xaxis yaxis zaxis Common scrollAreaWidgetContents scrollAreaWidgetContents_4 "
                              "scrollAreaWidgetContents_3 scrollAreaWidgetContents_5 widget_2 widget_3 widget_4");
    // Locator pages of the z axis end in "_y_2", while the formatter pages below end in "_z" for
    // the same axis. Code that looks pages up by name has to use the suffix of the right family.
    for (const QString &suffix : {QString(), QStringLiteral("_y"), QStringLiteral("_y_2")})
        for (const QString &name : locatorNames())
            pages << name + suffix;
    for (const QString &suffix : {QString(), QStringLiteral("_y"), QStringLiteral("_z")})
        for (const char *name : {"ScalarFormatter", "NullFormatter", "StrMethodFormatter", "EngFormatter",
                                 "PercentFormatter", "StrCategoryFormatter", "LogFormatter", "FuncFormatter"})
            pages << QString::fromLatin1(name) + suffix;

    QStringList combos = words("aspecttype bottompostype leftpostype toppostype rightpostype gridls "
                               "comboBox_legendloc");
    for (const char *p :
         {"%labelloc", "%tickstyle", "%tickpos", "%majorlocator", "%minorlocator", "%tformatter", "comboBox_%func"})
        combos += perAxis(QString::fromLatin1(p));

    // The separators break the axis pattern: the x one is xtlseq, but the y and z ones are yxtlseq
    // and zxtlseq. They are therefore spelled out, and the test below checks that ytlseq and
    // ztlseq do not exist.
    QStringList lineEdits = words("axtitleEdit xtlseq yxtlseq zxtlseq");
    for (const char *p : {"%labeledit", "%limmin", "%limmax", "lineEdit_%MultipleLocatorbase", "%tlfmt", "%tlunit",
                          "lineEdit_%funcparm", "lineEdit_%prefix", "lineEdit_%suffix"})
        lineEdits += perAxis(QString::fromLatin1(p));

    QStringList doubles = words("acpectvalue bottompossite leftpossite rightpossite toppossite spWidth gridlw");
    for (const char *p : {"%lpad", "%tickwidth", "%ticklength", "%tickspad", "spinbox_%symloglocator_linthresh"})
        doubles += perAxis(QString::fromLatin1(p));

    // Both "spinBox_" and "spinbox_" occur as prefixes. Object names are matched with case, so a
    // pattern with the wrong capital finds nothing.
    QStringList spins = words("lgncol");
    for (const char *p :
         {"spinBox_%linelocator_numticks", "spinBox_%maxlocator_nbins", "spinbox_%loglocator_base",
          "spinbox_%loglocator_numticks", "spinbox_%symloglocator_base", "spinbox_%symloglocator_numticks",
          "spinBox_%fixlocator_nbins", "%mlNum", "%mlBase", "%tlxmax", "%tldecimals", "%tldeg"})
        spins += perAxis(QString::fromLatin1(p));

    QStringList checks = words("checkBox_spBottom checkBox_spRight checkBox_spleft checkBox_spTop legendshow "
                               "frameonShow gridshow checkBox checkBox_2") +
                         perAxis(QStringLiteral("checkBox_%maxlocator_int"));

    QStringList formLayouts = words("formLayout_3 formLayout_5 formLayout_4 formLayout_6");
    QStringList grids = words("gridLayout gridLayout_2 gridLayout_4 gridLayout_18 gridLayout_3 gridLayout_15 "
                              "gridLayout_16 gridLayout_6 gridLayout_5 gridLayout_9 gridLayout_8 gridLayout_7 "
                              "gridLayout_11 gridLayout_13 gridLayout_10 gridLayout_12");
    // The numbering has gaps: one layout has no number, then come 3 and 5 to 36, with no 1, 2 or
    // 4. The order inside the list has no effect on the test.
    QStringList hboxes = {QStringLiteral("horizontalLayout")};
    for (int n : {3,  5,  36, 6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                  20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35})
        hboxes << QStringLiteral("horizontalLayout_%1").arg(n);
    QStringList vboxes = words("verticalLayout verticalLayout_4 verticalLayout_2 verticalLayout_3 verticalLayout_5");

    return {
        {"QTabWidget", words("tabWidget tabWidget_2 tabWidget_3 tabWidget_4 tabWidget_5 tabWidget_6 tabWidget_7")},
        {"QScrollArea", words("scrollArea scrollArea_2 scrollArea_3 scrollArea_4")},
        {"QPushButton", words("applyaxset applyFontset pbt_reverseX pbt_reverseY pbt_reverseZ")},
        {"QFrame", words("line line_2 line_3 line_9 line_8 line_12 line_11 line_10 line_13 line_16 line_15 line_17")},
        {"QLabel", labels},
        {"QWidget", pages},
        {"QComboBox", combos},
        {"QLineEdit", lineEdits},
        {"QDoubleSpinBox", doubles},
        {"QSpinBox", spins},
        {"QCheckBox", checks},
        {"QFormLayout", formLayouts},
        {"QGridLayout", grids},
        {"QHBoxLayout", hboxes},
        {"QVBoxLayout", vboxes},
    };
}

}  // namespace

TEST(AxesForm, EveryNamedObjectExistsOnceWithItsClass)
{
    Built b;
    // Counts the names that were found, so that the test can tell a full table from an empty one.
    int total = 0;
    for (const NamedClass &row : objectTable()) {
        for (const QString &name : row.names) {
            // Searching for QObject finds widgets and layouts alike, at any depth. A list is asked
            // for because findChild would return the first match and hide a duplicate name.
            const auto found = b.host.findChildren<QObject *>(name);
            ASSERT_EQ(found.size(), 1) << qPrintable(name);
            // The exact class: a QLabel is a QFrame too, and a line must not be a label.
            EXPECT_STREQ(found.first()->metaObject()->className(), row.className) << qPrintable(name);
            ++total;
        }
    }
    // findChildren searches below the host and does not return the host itself, so its own name
    // needs a separate check.
    EXPECT_EQ(b.host.objectName(), QStringLiteral("FramerulerForm"));
    // Misspellings that are part of the interface, and their correct spellings that are not.
    for (const char *absent : {"aspectvalue", "checkBox_spLeft", "ytlseq", "ztlseq", "AutoLocator_z",
                               "spinBox_xloglocator_base", "spinbox_xfixlocator_nbins"})
        EXPECT_EQ(b.host.findChild<QObject *>(QString::fromLatin1(absent)), nullptr) << absent;
    // A loop over an empty table passes without testing anything; this floor makes a table that
    // lost its rows fail.
    EXPECT_GT(total, 400);
}

namespace {

// What a form-layout row holds in a role: the object name of its widget or layout, "" for none.
QString cellName(const QFormLayout *layout, int row, QFormLayout::ItemRole role)
{
    // itemAt gives null for an empty cell, which becomes "". An item that is neither widget nor
    // layout can just be a spacer, and it gets a marker so that it cannot be mistaken for a free
    // cell.
    QLayoutItem *item = layout->itemAt(row, role);
    if (!item)
        return QString();
    if (item->widget())
        return item->widget()->objectName();
    return item->layout() ? item->layout()->objectName() : QStringLiteral("<spacer>");
}

// Names what covers a grid cell. An item that spans several cells is reported for each of them, so
// a cell reads as free just when nothing reaches over it.
QString gridName(const QGridLayout *grid, int row, int column)
{
    QLayoutItem *item = grid->itemAtPosition(row, column);
    if (!item)
        return QString();
    if (item->widget())
        return item->widget()->objectName();
    // After the widget test an item is either a spacer or a nested layout, so layout() can be used
    // without a null check once spacerItem() has been ruled out.
    return item->spacerItem() ? QStringLiteral("<spacer>") : item->layout()->objectName();
}

// One row of a form layout as "label|field", or "=name" for a spanning row.
QString rowOf(const QFormLayout *layout, int row)
{
    // The spanning role is asked first, since a row that spans both columns has no separate label
    // and field. A divider reads "=line", a label with a free field "label_2|", and a fully free
    // row "|".
    const QString span = cellName(layout, row, QFormLayout::SpanningRole);
    if (!span.isEmpty())
        return u'=' + span;
    return cellName(layout, row, QFormLayout::LabelRole) + u'|' + cellName(layout, row, QFormLayout::FieldRole);
}

}  // namespace

TEST(AxesForm, HostTabsAndScaffold)
{
    Built b;
    EXPECT_EQ(b.host.size(), QSize(460, 650));
    EXPECT_EQ(b.host.minimumSize(), QSize(460, 500));
    EXPECT_EQ(b.host.maximumSize(), QSize(800, 650));
    EXPECT_EQ(b.host.windowTitle(), QStringLiteral("Form"));
    EXPECT_EQ(b.host.layout(), b.form.verticalLayout);
    EXPECT_EQ(b.form.verticalLayout->contentsMargins(), QMargins(0, 0, 5, 0));
    EXPECT_EQ(b.form.verticalLayout->spacing(), 0);
    // The count is asserted before the items are used, because itemAt returns null past the end
    // and the next lines dereference it.
    ASSERT_EQ(b.form.verticalLayout->count(), 2);
    EXPECT_EQ(b.form.verticalLayout->itemAt(0)->widget(), b.form.tabWidget);
    EXPECT_EQ(b.form.verticalLayout->itemAt(1)->widget(), b.form.applyaxset);
    EXPECT_EQ(b.form.applyaxset->text(), QStringLiteral("Apply to all axes"));
    EXPECT_EQ(b.form.applyaxset->maximumHeight(), 25);

    const QStringList titles = {"Frame", "Xaxis", "Yaxis", "zaxis", "Common"};
    const QList<QWidget *> pages = {b.form.frame, b.form.xaxis, b.form.yaxis, b.form.zaxis, b.form.Common};
    // The loop below indexes three lists by the same number, so a different count of tabs must
    // stop the test here.
    ASSERT_EQ(b.form.tabWidget->count(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(b.form.tabWidget->widget(i), pages[i]);
        EXPECT_EQ(b.form.tabWidget->tabText(i), titles[i]);
    }
    EXPECT_EQ(b.form.tabWidget->currentIndex(), 0);

    struct Scaffold {
        QWidget *page;
        QVBoxLayout *pageLayout;
        QScrollArea *scroll;
        QWidget *contents;
        QFormLayout *rows;
        int height;
    };
    // The numbers in the names do not follow the order of the tabs: the x page holds formLayout_5
    // in scrollAreaWidgetContents_4, the y page formLayout_4 in scrollAreaWidgetContents_3. Each
    // row ties together the objects that belong to one page.
    const Scaffold scaffolds[] = {
        {b.form.frame, b.form.verticalLayout_4, b.form.scrollArea, b.form.scrollAreaWidgetContents, b.form.formLayout_3,
         631},
        {b.form.xaxis, b.form.verticalLayout_2, b.form.scrollArea_2, b.form.scrollAreaWidgetContents_4,
         b.form.formLayout_5, 712},
        {b.form.yaxis, b.form.verticalLayout_3, b.form.scrollArea_3, b.form.scrollAreaWidgetContents_3,
         b.form.formLayout_4, 712},
        {b.form.zaxis, b.form.verticalLayout_5, b.form.scrollArea_4, b.form.scrollAreaWidgetContents_5,
         b.form.formLayout_6, 712},
    };
    for (const Scaffold &s : scaffolds) {
        SCOPED_TRACE(qPrintable(s.page->objectName()));
        EXPECT_EQ(s.page->layout(), s.pageLayout);
        EXPECT_EQ(s.pageLayout->contentsMargins(), QMargins());
        EXPECT_EQ(s.pageLayout->spacing(), 0);
        ASSERT_EQ(s.pageLayout->count(), 1);
        EXPECT_EQ(s.pageLayout->itemAt(0)->widget(), s.scroll);
        EXPECT_EQ(s.scroll->frameShape(), QFrame::NoFrame);
        EXPECT_EQ(s.scroll->lineWidth(), 0);
        // With a resizable widget the contents follow the width and height of the scroll area;
        // otherwise they would stay at their own size when the window changes.
        EXPECT_TRUE(s.scroll->widgetResizable());
        EXPECT_EQ(s.scroll->widget(), s.contents);
        EXPECT_EQ(s.contents->layout(), s.rows);
        // The totals match the row tables of the next test, 21 for the frame and 22 for each axis.
        // That test walks its own tables, so an extra row at the end of the form would be noticed
        // just here.
        EXPECT_EQ(s.rows->rowCount(), s.page == b.form.frame ? 21 : 22);
    }
    EXPECT_EQ(b.form.scrollArea->frameShadow(), QFrame::Plain);

    // The Common tab: the label, the button and the spacer; the cells an editor fills stay free.
    EXPECT_EQ(b.form.Common->layout(), b.form.horizontalLayout);
    EXPECT_EQ(b.form.horizontalLayout->itemAt(0)->layout(), b.form.gridLayout);
    EXPECT_EQ(gridName(b.form.gridLayout, 0, 0), QStringLiteral("label_10"));
    EXPECT_EQ(gridName(b.form.gridLayout, 1, 1), QStringLiteral("applyFontset"));
    EXPECT_EQ(gridName(b.form.gridLayout, 2, 1), QStringLiteral("<spacer>"));
    // gridName returns "" for a free cell. A widget placed in one of these by the form would share
    // the cell with the one an editor adds later.
    for (auto [r, c] : {std::pair{0, 1}, {1, 0}, {2, 0}})
        EXPECT_EQ(gridName(b.form.gridLayout, r, c), QString()) << r << "," << c;
    EXPECT_EQ(b.form.applyFontset->minimumSize(), QSize(60, 25));
    EXPECT_EQ(b.form.applyFontset->maximumSize(), QSize(60, 25));
}

TEST(AxesForm, RowsAndCellsTheEditorsAddress)
{
    Built b;
    // The position in this list is the row number in the form layout. A row inserted in the middle
    // shifts every later one, and an editor that addresses rows by number would then write into
    // the wrong place.
    const QStringList frameRows = {"label_1|axtitleEdit",
                                   "label|",
                                   "label_2|",
                                   "label_38|",
                                   "label_14|gridLayout_2",
                                   "=line",
                                   "label_3|gridLayout_4",
                                   "label_4|spWidth",
                                   "label_5|",
                                   "=line_2",
                                   "label_6|legendshow",
                                   "label_7|gridLayout_18",
                                   "|",
                                   "label_30|frameonShow",
                                   "label_31|",
                                   "label_136|",
                                   "=line_3",
                                   "label_8|gridshow",
                                   "label_27|gridlw",
                                   "label_28|gridls",
                                   "label_29|"};
    for (int row = 0; row < frameRows.size(); ++row)
        EXPECT_EQ(rowOf(b.form.formLayout_3, row), frameRows[row]) << "frame row " << row;

    // Axis tabs: x, y and z names of every row; "" cells are the editor's or stay empty.
    const QStringList axisRows[3] = {
        {"label_72|gridLayout_3",
         "|",
         "label_73|",
         "label_135|",
         "label_137|xlpad",
         "=line_9",
         "|",
         "label_26|gridLayout_6",
         "=line_11",
         "label_51|gridLayout_8",
         "label_53|xmajorlocator",
         "|tabWidget_2",
         "label_57|xminorlocator",
         "|gridLayout_13",
         "|",
         "=line_16",
         "label_58|xtformatter",
         "|tabWidget_4",
         "|widget_2",
         "label_59|",
         "label_149|",
         "label_64|xtldeg"},
        {"label_70|gridLayout_15",
         "|",
         "label_71|",
         "label_133|",
         "label_134|ylpad",
         "=line_8",
         "|",
         "label_25|gridLayout_5",
         "=line_10",
         "label_34|gridLayout_7",
         "label_36|ymajorlocator",
         "|tabWidget_3",
         "label_43|yminorlocator",
         "|gridLayout_10",
         "|",
         "=line_15",
         "label_44|ytformatter",
         "|tabWidget_5",
         "|widget_3",
         "label_45|",
         "label_148|",
         "label_50|ytldeg"},
        {"label_86|gridLayout_16",
         "|",
         "label_87|",
         "label_138|",
         "label_139|zlpad",
         "=line_12",
         "|",
         "label_48|gridLayout_9",
         "=line_13",
         "label_89|gridLayout_11",
         "label_93|zmajorlocator",
         "|tabWidget_6",
         "label_103|zminorlocator",
         "|gridLayout_12",
         "|",
         "=line_17",
         "label_106|ztformatter",
         "|tabWidget_7",
         "|widget_4",
         "label_115|",
         "label_150|",
         "label_116|ztldeg"},
    };
    // The order has to be x, y, z to match axisRows, which means formLayout_5 comes before
    // formLayout_4.
    const QFormLayout *axisLayouts[3] = {b.form.formLayout_5, b.form.formLayout_4, b.form.formLayout_6};
    for (int a = 0; a < 3; ++a)
        for (int row = 0; row < axisRows[a].size(); ++row)
            EXPECT_EQ(rowOf(axisLayouts[a], row), axisRows[a][row]) << "axis " << a << " row " << row;

    // Grids: every cell by row, "" for the cells left empty (the spines grid is full).
    struct Grid {
        const QGridLayout *grid;
        QStringList rows;  // cells of a row separated by ','
    };
    const Grid grids[] = {
        {b.form.gridLayout_2, {"aspecttype,acpectvalue"}},
        {b.form.gridLayout_18, {"comboBox_legendloc,label_15,lgncol"}},
        {b.form.gridLayout_4,
         {"checkBox_spleft,leftpostype,leftpossite,checkBox_spRight,rightpostype,rightpossite",
          "checkBox_spBottom,bottompostype,bottompossite,checkBox_spTop,toppostype,toppossite"}},
        {b.form.gridLayout_3, {"xlabeledit,xlabelloc"}},
        {b.form.gridLayout_6, {"label_39,xlimmin,label_41,xlimmax,pbt_reverseX"}},
        {b.form.gridLayout_5, {"label_32,ylimmin,label_33,ylimmax,pbt_reverseY"}},
        {b.form.gridLayout_9, {"label_49,zlimmin,label_88,zlimmax,pbt_reverseZ"}},
        {b.form.gridLayout_8,
         {"label_12,xtickpos,splinesLabel_11,xtickstyle", "label_52,,splinesLabel_15,xtickwidth",
          "splinesLabel_16,xticklength,label_56,xtickspad"}},
        {b.form.gridLayout_7,
         {"label_11,ytickpos,splinesLabel_10,ytickstyle", "label_35,,splinesLabel_13,ytickwidth",
          "splinesLabel_14,yticklength,label_42,ytickspad"}},
        {b.form.gridLayout_11,
         {"label_91,ztickpos,splinesLabel_12,ztickstyle", "label_90,,splinesLabel_17,ztickwidth",
          "splinesLabel_18,zticklength,label_92,ztickspad"}},
        {b.form.gridLayout_13, {"label_60,xmlNum,label_61,xmlBase"}},
        {b.form.gridLayout_10, {"label_46,ymlNum,label_47,ymlBase"}},
        {b.form.gridLayout_12, {"label_104,zmlNum,label_105,zmlBase"}},
    };
    // Row and column counts are checked as well as the cells, because the inner loops visit just
    // the cells the table names and would miss an added row or column.
    for (const Grid &g : grids) {
        EXPECT_EQ(g.grid->rowCount(), g.rows.size()) << qPrintable(g.grid->objectName());
        for (int r = 0; r < g.rows.size(); ++r) {
            // split keeps empty parts by default, and the table relies on it:
            // "label_52,,splinesLabel_15,xtickwidth" gives four cells, the second of them "",
            // which is what gridName returns for a free cell.
            const QStringList cells = g.rows[r].split(u',');
            EXPECT_EQ(g.grid->columnCount(), cells.size()) << qPrintable(g.grid->objectName());
            for (int c = 0; c < cells.size(); ++c)
                EXPECT_EQ(gridName(g.grid, r, c), cells[c]) << qPrintable(g.grid->objectName()) << " " << r << "," << c;
        }
    }

    // The row-18 strip: the y and z strips begin with their check box.
    const std::pair<QWidget *, QStringList> strips[] = {
        {b.form.widget_2, {"label_17", "lineEdit_xprefix", "label_18", "lineEdit_xsuffix"}},
        {b.form.widget_3, {"checkBox", "label_20", "lineEdit_yprefix", "label_21", "lineEdit_ysuffix"}},
        {b.form.widget_4, {"checkBox_2", "label_113", "lineEdit_zprefix", "label_114", "lineEdit_zsuffix"}},
    };
    // The names are collected in layout order and compared as one list, so both a missing widget
    // and a changed order fail. The x strip has four widgets, the other two have five.
    for (const auto &[strip, names] : strips) {
        const QLayout *layout = strip->layout();
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(layout->contentsMargins(), QMargins());
        QStringList got;
        for (int i = 0; i < layout->count(); ++i)
            got << layout->itemAt(i)->widget()->objectName();
        EXPECT_EQ(got, names);
    }
}

TEST(AxesForm, RangesAndInitialValues)
{
    Built b;
    // One row describes either kind of number box. Limits and value are doubles for both, and
    // decimals tells them apart: -1 marks a QSpinBox, anything from 0 up is the precision of a
    // QDoubleSpinBox.
    struct Number {
        const char *name;
        double minimum, maximum, value;
        int decimals;  // -1: an integer box
        double step;
    };
    // Do not assume that the axes or sides share their ranges. The left spine position runs from
    // -1e29 to 1e29 while the other three stop at 0 and 99.99, and the x linear locator starts at
    // 2 ticks where y and z start at 0.
    const Number numbers[] = {
        {"acpectvalue", 0.1, 10.0, 1.0, 2, 0.2},
        {"leftpossite", -1e29, 1e29, 0, 2, 1},
        {"bottompossite", 0, 99.99, 0, 2, 1},
        {"rightpossite", 0, 99.99, 0, 2, 1},
        {"toppossite", 0, 99.99, 0, 2, 1},
        {"spWidth", 0, 20, 0, 2, 1},
        {"gridlw", 0, 20, 0, 2, 1},
        {"lgncol", 1, 100, 1, -1, 1},
        {"xlpad", 0, 200, 0, 1, 1},
        {"ztickwidth", 0, 10, 0, 1, 1},
        {"xticklength", 0, 100, 0, 1, 1},
        {"ytickspad", 0, 99.99, 0, 2, 1},
        {"spinBox_xlinelocator_numticks", 2, 99, 2, -1, 1},
        {"spinBox_ylinelocator_numticks", 0, 99, 0, -1, 1},
        {"spinBox_zlinelocator_numticks", 0, 99, 0, -1, 1},
        {"spinBox_xmaxlocator_nbins", 3, 99, 3, -1, 1},
        {"spinBox_zmaxlocator_nbins", 0, 99, 0, -1, 1},
        {"spinbox_yloglocator_base", 0, 99, 10, -1, 1},
        {"spinbox_xloglocator_numticks", 0, 99, 10, -1, 1},
        {"spinbox_zsymloglocator_base", 0, 99, 10, -1, 1},
        {"spinbox_xsymloglocator_linthresh", 0, 99.99, 0, 2, 1},
        {"spinbox_xsymloglocator_numticks", 2, 10, 5, -1, 1},
        {"spinbox_ysymloglocator_numticks", 2, 99, 5, -1, 1},
        {"spinbox_zsymloglocator_numticks", 2, 99, 5, -1, 1},
        {"spinBox_xfixlocator_nbins", 0, 99, 5, -1, 1},
        {"spinBox_yfixlocator_nbins", 0, 99, 0, -1, 1},
        {"xmlNum", 0, 99, 0, -1, 1},
        {"zmlBase", 0, 99, 10, -1, 1},
        {"xtlxmax", 0, 100, 100, -1, 1},
        {"ytldecimals", 0, 10, 2, -1, 1},
        {"ztldeg", -360, 360, 0, -1, 1},
    };
    for (const Number &n : numbers) {
        SCOPED_TRACE(n.name);
        QObject *object = b.host.findChild<QObject *>(QString::fromLatin1(n.name));
        ASSERT_NE(object, nullptr);
        if (n.decimals < 0) {
            // QSpinBox and QDoubleSpinBox are sibling classes, so the cast gives null if the form
            // uses the other kind, and the assert reports that before the box is read.
            auto *box = qobject_cast<QSpinBox *>(object);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->minimum(), n.minimum);
            EXPECT_EQ(box->maximum(), n.maximum);
            EXPECT_EQ(box->value(), n.value);
            EXPECT_EQ(box->singleStep(), n.step);
        } else {
            auto *box = qobject_cast<QDoubleSpinBox *>(object);
            ASSERT_NE(box, nullptr);
            EXPECT_DOUBLE_EQ(box->minimum(), n.minimum);
            EXPECT_DOUBLE_EQ(box->maximum(), n.maximum);
            EXPECT_DOUBLE_EQ(box->value(), n.value);
            EXPECT_EQ(box->decimals(), n.decimals);
            EXPECT_DOUBLE_EQ(box->singleStep(), n.step);
        }
    }
    // Values beyond a range are held at its ends; decimals round what is typed.
    b.form.xlpad->setValue(12.34);
    EXPECT_DOUBLE_EQ(b.form.xlpad->value(), 12.3);
    // This box keeps two decimals, so 0.001 is rounded to 0.00 and not raised to the smallest
    // step. A value that small is lost as soon as it is entered.
    b.form.spinbox_ysymloglocator_linthresh->setValue(0.001);
    EXPECT_DOUBLE_EQ(b.form.spinbox_ysymloglocator_linthresh->value(), 0.0);
    // The same -5 goes into both boxes to show their different limits: the bottom one is held at
    // its minimum of 0, the left one accepts it.
    b.form.bottompossite->setValue(-5);
    b.form.leftpossite->setValue(-5);
    EXPECT_DOUBLE_EQ(b.form.bottompossite->value(), 0.0);
    EXPECT_DOUBLE_EQ(b.form.leftpossite->value(), -5.0);
    // One step adds 0.2 to the initial 1.0.
    b.form.acpectvalue->stepUp();
    EXPECT_DOUBLE_EQ(b.form.acpectvalue->value(), 1.2);

    // Sizes the layout keeps whatever the window's size.
    struct Fixed {
        const char *name;
        QSize minimum, maximum;
    };
    // 16777215 is Qt's default maximum, that is, no limit in that direction. tabWidget_6 with {0,
    // 55} and {16777215, 55} is therefore free in width but held to 55 pixels in height.
    const Fixed sizes[] = {
        {"pbt_reverseY", {25, 25}, {25, 25}},     {"line_3", {25, 10}, {56356, 10}},
        {"line_17", {25, 10}, {56356, 10}},       {"tabWidget_6", {0, 55}, {16777215, 55}},
        {"tabWidget_5", {0, 55}, {16777215, 55}}, {"checkBox_spBottom", {0, 25}, {30, 25}},
        {"checkBox_spTop", {30, 25}, {30, 25}},   {"spinbox_zsymloglocator_linthresh", {50, 25}, {50, 16777215}},
        {"xtlxmax", {100, 25}, {100, 25}},        {"zxtlseq", {50, 25}, {50, 25}},
        {"ytldeg", {80, 25}, {80, 25}},           {"xtickspad", {80, 25}, {16777215, 16777215}},
        {"splinesLabel_18", {0, 25}, {80, 25}},   {"axtitleEdit", {0, 25}, {150, 25}},
        {"label_24", {80, 25}, {80, 25}},         {"label_13", {0, 0}, {16777215, 16777215}},
        {"label_98", {0, 25}, {16777215, 25}},
    };
    for (const Fixed &s : sizes) {
        auto *w = b.host.findChild<QWidget *>(QString::fromLatin1(s.name));
        ASSERT_NE(w, nullptr) << s.name;
        EXPECT_EQ(w->minimumSize(), s.minimum) << s.name;
        EXPECT_EQ(w->maximumSize(), s.maximum) << s.name;
    }
    // Right-to-left layout puts the text of a check box to the left of its indicator.
    for (QCheckBox *spine :
         {b.form.checkBox_spleft, b.form.checkBox_spRight, b.form.checkBox_spBottom, b.form.checkBox_spTop})
        EXPECT_EQ(spine->layoutDirection(), Qt::RightToLeft);
    // The Expanding captions take up the spare width of their grid column, while label_12 in the
    // first column of the x grid keeps the Preferred policy.
    for (QLabel *caption : {b.form.splinesLabel_11, b.form.splinesLabel_14, b.form.splinesLabel_17})
        EXPECT_EQ(caption->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(b.form.label_12->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
    // families() gives the family that was asked for, not the font the system picked, so this
    // holds on a machine where the family is not installed. value(0) yields "" for an empty list
    // and does not fail on the index.
    for (QLabel *heading : {b.form.label_1, b.form.label_26, b.form.label_36, b.form.label_106}) {
        EXPECT_TRUE(heading->font().bold()) << qPrintable(heading->objectName());
        EXPECT_EQ(heading->font().families().value(0), QStringLiteral("Microsoft YaHei UI"));
    }
    EXPECT_FALSE(b.form.label_51->font().bold());
    EXPECT_FALSE(b.form.label_57->font().bold());
    EXPECT_FALSE(b.form.label_14->font().bold());
}

TEST(AxesForm, ComboItemsAndCurrentEntries)
{
    Built b;
    auto items = [](const QComboBox *combo) {
        QStringList out;
        for (int i = 0; i < combo->count(); ++i)
            out << combo->itemText(i);
        return out;
    };
    // The four spine boxes must offer the same kinds in the same order, so they share this list.
    const QStringList positions = {"outward", "data", "axes"};
    // Order matters here, since an untouched box starts on its first item: the x tick position
    // starts at "bottom", the y and z ones at "top". The first eleven legend entries stand in the
    // order of matplotlib's location codes, so index 3 is "lower left"; "customed" follows at 11.
    const std::pair<QComboBox *, QStringList> filled[] = {
        {b.form.aspecttype, {"on", "off", "equal", "scaled", "tight", "auto", "image", "square", "customed"}},
        {b.form.leftpostype, positions},
        {b.form.rightpostype, positions},
        {b.form.bottompostype, positions},
        {b.form.toppostype, positions},
        {b.form.comboBox_legendloc,
         {"best", "upper right", "upper left", "lower left", "lower right", "right", "center left", "center right",
          "lower center", "upper center", "center", "customed"}},
        {b.form.xlabelloc, {"left", "center", "right"}},
        {b.form.ylabelloc, {"top", "center", "bottom"}},
        {b.form.zlabelloc, {"top", "center", "bottom"}},
        {b.form.xtickpos, {"bottom", "top"}},
        {b.form.ytickpos, {"top", "bottom"}},
        {b.form.ztickpos, {"top", "bottom"}},
        {b.form.xtickstyle, {"in", "out", "inout"}},
        {b.form.ytickstyle, {"in", "out", "inout"}},
        {b.form.ztickstyle, {"in", "out", "inout"}},
    };
    for (const auto &[combo, expected] : filled)
        EXPECT_EQ(items(combo), expected) << qPrintable(combo->objectName());
    // A combo box selects the first item it is given, so "center", the second of three, shows that
    // the form sets it explicitly.
    for (QComboBox *c : {b.form.xlabelloc, b.form.ylabelloc, b.form.zlabelloc})
        EXPECT_EQ(c->currentText(), QStringLiteral("center"));
    for (QComboBox *c : {b.form.aspecttype, b.form.leftpostype, b.form.comboBox_legendloc, b.form.xtickpos,
                         b.form.ytickpos, b.form.ztickstyle})
        EXPECT_EQ(c->currentIndex(), 0) << qPrintable(c->objectName());
    // The lists the editors fill.
    for (QComboBox *c : {b.form.gridls, b.form.xmajorlocator, b.form.yminorlocator, b.form.ztformatter,
                         b.form.comboBox_xfunc, b.form.comboBox_yfunc, b.form.comboBox_zfunc}) {
        EXPECT_EQ(c->count(), 0) << qPrintable(c->objectName());
        // An empty combo box has no current entry, which Qt reports as -1; code that reads the
        // index before an editor has filled the list must expect that.
        EXPECT_EQ(c->currentIndex(), -1);
    }
    // Retranslating keeps every list, choice and page.
    b.form.aspecttype->setCurrentIndex(8);
    // The choices made here are all away from index 0, so a reset by retranslateUi would show: tab
    // 3 is the z axis, and page 5 of its locator stack is SymmetricalLogLocator_y_2.
    b.form.tabWidget->setCurrentIndex(3);
    b.form.tabWidget_6->setCurrentIndex(5);
    b.form.retranslateUi(&b.host);
    EXPECT_EQ(b.form.aspecttype->currentText(), QStringLiteral("customed"));
    // If retranslating added the items again, the nine entries would become eighteen.
    EXPECT_EQ(b.form.aspecttype->count(), 9);
    EXPECT_EQ(b.form.tabWidget->currentIndex(), 3);
    EXPECT_EQ(b.form.tabWidget_6->currentWidget(), b.form.SymmetricalLogLocator_y_2);
    EXPECT_EQ(b.form.xtformatter->count(), 0);
}

TEST(AxesForm, SpinePositionKindsShowWholeInTheirNarrowBoxes)
{
    Built b;
    // Works on the finished form, so it has to come after setupUi, which the Built constructor has
    // already run.
    chart::axesform::fitPositionKinds(b.form, &b.host);
    // The request is larger than the host allows, so Qt holds it at the maximum of 800 by 650.
    // This gives the boxes the widest form they can get.
    b.host.resize(900, 700);
    // Showing the host runs its layouts; before that, box->width() would not be the width the
    // layout gives. The Frame tab, which holds these boxes, is the current one.
    b.host.show();
    for (QComboBox *box : {b.form.leftpostype, b.form.rightpostype, b.form.bottompostype, b.form.toppostype}) {
        EXPECT_EQ(box->maximumWidth(), 65);
        // Both the width from the layout and the full 65 pixels are tried. The list is evaluated
        // once before the loop, so the resize inside it does not alter the first value.
        for (const int width : {box->width(), 65}) {
            box->resize(width, box->height());
            for (int i = 0; i < box->count(); ++i) {
                box->setCurrentIndex(i);
                // The option is filled by hand: initFrom takes size, state and font from the box,
                // so it must follow the resize, and it knows nothing of the text, which is set
                // separately.
                QStyleOptionComboBox opt;
                opt.initFrom(box);
                opt.currentText = box->currentText();
                // Passing the box itself lets a style that depends on the widget, such as one from
                // a style sheet, give the rectangle that is really drawn.
                const QRect field =
                    box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box);
                const QRect arrow =
                    box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, box);
                // the label is drawn one pixel in from each side of the field
                EXPECT_GE(field.width(), box->fontMetrics().horizontalAdvance(box->currentText()) + 2)
                    << qPrintable(box->objectName()) << " " << qPrintable(box->currentText()) << " " << width;
                // Room for the text must not be won by squeezing the arrow away or by drawing the
                // text under it, so the arrow keeps at least 9 pixels and stays clear of the
                // field.
                EXPECT_GE(arrow.width(), 9);
                EXPECT_FALSE(field.intersects(arrow));
            }
        }
    }
}

TEST(AxesForm, LocatorAndFormatterPagesInTheirOrder)
{
    Built b;
    // These are page names, which differ from the choices in the formatter list: there is one
    // LogFormatter page and none for FixedFormatter. Index 7 is the FuncFormatter page but the
    // FixedFormatter choice, so an index must not be carried from the list to the pages.
    const QStringList formatterPages = {"ScalarFormatter", "NullFormatter",    "StrMethodFormatter",
                                        "EngFormatter",    "PercentFormatter", "StrCategoryFormatter",
                                        "LogFormatter",    "FuncFormatter"};
    // Each stack with the suffix of its object names and whether it holds locator or formatter
    // pages. The z axis has a different suffix in each family.
    const std::tuple<QTabWidget *, QString, bool> stacks[] = {
        {b.form.tabWidget_2, QString(), true},
        {b.form.tabWidget_3, QStringLiteral("_y"), true},
        {b.form.tabWidget_6, QStringLiteral("_y_2"), true},
        {b.form.tabWidget_4, QString(), false},
        {b.form.tabWidget_5, QStringLiteral("_y"), false},
        {b.form.tabWidget_7, QStringLiteral("_z"), false},
    };
    for (const auto &[stack, suffix, isLocator] : stacks) {
        const QStringList names = isLocator ? locatorNames() : formatterPages;
        ASSERT_EQ(stack->count(), names.size()) << qPrintable(stack->objectName());
        for (int i = 0; i < names.size(); ++i) {
            // The suffix is part of the object name but not of the tab text, so the same texts
            // appear on all three axes.
            EXPECT_EQ(stack->widget(i)->objectName(), names[i] + suffix);
            EXPECT_EQ(stack->tabText(i), names[i]);
        }
        EXPECT_EQ(stack->currentIndex(), 0);
        // isHidden is used because this host is not shown: isVisible would be false for each
        // widget, while isHidden tells whether something was hidden explicitly.
        EXPECT_FALSE(stack->tabBar()->isHidden());
    }
    // Pages without parameters are bare.
    for (QWidget *bare : {b.form.AutoLocator, b.form.NullLocator_y, b.form.StrCategoryLocator_y_2,
                          b.form.ScalarFormatter_z, b.form.LogFormatter})
        EXPECT_EQ(bare->layout(), nullptr) << qPrintable(bare->objectName());
    // The texts that differ by one character from what a reader expects.
    EXPECT_EQ(b.form.checkBox_ymaxlocator_int->text(), QString::fromUtf8("integer ticks\uff1f"));
    // The colon is the full-width character U+FF1A, whereas label_103 below ends in a plain ASCII
    // colon. Text typed from sight would not match.
    EXPECT_EQ(b.form.label_89->text(), QString::fromUtf8("Tick style\uff1a"));
    // The button shows a horizontal double arrow for x and a vertical one for z.
    EXPECT_EQ(b.form.pbt_reverseX->text(), QString::fromUtf8("\u2194"));
    EXPECT_EQ(b.form.pbt_reverseZ->text(), QString::fromUtf8("\u2195"));
    EXPECT_EQ(b.form.checkBox_spleft->text(), QString::fromUtf8("\u2190"));
    EXPECT_EQ(b.form.label_22->text(), QStringLiteral("Multiple base"));
    EXPECT_EQ(b.form.label_103->text(), QStringLiteral("zMinorLocator:"));
    EXPECT_TRUE(b.form.checkBox->text().isEmpty());
    EXPECT_TRUE(b.form.xtlseq->text().isEmpty());
}

namespace {

// A form whose axis tabs have their choice lists filled and bound to the rules.
struct Bound : Built {
    // The Built base is constructed first, so the form exists when the constructor below collects
    // its widgets into this array.
    AxisChoices axes[3];
    Bound()
    {
        for (int a = 0; a < 3; ++a) {
            // The cast relies on the Axis values 0, 1 and 2 meaning x, y and z; the checks at the
            // end of the next test hold it to that.
            axes[a] = axisChoices(form, static_cast<Axis>(a));
            bindChoices(&host, axes[a]);
        }
    }
};

QStringList itemsOf(const QComboBox *combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

}  // namespace

TEST(AxesFormRules, BindingFillsTheListsWithoutRunningTheRules)
{
    Bound b;
    for (const AxisChoices &axis : b.axes) {
        EXPECT_EQ(itemsOf(axis.major), locatorNames());
        EXPECT_EQ(itemsOf(axis.minor), locatorNames());
        // Before any major locator is chosen, the list offers the ordinary formatters followed by
        // the logarithmic ones, eleven in all.
        EXPECT_EQ(itemsOf(axis.formatter), formatterNames() + logFormatterNames());
        EXPECT_EQ(axis.formatter->itemText(7), QStringLiteral("FixedFormatter"));
        EXPECT_EQ(axis.formatter->count(), 11);
        // Nothing hidden or disabled until a choice changes.
        EXPECT_FALSE(axis.locatorPages->isHidden());
        EXPECT_FALSE(axis.formatterPages->isHidden());
        EXPECT_TRUE(axis.minor->isEnabled());
        EXPECT_TRUE(axis.minorNum->isEnabled());
        EXPECT_TRUE(axis.minorBase->isEnabled());
    }
    // One widget per field is enough to catch swapped axes: index 0 must lead to the x widgets, 1
    // to y and 2 to z.
    EXPECT_EQ(b.axes[0].major, b.form.xmajorlocator);
    EXPECT_EQ(b.axes[1].formatterPages, b.form.tabWidget_5);
    EXPECT_EQ(b.axes[2].locatorPages, b.form.tabWidget_6);
    EXPECT_EQ(b.axes[2].minorBase, b.form.zmlBase);
}

TEST(AxesFormRules, MajorLocatorDecidesPagesFormattersAndMinorChoice)
{
    // What must hold after a major locator is chosen: whether its parameter pages are shown,
    // whether the lists shrink to the logarithmic entries, and whether the minor locator can still
    // be chosen.
    struct Case {
        const char *chosen;
        bool pagesShown;
        bool logarithmic;
        bool minorOpen;
    };
    // The two flags at the end are independent. StrCategoryLocator and FixedLocator close the
    // minor choice although their lists stay complete, and the pages are hidden for the three
    // locators without parameters.
    const Case cases[] = {
        {"AutoLocator", false, false, true},    {"LinearLocator", true, false, true},
        {"MultipleLocator", true, false, true}, {"MaxNLocator", true, false, true},
        {"LogLocator", true, true, false},      {"SymmetricalLogLocator", true, true, false},
        {"NullLocator", false, false, true},    {"StrCategoryLocator", false, false, false},
        {"FixedLocator", true, false, false},
    };
    for (int a = 0; a < 3; ++a) {
        for (const Case &c : cases) {
            SCOPED_TRACE(::testing::Message() << "axis " << a << " " << c.chosen);
            // A new form for each case keeps the enabled and hidden states of one choice from
            // reaching the next.
            Bound b;
            const AxisChoices &axis = b.axes[a];
            const QString chosen = QString::fromLatin1(c.chosen);
            // From a logarithmic choice, so that every list has to be rebuilt.
            axis.major->setCurrentText(QStringLiteral("LogLocator"));
            // Selecting the entry that is already current sends no change signal, so the
            // LogLocator case has to start from the other logarithmic locator for the rule to run.
            if (chosen == QLatin1String("LogLocator"))
                axis.major->setCurrentText(QStringLiteral("SymmetricalLogLocator"));
            // Moves the formatter away from the first entry, so that the return to the default can
            // be seen.
            axis.formatter->setCurrentIndex(2);
            axis.major->setCurrentText(chosen);

            // The pages stand in the order of locatorNames(), so for locators, unlike formatters,
            // the index of the name is also the index of the page.
            EXPECT_EQ(axis.locatorPages->currentIndex(), locatorNames().indexOf(chosen));
            EXPECT_EQ(axis.locatorPages->isHidden(), !c.pagesShown);
            EXPECT_EQ(itemsOf(axis.formatter),
                      c.logarithmic ? logFormatterNames() : formatterNames() + logFormatterNames());
            // The default is the first entry of whichever list was built, so switching between
            // ordinary and logarithmic locators discards the formatter that was chosen.
            EXPECT_EQ(axis.formatter->currentText(),
                      c.logarithmic ? QStringLiteral("LogFormatterSciNotation") : QStringLiteral("ScalarFormatter"));
            // Both default formatters take no parameters.
            EXPECT_TRUE(axis.formatterPages->isHidden());
            // The parentheses around the QStringList are needed: the preprocessor does not treat
            // braces as grouping, and the comma between the two names would split the macro
            // argument.
            EXPECT_EQ(itemsOf(axis.minor),
                      c.logarithmic ? (QStringList{"LogLocator", "SymmetricalLogLocator"}) : locatorNames());
            // The minor choice takes the name of the major one, even where the box is then
            // disabled.
            EXPECT_EQ(axis.minor->currentText(), chosen);
            EXPECT_EQ(axis.minor->isEnabled(), c.minorOpen);

            // Choosing again the same locator from the code rebuilds the lists all the same.
            axis.formatter->setCurrentIndex(1);
            // Called directly because choosing the current entry again would send no signal. The
            // formatter goes back from index 1 to 0, which shows that the lists were rebuilt.
            followMajor(axis);
            EXPECT_EQ(axis.formatter->currentIndex(), 0);
        }
    }
}

TEST(AxesFormRules, MinorLocatorOpensTheCountFieldOnlyForCountingLocators)
{
    // The result can depend on the choice before, so a case names both steps and the state of the
    // count and base fields after the second.
    struct Case {
        const char *before;  // the minor choice the fields come from
        const char *chosen;
        bool numEnabled, baseEnabled;
    };
    // MultipleLocator and FixedLocator show the dependence: after NullLocator the count field
    // stays closed, after LinearLocator it stays open. The base field ends up closed in each of
    // these cases.
    const Case cases[] = {
        {"MaxNLocator", "LogLocator", false, false},
        {"MaxNLocator", "SymmetricalLogLocator", false, false},
        {"MaxNLocator", "AutoLocator", false, false},
        {"MaxNLocator", "NullLocator", false, false},
        {"MaxNLocator", "StrCategoryLocator", false, false},
        {"NullLocator", "MaxNLocator", true, false},
        {"NullLocator", "LinearLocator", true, false},
        // Multiple and fixed minor locators keep what the choice before left.
        {"NullLocator", "MultipleLocator", false, false},
        {"LinearLocator", "FixedLocator", true, false},
    };
    for (int a = 0; a < 3; ++a) {
        for (const Case &c : cases) {
            SCOPED_TRACE(::testing::Message() << "axis " << a << " " << c.before << " -> " << c.chosen);
            Bound b;
            const AxisChoices &axis = b.axes[a];
            // A new form has both fields enabled, so this first choice is what brings them into
            // the known state that the second one changes or keeps.
            axis.minor->setCurrentText(QString::fromLatin1(c.before));
            axis.minor->setCurrentText(QString::fromLatin1(c.chosen));
            EXPECT_EQ(axis.minorNum->isEnabled(), c.numEnabled);
            EXPECT_EQ(axis.minorBase->isEnabled(), c.baseEnabled);
        }
    }
}

TEST(AxesFormRules, FormatterShowsItsPageByName)
{
    // The expected page is given without its axis suffix, which is added in the loop. A choice
    // without a page of its own leaves the old page current but hides the stack.
    struct Case {
        const char *chosen;
        const char *page;  // the current page's class name afterwards; "" when it stays
        bool shown;
    };
    const Case cases[] = {
        {"ScalarFormatter", "ScalarFormatter", false},
        {"NullFormatter", "NullFormatter", false},
        {"StrMethodFormatter", "StrMethodFormatter", true},
        {"EngFormatter", "EngFormatter", true},
        {"PercentFormatter", "PercentFormatter", true},
        {"StrCategoryFormatter", "StrCategoryFormatter", false},
        {"FuncFormatter", "FuncFormatter", true},
        {"FixedFormatter", "", false},
        {"LogFormatterSciNotation", "", false},
        {"LogFormatterMathtext", "", false},
        {"LogFormatterExponent", "", false},
    };
    const char *suffixes[] = {"", "_y", "_z"};
    for (int a = 0; a < 3; ++a) {
        for (const Case &c : cases) {
            SCOPED_TRACE(::testing::Message() << "axis " << a << " " << c.chosen);
            Bound b;
            const AxisChoices &axis = b.axes[a];
            // Starting from PercentFormatter gives a page that can be recognised: when a choice
            // has no page, the stack must still be on this one.
            axis.formatter->setCurrentText(QStringLiteral("PercentFormatter"));
            axis.formatter->setCurrentText(QString::fromLatin1(c.chosen));
            // An empty page name, tested by its first character, means the page from before. For
            // FixedFormatter on the y axis the expected name is therefore "PercentFormatter_y".
            const QString page = QString::fromLatin1(*c.page ? c.page : "PercentFormatter") + suffixes[a];
            EXPECT_EQ(axis.formatterPages->currentWidget()->objectName(), page);
            EXPECT_EQ(axis.formatterPages->isHidden(), !c.shown);
        }
    }
    // A cleared list shows the pages and keeps the current one.
    Bound b;
    b.form.ytformatter->setCurrentText(QStringLiteral("EngFormatter"));
    // Clearing moves the combo box to no entry, with an empty text, so the rule runs with a name
    // that matches no page.
    b.form.ytformatter->clear();
    EXPECT_EQ(b.form.tabWidget_5->currentWidget(), b.form.EngFormatter_y);
    EXPECT_FALSE(b.form.tabWidget_5->isHidden());
    // The x page names carry no suffix, so the y tab never finds an x page.
    b.form.ytformatter->addItem(QStringLiteral("StrMethodFormatter"));
    // The first item added to an empty combo box becomes the current one, so addItem alone is
    // enough to make the rule run.
    EXPECT_EQ(b.form.tabWidget_5->currentWidget(), b.form.StrMethodFormatter_y);
}

namespace {

using tvn::testing::MarkingTranslator;

// Collects the source texts that the translation file lists under one context. In the file, the
// name of a context stands before its messages, so remembering the last name read tells which
// context a source belongs to.
QSet<QString> catalogueSources(const QString &context)
{
    QFile file(QStringLiteral(TVN_TEST_DATA_DIR "/../../../resources/translations/zh-CN.ts"));
    // A file that cannot be opened gives an empty set, which is just what the caller hopes for;
    // this check makes that case fail instead of pass.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QSet<QString> out;
    QString current;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name"))
            current = xml.readElementText();
        else if (xml.name() == QLatin1String("source") && current == context)
            out.insert(xml.readElementText());
    }
    return out;
}

}  // namespace

TEST(AxesForm, TextsGoThroughTheFormContextAndTheCatalogue)
{
    MarkingTranslator marking{{"FramerulerForm"}};
    // Installed before the form is built, because setupUi asks for the texts at that moment.
    QCoreApplication::installTranslator(&marking);
    Built b;
    // The widgets keep the strings they were given, and a plain QWidget host does not retranslate
    // itself, so the marks are still there to be checked after the translator is gone.
    QCoreApplication::removeTranslator(&marking);

    EXPECT_EQ(b.host.windowTitle(), QString::fromUtf8("\u00abForm\u00bb"));
    // The guillemets show that a text went through the translator under this context; a string set
    // directly would come back without them.
    EXPECT_EQ(b.form.tabWidget->tabText(3), QString::fromUtf8("\u00abzaxis\u00bb"));
    EXPECT_EQ(b.form.tabWidget_7->tabText(7), QString::fromUtf8("\u00abFuncFormatter\u00bb"));
    EXPECT_EQ(b.form.label_139->text(), QString::fromUtf8("\u00abPad\u00bb"));
    // Unlike the value lists below, the legend positions are translated, so their text changes
    // with the language while their index does not.
    EXPECT_EQ(b.form.comboBox_legendloc->itemText(1), QString::fromUtf8("\u00abupper right\u00bb"));
    // Items the editors read back by text are values, never translated.
    for (QComboBox *values :
         {b.form.aspecttype, b.form.toppostype, b.form.ylabelloc, b.form.ztickpos, b.form.xtickstyle})
        for (const QString &item : itemsOf(values))
            EXPECT_FALSE(item.startsWith(u'\u00ab')) << qPrintable(values->objectName());
    // The catalogue has no entries under this context: the form reads the same in both languages.
    EXPECT_FALSE(marking.asked.isEmpty());
    // If entries are added under this context, the form will start to differ between languages,
    // and the English texts expected below must change with it.
    EXPECT_TRUE(catalogueSources(QStringLiteral("FramerulerForm")).isEmpty());
    QTranslator zh;
    // A catalogue that failed to load would leave the texts in English and let the checks below
    // pass for the wrong reason, so the test stops here.
    ASSERT_TRUE(zh.load(QStringLiteral(":/lang/zh-CN.qm")));
    QCoreApplication::installTranslator(&zh);
    Built chinese;
    QCoreApplication::removeTranslator(&zh);
    EXPECT_EQ(chinese.form.tabWidget->tabText(0), QStringLiteral("Frame"));
    EXPECT_EQ(chinese.form.label_58->text(), QStringLiteral("Xticks fmt:"));
}

TEST(AxesForm, RetranslatingKeepsWhatTheUserTypedAndFocusFollowsCreation)
{
    Built b;
    // A single space is a valid separator and is easily lost, since on screen it looks like an
    // empty field; these boxes start empty, so setting their text again on retranslation would
    // wipe it.
    for (QLineEdit *separator : {b.form.xtlseq, b.form.yxtlseq, b.form.zxtlseq})
        separator->setText(QStringLiteral(" "));
    b.form.xtlunit->setText(QStringLiteral("A"));
    b.form.retranslateUi(&b.host);
    for (QLineEdit *separator : {b.form.xtlseq, b.form.yxtlseq, b.form.zxtlseq})
        EXPECT_EQ(separator->text(), QStringLiteral(" ")) << qPrintable(separator->objectName());
    EXPECT_EQ(b.form.xtlunit->text(), QStringLiteral("A"));

    // No tab order is set: Tab moves in creation order, which puts the x page's upper limit
    // before its lower one and the y and z pages' lower limit first.
    // The next named input after `from` (a spin box's own line edit is skipped).
    auto follows = [](QWidget *from, QWidget *to) {
        // The focus chain is a ring, so the walk ends when it is back at its start. The first
        // named widget that takes Tab focus decides the answer, which makes this a test for the
        // direct successor and not for any later one.
        for (QWidget *w = from->nextInFocusChain(); w != from; w = w->nextInFocusChain())
            if ((w->focusPolicy() & Qt::TabFocus) && !w->objectName().isEmpty() &&
                !w->objectName().startsWith(QLatin1String("qt_")))
                return w == to;
        return false;
    };
    EXPECT_TRUE(follows(b.form.xlpad, b.form.pbt_reverseX));
    EXPECT_TRUE(follows(b.form.pbt_reverseX, b.form.xlimmax));
    // The grid shows xlimmin to the left of xlimmax, yet Tab reaches the upper limit first.
    // Creating the widgets in another order would change the Tab order without any visible change
    // to the layout.
    EXPECT_TRUE(follows(b.form.xlimmax, b.form.xlimmin));
    EXPECT_TRUE(follows(b.form.pbt_reverseY, b.form.ylimmin));
    EXPECT_TRUE(follows(b.form.zlimmin, b.form.zlimmax));
    // The y and z tick grids begin with the position, the x grid with the style.
    EXPECT_TRUE(follows(b.form.xtickstyle, b.form.xtickpos));
    // Tab moves here from the position to the width and, as the z check shows for its grid, from
    // the width to the style, although the style stands beside the position in the first row.
    EXPECT_TRUE(follows(b.form.ytickpos, b.form.ytickwidth));
    EXPECT_TRUE(follows(b.form.ztickwidth, b.form.ztickstyle));
}
