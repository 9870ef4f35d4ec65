/*
 * Builds the form that edits a colour mesh and its colour bar, and moves a record between m_parm
 * and the widgets. setupUi creates the widgets through small factory helpers and places them by
 * explicit row and cell, then retranslateUi gives them their texts. The constructor next calls
 * buildColourControls with grids and rows that setupUi left partly empty. writeControls and
 * readControls handle the legend text themselves and leave the mapping and bar entries to helpers
 * of ColourMappedEditor. The order matters: layouts, texts, colour controls, and only then the
 * filling.
 */
#include "chart/meshpaintform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "base/dictread.h"
#include "base/textcontext.h"

namespace tvn::chart {

namespace {

constexpr int kMaxW = QWIDGETSIZE_MAX;

// The form becomes the parent and owns the widget. A default QSize is (-1, -1), which isValid
// rejects, so leaving out a size keeps Qt's own limit; (0, 25) is valid and is applied.
template <typename W> W *make(QWidget *form, const char *name, QSize min = {}, QSize max = {})
{
    auto *w = new W(form);
    w->setObjectName(QString::fromLatin1(name));
    if (min.isValid())
        w->setMinimumSize(min);
    if (max.isValid())
        w->setMaximumSize(max);
    return w;
}

// Used together these fix the height at 25 and leave the width free, as kMaxW is the largest size
// Qt allows.
const QSize h25min(0, 25), h25max(kMaxW, 25);

// The grid has no parent yet. It gets its owner when putGrid places it in the form layout, so each
// grid made here needs that call.
QGridLayout *grid(const char *name)
{
    auto *g = new QGridLayout;
    g->setObjectName(QString::fromLatin1(name));
    return g;
}

// Without a value the box keeps its initial 0, moved to the nearer limit if 0 lies outside the
// range.
QDoubleSpinBox *real(QWidget *form, const char *name, QSize min, QSize max, int decimals, double lo, double hi,
                     double step, std::optional<double> value = std::nullopt)
{
    auto *s = make<QDoubleSpinBox>(form, name, min, max);
    // Decimals come first because the box rounds its limits and value to them. The value comes
    // last because setValue clamps it to the range in force at that moment.
    s->setDecimals(decimals);
    s->setMinimum(lo);
    s->setMaximum(hi);
    s->setSingleStep(step);
    if (value)
        s->setValue(*value);
    return s;
}

}  // namespace

// ---- form ----

void Ui_pcmedit::setupUi(QWidget *pcmedit)
{
    if (pcmedit->objectName().isEmpty())
        pcmedit->setObjectName(QStringLiteral("pcmedit"));
    pcmedit->resize(400, 606);
    pcmedit->setMinimumSize(400, 0);
    pcmedit->setMaximumSize(800, 756);
    formLayout = new QFormLayout(pcmedit);
    formLayout->setObjectName(QStringLiteral("formLayout"));
    formLayout->setVerticalSpacing(6);
    // A margin of -1 means the style's default, so only the bottom margin is really set.
    formLayout->setContentsMargins(-1, -1, -1, 0);
    // The row is explicit and the form layout adds empty rows as needed, so the calls below may
    // run out of row order: row 13 is filled before the field of row 10.
    auto put = [this](int row, QFormLayout::ItemRole role, QWidget *w) { formLayout->setWidget(row, role, w); };
    auto putGrid = [this](int row, QGridLayout *g) { formLayout->setLayout(row, QFormLayout::FieldRole, g); };
    using R = QFormLayout::ItemRole;

    label = make<QLabel>(pcmedit, "label", h25min, h25max);
    put(0, R::LabelRole, label);
    pcmlabeledit = make<QLineEdit>(pcmedit, "pcmlabeledit", h25min, h25max);
    put(0, R::FieldRole, pcmlabeledit);

    label_2 = make<QLabel>(pcmedit, "label_2");
    put(1, R::LabelRole, label_2);
    gridLayout_4 = grid("gridLayout_4");
    comboBox_cmap = make<QComboBox>(pcmedit, "comboBox_cmap", h25min, h25max);
    comboBox_cmap->setMaxVisibleItems(10);
    gridLayout_4->addWidget(comboBox_cmap, 0, 0);
    label_15 = make<QLabel>(pcmedit, "label_15", QSize(30, 25), QSize(30, 25));
    label_15->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
    gridLayout_4->addWidget(label_15, 0, 1);
    lut = make<QSpinBox>(pcmedit, "lut", QSize(60, 25), QSize(60, 25));
    // The range must be widened first: a spin box starts with a maximum of 99, which would cut 256
    // down to 99.
    lut->setMinimum(1);
    lut->setMaximum(1000);
    lut->setValue(256);
    gridLayout_4->addWidget(lut, 0, 2);
    putGrid(1, gridLayout_4);

    label_13 = make<QLabel>(pcmedit, "label_13", h25min, h25max);
    put(2, R::LabelRole, label_13);
    gridLayout = grid("gridLayout");
    normlineEdit = make<QLineEdit>(pcmedit, "normlineEdit", h25min, h25max);
    // The box only displays the norm. readControls takes the norm from m_norm, so text typed here
    // would have no effect.
    normlineEdit->setReadOnly(true);
    gridLayout->addWidget(normlineEdit, 0, 0);
    norm_pbt = make<QPushButton>(pcmedit, "norm_pbt", QSize(25, 25), QSize(25, 25));
    gridLayout->addWidget(norm_pbt, 0, 1);
    putGrid(2, gridLayout);

    label_4 = make<QLabel>(pcmedit, "label_4", h25min, h25max);
    put(3, R::LabelRole, label_4);
    gridLayout_2 = grid("gridLayout_2");
    gridLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 0);
    label_5 = make<QLabel>(pcmedit, "label_5");
    label_5->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
    gridLayout_2->addWidget(label_5, 0, 1);
    clim_min = real(pcmedit, "clim_min", QSize(80, 25), h25max, 4, -1e36, 1e35, 0.1);
    gridLayout_2->addWidget(clim_min, 0, 2);
    gridLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Preferred, QSizePolicy::Minimum), 0, 3);
    label_6 = make<QLabel>(pcmedit, "label_6");
    label_6->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
    gridLayout_2->addWidget(label_6, 0, 4);
    clim_max = real(pcmedit, "clim_max", QSize(80, 25), h25max, 4, -1e32, 1e41, 0.1);
    gridLayout_2->addWidget(clim_max, 0, 5);
    gridLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 6);
    putGrid(3, gridLayout_2);

    label_14 = make<QLabel>(pcmedit, "label_14", h25min, h25max);
    put(4, R::LabelRole, label_14);
    coloralpha = make<QDoubleSpinBox>(pcmedit, "coloralpha", QSize(200, 25), QSize(200, 25));
    coloralpha->setMaximum(1.0);
    coloralpha->setValue(1.0);
    put(4, R::FieldRole, coloralpha);

    // the colour-bar rows
    QFont bold;
    // Shared by the headings of the bar's locator and formatter rows.
    bold.setBold(true);
    label_126 = make<QLabel>(pcmedit, "label_126", h25min, h25max);
    label_126->setFont(bold);
    label_126->setAlignment(Qt::AlignCenter);
    put(5, R::LabelRole, label_126);
    barlocator = make<QComboBox>(pcmedit, "barlocator", h25min, h25max);
    put(5, R::FieldRole, barlocator);

    // One policy object serves two labels below. setSizePolicy replaces the whole policy, so the
    // height-for-width flag is first copied from the label's own policy to survive.
    QSizePolicy labelPolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Each widget names its cell, so the order of creation affects the tab order but not the
    // layout. Cell (0, 1), beside the colour label, stays empty here, and the constructor passes
    // this grid to buildColourControls.
    gridLayout_33 = grid("gridLayout_33");
    label_128 = make<QLabel>(pcmedit, "label_128", h25min, QSize(80, 25));
    label_128->setAlignment(Qt::AlignCenter);
    gridLayout_33->addWidget(label_128, 1, 0);
    bartickspad = make<QDoubleSpinBox>(pcmedit, "bartickspad", QSize(80, 25));
    gridLayout_33->addWidget(bartickspad, 2, 3);
    splinesLabel_24 = make<QLabel>(pcmedit, "splinesLabel_24");
    labelPolicy.setHeightForWidth(splinesLabel_24->sizePolicy().hasHeightForWidth());
    splinesLabel_24->setSizePolicy(labelPolicy);
    splinesLabel_24->setMinimumSize(h25min);
    splinesLabel_24->setMaximumSize(80, 25);
    splinesLabel_24->setAlignment(Qt::AlignCenter);
    gridLayout_33->addWidget(splinesLabel_24, 2, 0);
    label_127 = make<QLabel>(pcmedit, "label_127", h25min, h25max);
    label_127->setAlignment(Qt::AlignCenter);
    gridLayout_33->addWidget(label_127, 1, 2);
    label_129 = make<QLabel>(pcmedit, "label_129");
    label_129->setAlignment(Qt::AlignCenter);
    gridLayout_33->addWidget(label_129, 2, 2);
    barticklength = real(pcmedit, "barticklength", QSize(80, 25), QSize(80, 25), 1, 0, 100, 1);
    gridLayout_33->addWidget(barticklength, 2, 1);
    barlocatorBase = make<QSpinBox>(pcmedit, "barlocatorBase", h25min, h25max);
    barlocatorBase->setValue(10);
    gridLayout_33->addWidget(barlocatorBase, 1, 3);
    barlocatorNum = make<QSpinBox>(pcmedit, "barlocatorNum", h25min, h25max);
    barlocatorNum->setValue(5);
    gridLayout_33->addWidget(barlocatorNum, 1, 1);
    label_125 = make<QLabel>(pcmedit, "label_125");
    label_125->setAlignment(Qt::AlignCenter);
    gridLayout_33->addWidget(label_125, 0, 0);
    splinesLabel_22 = make<QLabel>(pcmedit, "splinesLabel_22");
    labelPolicy.setHeightForWidth(splinesLabel_22->sizePolicy().hasHeightForWidth());
    splinesLabel_22->setSizePolicy(labelPolicy);
    splinesLabel_22->setMinimumSize(h25min);
    splinesLabel_22->setMaximumSize(h25max);
    splinesLabel_22->setAlignment(Qt::AlignCenter);
    gridLayout_33->addWidget(splinesLabel_22, 0, 2);
    bartickwidth = real(pcmedit, "bartickwidth", QSize(80, 25), QSize(80, 25), 1, 0, 10, 1);
    gridLayout_33->addWidget(bartickwidth, 0, 3);
    putGrid(6, gridLayout_33);

    label_131 = make<QLabel>(pcmedit, "label_131", h25min, h25max);
    label_131->setFont(bold);
    label_131->setAlignment(Qt::AlignCenter);
    put(7, R::LabelRole, label_131);
    barformatter = make<QComboBox>(pcmedit, "barformatter", h25min, h25max);
    put(7, R::FieldRole, barformatter);

    gridLayout_36 = grid("gridLayout_36");
    barvmax = make<QSpinBox>(pcmedit, "barvmax", QSize(45, 25), QSize(45, 25));
    // Raised before the value is set, as the default maximum of 99 would turn 100 into 99.
    barvmax->setMaximum(100);
    barvmax->setValue(100);
    gridLayout_36->addWidget(barvmax, 0, 5);
    label_156 = make<QLabel>(pcmedit, "label_156");
    gridLayout_36->addWidget(label_156, 0, 2);
    barfmt = make<QLineEdit>(pcmedit, "barfmt", h25min, h25max);
    gridLayout_36->addWidget(barfmt, 0, 1);
    label_155 = make<QLabel>(pcmedit, "label_155");
    gridLayout_36->addWidget(label_155, 0, 4);
    barunit = make<QLineEdit>(pcmedit, "barunit", h25min, h25max);
    gridLayout_36->addWidget(barunit, 0, 3);
    label_148 = make<QLabel>(pcmedit, "label_148", QSize(60, 25), QSize(80, 25));
    label_148->setAlignment(Qt::AlignCenter);
    gridLayout_36->addWidget(label_148, 0, 0);
    putGrid(8, gridLayout_36);

    // Only column 0 is filled, with the two labels; this grid too goes to buildColourControls.
    gridLayout_8 = grid("gridLayout_8");
    label_25 = make<QLabel>(pcmedit, "label_25", h25min, QSize(60, 25));
    label_25->setAlignment(Qt::AlignCenter);
    gridLayout_8->addWidget(label_25, 0, 0);
    label_26 = make<QLabel>(pcmedit, "label_26", h25min, QSize(60, 25));
    label_26->setAlignment(Qt::AlignCenter);
    gridLayout_8->addWidget(label_26, 1, 0);
    putGrid(9, gridLayout_8);

    label_9 = make<QLabel>(pcmedit, "label_9");
    put(10, R::LabelRole, label_9);
    label_8 = make<QLabel>(pcmedit, "label_8");
    put(12, R::LabelRole, label_8);
    baryl = make<QLineEdit>(pcmedit, "baryl", h25min, h25max);
    put(12, R::FieldRole, baryl);

    gridLayout_10 = grid("gridLayout_10");
    label_24 = make<QLabel>(pcmedit, "label_24", h25min, h25max);
    label_24->setLayoutDirection(Qt::LeftToRight);
    label_24->setAlignment(Qt::AlignCenter);
    gridLayout_10->addWidget(label_24, 0, 0);
    barlabelpad = make<QDoubleSpinBox>(pcmedit, "barlabelpad", h25min, h25max);
    gridLayout_10->addWidget(barlabelpad, 0, 4);
    barlabelpos = new QComboBox(pcmedit);
    // The entries are created without text because retranslateUi writes it with setItemText, which
    // changes existing entries only. Their number must match its loc array. Adding them also
    // selects entry 0, so the list starts on "top".
    barlabelpos->addItems({QString(), QString(), QString()});
    barlabelpos->setObjectName(QStringLiteral("barlabelpos"));
    barlabelpos->setMinimumSize(h25min);
    barlabelpos->setMaximumSize(h25max);
    gridLayout_10->addWidget(barlabelpos, 0, 2);
    label_23 = make<QLabel>(pcmedit, "label_23", h25min, h25max);
    label_23->setAlignment(Qt::AlignCenter);
    gridLayout_10->addWidget(label_23, 0, 3);
    putGrid(13, gridLayout_10);

    // Rows 14 and 15 get only their labels here; the constructor passes both row numbers to
    // buildColourControls.
    label_10 = make<QLabel>(pcmedit, "label_10", h25min, h25max);
    put(14, R::LabelRole, label_10);
    label_11 = make<QLabel>(pcmedit, "label_11", h25min, h25max);
    put(15, R::LabelRole, label_11);

    gridLayout_3 = grid("gridLayout_3");
    label_27 = make<QLabel>(pcmedit, "label_27", h25min, h25max);
    label_27->setAlignment(Qt::AlignCenter);
    gridLayout_3->addWidget(label_27, 0, 1);
    barvis = make<QCheckBox>(pcmedit, "barvis", h25min, h25max);
    barvis->setChecked(true);
    gridLayout_3->addWidget(barvis, 0, 0);
    barpos = new QComboBox(pcmedit);
    // Four entries to match the pos array in retranslateUi; the first, "right", starts selected.
    barpos->addItems({QString(), QString(), QString(), QString()});
    barpos->setObjectName(QStringLiteral("barpos"));
    barpos->setMinimumSize(80, 25);
    barpos->setMaximumSize(h25max);
    gridLayout_3->addWidget(barpos, 0, 2);
    label_29 = make<QLabel>(pcmedit, "label_29", h25min, h25max);
    label_29->setAlignment(Qt::AlignCenter);
    gridLayout_3->addWidget(label_29, 0, 3);
    // Two decimals, from 0.01 to 0.5 in steps of 0.05, starting at 0.05; the positive minimum
    // rules out a fraction of 0.
    barfraction = real(pcmedit, "barfraction", h25min, h25max, 2, 0.01, 0.5, 0.05, 0.05);
    gridLayout_3->addWidget(barfraction, 0, 4);
    putGrid(10, gridLayout_3);

    gridLayout_5 = grid("gridLayout_5");
    barspacing = real(pcmedit, "barspacing", h25min, h25max, 2, 0.01, 0.5, 0.01, 0.1);
    gridLayout_5->addWidget(barspacing, 0, 1);
    label_28 = make<QLabel>(pcmedit, "label_28", h25min, h25max);
    label_28->setAlignment(Qt::AlignCenter);
    gridLayout_5->addWidget(label_28, 0, 0);
    baraspect = real(pcmedit, "baraspect", h25min, h25max, 0, 1, 100, 1, 20);
    gridLayout_5->addWidget(baraspect, 0, 5);
    label_30 = make<QLabel>(pcmedit, "label_30", h25min, h25max);
    label_30->setAlignment(Qt::AlignCenter);
    gridLayout_5->addWidget(label_30, 0, 4);
    putGrid(11, gridLayout_5);

    // Must follow the creation of the widgets and list entries, since it writes into them.
    retranslateUi(pcmedit);
    // Connects slots named in Qt's on_object_signal pattern to the children with those object
    // names, so it runs after the names are set.
    QMetaObject::connectSlotsByName(pcmedit);
}

