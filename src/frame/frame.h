#pragma once
// Frame: a columnar data frame with pandas 1.5 semantics.
//
// A Frame holds row labels (index(), usually a range), column labels (columns(), one or several
// levels) and one typed Column per label. Frames are values: copying one is a deep copy that costs
// one handle per column, because column storage is copy-on-write (see column.h). Code that must
// see another holder's writes (pandas' "same object") shares a std::shared_ptr<Frame> instead.
//
// Conventions for code built on Frame (the sheet operations in src/frame/ops_*.cpp, the expression
// engine in src/expr/, the store layer in src/h5/):
//  - Operations are free functions in their own files taking `const Frame &` and returning a new
//    Frame; they compute into new Columns and swap at the end, so a failure changes nothing.
//  - Kernels read Column spans (doubles(), int64s(), ...) and build results with Column::from*().
//  - Errors are tvn::KeyError / ValueError / TypeError / IndexError with pandas' message texts.
//  - Store writers: dtype() of each column, raw spans, objects() for object cells, index()/columns()
//    (Index::level(), names()) for labels; readers build with Frame(columns, labels, index).
#include <memory>
#include <utility>
#include <vector>

#include <QList>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include "frame/column.h"
#include "frame/index.h"

namespace tvn {

class Dict;

// A 2-D array (numpy's to_numpy()/values): cells row by row in one Column of rows * cols cells.
struct Array2D {
    qsizetype rows = 0, cols = 0;
    Column cells;  // row-major
    DType dtype() const { return cells.dtype(); }
    QVariant at(qsizetype row, qsizetype col) const { return cells.at(row * cols + col); }
};

// One column with its row labels and name (a pandas Series).
struct Series {
    Column values;
    Index index;
    QVariant name;

    Series() = default;
    explicit Series(Column v, Index idx = Index(), QVariant n = QVariant());
    qsizetype size() const { return values.size(); }
    DType dtype() const { return values.dtype(); }
    QVariant at(qsizetype pos) const { return values.at(pos); }
    // Drops missing cells; labels follow their cells.
    Series dropna() const;
    // pandas' printing: one "label    value" line per row, then "Name: x, dtype: float64".
    QString toString() const;
};

class Frame {
public:
    Frame() = default;  // 0 x 0
    // Columns with their labels (columnLabels.size() == columns.size()) and row labels (default:
    // a range of the column length). Throws ValueError when lengths disagree.
    Frame(std::vector<Column> columns, Index columnLabels, Index index = Index());
    Frame(std::vector<Column> columns, const QVariantList &columnLabels, Index index = Index());

    // pd.DataFrame(list of rows): columns labelled 0..k-1, each typed by inference; short rows
    // are padded with None.
    static Frame fromRows(const QList<QVariantList> &rows);
    // pd.DataFrame(dict of lists): one column per key, in key order; lists of unequal length
    // raise ValueError "All arrays must be of the same length".
    static Frame fromDict(const Dict &columns);
    // A rows x cols float64 array given row by row, columns labelled 0..cols-1.
    static Frame fromMatrix(qsizetype rows, qsizetype cols, std::span<const double> rowMajor);
    // rows x cols cells of one value (typed as Column::full), columns labelled 0..cols-1.
    static Frame full(qsizetype rows, qsizetype cols, const QVariant &value);

    qsizetype rowCount() const { return m_index.size(); }
    qsizetype columnCount() const { return qsizetype(m_columns.size()); }
    std::pair<qsizetype, qsizetype> shape() const { return {rowCount(), columnCount()}; }
    bool isEmpty() const { return rowCount() == 0 || columnCount() == 0; }

    const Index &index() const { return m_index; }
    // Throws ValueError "Length mismatch: Expected axis has N elements, new values have M elements".
    void setIndex(Index index);
    const Index &columns() const { return m_labels; }
    void setColumns(Index labels);
    void setColumns(const QVariantList &labels) { setColumns(Index::fromValues(labels)); }
    QVariant columnLabel(qsizetype pos) const { return m_labels.at(pos); }
    QVariantList columnLabels() const { return m_labels.toList(); }

