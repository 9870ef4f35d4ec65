// Commands that add, copy, rename or delete sheets, and those that put their result into a new
// sheet (queries, reshapes, sheets handed in, concatenations and merges).
#include <exception>

#include "base/dictread.h"
#include "base/errors.h"
#include "sheet/sheetcommands.h"

namespace tvn {

namespace {

std::optional<QStringList> optionalTexts(const Dict &d, const char *key)
{
    const QVariant *v = d.find(QString::fromLatin1(key));
    if (!v || isNone(*v))
        return std::nullopt;
    QStringList out;
    for (const QVariant &item : requireList(*v, key))
        out << item.toString();
    return out;
}

QStringList texts(const Dict &d, const char *key)
{
    QStringList out;
    for (const QVariant &item : requireList(requiredValue(d, key), key))
        out << item.toString();
    return out;
}

// Keyword arguments given as a record: every key must name a parameter.
void checkKeywords(const Dict &d, const QStringList &allowed, const char *function)
{
    for (const auto &[key, value] : d)
        if (!allowed.contains(key))
            throw TypeError(
                QStringLiteral("%1() got an unexpected keyword argument '%2'").arg(QString::fromLatin1(function), key));
}

QString errorText()
{
    try {
        throw;
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

}  // namespace

// --- AddEmptysheetcommand ------------------------------------------------------------------------

AddEmptysheetcommand::AddEmptysheetcommand(SheetCommandHost &host, int cols, int rows)
    : AddedSheetCommand(host, "AddEmptysheetcommand", QT_TRANSLATE_NOOP("AddEmptysheetcommand", "new sheet")),
      m_cols(cols), m_rows(rows)
{
}

void AddEmptysheetcommand::doRedo()
{
    addSheet([&] { return workbook().addnewsheet(m_newsheetname, m_cols, m_rows); });
    // the list's reset drops its selection, so the new row is selected after it
    m_host.reset();
    m_host.setselect(workbook().datalist().size() - 1);
}

void AddEmptysheetcommand::doUndo()
{
    removeAdded();
    m_host.reset();
}

// --- copysheet -----------------------------------------------------------------------------------

copysheet::copysheet(SheetCommandHost &host)
    : AddedSheetCommand(host, "copysheet", QT_TRANSLATE_NOOP("copysheet", "copy sheet"))
{
    recordSheet();
}

void copysheet::doRedo()
{
    reselect();
    // the proposed name is the copied sheet's own, which is taken: the copy gets the next name
    addSheet(
        [&] {
            auto copy = std::make_shared<Sheetgrid>(*workbook().at(m_sheetname));
            return workbook().addsheet(m_sheetname, std::move(copy));
        },
        m_sheetname);
    m_host.reset();
}

void copysheet::doUndo()
{
    removeAdded();
    m_host.reset();
}

// --- Updatesheetnamecommand ----------------------------------------------------------------------

Updatesheetnamecommand::Updatesheetnamecommand(SheetCommandHost &host, const QString &oldname, const QString &newname)
    : SheetCommand(host, "Updatesheetnamecommand", QT_TRANSLATE_NOOP("Updatesheetnamecommand", "sheet rename")),
      m_oldname(oldname), m_newname(newname)
{
}

namespace {

// The workbook's rename stores the renamed sheet last; the sheet keeps its row here, because every
// step re-selects its sheet by row.
bool renameInPlace(TvnTbModel &book, const QString &from, const QString &to)
{
    const qsizetype row = book.datalist().indexOf(from);
    if (!book.updatesheetname(from, to))
        return false;
    TvnTbModel::SheetItems items = book.sheetItems();
    const qsizetype now = book.datalist().indexOf(to);
    if (row >= 0 && now != row) {
        items.move(now, row);
        book.setSheets(items, book.currentName());
    }
    return true;
}

}  // namespace

void Updatesheetnamecommand::doRedo()
{
    m_flag = renameInPlace(workbook(), m_oldname, m_newname);
    m_host.reset();
}

void Updatesheetnamecommand::doUndo()
{
    m_flag = renameInPlace(workbook(), m_newname, m_oldname);
    m_host.reset();
}

// --- Deletesheetcommand --------------------------------------------------------------------------

Deletesheetcommand::Deletesheetcommand(SheetCommandHost &host, qsizetype sheetindex, const QString &sheetname)
    : SheetCommand(host, "Deletesheetcommand", QT_TRANSLATE_NOOP("Deletesheetcommand", "delete sheet"))
{
    m_sheetindex = sheetindex;
    m_sheetname = sheetname;
    workbook().at(sheetname);  // KeyError for a sheet the workbook does not hold
}

void Deletesheetcommand::doRedo()
{
    TvnTbModel &book = workbook();
    std::shared_ptr<Sheetgrid> sheet = book.at(m_sheetname);
    m_flag = book.deletesheet(m_sheetname);
    // the command holds the sheet itself: nothing is copied, and undo gives back this very sheet
    m_prevalve = std::move(sheet);
    m_host.reset();
    m_host.setselect(0);
}

void Deletesheetcommand::doUndo()
{
    TvnTbModel &book = workbook();
    TvnTbModel::SheetItems items = book.sheetItems();
    const qsizetype row = std::clamp<qsizetype>(m_sheetindex, 0, items.size());
    items.insert(row, {m_sheetname, m_prevalve});
    book.setSheets(items, book.currentName());
    m_host.reset();
    m_host.setselect(row);
}

qint64 Deletesheetcommand::heldBytes() const
{
    if (!m_prevalve)
        return 0;
    const std::shared_ptr<TvnTbModel> book = m_host.workbook();
    if (book && book->find(m_sheetname) && *book->find(m_sheetname) == m_prevalve)
        return 0;
    qint64 bytes = 0;
    for (const std::shared_ptr<Frame> &f : {m_prevalve->dataPtr(), m_prevalve->htinfoPtr()})
        if (f)
            for (const Column &c : f->columnList())
                bytes += columnBytes(c);
    return bytes;
}

// --- Queries and reshapes into a new sheet -------------------------------------------------------

Exprformcommand::Exprformcommand(SheetCommandHost &host, const QString &exper)
    : AddedSheetCommand(host, "Exprformcommand", QT_TRANSLATE_NOOP("Exprformcommand", "Data query")), m_exper(exper)
{
    recordSheet();
}

void Exprformcommand::doRedo()
{
    reselect();
    addSheet([&] { return workbook().exprform(m_exper); });
    if (m_flag)
        m_host.reset();
}

void Exprformcommand::doUndo()
{
    removeAdded();
    m_host.reset();
}

Pivotcommand::Pivotcommand(SheetCommandHost &host, std::optional<Dict> pivotinfo)
    : AddedSheetCommand(host, "Pivotcommand", QT_TRANSLATE_NOOP("Pivotcommand", "Pivot")),
      m_pivotinfo(std::move(pivotinfo))
{
    recordSheet();
}

void Pivotcommand::doRedo()
{
    reselect();
    addSheet([&] {
        if (!m_pivotinfo)
            throw TypeError(QStringLiteral("pivottable() needs its parameters"));
        const Dict &p = *m_pivotinfo;
        checkKeywords(p, {"values", "index", "columns", "aggfunc"}, "pivottable");
        return workbook().pivottable(texts(p, "values"), texts(p, "index"), texts(p, "columns"),
                                     readText(p, "aggfunc"));
    });
    m_host.reset();
    if (m_flag)
        m_host.setselect(workbook().datalist().indexOf(*m_newsheetname));
}

void Pivotcommand::doUndo()
{
    removeAdded();
    m_host.reset();
}

ValueCountcommand::ValueCountcommand(SheetCommandHost &host, qsizetype columnindex)
    : AddedSheetCommand(host, "ValueCountcommand", QT_TRANSLATE_NOOP("ValueCountcommand", "Value Count")),
      m_columnindex(columnindex)
{
    recordSheet();
}

void ValueCountcommand::doRedo()
{
    reselect();
    addSheet([&] { return workbook().valuecounts(m_columnindex); });
    m_host.reset();
    if (m_flag)
        m_host.setselect(workbook().datalist().indexOf(*m_newsheetname));
}

void ValueCountcommand::doUndo()
{
    removeAdded();
    m_host.reset();
}

UnPivotcommand::UnPivotcommand(SheetCommandHost &host, std::optional<Dict> unpivotinfo)
    : AddedSheetCommand(host, "UnPivotcommand", QT_TRANSLATE_NOOP("UnPivotcommand", "UnPivot")),
      m_unpivotinfo(std::move(unpivotinfo))
{
    recordSheet();
}

void UnPivotcommand::doRedo()
{
    reselect();
    addSheet([&] {
        if (!m_unpivotinfo)
            throw TypeError(QStringLiteral("unpivottable() needs its parameters"));
        const Dict &p = *m_unpivotinfo;
        checkKeywords(p, {"id_vars", "value_vars", "var_name", "value_name", "col_level", "ignore_index"},
                      "unpivottable");
        return workbook().unpivottable(optionalTexts(p, "id_vars"), optionalTexts(p, "value_vars"), p.value("var_name"),
                                       p.value("value_name", QStringLiteral("value")), p.value("col_level"),
                                       readBool(p, "ignore_index", true));
    });
    m_host.reset();
    if (m_flag)
        m_host.setselect(workbook().datalist().indexOf(*m_newsheetname));
}

void UnPivotcommand::doUndo()
{
    removeAdded();
    m_host.reset();
}

TimeSumcommand::TimeSumcommand(SheetCommandHost &host, double value)
    : AddedSheetCommand(host, "TimeSumcommand", QT_TRANSLATE_NOOP("TimeSumcommand", "timesum")), m_value(value)
{
    recordSheet();
}

void TimeSumcommand::doRedo()
{
    reselect();
    addSheet([&] { return workbook().mergetime(m_value); });
    m_host.reset();
}

void TimeSumcommand::doUndo()
{
    removeAdded();
    m_host.reset();
}

// --- Sheets handed in ----------------------------------------------------------------------------

AddDataSheet::AddDataSheet(SheetCommandHost &host, SheetData data, HeaderData htinfo)
    : AddedSheetCommand(host, "AddDataSheet", QT_TRANSLATE_NOOP("AddDataSheet", "add data")),
      // the sheet is built over a frame of our own: building relabels the frame it is given
      m_data(data.isNone()    ? SheetData()
             : data.isFrame() ? SheetData(Frame(*data.frame()))
                              : data),
      m_htinfo(std::move(htinfo))
{
}

void AddDataSheet::doRedo()
{
    addSheet([&] { return workbook().newsheetwithdata(m_data, m_htinfo, m_newsheetname); });
    m_host.reset();
}

void AddDataSheet::doUndo()
{
    removeAdded();
    m_host.reset();
}

Addsheetwithallinfocommand::Addsheetwithallinfocommand(SheetCommandHost &host, std::optional<QString> newsheetname,
                                                       const Sheetgrid &newItem)
    : Addsheetwithallinfocommand(host, "Addsheetwithallinfocommand",
                                 QT_TRANSLATE_NOOP("Addsheetwithallinfocommand", "add sheet"), std::move(newsheetname),
                                 newItem)
{
}

Addsheetwithallinfocommand::Addsheetwithallinfocommand(SheetCommandHost &host, const char *context, const char *text,
                                                       std::optional<QString> newsheetname, const Sheetgrid &newItem)
    : AddedSheetCommand(host, context, text), m_newItem(std::make_shared<Sheetgrid>(newItem))
{
    m_newsheetname = std::move(newsheetname);
}

void Addsheetwithallinfocommand::doRedo()
{
    addSheet([&] { return workbook().addsheet(m_newsheetname, m_newItem); });
    m_host.reset();
}

void Addsheetwithallinfocommand::doUndo()
{
    removeAdded();
    m_host.reset();
}

Addnewsheetfromclustercommand::Addnewsheetfromclustercommand(SheetCommandHost &host,
                                                             std::optional<QString> newsheetname,
                                                             const Sheetgrid &newItem)
    : Addsheetwithallinfocommand(host, "Addnewsheetfromclustercommand",
                                 QT_TRANSLATE_NOOP("Addnewsheetfromclustercommand", "add cluster sheet"),
                                 std::move(newsheetname), newItem)
{
}

Addcurvefitsheetcommand::Addcurvefitsheetcommand(SheetCommandHost &host, std::optional<QString> newsheetname,
                                                 const Sheetgrid &newItem)
    : Addsheetwithallinfocommand(host, "Addcurvefitsheetcommand",
                                 QT_TRANSLATE_NOOP("Addcurvefitsheetcommand", "add fit sheet"), std::move(newsheetname),
                                 newItem)
{
}

Covcommand::Covcommand(SheetCommandHost &host, const Sheetgrid &newItem, std::optional<QString> newsheetname)
    : Addsheetwithallinfocommand(host, "Covcommand", QT_TRANSLATE_NOOP("Covcommand", "covariance"),
                                 std::move(newsheetname), newItem)
{
}

// --- Combined sheets -----------------------------------------------------------------------------

Concatcommand::Concatcommand(SheetCommandHost &host, const Dict &parm)
    : AddedSheetCommand(host, "Concatcommand", QT_TRANSLATE_NOOP("Concatcommand", "Concat")), m_contactparm(parm)
{
}

void Concatcommand::doRedo()
{
    try {
        addSheet([&] { return workbook().stackform(QVariant::fromValue(m_contactparm)); });
    } catch (...) {
        m_message = errorText();
        qCWarning(lcSheetCommands).noquote() << text() << m_message;
        m_flag = false;
    }
    m_host.reset();
}

void Concatcommand::doUndo()
{
    removeAdded();
    m_host.reset();
}

Mergecommand::Mergecommand(SheetCommandHost &host, const Dict &parm)
    : AddedSheetCommand(host, "Mergecommand", QT_TRANSLATE_NOOP("Mergecommand", "Merge")), m_mergeparm(parm)
{
}

void Mergecommand::doRedo()
{
    try {
        addSheet([&] { return workbook().joinform(QVariant::fromValue(m_mergeparm)); });
    } catch (...) {
        m_message = errorText();
        qCWarning(lcSheetCommands).noquote() << text() << m_message;
        m_flag = false;
    }
    m_host.reset();
}

void Mergecommand::doUndo()
{
    removeAdded();
    m_host.reset();
}

}  // namespace tvn
