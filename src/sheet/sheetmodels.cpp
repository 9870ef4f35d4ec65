/*
 * Feeds the workbook's sheet in view to Qt's views: a paged grid of cells, a four-row column
 * header and the list of sheet names. The models subscribe to the workbook's changes and refresh
 * from it. They do not write to it when a cell is edited: models and delegates emit signals
 * describing the edit, and the new state comes back through a refresh. Delegates pick editors by a
 * column's recorded type, which can differ from the type its data is stored in.
 */
#include "sheet/sheetmodels.h"

#include <algorithm>

#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPainter>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTextDocument>

#include "base/pyrepr.h"
#include "sheet/celleditors.h"
#include "sheet/sheetclipboard.h"

Q_LOGGING_CATEGORY(lcSheetModels, "tvn.sheet.models")

namespace tvn::sheet {

// Qt renders a tooltip as rich text when it looks like markup, so a cell holding "<b>x</b>" would
// show a bold x. Such text is escaped and wrapped, and the pre style keeps its spaces and line
// breaks.
QString plainToolTip(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style='white-space:pre'>%1</p>").arg(text.toHtmlEscaped());
}

namespace {

// The sheet in view, or null when the workbook shows none or it holds no frame.
const Sheetgrid *sheetInView(const TvnTbModel &book)
{
    if (!book.hasCurrentdataindex())
        return nullptr;
    // Two things can be missing: the entry itself, or the sheet the entry points to.
    const auto *found = book.find(book.currentdataindex());
    if (!found || !*found)
        return nullptr;
    return found->get();
}

// Decides whether a view of the current sheet has to react. A changed sheet list or current sheet
// concerns it in any case; otherwise the change must name the sheet in view, or name none, which
// counts as touching whichever sheet is shown.
bool touchesSheetInView(const TvnTbModel &book, const SheetChange &change)
{
    if (change.parts & (SheetChange::SheetList | SheetChange::Current))
        return true;
    return book.hasCurrentdataindex() && (change.sheet.isEmpty() || change.sheet == book.currentdataindex());
}

}  // namespace

// --- Gridsource -------------------------------------------------------------------------------

Gridsource::Gridsource(std::shared_ptr<TvnTbModel> workbook, QObject *parent)
    : QAbstractTableModel(parent), m_book(std::move(workbook))
{
    // a log starts with its title (appendlog would put two line feeds before it)
    if (m_book->tvnlog.isEmpty())
        m_book->tvnlog = QStringLiteral("## <center>Analysis report</center>\n");
    // The cache is filled before subscribing, so changed() finds a complete state from its first
    // call.
    cache();
    m_subscription = m_book->changes().subscribe([this](const SheetChange &change) { changed(change); });
}

qsizetype Gridsource::sheetRows() const
{
    return m_sheetRows;
}

// Rounds up: with pages of 500 rows, 500 rows make 1 page, 501 make 2, and an empty sheet has 0.
qsizetype Gridsource::groups() const
{
    return (m_sheetRows + ROW_BATCH_COUNT - 1) / ROW_BATCH_COUNT;
}

// Rebuilds what data() reads: raw pointers to the frame and its columns, the recorded types and
// the bounds of the page. The pointers refer to storage owned by the workbook, so this has to run
// after a change to that storage and before the next read through them.
void Gridsource::cache()
{
    const Sheetgrid *sheet = sheetInView(*m_book);
    m_frame = sheet && sheet->hasData() ? &sheet->data() : nullptr;
    m_sheet = sheet ? m_book->currentdataindex() : QString();
    m_sheetRows = m_frame ? m_frame->rowCount() : 0;
    // A page index left behind by fewer rows, or none at all, must not address a missing page.
    currentgroup = int(std::clamp<qsizetype>(currentgroup, 0, std::max<qsizetype>(groups() - 1, 0)));
    m_offset = qsizetype(currentgroup) * ROW_BATCH_COUNT;
    // The last page may be short: with pages of 500, 1001 rows on page 2 give offset 1000 and 1
    // row. An empty sheet gives 0.
    m_rows = std::clamp<qsizetype>(m_sheetRows - m_offset, 0, ROW_BATCH_COUNT);
    m_columns.clear();
    m_types.clear();
    // Recorded types are gathered apart from the columns, because a sheet without a frame may
    // still have them and the two lists may differ in length.
    if (sheet)
        for (const QVariant &t : sheet->dtypes())
            m_types << pyStr(t);
    if (m_frame) {
        m_columns.reserve(size_t(m_frame->columnCount()));
        for (qsizetype c = 0; c < m_frame->columnCount(); ++c)
            m_columns.push_back(&m_frame->column(c));
    }
}

// viewdatachanged goes out after the cache is new but before endResetModel(), so its direct
// receivers see the new sheet while the attached views still wait for the end of the reset.
void Gridsource::reset()
{
    beginResetModel();
    cache();
    emit viewdatachanged(m_sheet, true);
    endResetModel();
}

// Chooses the cheapest refresh that is still correct: nothing, a dataChanged for the affected
// cells, or a full reset. A reset costs the views their selection and open editors, so it is kept
// for changes of shape, sheet or sheet list.
void Gridsource::changed(const SheetChange &change)
{
    if (!touchesSheetInView(*m_book, change))
        return;
    // True when no part outside these four is set, which means the cell storage is as it was.
    if ((change.parts & ~(SheetChange::Header | SheetChange::Info | SheetChange::Log | SheetChange::Name)) == 0) {
        // a type recorded anew changes how its cells read
        if (change.has(SheetChange::Header) && m_rows > 0 && !m_columns.empty()) {
            // The old types are copied first, as cache() overwrites them. A header change that
            // leaves the types alone, such as a new unit, repaints nothing.
            const QStringList before = m_types;
            cache();
            if (m_types != before)
                emit dataChanged(index(0, 0), index(int(m_rows) - 1, int(m_columns.size()) - 1));
        }
        return;
    }
    const bool inPlace = !change.reshaped() && !(change.parts & (SheetChange::SheetList | SheetChange::Current));
    // Without columns there is no valid index to hand to dataChanged, so the model resets instead.
    if (!inPlace || m_columns.empty()) {
        reset();
        return;
    }
    // Cells or columns written in place: the storage may have moved (a column changed type).
    cache();
    // Starts with the whole page. That range stands when whole columns were written, or when the
    // change carries no cell range.
    qsizetype r0 = 0, r1 = m_rows - 1, c0 = 0, c1 = qsizetype(m_columns.size()) - 1;
    if (!change.has(SheetChange::Columns) && change.has(SheetChange::Cells)) {
        // Sheet rows become page rows, cut to the page. With offset 1000, a change to rows 990 ..
        // 1010 gives r0 = max(-10, 0) = 0 and r1 = 10, or the last row if the page is shorter.
        r0 = std::max(change.firstRow - m_offset, qsizetype(0));
        r1 = std::min(change.lastRow - m_offset, m_rows - 1);
        c0 = std::max(change.firstColumn, qsizetype(0));
        c1 = std::min(change.lastColumn, c1);
    }
    // A change that lies on another page leaves an empty range: row 10 seen from offset 1000 gives
    // r1 = -990, and nothing is emitted.
    if (r0 <= r1 && c0 <= c1)
        emit dataChanged(index(int(r0), int(c0)), index(int(r1), int(c1)));
}

int Gridsource::rowCount(const QModelIndex &parent) const
{
    // A table has no children, so a valid parent, which is a cell, has to report 0 rows; Qt's
    // model contract asks for it.
    return parent.isValid() ? 0 : int(m_rows);
}

int Gridsource::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant Gridsource::data(const QModelIndex &index, int role) const
{
    // The bounds are tested against the cache, since an index made before a refresh can point
    // beyond the rows or columns there are now.
    if (!index.isValid() || index.row() >= m_rows || index.column() >= qsizetype(m_columns.size()))
        return {};
    const Column &column = *m_columns[size_t(index.column())];
    // The view counts rows from the top of the page, the column from the top of the sheet.
    const qsizetype row = m_offset + index.row();
    switch (role) {
    case Qt::DisplayRole:
        // The text depends on the recorded type as well as on the stored value. value() gives an
        // empty type name where none is recorded for the column.
        return sheet::sheetclip::displayText(column, row, m_types.value(index.column()));
    case Qt::ToolTipRole:
        return plainToolTip(sheet::sheetclip::displayText(column, row, m_types.value(index.column())));
    case Qt::EditRole:
        // the full value, so an edit does not round what it leaves alone
        return sheet::sheetclip::copyText(column, row);
    default:
        return {};
    }
}

QVariant Gridsource::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical) {
        if (!m_frame || section < 0 || section >= m_rows)
            return {};
        const Index &labels = m_frame->index();
        // A range index stores no labels, so the label is computed: start 10, step 2, offset 500
        // and section 3 give 10 + 503 * 2 = 1016.
        if (labels.isRange())
            return QString::number(labels.rangeStart() + (m_offset + section) * labels.rangeStep());
        return pyStr(labels.at(m_offset + section));
    }
    return section < qsizetype(m_columns.size()) ? QVariant(iter_all_strings::keyAt(section)) : QVariant();
}

