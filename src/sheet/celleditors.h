#pragma once
// The typed cell editors of the data grid, one per family of column types. Each shows a value
// (setvalue) and reads it back converted to the column's type (getvalue); a text that does not
// convert throws ValueError and the edit is dropped. Editors of a missing cell report "unchanged"
// (a null value) until the user picks or types something.
#include <QComboBox>
#include <QLineEdit>
#include <QVariant>
#include <QVariantList>

namespace tvn::sheet {

class CellEditor {
public:
    virtual ~CellEditor() = default;
    virtual void setvalue(const QVariant &value) = 0;
    // A missing cell: what the editor starts with ("nan" for numbers, empty elsewhere).
    virtual void setmissing() = 0;
    virtual QVariant getvalue() const = 0;
};

// Reals: an optional sign, digits with an optional point and exponent ("e" or "E"), or inf/nan in
// any case; blanks around are allowed. Shows the shortest text that reads back exactly.
class FloatEditer : public QLineEdit, public CellEditor {
public:
    explicit FloatEditer(QWidget *parent = nullptr);
    void setvalue(const QVariant &value) override;
    void setmissing() override;
    QVariant getvalue() const override;  // double
};

// 64-bit integers typed in decimal (the validator takes up to 19 digits, the range is checked on
// reading).
class IntEditer : public QLineEdit, public CellEditor {
public:
    explicit IntEditer(QWidget *parent = nullptr);
    void setvalue(const QVariant &value) override;
    void setmissing() override;
    QVariant getvalue() const override;  // qlonglong
};

// "False" / "True"; a missing cell adds an empty entry that reads as unchanged.
class BoolEditer : public QComboBox, public CellEditor {
public:
    explicit BoolEditer(QWidget *parent = nullptr);
    void setvalue(const QVariant &value) override;
    void setmissing() override;
    QVariant getvalue() const override;  // bool, or null on the empty entry
};

// Text, date-times and anything else: the text as typed.
class ObjectEditer : public QLineEdit, public CellEditor {
public:
    explicit ObjectEditer(QWidget *parent = nullptr);
    void setvalue(const QVariant &value) override;
    void setmissing() override;
    QVariant getvalue() const override;  // QString
};

// The column's categories in their order; reads back the category itself.
class CategoryEditer : public QComboBox, public CellEditor {
public:
    CategoryEditer(QVariantList categorys, QWidget *parent = nullptr);
    void setvalue(const QVariant &value) override;  // ValueError for a value that is no category
    void setmissing() override;
    QVariant getvalue() const override;  // the category, or null on the empty entry
    const QVariantList categorys;
};

// Python's equality of two cell values as an edit sees it: numbers by value (2 == 2.0), texts by
// text, and a missing value equal to a missing value or an empty text (no change).
bool sameCellValue(const QVariant &a, const QVariant &b);

}  // namespace tvn::sheet
