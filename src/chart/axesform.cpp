#include "chart/axesform.h"

#include <QComboBox>
#include <QSpinBox>
#include <QTabWidget>

namespace tvn::axesform {

QStringList locatorNames()
{
    return {
        QStringLiteral("AutoLocator"), QStringLiteral("LinearLocator"),      QStringLiteral("MultipleLocator"),
        QStringLiteral("MaxNLocator"), QStringLiteral("LogLocator"),         QStringLiteral("SymmetricalLogLocator"),
        QStringLiteral("NullLocator"), QStringLiteral("StrCategoryLocator"), QStringLiteral("FixedLocator")};
}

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
    QObject::connect(axis.major, &QComboBox::currentIndexChanged, context, [axis] { followMajor(axis); });
    QObject::connect(axis.minor, &QComboBox::currentIndexChanged, context, [axis] { followMinor(axis); });
    QObject::connect(axis.formatter, &QComboBox::currentIndexChanged, context, [axis] { followFormatter(axis); });
}

void bindPageTitles(QObject *context, const AxisChoices &axis)
{
    QObject::connect(axis.locatorPages, &QTabWidget::currentChanged, context, [axis](int index) {
        if (index < 0 || index == axis.major->currentIndex())
            return;
        if (axis.major->isEnabled() && index < axis.major->count())
            axis.major->setCurrentIndex(index);
        else
            axis.locatorPages->setCurrentIndex(axis.major->currentIndex());
    });
    QObject::connect(axis.formatterPages, &QTabWidget::currentChanged, context, [axis](int) {
        const QWidget *page = axis.formatterPages->currentWidget();
        if (!page)
            return;
        QString name = page->objectName();
        if (!axis.pageSuffix.isEmpty() && name.endsWith(axis.pageSuffix))
            name.chop(axis.pageSuffix.size());
        const QString chosen = axis.formatter->currentText();
        if (name == chosen)
            return;
        if (axis.formatter->isEnabled() && axis.formatter->findText(name) >= 0) {
            axis.formatter->setCurrentText(name);
        } else if (auto *own = axis.formatterPages->findChild<QWidget *>(chosen + axis.pageSuffix)) {
            axis.formatterPages->setCurrentWidget(own);
        }
    });
}

}  // namespace tvn::axesform