Qt::ItemFlags Gridsource::flags(const QModelIndex &index) const
{
    // The root is no cell: Qt's item views take it only as a drop target, and a root that could
    // be edited or selected breaks their model contract.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDropEnabled;
}

// --- HeadeTBModel ------------------------------------------------------------------------------

HeadeTBModel::HeadeTBModel(std::shared_ptr<TvnTbModel> workbook, QObject *parent)
    : QAbstractTableModel(parent), m_book(std::move(workbook))
{
    reset();
    // Reacts to less than the grid does: cells written in place do not alter the header, so they
    // cause no reset here.
    m_subscription = m_book->changes().subscribe([this](const SheetChange &change) {
        if (touchesSheetInView(*m_book, change) &&
            (change.parts & (SheetChange::Header | SheetChange::ColumnSet | SheetChange::Columns |
                             SheetChange::SheetList | SheetChange::Current)))
            reset();
    });
}

// Copies the header's texts as strings, so unlike the grid this model keeps no pointer into the
// workbook between resets.
void HeadeTBModel::reset()
{
    beginResetModel();
    m_keys.clear();
    // Four rows exist even without a header, which lets other methods index m_rows freely; the
    // columns are counted by m_keys.
    m_rows.assign(4, {});
    const Sheetgrid *sheet = sheetInView(*m_book);
    if (sheet && sheet->hasHeader()) {
        const Frame &ht = sheet->htinfo();
        const qsizetype n = ht.columnCount();
        m_keys = iter_all_strings(n).toList();
        for (int r = 0; r < 4 && r < ht.rowCount(); ++r) {
            m_rows[size_t(r)].reserve(n);
            for (qsizetype c = 0; c < n; ++c) {
                const QVariant v = ht.at(r, c);
                m_rows[size_t(r)] << (v.isNull() ? QString() : v.toString());
            }
        }
        // Rows the header frame lacks are padded with empty strings, so a column below
        // m_keys.size() is valid in all four.
        for (auto &row : m_rows)
            row.resize(n);
    }
    endResetModel();
}

int HeadeTBModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 4;
}

int HeadeTBModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_keys.size());
}

QVariant HeadeTBModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= 4 || index.column() >= m_keys.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::ToolTipRole: {
        // headerRow() turns the row shown into the row stored. The two orders differ, and a
        // negative result means the row has nothing stored and reads as empty.
        const int r = headerRow(index.row());
        const QString text = r < 0 ? QString() : m_rows[size_t(r)][index.column()];
        return role == Qt::ToolTipRole ? plainToolTip(text) : text;
    }
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case Qt::BackgroundRole:
        // The fourth row, Func, takes input and stores no text, and has a colour of its own.
        return QColor(index.row() == 3 ? QStringLiteral("#caa0ff") : QStringLiteral("#D2B48C"));
    default:
        return {};
    }
}

QVariant HeadeTBModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical) {
        // the same in every language
        static const QStringList rowindex{QStringLiteral("Name"), QStringLiteral("Unit"), QStringLiteral("Type"),
                                          QStringLiteral("Func")};
        return section >= 0 && section < 4 ? QVariant(rowindex[section]) : QVariant();
    }
    if (section < 0 || section >= m_keys.size())
        return {};
    // The text comes from stored row 1, without going through headerRow(). Key "A" with text "x"
    // reads "A [x]", and the word "None" leaves the bare key.
    const QString &label = m_rows[1][section];
    return label == u"None" ? m_keys[section] : QStringLiteral("%1 [%2]").arg(m_keys[section], label);
}

