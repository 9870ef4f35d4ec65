/*
 * Holds a data frame together with a four-row header table and a dict of attributes, and builds
 * them from the accepted inputs. Construction runs builddf, then buildht or buildemptyht, then
 * resetcolumns: the frame must exist before a header is checked against it, and both tables end up
 * with the same keys A, B, C. Column access hands out TvnSeriers records that share the sheet's
 * header table, so an entry written through one changes the sheet and reaches its observers. Sheet
 * setters write inside a ChangeScope, so steps nested in an outer scope merge into one
 * notification.
 */
#include "core/sheetgrid.h"

#include <algorithm>
#include <cmath>

#include "base/errors.h"
#include "base/pyrepr.h"

Q_LOGGING_CATEGORY(lcSheetgrid, "tarvena.utils.tvnbase.sheetgrid")

namespace tvn {

// ---------------------------------------------------------------------------------------------
// Key and name sequences

iter_all_strings::iter_all_strings(qint64 num) : m_num(num) {}

std::optional<QString> iter_all_strings::next()
{
    // The check comes before the digits move, so calls made after the last key keep answering
    // nullopt.
    if (m_count >= m_num)
        return std::nullopt;
    // Advance the letter combination like an odometer; past ZZ..Z the key grows by one letter.
    if (m_digits.empty()) {
        m_digits.assign(1, 0);
    } else {
        qsizetype pos = qsizetype(m_digits.size()) - 1;
        // Trailing Zs turn back to A and carry to the left: AZ, held as 0 and 25, becomes BA, held
        // as 1 and 0. pos reaches -1 only when every digit was Z.
        while (pos >= 0 && m_digits[size_t(pos)] == 25) {
            m_digits[size_t(pos)] = 0;
            --pos;
        }
        if (pos < 0)
            m_digits.assign(m_digits.size() + 1, 0);
        else
            ++m_digits[size_t(pos)];
    }
    ++m_count;
    QString key;
    key.reserve(qsizetype(m_digits.size()));
    for (int d : m_digits)
        key += QChar(u'A' + d);
    return key;
}

// Takes what next() has left and so uses the sequence up: a second call returns an empty list.
QStringList iter_all_strings::toList()
{
    QStringList out;
    while (auto key = next())
        out << *key;
    return out;
}

// Computes the key at a position counted from 0 without walking the sequence. Position 27 starts
// with n = 28: rem 1 gives B, n becomes 1, rem 0 puts A in front, and the key is AB. A negative
// position gives an empty string.
QString iter_all_strings::keyAt(qint64 position)
{
    QString key;
    qint64 n = position + 1;  // bijective base 26, digits A = 1 .. Z = 26
    while (n > 0) {
        // Taking 1 off before the division gives Z a digit of its own: n = 26 yields rem 25 and
        // then n = 0, so the key is the single letter Z.
        const qint64 rem = (n - 1) % 26;
        key.prepend(QChar(u'A' + int(rem)));
        n = (n - 1) / 26;
    }
    return key;
}

namespace {

QStringList firstKeys(qsizetype n)
{
    return iter_all_strings(n).toList();
}

[[noreturn]] void notExisted(const QVariant &key)
{
    throw IndexError(pyStr(key) + QStringLiteral(" is not existed!"));
}

Column objectColumn(const Column &c)
{
    return c.dtype() == DType::Object ? c : c.astype(DType::Object);
}

// Labels and index pass through unchanged; only the columns become Object, whatever dtype the
// given table had.
Frame objectFrame(const Frame &f)
{
    std::vector<Column> cols;
    for (const Column &c : f.columnList())
        cols.push_back(objectColumn(c));
    return Frame(std::move(cols), f.columns(), f.index());
}

bool isNumberKind(PyKind k)
{
    return k == PyKind::Int || k == PyKind::Float || k == PyKind::Bool;
}

// max/min over the cells of an array as numpy does it: nanmax/nanmin skip missing values (all
// missing gives NaN); max/min propagate NaN. Empty arrays and texts mixed with numbers fail.
QVariant reduceCells(const Column &cells, bool skipMissing, bool wantMax)
{
    // Serves the error text for empty input alone; the reduction below does not depend on it.
    const char *op = skipMissing ? (wantMax ? "fmax" : "fmin") : (wantMax ? "maximum" : "minimum");
    if (cells.size() == 0)
        throw ValueError(
            QStringLiteral("zero-size array to reduction operation %1 which has no identity").arg(QLatin1String(op)));
    if (cells.dtype() == DType::Float64) {
        // The common case without boxing every cell.
        const auto v = cells.doubles();
        // NaN stands for "no number seen yet". The first real number replaces it, and when every
        // cell is missing it is returned as it is.
        double best = std::numeric_limits<double>::quiet_NaN();
        for (double x : v) {
            if (std::isnan(x)) {
                if (!skipMissing)
                    return x;
                continue;
            }
            // The isnan test is needed because any comparison with NaN is false, so best would
            // never leave its starting value.
            if (std::isnan(best) || (wantMax ? x > best : x < best))
                best = x;
        }
        return best;
    }
    if (cells.dtype() == DType::Int64) {
        const auto v = cells.int64s();
        // max_element and min_element return the end iterator on an empty range; the size check at
        // the top keeps that from being dereferenced.
        return qlonglong(wantMax ? *std::max_element(v.begin(), v.end()) : *std::min_element(v.begin(), v.end()));
    }
    QVariant best;
    bool sawMissing = false;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (cells.isNull(i)) {
            // Missing cells are noted and passed over instead of ending the loop, so later cells
            // of types that cannot be compared still raise the TypeError.
            sawMissing = true;
            continue;
        }
        const QVariant v = cells.at(i);
        if (!best.isValid()) {
            best = v;
            continue;
        }
        const PyKind a = pyKind(best), b = pyKind(v);
        bool greater;
        if (isNumberKind(a) && isNumberKind(b)) {
            greater = v.toDouble() > best.toDouble();
            // Integers and bools are compared again as 64-bit integers, because a double cannot
            // tell 9007199254740993 from 9007199254740992.
            if (a != PyKind::Float && b != PyKind::Float)
                greater = v.toLongLong() > best.toLongLong();
        } else if (a == PyKind::Str && b == PyKind::Str) {
            greater = v.toString() > best.toString();
        } else if (a == PyKind::DateTime && b == PyKind::DateTime) {
            greater = v.toDateTime() > best.toDateTime();
        } else {
            throw TypeError(
                QStringLiteral("'%1' not supported between instances of '%2' and '%3'")
                    .arg(wantMax ? QStringLiteral(">") : QStringLiteral("<"), pyTypeName(v), pyTypeName(best)));
        }
        // Equal cells are neither greater nor less, so the first of them stays the result.
        const bool less = !greater && !pyEqual(v, best);
        if (wantMax ? greater : less)
            best = v;
    }
    // best is still invalid when every cell was missing. A datetime column then answers with a
    // null QDateTime, so its result keeps the date type; the others answer with NaN.
    if (!best.isValid() || (sawMissing && !skipMissing)) {
        if (cells.dtype() == DType::DateTime64)
            return QDateTime();
        return std::numeric_limits<double>::quiet_NaN();
    }
    return best;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Constructor inputs

SheetData::SheetData(Frame frame) : m_frame(std::make_shared<Frame>(std::move(frame))), m_isFrame(true) {}

// Shares the caller's frame instead of copying it. This matters for multi-level labels, which
// builddf flattens in the frame it was given. A null pointer counts as no frame.
SheetData::SheetData(std::shared_ptr<Frame> frame) : m_frame(std::move(frame)), m_isFrame(bool(m_frame)) {}

// Unlike the constructors above, the from functions do not mark the input as a given frame.
// builddf asks isFrame() to choose between the frame's own labels and generated names such as col0
// and col1.
SheetData SheetData::fromRows(const QList<QVariantList> &rows)
{
    SheetData d;
    d.m_frame = std::make_shared<Frame>(Frame::fromRows(rows));
    return d;
}

SheetData SheetData::fromDict(const Dict &columns)
{
    SheetData d;
    d.m_frame = std::make_shared<Frame>(Frame::fromDict(columns));
    return d;
}

SheetData SheetData::fromArray(qsizetype rows, qsizetype cols, std::span<const double> rowMajor)
{
    SheetData d;
    d.m_frame = std::make_shared<Frame>(Frame::fromMatrix(rows, cols, rowMajor));
    return d;
}

SheetData SheetData::fromArray(const Array2D &array)
{
    std::vector<Column> cols;
    for (qsizetype c = 0; c < array.cols; ++c) {
        std::vector<qsizetype> rows(static_cast<size_t>(array.rows));
        // The array holds its cells row by row in one column, so column c sits at c, c + cols, c +
        // 2 * cols and so on. With 2 rows and 3 columns, column 1 takes the cells 1 and 4.
        for (qsizetype r = 0; r < array.rows; ++r)
            rows[size_t(r)] = r * array.cols + c;
        cols.push_back(array.cells.take(rows));
    }
    SheetData d;
    d.m_frame = std::make_shared<Frame>(std::move(cols), Index::range(array.cols), Index::range(array.rows));
    return d;
}

SheetData SheetData::fromColumn(const Column &column)
{
    SheetData d;
    d.m_frame = std::make_shared<Frame>(std::vector<Column>{column}, Index::range(1), Index::range(column.size()));
    return d;
}

SheetData SheetData::fromSeries(const Series &series)
{
    SheetData d;
    // A series without a name gets the column label 0, as in pandas.
    const QVariant label = tvn::isNone(series.name) ? QVariant(qlonglong(0)) : series.name;
    d.m_frame = std::make_shared<Frame>(std::vector<Column>{series.values}, Index::fromValues({label}), series.index);
    return d;
}

HeaderData::HeaderData(Frame table) : m_kind(Kind::Frame), m_table(std::make_shared<Frame>(std::move(table))) {}

// A null table counts as no header, which makes init build the default one. m_kind has to be
// initialised before m_table, because the move empties the pointer it tests; the declaration order
// of the members decides that.
HeaderData::HeaderData(std::shared_ptr<Frame> table)
    : m_kind(table ? Kind::Frame : Kind::None), m_table(std::move(table))
{
}

HeaderData::HeaderData(const QList<QVariantList> &rows) : m_kind(Kind::Rows), m_rows(rows) {}

HeaderData::HeaderData(const Dict &columns) : m_kind(Kind::Dict), m_dict(columns) {}

// Rows and dicts are kept as given and turned into a table only here, so a malformed header fails
// inside buildht, where init catches the error and falls back to the default header. The None case
// throws for a direct call of buildht; init sorts it out beforehand.
Frame HeaderData::toFrame() const
{
    switch (m_kind) {
    case Kind::None:
        throw ValueError(QStringLiteral("DataFrame constructor not properly called!"));
    case Kind::Frame:
        return objectFrame(*m_table);
    case Kind::Rows:
        return objectFrame(Frame::fromRows(m_rows));
    case Kind::Dict:
        return objectFrame(Frame::fromDict(m_dict));
    }
    return Frame();
}

// ---------------------------------------------------------------------------------------------
// TvnSeriers

TvnSeriers::TvnSeriers() = default;

TvnSeriers::TvnSeriers(Series data, const QVariantList &htinfo)
    : m_data(std::move(data)), m_ht(Column::fromValues(htinfo))
{
}

TvnSeriers::TvnSeriers(const QVariantList &values, const QVariantList &htinfo)
    : TvnSeriers(Series(Column::fromValues(values)), htinfo)
{
}

TvnSeriers::TvnSeriers(const Column &values, const QVariantList &htinfo) : TvnSeriers(Series(values), htinfo) {}

// Makes a live record: it holds the sheet's header table itself and looks its column up by key on
// each access. The shared pointer keeps that table alive when the sheet is gone or has taken
// another table; from then on the record works on the old one.
TvnSeriers::TvnSeriers(Series data, std::shared_ptr<Frame> headerTable, const QVariant &key)
    : m_data(std::move(data)), m_htTable(std::move(headerTable)), m_htKey(key)
{
}

QVariantList TvnSeriers::htinfo() const
{
    if (m_htTable)
        return m_htTable->column(m_htKey).toList();
    return m_ht.values.toList();
}

// pos is a header row in the order of headerRows(). A record with its own htinfo list may hold
// fewer than four entries, and asking for one past its end throws.
QVariant TvnSeriers::entry(int pos) const
{
    const Column &col = m_htTable ? m_htTable->column(m_htKey) : m_ht.values;
    if (pos >= col.size())
        throw IndexError(QStringLiteral("index %1 is out of bounds for axis 0 with size %2").arg(pos).arg(col.size()));
    return col.at(pos);
}

void TvnSeriers::setEntry(int pos, const QVariant &value)
{
    Column &col = m_htTable ? m_htTable->column(m_htKey) : m_ht.values;
    if (pos >= col.size())
        throw IndexError(QStringLiteral("index %1 is out of bounds for axis 0 with size %2").arg(pos).arg(col.size()));
    // a live record writes into its sheet's header: the sheet's observers hear of it
    const auto hub = m_htTable ? m_sheetChanges.lock() : nullptr;
    // No hub means that the record has a header of its own or that the weak pointer no longer
    // finds the sheet's notifier. The entry is then written without telling anyone. Both paths
    // store the value as text, so the number 5 becomes "5".
    if (!hub) {
        col.set(pos, pyStr(value));
        return;
    }
    ChangeScope scope(hub);
    col.set(pos, pyStr(value));
    scope.commit(SheetChange(SheetChange::Header));
}

// The long name U with the unit mV gives "U/mV". Only an empty string counts as no unit, and then
// the name stands alone without a slash.
QString TvnSeriers::label() const
{
    const QVariant name = longname();
    const QVariant u = unit();
    if (!pyEqual(u, QStringLiteral("")))
        return QStringLiteral("%1/%2").arg(pyStr(name), pyStr(u));
    return pyStr(name);
}

// Takes values and index from data but keeps this record's own name. The two overloads below have
// no index to take over and number the rows from 0.
void TvnSeriers::setData(const Series &data)
{
    m_data = Series(data.values, data.index, m_data.name);
}

void TvnSeriers::setData(const QVariantList &values)
{
    m_data = Series(Column::fromValues(values), Index::range(values.size()), m_data.name);
}

void TvnSeriers::setData(const Column &values)
{
    m_data = Series(values, Index::range(values.size()), m_data.name);
}

void TvnSeriers::dropna()
{
    m_data = m_data.dropna();
}

// One missing value makes the result missing, here and in min(). Sheetgrid::max and Sheetgrid::min
// skip missing values instead.
QVariant TvnSeriers::max() const
{
    return reduceCells(m_data.values, false, true);
}

QVariant TvnSeriers::min() const
{
    return reduceCells(m_data.values, false, false);
}

// Cuts the tie to the sheet: the header column is copied into the record's own m_ht, while
// m_htTable and m_sheetChanges stay unset. Later setEntry calls on the copy neither change the
// sheet nor reach its observers.
TvnSeriers TvnSeriers::deepcopy() const
{
    TvnSeriers out;
    out.m_data = m_data;
    if (m_htTable) {
        out.m_ht = Series(m_htTable->column(m_htKey), m_htTable->index(), m_htKey);
    } else {
        out.m_ht = m_ht;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Sheetgrid: record and builders

const QStringList &Sheetgrid::headerRows()
{
    // The order is fixed: names(), xylabel(), units() and dtypes() read the rows 0, 1, 2 and 3 by
    // number, and buildht and setHtinfo put these labels on a table by position.
    static const QStringList rows{QStringLiteral("Name"), QStringLiteral("Label"), QStringLiteral("Unit"),
                                  QStringLiteral("dtype")};
    return rows;
}

namespace {
std::shared_ptr<Dict> defaultAttrinfo()
{
    // Makes a new dict on each call, so two sheets built separately never write to the same
    // attributes.
    auto d = std::make_shared<Dict>();
    d->insert(QStringLiteral("filename"), QString());
    d->insert(QStringLiteral("model"), QStringLiteral("customized"));
    d->insert(QStringLiteral("comments"), QString());
    return d;
}
}  // namespace

Sheetgrid::Sheetgrid() : m_attrinfo(defaultAttrinfo()) {}

Sheetgrid::Sheetgrid(const SheetData &data, const HeaderData &htinfo, const QVariant &attrinfo)
{
    // Checked before anything is built, so a wrong type fails first. None is allowed and leaves
    // the defaults as they are.
    if (!isNone(attrinfo) && !Dict::isDict(attrinfo))
        throw TypeError(QStringLiteral("attrinfo must be a dict, not '%1'").arg(pyTypeName(attrinfo)));
    m_attrinfo = defaultAttrinfo();
    init(data, htinfo);
    // Given entries go over the defaults: passing only a model replaces "customized" and keeps the
    // empty filename and comments.
    mergeAttrinfo(attrinfo);
}

Sheetgrid::Sheetgrid(const SheetData &data, const HeaderData &htinfo, const Dict &attrinfo)
    : Sheetgrid(data, htinfo, attrinfo.toVariant())
{
}

// Keeps the pointer it is given, where the copy constructor makes a new dict. Frame and header
// table stay null until selectSharing fills them in.
Sheetgrid::Sheetgrid(ShareAttrinfo, std::shared_ptr<Dict> attrinfo) : m_attrinfo(std::move(attrinfo)) {}

// Frame, header table and attributes are copied into new objects, so a later change to one sheet
// does not show in the other. other must still own its attributes, which a moved-from sheet does
// not.
Sheetgrid::Sheetgrid(const Sheetgrid &other)
    : fitdata(other.fitdata), m_attrinfo(std::make_shared<Dict>(*other.m_attrinfo)),
      m_dfdata(other.m_dfdata ? std::make_shared<Frame>(*other.m_dfdata) : nullptr),
      m_headerinfo(other.m_headerinfo ? std::make_shared<Frame>(*other.m_headerinfo) : nullptr), m_name(other.m_name)
{
}

Sheetgrid &Sheetgrid::operator=(const Sheetgrid &other)
{
    // The copy is complete before this sheet is touched, so a copy that throws leaves it as it
    // was. The move assignment then does the swap and the notification.
    if (this != &other)
        *this = Sheetgrid(other);
    return *this;
}

Sheetgrid::Sheetgrid(Sheetgrid &&other) noexcept
    : fitdata(std::move(other.fitdata)), m_attrinfo(std::move(other.m_attrinfo)), m_dfdata(std::move(other.m_dfdata)),
      m_headerinfo(std::move(other.m_headerinfo)), m_name(std::move(other.m_name))
{
}

Sheetgrid &Sheetgrid::operator=(Sheetgrid &&other)
{
    if (this == &other)
        return *this;
    ChangeScope scope(m_changes);
    // other is left without frame, header table and attributes, and its own observers are not told
    // of that.
    fitdata = std::move(other.fitdata);
    m_attrinfo = std::move(other.m_attrinfo);
    m_dfdata = std::move(other.m_dfdata);
    m_headerinfo = std::move(other.m_headerinfo);
    m_name = std::move(other.m_name);
    scope.commit(SheetChange(SheetChange::Everything));
    return *this;
}

void Sheetgrid::setSheetname(const QString &name)
{
    ChangeScope scope(m_changes);
    SheetChange change(SheetChange::Name);
    // Has to be read before m_name is overwritten; afterwards an observer could no longer learn
    // which sheet was renamed.
    change.oldName = m_name;
    m_name = name;
    change.sheet = name;
    scope.commit(change);
}

// Rows are checked here and count from 0 only; a negative row throws instead of counting from the
// end.
void Sheetgrid::setCell(qsizetype row, qsizetype column, const QVariant &value)
{
    ChangeScope scope(m_changes);
    Column &cells = data().column(column);
    if (row < 0 || row >= cells.size())
        throw IndexError(
            QStringLiteral("index %1 is out of bounds for axis 0 with size %2").arg(row).arg(cells.size()));
    const DType before = cells.dtype();
    cells.set(row, value);
    SheetChange change = SheetChange::cells(row, row, column, column);
    // Storing a value can change the dtype of the column. The change then names the whole column
    // besides the one cell, since a view that refreshes just the cell would keep showing the
    // others under the old type.
    if (cells.dtype() != before)
        change.merge(SheetChange::columnsAt({column}));
    scope.commit(change);
}

void Sheetgrid::setHeaderCell(qsizetype row, qsizetype column, const QVariant &value)
{
    ChangeScope scope(m_changes);
    Column &cells = htinfo().column(column);
    if (row < 0 || row >= cells.size())
        throw IndexError(
            QStringLiteral("index %1 is out of bounds for axis 0 with size %2").arg(row).arg(cells.size()));
    // Stores the value as it is given, whereas an entry written through a TvnSeriers is turned
    // into text first.
    cells.set(row, value);
    scope.commit(SheetChange(SheetChange::Header));
}

void Sheetgrid::assignColumns(const QStringList &keys, std::vector<Column> columns)
{
    if (qsizetype(columns.size()) != keys.size())
        throw ValueError(QStringLiteral("Columns must be same length as key"));
    // The first loop checks each key and length before the second one replaces a column, so a
    // failure leaves the frame unchanged and tells nothing. When a key is given twice, the later
    // column wins.
    Frame &df = data();
    QList<qsizetype> positions;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const qsizetype pos = df.columnPosition(QVariant(keys[i]));
        if (pos < 0)
            throw KeyError(pyRepr(QVariant(keys[i])));
        if (columns[size_t(i)].size() != df.rowCount())
            throw ValueError(QStringLiteral("Length of values (%1) does not match length of index (%2)")
                                 .arg(columns[size_t(i)].size())
                                 .arg(df.rowCount()));
        positions << pos;
    }
    ChangeScope scope(m_changes);
    for (qsizetype i = 0; i < positions.size(); ++i)
        df.column(positions[i]) = std::move(columns[size_t(i)]);
    scope.commit(SheetChange::columnsAt(positions));
}

void Sheetgrid::setFitdata(std::optional<FitArray> newfitdata)
{
    ChangeScope scope(m_changes);
    fitdata = std::move(newfitdata);
    scope.commit(SheetChange(SheetChange::Info));
}

void Sheetgrid::init(const SheetData &data, const HeaderData &htinfo)
{
    // Without data neither table is built, and data() and htinfo() throw until one is set.
    if (data.isNone())
        return;
    const QVariantList names = builddf(data);
    if (!htinfo.isNone()) {
        try {
            buildht(htinfo);
        } catch (const std::exception &) {
            // An unusable header table is replaced by the default one without a word.
            buildemptyht(names);
        }
    } else {
        buildemptyht(names);
    }
    // Comes last because it needs both tables. It drops the frame's own labels, which live on only
    // in the Name row of a default header; a header that was passed in brings its own names.
    resetcolumns();
}

// Anything but a dict is passed over silently; the constructor has already refused everything
// except a dict or None.
void Sheetgrid::mergeAttrinfo(const QVariant &attrinfo)
{
    if (Dict::isDict(attrinfo))
        m_attrinfo->update(attrinfo.value<Dict>());
}

QVariantList Sheetgrid::builddf(const SheetData &data)
{
    ChangeScope scope(m_changes);
    if (data.isNone())
        throw ValueError(QStringLiteral("DataFrame constructor not properly called!"));
    // A reference to the input's frame, not a copy, so relabelling it below is visible to whoever
    // shares that frame.
    Frame &given = *data.frame();
    if (data.isFrame() && given.columns().isMulti()) {
        // Flatten multi-level labels in the given frame itself: the levels joined with "_".
        QVariantList flat;
        // All labels are joined before setColumns runs, so a part that is not a string throws
        // while the frame still has its old labels. The parts "a" and "b" become "a_b".
        for (const QVariant &label : given.columnLabels()) {
            QStringList parts;
            for (const QVariant &part : label.toList()) {
                if (pyKind(part) != PyKind::Str)
                    throw TypeError(QStringLiteral("sequence item %1: expected str instance, %2 found")
                                        .arg(parts.size())
                                        .arg(pyTypeName(part)));
                parts << part.toString();
            }
            flat << parts.join(QLatin1Char('_'));
        }
        given.setColumns(Index::fromValues(flat));
    }
    // From here on the sheet works on its own copy, so resetting the row index leaves the given
    // frame alone.
    m_dfdata = std::make_shared<Frame>(given);
    resetindex();
    QVariantList names;
    if (data.isFrame()) {
        // Read after the flattening, so multi-level labels arrive here in joined form. The names
        // are returned because resetcolumns will replace the labels in the frame.
        names = given.columnLabels();
    } else {
        for (qsizetype c = 0; c < m_dfdata->columnCount(); ++c)
            names << QStringLiteral("col%1").arg(c);
    }
    scope.commit(SheetChange(SheetChange::Data));
    return names;
}

void Sheetgrid::buildemptyht(const std::optional<QVariantList> &cols)
{
    ChangeScope scope(m_changes);
    const qsizetype n = data().columnCount();
    // Needs exactly one name per column. Four header rows of unequal length would make no table,
    // and the message is the one numpy gives for such input.
    if (!cols || cols->size() != n)
        throw ValueError(QStringLiteral("setting an array element with a sequence. The requested array has an "
                                        "inhomogeneous shape after 1 dimensions."));
    QVariantList names, labels, units, types;
    for (qsizetype c = 0; c < n; ++c) {
        names << pyU20((*cols)[c]);
        labels << QStringLiteral("None");
        units << QString();
        types << pyU20(data().column(c).dtypeName());
    }
    if (n == 0) {
        // Four rows without columns.
        std::vector<Column> none;
        // With no columns to supply a length, the index alone gives the table its four rows, which
        // buildht insists on.
        Frame ht(std::move(none), Index::fromValues({}), Index::range(4));
        buildht(HeaderData(std::move(ht)));
        return;
    }
    buildht(HeaderData(QList<QVariantList>{names, labels, units, types}));
}

void Sheetgrid::buildht(const HeaderData &htinfo)
{
    ChangeScope scope(m_changes);
    m_headerinfo = std::make_shared<Frame>(htinfo.toFrame());
    // the table is in place before it is checked (the constructor falls back to a default table
    // on a failed check): the observers hear of it either way
    scope.commit(SheetChange(SheetChange::Header));
    // Columns are matched to the data by position: whatever labels the given header had are
    // replaced, so three columns become A, B and C.
    m_headerinfo->setColumns(Index::fromStrings(firstKeys(m_headerinfo->columnCount())));
    if (m_headerinfo->rowCount() != 4)
        throw ValueError(QStringLiteral("Length mismatch: Expected axis has %1 elements, new values have 4 elements")
                             .arg(m_headerinfo->rowCount()));
    // Rows go by position as well: the first row becomes Name even if the given table called it
    // something else.
    m_headerinfo->setIndex(Index::fromStrings(headerRows()));
    islegalht();
}

// Compares the column counts only. That is enough here because both tables get their keys by
// position.
void Sheetgrid::islegalht() const
{
    if (htinfo().columnCount() != data().columnCount())
        throw ValueError(QStringLiteral("not the same shape"));
}

void Sheetgrid::resetcolumns()
{
    ChangeScope scope(m_changes);
    // One set of keys goes to both tables, because liveColumn looks up the data and the header
    // entries of a column by the same key.
    const Index keys = Index::fromStrings(firstKeys(data().columnCount()));
    data().setColumns(keys);
    htinfo().setColumns(keys);
    scope.commit(SheetChange(SheetChange::ColumnSet | SheetChange::Header));
}

void Sheetgrid::resetindex()
{
    ChangeScope scope(m_changes);
    data().resetIndex(true);
    scope.commit(SheetChange(SheetChange::Rows));
}

// ---------------------------------------------------------------------------------------------
// Members

Frame &Sheetgrid::data()
{
    // Cells changed through the returned reference are not announced. A caller that writes opens a
    // ChangeScope and commits the change itself, as setCell does.
    if (!m_dfdata)
        throw Error(QStringLiteral("the sheet has no data frame"));
    return *m_dfdata;
}

const Frame &Sheetgrid::data() const
{
    if (!m_dfdata)
        throw Error(QStringLiteral("the sheet has no data frame"));
    return *m_dfdata;
}

void Sheetgrid::setData(Frame newdf)
{
    setData(std::make_shared<Frame>(std::move(newdf)));
}

// Shares the frame with the caller and leaves the header table as it is. islegalht is not run, so
// the caller has to keep the keys and the column count of both tables in step.
void Sheetgrid::setData(std::shared_ptr<Frame> newdf)
{
    ChangeScope scope(m_changes);
    m_dfdata = std::move(newdf);
    scope.commit(SheetChange(SheetChange::Data));
}

Frame &Sheetgrid::htinfo()
{
    if (!m_headerinfo)
        throw Error(QStringLiteral("the sheet has no header table"));
    return *m_headerinfo;
}

const Frame &Sheetgrid::htinfo() const
{
    if (!m_headerinfo)
        throw Error(QStringLiteral("the sheet has no header table"));
    return *m_headerinfo;
}

void Sheetgrid::setHtinfo(std::shared_ptr<Frame> newht)
{
    if (!newht)
        throw TypeError(QStringLiteral("a header table is required"));
    // Done before the old table is given up, so a refused table leaves the sheet unchanged. This
    // relabels the caller's own table, which the sheet then shares. Its column keys are not
    // touched and must already match those of the data.
    newht->setIndex(Index::fromStrings(headerRows()));  // throws on a row count other than four
    ChangeScope scope(m_changes);
    m_headerinfo = std::move(newht);
    scope.commit(SheetChange(SheetChange::Header));
}

void Sheetgrid::setHtinfo(Frame newht)
{
    setHtinfo(std::make_shared<Frame>(std::move(newht)));
}

void Sheetgrid::setAttrinfo(const Dict &newattrinfo)
{
    ChangeScope scope(m_changes);
    // Merges instead of replacing: keys that newattrinfo lacks keep their values. Sheets made by
    // selectSharing hold the same dict and see the new values, but only this sheet's observers are
    // told.
    m_attrinfo->update(newattrinfo);
    scope.commit(SheetChange(SheetChange::Info));
}

Array2D Sheetgrid::values() const
{
    return data().toNumpy();
}

std::pair<qsizetype, qsizetype> Sheetgrid::shape() const
{
    return data().shape();
}

QStringList Sheetgrid::columns() const
{
    return data().columns().toStringList();
}

void Sheetgrid::setColumns(const QStringList &col)
{
    ChangeScope scope(m_changes);
    const Index keys = Index::fromStrings(col);
    data().setColumns(keys);
    // the frame is relabelled even when the header table refuses the keys: tell that much
    scope.commit(SheetChange(SheetChange::ColumnSet));
    htinfo().setColumns(keys);
    scope.commit(SheetChange(SheetChange::Header));
}

QVariantList Sheetgrid::index() const
{
    // The header labels come before the data rows, so data row r stands at position r + 4. A new
    // sheet with two rows gives Name, Label, Unit, dtype, 0, 1.
    QVariantList out = htinfo().index().toList();
    out.append(dataindex());
    return out;
}

QVariantList Sheetgrid::dataindex() const
{
    return data().index().toList();
}

QVariantList Sheetgrid::headerRow(int row) const
{
    const Frame &ht = htinfo();
    QVariantList out;
    out.reserve(ht.columnCount());
    for (qsizetype c = 0; c < ht.columnCount(); ++c)
        out << ht.at(row, c);
    return out;
}

void Sheetgrid::setHeaderRow(int row, const QVariant &values)
{
    ChangeScope scope(m_changes);
    Frame &ht = htinfo();
    const qsizetype n = ht.columnCount();
    // A list gives each column its own value, and its length is checked before the first write.
    // Anything else, a plain text included, fills the whole row.
    if (pyKind(values) == PyKind::List) {
        const QVariantList list = values.toList();
        if (list.size() != n)
            throw ValueError(QStringLiteral("Must have equal len keys and value when setting with an iterable"));
        for (qsizetype c = 0; c < n; ++c)
            ht.setAt(row, c, list[c]);
    } else {
        for (qsizetype c = 0; c < n; ++c)
            ht.setAt(row, c, values);
    }
    scope.commit(SheetChange(SheetChange::Header));
}

QVariantList Sheetgrid::dtypes() const
{
    return headerRow(3);
}

QVariantList Sheetgrid::xylabel() const
{
    return headerRow(1);
}

QVariantList Sheetgrid::names() const
{
    return headerRow(0);
}

QVariantList Sheetgrid::units() const
{
    return headerRow(2);
}

void Sheetgrid::setxylabel(const QStringList &keys, const QVariant &items)
{
    const PyKind kind = pyKind(items);
    if (kind != PyKind::Str && kind != PyKind::List)
        throw TypeError(QStringLiteral("'%1' object is not iterable").arg(pyTypeName(items)));
    const QVariantList labels = kind == PyKind::List ? items.toList() : QVariantList();
    // One text goes to every key. A list is paired with the keys and the shorter of the two ends
    // the loop, as zip does in Python: three keys with two labels write two.
    const qsizetype count = kind == PyKind::Str ? keys.size() : std::min(keys.size(), labels.size());
    // labels before a missing key stay written; each one is a header change the observers hear of
    ChangeScope scope(m_changes);
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype pos = data().columnPosition(keys[i]);
        if (pos < 0 || !htinfo().hasColumn(keys[i]))
            throw KeyError(keys[i]);
        TvnSeriers column = liveColumn(keys[i]);
        column.setXylabel(kind == PyKind::Str ? items : labels[i]);
    }
    scope.commit(SheetChange(SheetChange::Header));
}

namespace {
// nanmax/nanmin over every cell of a frame. Numeric frames are reduced column by column (no
// interleaved copy); others go through the interleaved array as numpy does.
QVariant reduceFrame(const Frame &df, bool wantMax)
{
    const DType type = df.interleavedType();
    // An empty frame is not plain either, so it goes to reduceCells, which throws the error for
    // zero-size arrays.
    bool plain = df.columnCount() > 0 && df.rowCount() > 0 && (type == DType::Float64 || type == DType::Int64);
    // The common type does not prove that each column is float or integer itself, so the columns
    // are tested one by one.
    for (const Column &c : df.columnList())
        plain = plain && (c.dtype() == DType::Float64 || c.dtype() == DType::Int64);
    if (!plain)
        return reduceCells(df.toNumpy().cells, true, wantMax);
    QVariant best;
    for (const Column &c : df.columnList()) {
        const QVariant part = reduceCells(c, true, wantMax);
        if (type == DType::Float64) {
            // In a frame that mixes floats and integers the integer results are compared as
            // doubles, the type the interleaved array would have.
            const double x = part.toDouble(), b = best.isValid() ? best.toDouble() : std::nan("");
            // A column with only missing values yields NaN, which may stand as the first result
            // but gives way to any number and never replaces one: the parts NaN, 3, NaN end as 3.
            if (!best.isValid() || std::isnan(b) || (!std::isnan(x) && (wantMax ? x > b : x < b)))
                best = x;
        } else if (!best.isValid() ||
                   (wantMax ? part.toLongLong() > best.toLongLong() : part.toLongLong() < best.toLongLong())) {
            best = part;
        }
    }
    return best;
}
}  // namespace

QVariant Sheetgrid::max() const
{
    return reduceFrame(data(), true);
}

QVariant Sheetgrid::min() const
{
    return reduceFrame(data(), false);
}

namespace {
qsizetype listPosition(qsizetype index, qsizetype n)
{
    // Follows Python's list indexing: with n = 4, -1 gives 3 and -4 gives 0, while 4 and -5 throw.
    if (index < -n || index >= n)
        throw IndexError(QStringLiteral("list index out of range"));
    return index < 0 ? index + n : index;
}
}  // namespace

qsizetype Sheetgrid::mapcoltoindex(const QString &col) const
{
    const qsizetype pos = columns().indexOf(col);
    if (pos < 0)
        throw ValueError(QStringLiteral("%1 is not in list").arg(pyRepr(col)));
    return pos;
}

QString Sheetgrid::mapindextocol(qsizetype index) const
{
    const QStringList keys = columns();
    return keys[listPosition(index, keys.size())];
}

QVariant Sheetgrid::mapindextoname(qsizetype index) const
{
    const QVariantList row = names();
    return row[listPosition(index, row.size())];
}

QVariant Sheetgrid::mapindextotype(qsizetype index) const
{
    const QVariantList row = dtypes();
    return row[listPosition(index, row.size())];
}

QVariant Sheetgrid::mapcoltoname(const QString &col) const
{
    // The position comes from the data frame and is then used on the header row, so both tables
    // must hold their columns in the same order.
    const qsizetype pos = mapcoltoindex(col);
    const QVariantList row = names();
    return row[listPosition(pos, row.size())];
}

QString Sheetgrid::mapnamettocol(const QVariant &name) const
{
    // Names need not be unique; the leftmost column with an equal name wins.
    const QVariantList row = names();
    for (qsizetype i = 0; i < row.size(); ++i)
        if (pyEqual(row[i], name))
            return mapindextocol(i);
    throw ValueError(QStringLiteral("%1 is not in list").arg(pyRepr(name)));
}

// ---------------------------------------------------------------------------------------------
// Subscript

TvnSeriers Sheetgrid::liveColumn(const QString &key) const
{
    const Frame &df = data();
    // The key is not checked here: each caller has made sure that it exists before asking for the
    // record.
    const qsizetype pos = df.columnPosition(key);
    TvnSeriers out(Series(df.column(pos), df.index(), key), m_headerinfo, key);
    // The record keeps only a weak reference to the hub, so it can outlive the sheet; setEntry
    // finds out whether the notifier is still there.
    out.m_sheetChanges = m_changes.hub();
    return out;
}

void Sheetgrid::checkKeys(const QVariantList &item) const
{
    // Only texts pass, so an integer position is refused even if there is a column at that place.
    // An empty list passes and selects no columns.
    const QStringList keys = columns();
    for (const QVariant &k : item)
        if (pyKind(k) != PyKind::Str || !keys.contains(k.toString()))
            notExisted(k);
}

Sheetgrid Sheetgrid::selectSharing(const QVariantList &item) const
{
    // Data and header become new frames, but the attributes remain the same object as in this
    // sheet. The sheet's name and fit data are not carried over.
    Sheetgrid out(ShareAttrinfo{}, m_attrinfo);
    out.m_dfdata = std::make_shared<Frame>(data().select(item));
    out.m_headerinfo = std::make_shared<Frame>(htinfo().select(item));
    return out;
}

SheetItem Sheetgrid::operator[](const QVariant &item) const
{
    const PyKind kind = pyKind(item);
    if (kind == PyKind::Str && columns().contains(item.toString()))
        return SheetItem(liveColumn(item.toString()));
    if (kind == PyKind::List) {
        const QVariantList list = item.toList();
        checkKeys(list);
        return SheetItem(selectSharing(list));
    }
    // An unknown text or a value of another kind gives an empty item without an error, whereas an
    // unknown key inside a list throws in checkKeys.
    return SheetItem();
}

Sheetgrid Sheetgrid::getitem(const QVariantList &item, bool _copy) const
{
    checkKeys(item);
    Sheetgrid out = selectSharing(item);
    if (_copy)
        return out.deepcopy();
    return out;
}

TvnSeriers Sheetgrid::getcolitem(const QVariant &item, bool _copy, bool dropna) const
{
    if (pyKind(item) != PyKind::Str || !columns().contains(item.toString()))
        notExisted(item);
    TvnSeriers out = liveColumn(item.toString());
    // Copying cuts the link to the header table. Without it the record stays live, and its header
    // entries still write into this sheet, even after dropna.
    if (_copy)
        out = out.deepcopy();
    if (dropna)
        out.dropna();
    return out;
}

// ---------------------------------------------------------------------------------------------
// Text form and names

QString Sheetgrid::toString() const
{
    // Tests the pointers itself instead of calling data() and htinfo(), which throw, so a sheet
    // without tables can be printed too.
    const QString df = m_dfdata ? m_dfdata->toString() : QStringLiteral("None");
    const QString ht = m_headerinfo ? m_headerinfo->toString() : QStringLiteral("None");
    // All three texts go into one arg call, which fills the places in a single pass; with chained
    // calls a "%2" inside the data would be taken for a place.
    return QStringLiteral("{'data': %1, 'htinfo': %2, 'attrinfo': %3}").arg(df, ht, pyRepr(m_attrinfo->toVariant()));
}

QString Sheetgrid::yeildname(const QString &basename) const
{
    const QVariantList taken = names();
    const QStringList keys = columns();
    auto isTaken = [&](const QString &candidate) {
        // A candidate must differ from the column keys as well as from the names, so the basename
        // "A" is refused in any sheet that has a column A.
        if (keys.contains(candidate))
            return true;
        for (const QVariant &n : taken)
            if (pyKind(n) == PyKind::Str && n.toString() == candidate)
                return true;
        return false;
    };
    QString candidate = basename;
    int counter = 0;
    // The suffix goes onto the last candidate, not onto basename, and the counter grows each time:
    // with "x" and "x_0" taken the result is "x_0_1".
    while (isTaken(candidate))
        candidate = QStringLiteral("%1_%2").arg(candidate).arg(counter++);
    return candidate;
}

}  // namespace tvn