    // Position of the first column with that label (Python equality), -1 when missing.
    qsizetype columnPosition(const QVariant &label) const { return m_labels.indexOf(label); }
    bool hasColumn(const QVariant &label) const { return columnPosition(label) >= 0; }

    // By position: IndexError when out of range. The mutable form detaches only what is written;
    // a column assigned through it must keep the frame's row count.
    const Column &column(qsizetype pos) const;
    Column &column(qsizetype pos);
    // By label: KeyError with the label's text when missing.
    const Column &column(const QVariant &label) const;
    Column &column(const QVariant &label);
    const Column &operator[](qsizetype pos) const { return column(pos); }
    Series series(qsizetype pos) const { return Series(column(pos), m_index, columnLabel(pos)); }
    const std::vector<Column> &columnList() const { return m_columns; }

    std::vector<DType> dtypes() const;
    QStringList dtypeNames() const;

    QVariant at(qsizetype row, qsizetype col) const { return column(col).at(row); }
    // One cell, with the column's pandas upcast (Column::set).
    void setAt(qsizetype row, qsizetype col, const QVariant &value) { column(col).set(row, value); }

    // df[label] = column: replaces the column with that label in place, or appends a new one.
    // Throws ValueError "Length of values (n) does not match length of index (m)".
    void setColumn(const QVariant &label, Column column);
    // df.insert(pos, label, column): ValueError "cannot insert A, already exists" unless
    // allowDuplicates; the length rule of setColumn; pos is clamped to 0..columnCount().
    void insert(qsizetype pos, const QVariant &label, Column column, bool allowDuplicates = false);
    // Removes columns by position (IndexError when out of range); duplicates are ignored.
    void dropColumns(std::span<const qsizetype> positions);
    // df.drop(columns=labels): KeyError "['x'] not found in axis" when a label is missing.
    void drop(const QVariantList &labels);
    // A frame of the columns at these positions / with these labels, in that order (KeyError
    // "['x'] not in index" for a missing label); rows and index as they are.
    Frame selectColumns(std::span<const qsizetype> positions) const;
    Frame select(const QVariantList &labels) const;
    // Renames column labels (each pair old -> new; labels not named keep theirs).
    void renameColumns(const QList<std::pair<QVariant, QVariant>> &mapping);

    // Rows by position (IndexError when out of range), labels follow the rows.
    Frame takeRows(std::span<const qsizetype> rows) const;
    Frame sliceRows(qsizetype start, qsizetype count) const;
    Frame filterRows(std::span<const uint8_t> mask) const;

    // reset_index(drop=true): rows relabelled 0..n-1. With drop false the index levels become the
    // first columns, named by their names, else "index" (one level; "level_0" when "index" is
    // already a column) or "level_0", "level_1", ... (several levels); pandas' ValueError
    // "cannot insert x, already exists" when a name is taken.
    void resetIndex(bool drop = true);
    Frame reset_index(bool drop = false) const;

    // pandas' to_numpy()/values: one common dtype over the columns (Frame::interleavedType),
    // object for mixed kinds.
    Array2D toNumpy() const;
    DType interleavedType() const;

    // A "U<width>" text array of the frame (every cell str()-ed and cut to width characters).
    Frame toFixedWidthText(int width = 20) const;

    // pandas' printing of a frame (column labels over right-aligned cells, row labels on the left).
    QString toString(qsizetype maxRows = 60) const;

    // pandas' DataFrame.equals: same shape, labels, dtypes and cells (missing equal missing).
    bool equals(const Frame &other) const;
    // A deep copy (cheap: copy-on-write).
    Frame copy() const { return *this; }

private:
    void checkLength(const Column &column) const;

    Index m_index;
    Index m_labels;
    std::vector<Column> m_columns;
};

// Cell text of a frame print: floats of one column share pandas' decimals.
QStringList formatColumnForPrint(const Column &column);

}  // namespace tvn
