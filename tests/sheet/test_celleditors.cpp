// The data grid's typed editors and delegate: what users may type, what is read back, when an
// edit is emitted and how missing and empty cells are painted.
#include <cmath>
#include <limits>
#include <memory>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTableView>
#include <QTest>
#include <QValidator>
#include <gtest/gtest.h>

#include "base/errors.h"
#include "core/workbook.h"
#include "sheet/celleditors.h"
#include "sheet/sheetmodels.h"

using namespace tvn;
using namespace tvn::sheet;

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();

QValidator::State check(QLineEdit &e, QString text)
{
    int pos = 0;
    return e.validator()->validate(text, pos);
}

}  // namespace

TEST(CellEditors, WhatTheNumberEditorsAcceptAndRead)
{
    FloatEditer f;
    for (const char *ok : {"-inf", "+nan", ".5", "1e-5", "2.5e+3", "1E-9", "Inf", "NaN", " 3 "})
        EXPECT_EQ(check(f, QString::fromLatin1(ok)), QValidator::Acceptable) << ok;
    for (const char *bad : {"abc", "1e5e"})
        EXPECT_EQ(check(f, QString::fromLatin1(bad)), QValidator::Invalid) << bad;
    // a typed comma stays in the field and the edit is refused, where the key was dropped and
    // "1,5" went in as 15
    for (QLineEdit *typed : std::initializer_list<QLineEdit *>{new FloatEditer, new IntEditer}) {
        std::unique_ptr<QLineEdit> owned(typed);
        QTest::keyClicks(typed, "1,5");
        EXPECT_EQ(typed->text(), "1,5");
        EXPECT_THROW(dynamic_cast<CellEditor *>(typed)->getvalue(), ValueError);
    }
    EXPECT_EQ(check(f, QStringLiteral("1e")), QValidator::Intermediate);
    f.setvalue(0.1);
    EXPECT_EQ(f.text(), QStringLiteral("0.1"));
    f.setvalue(1e16);
    EXPECT_EQ(f.text(), QStringLiteral("1e+16"));
    f.setText(QStringLiteral("1e-05"));
    EXPECT_DOUBLE_EQ(f.getvalue().toDouble(), 1e-5);
    f.setText(QStringLiteral("-Inf"));
    EXPECT_EQ(f.getvalue().toDouble(), -std::numeric_limits<double>::infinity());
    for (const char *bad : {"", "-", "1e"}) {
        f.setText(QString::fromLatin1(bad));
        EXPECT_THROW(f.getvalue(), ValueError) << bad;
    }

    // 64-bit integers: the whole int64 range, nothing beyond it
    IntEditer i;
    i.setText(QStringLiteral("-12"));
    EXPECT_EQ(i.getvalue().toLongLong(), -12);
    i.setText(QStringLiteral("9223372036854775807"));
    EXPECT_EQ(i.getvalue().toLongLong(), std::numeric_limits<qlonglong>::max());
    for (const char *bad : {"9223372036854775808", "", "1.5"}) {
        i.setText(QString::fromLatin1(bad));
        EXPECT_THROW(i.getvalue(), ValueError) << bad;
    }
}