// Checks the text and announces the edit; the model does not change its own strings. A false
// result means the edit was refused, while true also covers a text that was the same already.
bool HeadeTBModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= 4 || index.column() >= m_keys.size())
        return false;
    const QString text = value.toString();
    // both join names and units in the stored column records
    if (text.contains(u',') || text.contains(u'+')) {
        qCWarning(lcSheetModels) << "',' or '+' is Internally reserved symbols of Unit and name!";
        return false;
    }
    // Has to come before the duplicate test: a column's own name is in m_rows[0], so confirming it
    // unchanged would be refused as taken.
    if (text == data(index, Qt::DisplayRole).toString())
        return true;
    if (index.row() == 0 && m_rows[0].contains(text)) {
        qCWarning(lcSheetModels) << "This name is already existed";
        return false;
    }
    if (role != Qt::EditRole)
        return false;
    try {
        // Directly connected receivers run inside this emit, so an exception from writing the edit
        // lands in the handler below and the edit is reported as refused.
        emit datachanged({index.row(), index.column(), text});
        // Reads the header back from the workbook, so the view shows what was stored and not what
        // was typed.
        reset();
    } catch (const std::exception &e) {
        qCWarning(lcSheetModels).noquote() << "column information:" << e.what();
        return false;
    }
    return true;
}

Qt::ItemFlags HeadeTBModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled |
           Qt::ItemIsDropEnabled;
}

// --- ListModel ---------------------------------------------------------------------------------

ListModel::ListModel(std::shared_ptr<TvnTbModel> workbook, QObject *parent)
    : QAbstractListModel(parent), m_book(std::move(workbook)), m_names(m_book->datalist())
{
    // The names are a copy, renewed when the sheet list or a sheet's name changes; edits of a
    // sheet's content leave the list alone.
    m_subscription = m_book->changes().subscribe([this](const SheetChange &change) {
        if (change.parts & (SheetChange::SheetList | SheetChange::Name))
            reset();
    });
}

void ListModel::reset()
{
    beginResetModel();
    m_names = m_book->datalist();
    endResetModel();
}

int ListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_names.size());
}

QVariant ListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_names.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return m_names[index.row()];
    if (role == Qt::ToolTipRole)
        return plainToolTip(m_names[index.row()]);
    return {};
}

Qt::ItemFlags ListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Rows can be dragged out but take no drops, unlike the cells of the two tables.
    return Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

// Sends the old and the new name and returns true at once. m_names keeps the old name until the
// workbook reports the change and reset() runs.
bool ListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    (void)role;  // a name is a name whichever role brings it
    if (!index.isValid() || index.row() >= m_names.size())
        return false;
    const QString name = value.toString();
    // The row's own name is in the list too, so confirming a name unchanged ends here with false
    // and emits nothing.
    if (m_names.contains(name)) {
        qCWarning(lcSheetModels) << "New Sheet Name is Exist!";
        return false;
    }
    // The list's editor keeps typed names to identifiers; any other caller may give a name the
    // workbook holds, as long as it is not empty and does not start with a digit.
    if (name.isEmpty() || name.front().isDigit()) {
        qCWarning(lcSheetModels) << "(None, empty, preffix with number) string is not supporting!";
        return false;
    }
    emit editsignal(m_names[index.row()], name);
    return true;
}