// Can run again after a language change: it replaces texts only, so selections and values stay.
void Ui_pcmedit::retranslateUi(QWidget *pcmedit)
{
    constexpr TextContext tr{"pcmedit"};
    pcmedit->setWindowTitle(tr("Form"));
    // A label missing from this table would stay blank, so a new label needs an entry here.
    const std::pair<QLabel *, const char *> texts[] = {
        {label, "lg Label"},     {label_2, "Color map"},      {label_15, "Lut"},
        {label_13, "Norm"},      {label_4, "Color clim"},     {label_5, "Min"},
        {label_6, "Max"},        {label_14, "Color Alpha"},   {label_126, "BarLocator:"},
        {label_128, "Num"},      {splinesLabel_24, "Length"}, {label_127, "Base"},
        {label_129, "Pad"},      {label_125, "Color"},        {splinesLabel_22, "Width"},
        {label_131, "Bar fmt:"}, {label_156, "Unit"},         {label_155, "Vmax"},
        {label_148, "fmt"},      {label_25, "font"},          {label_26, "color"},
        {label_9, "Bar Show"},   {label_8, "Bar Label"},      {label_24, "Loc"},
        {label_23, "pad"},       {label_10, "Font"},          {label_11, "Color"},
        {label_27, "pos"},       {label_29, "fraction"},      {label_28, "spacing"},
        {label_30, "aspect"}};
    for (const auto &[w, text] : texts)
        w->setText(tr(text));
    norm_pbt->setText(tr("..."));
    barvis->setText(tr("Show"));
    // The position in the array is the entry's index: 0 is top, 1 center, 2 bottom. Reordering
    // changes which choice an index means.
    const char *loc[] = {"top", "center", "bottom"};
    for (int i = 0; i < 3; ++i)
        barlabelpos->setItemText(i, tr(loc[i]));
    const char *pos[] = {"right", "top", "bottom", "left"};
    for (int i = 0; i < 4; ++i)
        barpos->setItemText(i, tr(pos[i]));
}