TEST(CellEditors, ChoiceEditorsAndMissingCells)
{
    BoolEditer b;
    b.setvalue(true);
    EXPECT_EQ(b.currentText(), QStringLiteral("True"));
    EXPECT_EQ(b.getvalue(), QVariant(true));
    EXPECT_THROW(b.setvalue(QStringLiteral("nan")), ValueError);
    // a missing cell opens on an empty entry that reads as "no change", not as False
    BoolEditer missing;
    missing.setmissing();
    EXPECT_TRUE(missing.getvalue().isNull());

    CategoryEditer c({qlonglong(1), qlonglong(2), qlonglong(3)});
    EXPECT_EQ(c.count(), 3);
    EXPECT_EQ(c.itemText(1), QStringLiteral("2"));
    c.setCurrentIndex(1);
    EXPECT_EQ(c.getvalue(), QVariant(qlonglong(2)));
    c.setvalue(qlonglong(3));
    EXPECT_EQ(c.currentIndex(), 2);
    EXPECT_THROW(c.setvalue(QStringLiteral("nan")), ValueError);
    c.setmissing();
    EXPECT_TRUE(c.getvalue().isNull());

    struct Same {
        QVariant a, b;
        bool same;
    };
    for (const Same &s : std::vector<Same>{{qlonglong(2), 2.0, true},
                                           {NaN, NaN, true},
                                           {QVariant(), QString(), true},
                                           {NaN, QStringLiteral("nan"), false},
                                           {QStringLiteral("a"), QStringLiteral("a"), true},
                                           {QStringLiteral("a"), QStringLiteral("b"), false},
                                           {true, qlonglong(1), true}})
        EXPECT_EQ(sameCellValue(s.a, s.b), s.same)
            << s.a.toString().toStdString() << " " << s.b.toString().toStdString();
}

// A column recorded under a name outside the six ("float32", "uint8", "int32") shows its value's
// plain text (a float32 value its own digits, "0.1") and is edited as text: the editor opens empty, the typed text is
// what the edit carries, and an editor closed as it opened writes nothing (the value is kept). A column recorded
// "category" whose data is not categorical gets the plain editor, which writes nothing.
TEST(EditDelegateTest, OtherRecordedTypesShowPlainTextAndAreEditedAsText)
{
    auto book = std::make_shared<TvnTbModel>();
    Frame frame({Column::fromValues({1.5, 2.0}), Column::fromValues({qlonglong(3), qlonglong(4)}),
                 Column::fromValues({3.9, 1e-8}), Column::fromValues({qlonglong(7), qlonglong(8)}),
                 // single-precision values as a float32 file column gives them, widened
                 Column::fromValues({double(0.1f), double(1e-4f)})},
                QVariantList{"f", "u", "w", "k", "g"});
    book->insert(QStringLiteral("S"), std::make_shared<Sheetgrid>(SheetData(std::move(frame))));
    book->updateViewsheet(QStringLiteral("S"));
    const char *recorded[] = {"float32", "uint8", "int32", "category", "float32"};
    for (int c = 0; c < 5; ++c)
        book->viewdf().setHeaderCell(3, c, QString::fromLatin1(recorded[c]));
    Gridsource grid(book);
    grid.reset();
    EditDelegate delegate;
    QTableView view;
    view.setItemDelegate(&delegate);
    view.setModel(&grid);
    view.resize(600, 200);
    view.show();
    QList<QVariantList> emitted;
    QObject::connect(&delegate, &EditDelegate::editeredSignal, [&](const QVariantList &e) { emitted << e; });

    struct Shown {
        int row, col;
        const char *text;
    };
    for (const Shown &c : std::vector<Shown>{
             {0, 0, "1.5"}, {1, 0, "2.0"}, {0, 1, "3"}, {0, 2, "3.9"}, {1, 2, "1e-08"}, {0, 4, "0.1"}, {1, 4, "1e-04"}})
        EXPECT_EQ(grid.index(c.row, c.col).data().toString(), QString::fromLatin1(c.text)) << c.row << "," << c.col;

    // the user's edit: a double click on the cell, what is typed, Enter
    const auto edit = [&](int row, int col, const QString &typed) {
        emitted.clear();
        const QModelIndex at = grid.index(row, col);
        const QPoint centre = view.visualRect(at).center();
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, centre);
        auto *line = view.viewport()->findChild<QLineEdit *>();
        EXPECT_NE(line, nullptr);
        if (!line)
            return QString();
        const QString opened = line->text();
        QTest::keyClicks(line, typed);
        QTest::keyClick(line, Qt::Key_Return);
        QCoreApplication::processEvents();  // the view commits and closes the editor queued
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the closed editor
        return opened;
    };
    struct Case {
        int col;
        const char *typed;
        bool emits;
    };
    for (const Case &c : std::vector<Case>{{0, "2.5", true}, {1, "abc", true}, {0, "", false}, {1, "", false}}) {
        SCOPED_TRACE(std::string(recorded[c.col]) + " typed '" + c.typed + "'");
        EXPECT_EQ(edit(0, c.col, QString::fromLatin1(c.typed)), QString()) << "opens empty";
        ASSERT_EQ(emitted.size(), c.emits ? 1 : 0);
        if (c.emits) {
            EXPECT_EQ(emitted[0][1], QVariant(QString::fromLatin1(c.typed)));
            EXPECT_EQ(emitted[0][0], grid.model()->viewdata().at(0, c.col)) << "against the old value";
        }
    }
    // the plain editor of a "category" column without categories: typing and Enter write nothing
    const QModelIndex k = grid.index(0, 3);
    view.setCurrentIndex(k);
    view.edit(k);
    auto *plain = view.viewport()->findChild<QLineEdit *>();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(dynamic_cast<CellEditor *>(plain), nullptr);
    emitted.clear();
    QTest::keyClicks(plain, QStringLiteral("9"));
    QTest::keyClick(plain, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_TRUE(emitted.isEmpty());
    EXPECT_EQ(grid.model()->viewdata().at(0, 3), QVariant(qlonglong(7)));
}