// --- Delegates ---------------------------------------------------------------------------------

namespace {

// The cell's stored value at (sheet row, column) of the sheet in view.
QVariant cellValue(const Gridsource &model, const QModelIndex &index)
{
    // The index counts within the page; realindex() turns it into a position in the whole sheet.
    const auto [row, col] = model.realindex(index.row(), index.column());
    return model.model()->viewdata().at(row, col);
}

// An empty name means no type is recorded for the column, and editorFor() then falls through to
// the text editor.
QString recordedType(const Gridsource &model, qsizetype column)
{
    const QVariantList types = model.model()->dtypes();
    return column < types.size() ? pyStr(types.at(column)) : QString();
}

bool missingCell(const Column &column, qsizetype row)
{
    return column.isNull(row);
}

bool emptyTextCell(const Column &column, qsizetype row)
{
    // Object columns hold variants that can be strings; the test keeps objects() from being called
    // on a column stored in another way.
    if (column.dtype() != DType::Object)
        return false;
    const QVariant &v = column.objects()[size_t(row)];
    return v.typeId() == QMetaType::QString && v.toString().isEmpty();
}

// Null tells a plain Qt editor from the typed ones, which share the CellEditor interface.
CellEditor *cellEditor(QWidget *w)
{
    return dynamic_cast<CellEditor *>(w);
}

}  // namespace

void EditDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->displayAlignment = Qt::AlignCenter;
}

// Missing cells and empty texts would both look blank, so they are filled with different colours:
// grey for missing, tan for an empty text. Other cells get the standard painting.
void EditDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    if (const auto *grid = qobject_cast<const Gridsource *>(index.model())) {
        // Reads the frame through the workbook and not through data(), because the display text
        // alone does not tell a missing value from a text. The bounds test covers an index that no
        // longer fits the frame.
        const auto [row, col] = grid->realindex(index.row(), index.column());
        const Frame &frame = grid->model()->viewdata();
        if (col < frame.columnCount() && row < frame.rowCount()) {
            const Column &column = frame.column(col);
            const bool missing = missingCell(column, row);
            if (missing || emptyTextCell(column, row)) {
                painter->fillRect(option.rect, missing ? QColor(Qt::gray) : QColor(QStringLiteral("#D2B48C")));
                // Returning early skips the standard painting, which would have drawn the focus
                // frame, so it is drawn here.
                if (option.state & QStyle::State_HasFocus) {
                    QStyleOptionFocusRect focus;
                    focus.QStyleOption::operator=(option);
                    focus.rect = option.rect;
                    QApplication::style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter);
                }
                return;
            }
        }
    }
    QStyledItemDelegate::paint(painter, option, index);
}

// Chooses the editor by the recorded type and returns it filled. The result is null in a single
// case, a column recorded as category whose data is not. With a null parent the caller owns the
// editor, as editOf() does.
QWidget *EditDelegate::editorFor(const Gridsource &model, const QModelIndex &index, QWidget *parent)
{
    const QString type = recordedType(model, index.column());
    QWidget *editor = nullptr;
    if (type == QLatin1String("float64")) {
        editor = new FloatEditer(parent);
    } else if (type == QLatin1String("int64")) {
        editor = new IntEditer(parent);
    } else if (type == QLatin1String("bool")) {
        editor = new BoolEditer(parent);
    } else if (type == QLatin1String("category")) {
        const auto [row, col] = model.realindex(index.row(), index.column());
        const Column &column = model.model()->viewdata().column(col);
        if (column.dtype() != DType::Category) {
            // the caller falls back to the plain editor, which has no typed reader and writes nothing
            qCWarning(lcSheetModels).noquote() << "cell editor: column" << iter_all_strings::keyAt(index.column())
                                               << "is recorded as category but its data is not categorical";
            return nullptr;
        }
        QVariantList categories;
        // The editor gets a copy of the category values, so it does not depend on the column while
        // it is open.
        const Column &cats = column.categories();
        for (qsizetype i = 0; i < cats.size(); ++i)
            categories << cats.at(i);
        editor = new CategoryEditer(categories, parent);
    }
    // text, date-times and other names
    if (!editor)
        editor = new ObjectEditer(parent);
    fillEditor(editor, model, index);
    return editor;
}

