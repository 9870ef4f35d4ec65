// The borderless figure host form: what setupUi makes of a widget and where its title comes from.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QTranslator>
#include <QVBoxLayout>

#include "widgets/plotholder.h"

namespace {

// Inheriting the form class publicly puts its layout pointers on the widget itself, so the tests
// read w.horizontalLayout directly. QWidget stands first among the bases and is therefore built
// before the constructor body applies the form to it.
class Host : public QWidget, public Ui_BaseForm {
public:
    explicit Host(const QString &name = {})
    {
        // The name has to be set before setupUi: the first test expects "BaseForm" for an empty
        // name and an unchanged "events" otherwise, which only shows if setupUi finds the name
        // already there.
        setObjectName(name);
        setupUi(this);
    }
};

// Maps "Form" in the form's own context only, so a title taken from another context shows.
class FormTranslator : public QTranslator {
public:
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        // A null QString tells Qt there is no translation here, so the lookup goes on and ends at
        // the source text.
        return QByteArray(context) == "BaseForm" && QByteArray(source) == "Form" ? QStringLiteral("宿主") : QString();
    }
    // No translation file is loaded, so the base class would answer true, and installTranslator
    // does not announce an empty translator with a LanguageChange event.
    bool isEmpty() const override { return false; }
};

}  // namespace

TEST(BaseForm, MakesABorderlessModalHostWithAnEmptyBoxInsideAnUnspacedOne)
{
    for (const QString &name : {QString(), QStringLiteral("events")}) {
        SCOPED_TRACE(name.toStdString());
        Host w(name);
        EXPECT_EQ(w.objectName(), name.isEmpty() ? QStringLiteral("BaseForm") : name);
        EXPECT_EQ(w.windowModality(), Qt::WindowModal);
        EXPECT_EQ(w.size(), QSize(520, 422));
        EXPECT_EQ(w.styleSheet(), "border: none;");
        EXPECT_EQ(w.windowTitle(), "Form");
        ASSERT_EQ(w.layout(), w.horizontalLayout);
        EXPECT_EQ(w.horizontalLayout->objectName(), "horizontalLayout");
        EXPECT_EQ(w.horizontalLayout->spacing(), 0);
        EXPECT_EQ(w.horizontalLayout->contentsMargins(), QMargins(0, 0, 0, 0));
        // itemAt(0) is dereferenced next and would be null for an empty layout, so a wrong count
        // has to stop the test here.
        ASSERT_EQ(w.horizontalLayout->count(), 1);
        EXPECT_EQ(w.horizontalLayout->itemAt(0)->layout(), w.verticalLayout);
        EXPECT_EQ(w.verticalLayout->objectName(), "verticalLayout");
        EXPECT_EQ(w.verticalLayout->spacing(), 0);
        EXPECT_EQ(w.verticalLayout->count(), 0);
        // Layouts are QObjects but not widgets, so the two checked above do not count in this
        // search.
        EXPECT_TRUE(w.findChildren<QWidget *>().isEmpty());
    }
}

TEST(BaseForm, TheTitleComesFromTheFormsContextWhateverTheWidgetIsCalled)
{
    FormTranslator tr;
    QCoreApplication::installTranslator(&tr);
    Host named(QStringLiteral("events"));
    EXPECT_EQ(named.windowTitle(), QStringLiteral("宿主"));
    // Overwriting the title first proves that retranslateUi sets it again, rather than the value
    // from the constructor still standing.
    named.setWindowTitle("Signal view");
    named.retranslateUi(&named);
    EXPECT_EQ(named.windowTitle(), QStringLiteral("宿主"));
    // on a widget the form was never applied to: the title and nothing else
    QWidget plain;
    auto *label = new QLabel(&plain);
    // The temporary Host only supplies the method; the title must land on the widget passed in,
    // not on the one it is called on.
    Host().retranslateUi(&plain);
    EXPECT_EQ(plain.windowTitle(), QStringLiteral("宿主"));
    EXPECT_EQ(plain.layout(), nullptr);
    EXPECT_EQ(plain.findChildren<QWidget *>(), QList<QWidget *>{label});
    QCoreApplication::removeTranslator(&tr);
}