// ---- editor ----

Meshpaintform::Meshpaintform(const Dict &meshpaintpanel, QWidget *parent) : ColourMappedEditor(parent)
{
    setupUi(this);
    m_parm = meshpaintpanel;
    // Needs the layouts from setupUi. It is given the tick grid, the tick-label grid, and the form
    // layout with rows 14 and 15 for the bar label's font and colour.
    buildColourControls({gridLayout_33, gridLayout_8, formLayout, 14, 15});
}

// Reads from m_parm, so a new record must be stored there before this runs. The mesh's label is
// kept under the key "legend".
void Meshpaintform::writeControls()
{
    const Dict &p = m_parm;
    pcmlabeledit->setText(readText(p, "legend"));
    writeMapping(p);
    writeBar(p);
}

// Builds a new record and leaves m_parm alone. readBar adds its entries to the same d, so the
// bar's keys sit beside the mesh's own at one level, not in a nested record.
Dict Meshpaintform::readControls() const
{
    Dict d;
    d.insert("legend", pcmlabeledit->text());
    d.insert("cmap", readCmap());
    d.insert("clim", readClim());
    d.insert("alpha", readAlpha());
    readBar(d);
    d.insert("norm", m_norm.toVariant());
    return d;
}

}  // namespace tvn::chart