// Puts the start value into the editor and stores beside it what commitOf() needs later. An editor
// that is not a CellEditor is left untouched, and commitOf() then finds nothing to write.
void EditDelegate::fillEditor(QWidget *editor, const Gridsource &model, const QModelIndex &index)
{
    CellEditor *typed = cellEditor(editor);
    if (!typed)
        return;
    const auto [row, col] = model.realindex(index.row(), index.column());
    const QVariant old = cellValue(model, index);
    // These properties are set before anything can throw, so commitOf() has the old value and the
    // position even if the start value cannot be shown.
    editor->setProperty("tvnOldValue", old);
    // The position is that of the sheet, not of the page, so the edit goes to the right cell even
    // if the page changes while the editor is open.
    editor->setProperty("tvnAt", QVariantList{row, col});
    editor->setProperty("tvnColumnKey", iter_all_strings::keyAt(index.column()));
    const Column &column = model.model()->viewdata().column(col);
    try {
        if (missingCell(column, row)) {
            typed->setmissing();
        } else {
            // the editor starts from the value as the column's recorded type reads it (3.9 in a
            // column recorded int64 opens as 3, as it shows); a value that type cannot read (a
            // text) leaves the editor empty, so that confirming it unchanged writes nothing over it.
            // A type outside the editors' six opens empty as well.
            const QString type = recordedType(model, col);
            const QVariant start =
                HeaderviewDelegate::datatype().contains(type) ? sheetclip::recordedValue(old, type) : QVariant();
            if (start.isValid())
                typed->setvalue(start);
        }
        // a text editor closed as it opened writes nothing: its text would replace a number of a
        // column recorded under another name (float32, uint8) by a text of the same digits
        if (const auto *line = dynamic_cast<const ObjectEditer *>(editor))
            editor->setProperty("tvnStartText", line->text());
    } catch (const std::exception &e) {
        // the editor keeps its first state; nothing reaches the view
        qCWarning(lcSheetModels).noquote() << "cell editor:" << e.what();
    }
}

// Returns {old value, new value, {row, column}, "data"}, or an empty list when there is nothing to
// write. Reading 5 where the cell held 3 in row 1000, column 2 gives {3, 5, {1000, 2}, "data"}.
QVariantList EditDelegate::commitOf(const QWidget *editor)
{
    const CellEditor *typed = dynamic_cast<const CellEditor *>(editor);
    if (!typed)
        return {};
    QVariant value;
    try {
        value = typed->getvalue();
    } catch (const std::exception &) {
        return {};  // a text that does not convert drops the edit
    }
    const QVariant old = editor->property("tvnOldValue");
    const QVariant startText = editor->property("tvnStartText");
    // The property is missing on editors that are not text editors, and isValid() then skips the
    // test.
    if (startText.isValid() && value == startText)
        return {};
    // An unchanged value is dropped, so opening and closing an editor does not produce an edit.
    if (sameCellValue(old, value))
        return {};
    return {old, value, editor->property("tvnAt").toList(), QStringLiteral("data")};
}

// Gives the message for a typed text that cannot be read, or an empty string. It applies to line
// editors whose validator rejects the text, and the reason is whatever getvalue() throws; a text
// that still converts gives no message. The result reads like "B: " followed by the reason.
QString EditDelegate::refusalOf(const QWidget *editor)
{
    const auto *line = qobject_cast<const QLineEdit *>(editor);
    const CellEditor *typed = dynamic_cast<const CellEditor *>(editor);
    if (!line || !typed || line->hasAcceptableInput())
        return {};
    try {
        typed->getvalue();
    } catch (const std::exception &e) {
        // the field's name as the grid shows it, then the words of the failed reading, as the
        // forms refuse a typed number
        return editor->property("tvnColumnKey").toString() + QStringLiteral(": ") + QString::fromUtf8(e.what());
    }
    return {};
}