TEST(EditDelegateTest, EditsByRecordedTypeAndPaintsMissingCells)
{
    auto book = std::make_shared<TvnTbModel>();
    Frame frame({Column::fromValues({1.5, NaN, 3.0}), Column::fromValues({QVariant("x"), QVariant(), QVariant("")}),
                 Column::fromValues({true, false, true})},
                QVariantList{"f", "t", "b"});
    book->insert(QStringLiteral("S"), std::make_shared<Sheetgrid>(SheetData(std::move(frame))));
    book->updateViewsheet(QStringLiteral("S"));
    Gridsource grid(book);
    grid.reset();

    struct Case {
        int row, col;
        const char *typed;
        bool emits;
    };
    const std::vector<Case> cases = {
        {0, 0, "1E-9", true},   // a real typed the way users type it
        {0, 0, "1.5", false},   // unchanged
        {1, 0, "nan", false},   // a missing real left as it opened
        {1, 1, "", false},      // a missing text left empty: nothing written
        {1, 1, "nan", true},    // ...but a typed "nan" is a text
        {0, 1, "x", false},     // unchanged text
        {0, 2, "False", true},  // the other boolean
        {0, 2, "True", false},  // unchanged boolean
        {0, 0, "abc", false},   // does not convert: dropped
    };
    for (const Case &c : cases) {
        const QVariantList edit = EditDelegate::editOf(grid, grid.index(c.row, c.col), QString::fromLatin1(c.typed));
        EXPECT_EQ(!edit.isEmpty(), c.emits) << c.row << "," << c.col << " " << c.typed;
        if (!edit.isEmpty()) {
            EXPECT_EQ(edit[2], (QVariantList{c.row, c.col}));
            EXPECT_EQ(edit[3], QVariant(QStringLiteral("data")));
        }
    }
    EXPECT_DOUBLE_EQ(EditDelegate::editOf(grid, grid.index(0, 0), QStringLiteral("1E-9"))[1].toDouble(), 1e-9);

    // a missing cell is a grey field, an empty text a tan one
    EditDelegate delegate;
    QImage image(40, 20, QImage::Format_RGB32);
    auto colourOf = [&](int row, int col) {
        image.fill(Qt::white);
        QPainter p(&image);
        QStyleOptionViewItem option;
        option.rect = image.rect();
        delegate.paint(&p, option, grid.index(row, col));
        p.end();
        return image.pixelColor(20, 10);
    };
    EXPECT_EQ(colourOf(1, 0), QColor(Qt::gray));
    EXPECT_EQ(colourOf(2, 1), QColor(QStringLiteral("#D2B48C")));
    EXPECT_EQ(colourOf(0, 0), QColor(Qt::white));
}
