/*
 * Keeps the boxes of an axis tab in step by letting one box's index change drive the next.
 * bindChoices fills the lists and then connects them; from there a new major locator runs
 * followMajor, whose rebuilding of the minor and formatter lists sets off followMinor and
 * followFormatter through the same connections. bindScale ties the scale box to the major box in
 * both directions, with the major box holding the real choice. Separately, fitPositionKinds gives
 * the spine position boxes a style that makes room for long entries.
 */
#include "chart/axesform.h"

#include <algorithm>

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QProxyStyle>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStyleOptionComboBox>
#include <QTabWidget>

#include "base/textcontext.h"

namespace tvn::chart::axesform {

// followMajor hands the major box's index straight to the page widget, so an entry moved or
// inserted here needs the same change in the locator pages of the three axis tabs.
QStringList locatorNames()
{
    return {
        QStringLiteral("AutoLocator"), QStringLiteral("LinearLocator"),      QStringLiteral("MultipleLocator"),
        QStringLiteral("MaxNLocator"), QStringLiteral("LogLocator"),         QStringLiteral("SymmetricalLogLocator"),
        QStringLiteral("NullLocator"), QStringLiteral("StrCategoryLocator"), QStringLiteral("FixedLocator")};
}

// The texts double as lookup keys: followFormatter appends the axis suffix to one and searches for
// a page of that object name, so a renamed entry loses its page.
QStringList formatterNames()
{
    return {QStringLiteral("ScalarFormatter"),    QStringLiteral("NullFormatter"),
            QStringLiteral("StrMethodFormatter"), QStringLiteral("EngFormatter"),
            QStringLiteral("PercentFormatter"),   QStringLiteral("StrCategoryFormatter"),
            QStringLiteral("FuncFormatter"),      QStringLiteral("FixedFormatter")};
}

QStringList logFormatterNames()
{
    return {QStringLiteral("LogFormatterSciNotation"), QStringLiteral("LogFormatterMathtext"),
            QStringLiteral("LogFormatterExponent")};
}

// The lists follow the field order of AxisChoices, which is filled by position; two swapped
// widgets of the same type would still compile.
AxisChoices axisChoices(Ui_FramerulerForm &form, Axis axis)
{
    switch (axis) {
    case Axis::X:
        return {form.xmajorlocator, form.tabWidget_2, form.xminorlocator, form.xmlNum,
                form.xmlBase,       form.xtformatter, form.tabWidget_4,   QString()};
    case Axis::Y:
        return {form.ymajorlocator, form.tabWidget_3, form.yminorlocator, form.ymlNum,
                form.ymlBase,       form.ytformatter, form.tabWidget_5,   QStringLiteral("_y")};
    case Axis::Z:
        break;
    }
    return {form.zmajorlocator, form.tabWidget_6, form.zminorlocator, form.zmlNum,
            form.zmlBase,       form.ztformatter, form.tabWidget_7,   QStringLiteral("_z")};
}

namespace {

bool isLog(const QString &name)
{
    return name == QLatin1String("LogLocator") || name == QLatin1String("SymmetricalLogLocator");
}

}  // namespace

void followMajor(const AxisChoices &axis)
{
    const QString chosen = axis.major->currentText();
    axis.locatorPages->setCurrentIndex(axis.major->currentIndex());
    const bool noParameters = chosen == QLatin1String("AutoLocator") || chosen == QLatin1String("StrCategoryLocator") ||
                              chosen == QLatin1String("NullLocator");
    axis.locatorPages->setVisible(!noParameters);

    // Clearing takes each box to no entry, so its index changes even when the entry chosen next is
    // the one it had. That is how followFormatter and followMinor run again for every major change
    // once bindChoices has connected them; they also run in between, with an empty text and then
    // with the first entry added.
    axis.formatter->clear();
    axis.minor->clear();
    if (isLog(chosen)) {
        axis.formatter->addItems(logFormatterNames());
        axis.formatter->setCurrentText(QStringLiteral("LogFormatterSciNotation"));
        axis.minor->addItems({QStringLiteral("LogLocator"), QStringLiteral("SymmetricalLogLocator")});
        axis.minor->setCurrentText(chosen);
        axis.minor->setEnabled(false);
        return;
    }
    axis.formatter->addItems(formatterNames() + logFormatterNames());
    axis.formatter->setCurrentText(QStringLiteral("ScalarFormatter"));
    axis.minor->addItems(locatorNames());
    axis.minor->setCurrentText(chosen);
    // Categorical and fixed ticks have no minor ticks of another kind.
    axis.minor->setEnabled(chosen != QLatin1String("StrCategoryLocator") && chosen != QLatin1String("FixedLocator"));
}

// Several locators share the linear scale, so this cannot be undone exactly: MultipleLocator gives
// linear, and locatorOfScale turns linear into AutoLocator. bindScale therefore compares scales
// before it touches the locator.
QString scaleOf(const QString &majorLocator)
{
    if (majorLocator == QLatin1String("LogLocator"))
        return QStringLiteral("log");
    if (majorLocator == QLatin1String("SymmetricalLogLocator"))
        return QStringLiteral("symlog");
    return QStringLiteral("linear");
}

namespace {

// The major locator a scale box entry stands for.
QString locatorOfScale(const QString &scale)
{
    if (scale == QLatin1String("log"))
        return QStringLiteral("LogLocator");
    if (scale == QLatin1String("symlog"))
        return QStringLiteral("SymmetricalLogLocator");
    return QStringLiteral("AutoLocator");
}

}  // namespace

// The scale row (linear, log, symlog) and the roomier spine position lists: an addition; every control of the form
// works as it stands.
void followScale(QComboBox *scale, const QComboBox *major)
{
    const QSignalBlocker quiet(scale);
    scale->setCurrentText(scaleOf(major->currentText()));
    scale->setEnabled(major->isEnabled());
    // Entries are switched off one by one through the item model a plain QComboBox has by default;
    // with another model the cast gives null and the entries stay as they are.
    if (auto *items = qobject_cast<QStandardItemModel *>(scale->model()))
        for (int i = 0; i < scale->count(); ++i)
            items->item(i)->setEnabled(major->findText(locatorOfScale(scale->itemText(i))) >= 0);
}

void bindScale(QObject *context, QComboBox *scale, QComboBox *major)
{
    QObject::connect(major, &QComboBox::currentIndexChanged, context, [scale, major] { followScale(scale, major); });
    // activated comes only from the user's own choice, not from setCurrentText, so followScale
    // cannot loop back into this handler. With MultipleLocator set, choosing linear changes
    // nothing, since its scale is linear already; choosing log switches the major box to
    // LogLocator.
    QObject::connect(scale, &QComboBox::activated, context, [scale, major] {
        if (scale->currentText() != scaleOf(major->currentText()))
            major->setCurrentText(locatorOfScale(scale->currentText()));
        // Runs after the change above as well: if the major box did not take the locator, the
        // scale box goes back to the scale in force.
        followScale(scale, major);
    });
    followScale(scale, major);
}

namespace {

constexpr TextContext scaleText{"AxesScaleRow"};

// The row of the scale box, its texts set once.
class ScaleRow : public QWidget {
public:
    explicit ScaleRow(QWidget *parent) : QWidget(parent), m_box(new QComboBox(this))
    {
        auto *label = new QLabel(scaleText("Scale:"), this);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(9, 6, 9, 6);
        layout->addWidget(label);
        layout->addWidget(m_box);
        layout->addStretch(1);
        // values the record's locator follows, never translated
        m_box->addItems({QStringLiteral("linear"), QStringLiteral("log"), QStringLiteral("symlog")});
        m_box->setToolTip(scaleText("The scale goes with the major locator: LogLocator draws a log scale, "
                                    "SymmetricalLogLocator a symlog one, every other locator a linear one."));
    }
    QComboBox *box() const { return m_box; }

private:
    QComboBox *m_box;
};

}  // namespace

QComboBox *addScaleRow(QWidget *axisTab, const QString &axisLetter)
{
    auto *row = new ScaleRow(axisTab);
    row->setObjectName(axisLetter + QStringLiteral("scaleRow"));
    row->box()->setObjectName(axisLetter + QStringLiteral("scale"));
    // Without a box layout the row is still a child of the tab, but no layout places it.
    if (auto *layout = qobject_cast<QBoxLayout *>(axisTab->layout()))
        layout->insertWidget(0, row);
    return row->box();
}

// An empty text, as while followMajor rebuilds the list, matches neither branch and leaves both
// fields alone.
void followMinor(const AxisChoices &axis)
{
    const QString chosen = axis.minor->currentText();
    if (chosen == QLatin1String("MaxNLocator") || chosen == QLatin1String("LinearLocator")) {
        axis.minorNum->setEnabled(true);
        axis.minorBase->setEnabled(false);
        return;
    }
    if (isLog(chosen) || chosen == QLatin1String("AutoLocator") || chosen == QLatin1String("NullLocator") ||
        chosen == QLatin1String("StrCategoryLocator")) {
        axis.minorNum->setEnabled(false);
        axis.minorBase->setEnabled(false);
    }
}

void followFormatter(const AxisChoices &axis)
{
    const QString chosen = axis.formatter->currentText();
    if (!chosen.isEmpty()) {
        // With the suffix _y, PercentFormatter is searched for as PercentFormatter_y, which tells
        // the pages of the axes apart.
        if (auto *page = axis.formatterPages->findChild<QWidget *>(chosen + axis.pageSuffix))
            axis.formatterPages->setCurrentWidget(page);
    }
    static const QStringList withoutParameters = {
        QStringLiteral("ScalarFormatter"),      QStringLiteral("NullFormatter"),
        QStringLiteral("StrCategoryFormatter"), QStringLiteral("LogFormatterSciNotation"),
        QStringLiteral("LogFormatterMathtext"), QStringLiteral("LogFormatterExponent"),
        QStringLiteral("FixedFormatter")};
    axis.formatterPages->setVisible(!withoutParameters.contains(chosen));
}

void bindChoices(QObject *context, const AxisChoices &axis)
{
    axis.major->addItems(locatorNames());
    axis.minor->addItems(locatorNames());
    axis.formatter->addItems(formatterNames() + logFormatterNames());
    // The lambda copies the AxisChoices, so the caller's struct may be a temporary; the widgets it
    // points to must stay alive while the signals can still arrive.
    QObject::connect(axis.major, &QComboBox::currentIndexChanged, context, [axis] { followMajor(axis); });
    QObject::connect(axis.minor, &QComboBox::currentIndexChanged, context, [axis] { followMinor(axis); });
    QObject::connect(axis.formatter, &QComboBox::currentIndexChanged, context, [axis] { followFormatter(axis); });
}

namespace {

// The application's style, except that a combo box's arrow and left margin give up width to its
// text field while the longest entry would be cut.
class RoomyComboStyle : public QProxyStyle {
public:
    QRect subControlRect(ComplexControl cc, const QStyleOptionComplex *opt, SubControl sc,
                         const QWidget *w) const override
    {
        // The qualified call goes to the wrapped style. An unqualified one would come back to this
        // override and, for the arrow and the field below, never end.
        const QRect base = QProxyStyle::subControlRect(cc, opt, sc, w);
        const auto *box = qobject_cast<const QComboBox *>(w);
        if (cc != CC_ComboBox || !box || (sc != SC_ComboBoxArrow && sc != SC_ComboBoxEditField))
            return base;
        // worked out left to right, then put back where the direction puts them
        const QRect arrow =
            visualRect(opt->direction, opt->rect, QProxyStyle::subControlRect(cc, opt, SC_ComboBoxArrow, w));
        // Both rectangles are worked out whichever one was asked for, because the width the arrow
        // gives up is width the field gains; the same split in both calls keeps their edges
        // together.
        const QRect field =
            visualRect(opt->direction, opt->rect, QProxyStyle::subControlRect(cc, opt, SC_ComboBoxEditField, w));
        int widest = 0;
        for (int i = 0; i < box->count(); ++i)
            widest = std::max(widest, box->fontMetrics().horizontalAdvance(box->itemText(i)));
        // the label is drawn one pixel in from each side of the field
        const int lacking = widest + 2 - field.width();
        if (lacking <= 0)
            return base;
        // first the arrow gives up width (down to what its glyph needs), then the field's left margin
        // (down to the frame)
        const int fromArrow = std::min(lacking, std::max(0, arrow.width() - 9));
        // Example from left edge 0: the field starts at 10 and is 40 wide, the arrow is 20 wide,
        // the longest entry 55. Lacking is 55 + 2 - 40 = 17; the arrow gives min(17, 20 - 9) = 11
        // and the margin min(6, 10 - 2) = 6, so the field becomes 57 wide. If both run out, the
        // entry stays partly cut.
        const int fromLeft = std::min(lacking - fromArrow, std::max(0, field.left() - opt->rect.left() - 2));
        if (sc == SC_ComboBoxArrow)
            return visualRect(opt->direction, opt->rect, arrow.adjusted(fromArrow, 0, 0, 0));
        return visualRect(opt->direction, opt->rect, field.adjusted(-fromLeft, 0, fromArrow, 0));
    }
};

}  // namespace

void fitPositionKinds(Ui_FramerulerForm &form, QObject *owner)
{
    // setStyle does not take ownership, so one style object can serve all four boxes and is
    // deleted with its owner.
    auto *style = new RoomyComboStyle;
    style->setParent(owner);
    for (QComboBox *box : {form.leftpostype, form.rightpostype, form.bottompostype, form.toppostype})
        box->setStyle(style);
}

}  // namespace tvn::chart::axesform