// Reports a refused text at the moment the user tries to leave the editor, by key or by focus, and
// then lets Qt go on as usual.
bool EditDelegate::eventFilter(QObject *object, QEvent *event)
{
    // The item view's own filter keeps the editor open on Enter and Tab, and drops the text when
    // the editor is left, whenever the text is not acceptable: without a word, the user saw a
    // comma typed on a German system do nothing.
    auto *editor = qobject_cast<QWidget *>(object);
    bool ends = false;
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<const QKeyEvent *>(event)->key();
        ends = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab || key == Qt::Key_Backtab;
    } else if (event->type() == QEvent::FocusOut && editor) {
        const QWidget *focus = QApplication::focusWidget();
        // Focus moving to a child of the editor, such as a popup inside it, is not leaving it. No
        // focus widget at all, as when another application comes to the front, does count.
        ends = !focus || (focus != editor && !editor->isAncestorOf(focus));
    }
    // The check comes before the base filter, which may commit and close the editor, so the text
    // is still there to be read.
    if (ends)
        if (const QString reason = refusalOf(editor); !reason.isEmpty()) {
            qCWarning(lcSheetModels).noquote() << "cell edit refused:" << reason;
            emit refusedSignal(reason);
        }
    return QStyledItemDelegate::eventFilter(object, event);
}

// Runs an edit without a view, over the same steps as a real one: make the editor, enter the text,
// ask commitOf(). setText() is not held back by the validator, so a text the user could not type
// is still judged by getvalue().
QVariantList EditDelegate::editOf(const Gridsource &model, const QModelIndex &index, const QString &typed)
{
    std::unique_ptr<QWidget> editor(editorFor(model, index, nullptr));
    if (!editor)
        return {};
    if (auto *line = qobject_cast<QLineEdit *>(editor.get()))
        line->setText(typed);
    else if (auto *box = qobject_cast<QComboBox *>(editor.get()))
        box->setCurrentIndex(box->findText(typed));
    return commitOf(editor.get());
}

// Typed editors exist for the grid's model. Any other model, or a null from editorFor(), gets Qt's
// standard editor.
QWidget *EditDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (const auto *grid = qobject_cast<const Gridsource *>(index.model()))
        if (QWidget *typed = editorFor(*grid, index, parent))
            return typed;
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void EditDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // filled when made: the view asks again after a reset, which must not overwrite what is typed
    if (!cellEditor(editor))
        QStyledItemDelegate::setEditorData(editor, index);
}

// The model argument goes unused: the edit leaves as a signal, and the grid shows the new value
// once the workbook reports the change.
void EditDelegate::setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &) const
{
    const QVariantList edit = commitOf(editor);
    if (!edit.isEmpty())
        emit const_cast<EditDelegate *>(this)->editeredSignal(edit);  // setModelData is const in Qt
}

QWidget *ListDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *line = new QLineEdit(parent);
    // A leading digit is refused, which agrees with ListModel::setData(). This pattern is
    // stricter, as it also bars spaces and letters beyond ASCII.
    static const QRegularExpression name(QStringLiteral("^[a-zA-Z_][a-zA-Z0-9_]*$"));
    line->setValidator(new QRegularExpressionValidator(name, line));
    return line;
}

void ListDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    const auto *list = qobject_cast<const ListModel *>(index.model());
    if (line && list && list->workbook())
        line->setText(list->workbook()->currentdataindex());
}

// Serves two purposes: the entries of the type box, in this order, and the set of types for which
// fillEditor() asks recordedValue(). Adding a name here changes both.
const QStringList &HeaderviewDelegate::datatype()
{
    static const QStringList types = {QStringLiteral("object"),  QStringLiteral("int64"),
                                      QStringLiteral("float64"), QStringLiteral("datetime64"),
                                      QStringLiteral("bool"),    QStringLiteral("category")};
    return types;
}

void HeaderviewDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->displayAlignment = Qt::AlignCenter;
    // Set after the base call, which fills the brush from the model's BackgroundRole, so this
    // colour replaces the one HeadeTBModel::data() returns.
    option->backgroundBrush = QColor(index.row() == 3 ? QStringLiteral("#caa0ff") : QStringLiteral("#946134"));
}

QWidget *HeaderviewDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    // Row 2 holds the type, which is picked from a list. The other rows take free text without a
    // validator and leave the checks to commitOf().
    if (index.row() == 2) {
        auto *box = new QComboBox(parent);
        box->addItems(datatype());
        return box;
    }
    return new QLineEdit(parent);
}

void HeaderviewDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QString text = index.data(Qt::EditRole).toString();
    if (auto *box = qobject_cast<QComboBox *>(editor)) {
        // a type recorded outside the list ("float32", "datetime64[ns]") is offered as it is, so
        // closing the editor unchanged converts nothing
        if (!text.isEmpty() && box->findText(text) < 0)
            box->addItem(text);
        // This box is not editable, so setCurrentText() can do no more than select an existing
        // entry. That is why an unlisted type has to be added first.
        box->setCurrentText(text);
    } else if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->setText(text);
}

// Turns a finished edit into the signal to send and its payload. The first value selects it: 0 for
// editeredSignal, 1 for updatetypesignal, 2 for funcsignal, and -1 for no edit. It emits nothing
// itself, so it can be called without an editor.
std::pair<int, QVariantList> HeaderviewDelegate::commitOf(const HeadeTBModel &model, const QModelIndex &index,
                                                          const QString &typed)
{
    const QString old = model.data(index, Qt::EditRole).toString();
    const int col = index.column();
    switch (index.row()) {
    case 0: {
        // The names are collected from the model as it stands, the edited column's own included.
        QStringList names;
        for (int c = 0; c < model.columnCount(); ++c)
            names << model.data(model.index(0, c), Qt::EditRole).toString();
        if (typed.isEmpty() || typed == old || names.contains(typed)) {
            qCWarning(lcSheetModels) << "This name is already existed or name is empty string";
            return {-1, {}};
        }
        return {0, {old, typed, QVariantList{0, col}, QStringLiteral("info")}};
    }
    // an unchanged unit and an empty formula are no edit: nothing is emitted, since an edit that
    // changes nothing would push an undo step and mark the sheet changed
    case 1:
        if (typed == old)
            return {-1, {}};
        // The payload says row 2 although the view shows the unit in row 1, so a receiver must not
        // take the number for a view row.
        return {0, {old, typed, QVariantList{2, col}, QStringLiteral("info")}};
    case 2:
        if (typed == old)
            return {-1, {}};
        // Changing column 1 from int64 to float64 gives {1, "int64", "float64"}; the old type goes
        // along with the new one.
        return {1, {col, old, typed}};
    case 3:
        if (typed.trimmed().isEmpty())
            return {-1, {}};
        // A formula has no old value to send. The text goes out untrimmed, since trimming serves
        // the blank test alone.
        return {2, {col, typed}};
    default:
        return {-1, {}};
    }
}

// Does not go through HeadeTBModel::setData(), so that method's refusal of ',' and '+' does not
// apply on this path. The model is needed for the old text and the existing names, and another
// kind of model is ignored.
void HeaderviewDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    const auto *ht = qobject_cast<const HeadeTBModel *>(model);
    if (!ht)
        return;
    QString typed;
    if (auto *box = qobject_cast<QComboBox *>(editor))
        typed = box->currentText();
    else if (auto *line = qobject_cast<QLineEdit *>(editor))
        typed = line->text();
    const auto [which, payload] = commitOf(*ht, index, typed);
    if (which == 0)
        emit const_cast<HeaderviewDelegate *>(this)->editeredSignal(payload);
    else if (which == 1)
        emit const_cast<HeaderviewDelegate *>(this)->updatetypesignal(payload);
    else if (which == 2)
        emit const_cast<HeaderviewDelegate *>(this)->funcsignal(payload);
}

}  // namespace tvn::sheet
