// Commands that add, copy, rename or delete sheets, and those that put their result into a new
// sheet (queries, reshapes, sheets handed in, concatenations and merges).
#include <exception>

#include "base/dictread.h"
#include "base/errorboundary.h"
#include "base/errors.h"
#include "sheet/sheetcommands.h"

namespace tvn::sheet {

namespace {

// A missing key and a stored None both give nullopt, while an empty list gives an engaged but
// empty QStringList, so the caller can still tell "not given" from "given as nothing".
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

// Unlike optionalTexts(), there is no branch for an absent entry: the lookup goes through
// requiredValue(). Items are turned into text one by one, so a column key stored as the number 3
// arrives as "3".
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
    // Only the names are checked, not the values, and the first unknown key in the record's order
    // ends the loop. A record with the key "vals" gives "pivottable() got an unexpected keyword
    // argument 'vals'".
    for (const auto &[key, value] : d)
        if (!allowed.contains(key))
            throw TypeError(
                QStringLiteral("%1() got an unexpected keyword argument '%2'").arg(QString::fromLatin1(function), key));
}

}  // namespace

// --- AddEmptysheetcommand ------------------------------------------------------------------------

AddEmptysheetcommand::AddEmptysheetcommand(SheetSteps &steps, int cols, int rows)
    : AddedSheetCommand(steps, "AddEmptysheetcommand", QT_TRANSLATE_NOOP("AddEmptysheetcommand", "new sheet"), false),
      m_cols(cols), m_rows(rows)
{
}

bool AddEmptysheetcommand::run(AddedSheet &added)
{
    return added.add([&] { return workbook().addnewsheet(std::nullopt, m_cols, m_rows); });
}

// The list is reset after every outcome, but a row is selected only after a successful forward
// run. The selection relies on the new sheet being last in datalist(): with three sheets before
// the run, row 3 is selected.
void AddEmptysheetcommand::afterRun(bool redo, bool ok)
{
    // the list's reset drops its selection, so the new row is selected after it
    m_steps.reset();
    if (redo && ok)
        m_steps.select(workbook().datalist().size() - 1);
}

// --- copysheet -----------------------------------------------------------------------------------

copysheet::copysheet(SheetSteps &steps)
    : AddedSheetCommand(steps, "copysheet", QT_TRANSLATE_NOOP("copysheet", "copy sheet"), true)
{
    // a redo gives the copy the name of its first run, so that later steps naming it still apply
}

bool copysheet::run(AddedSheet &added)
{
    // The source is looked up by name inside the lambda, so the copy shows the sheet as it stands
    // when the lambda runs. The copy is a Sheetgrid object of its own, and the source's name is
    // passed as the proposed name.
    return added.add([&] {
        // cells shared with the source until one of them is written
        auto copy = std::make_shared<Sheetgrid>(*workbook().at(m_sheetname));
        return workbook().addsheet(m_sheetname, std::move(copy));
    });
}

// --- Updatesheetnamecommand ----------------------------------------------------------------------

bool RenamedSheet::rename()
{
    TvnTbModel &book = *m_workbook;
    // The row has to be read before the rename, because afterwards the old name can no longer be
    // found in the list.
    const qsizetype row = book.datalist().indexOf(m_from);
    if (!book.updatesheetname(m_from, m_to))
        return false;
    // the workbook's rename stores the sheet last; it goes back to its row
    TvnTbModel::SheetItems items = book.sheetItems();
    const qsizetype now = book.datalist().indexOf(m_to);
    // Renaming B to X in A, B, C leaves A, C, X, so now is 2 and row is 1, and the move restores
    // A, X, C. A sheet that was last already stands in its row, and the list is then not set
    // again.
    if (row >= 0 && now != row) {
        items.move(now, row);
        book.setSheets(items, book.currentName());
    }
    return true;
}

// Runs the rename in the opposite direction by exchanging the two names first. After A became B,
// one call turns B back into A and the next one turns A into B again, so a single record serves
// both directions.
void RenamedSheet::swap()
{
    std::swap(m_from, m_to);
    if (!rename()) {
        // The names are exchanged back before throwing, so the record still describes the sheet as
        // it is. m_to is then the name the sheet bears and m_from the refused one: "the sheet B
        // cannot be named A".
        std::swap(m_from, m_to);
        throw ValueError(QStringLiteral("the sheet %1 cannot be named %2").arg(m_to, m_from));
    }
}

Updatesheetnamecommand::Updatesheetnamecommand(SheetSteps &steps, const QString &oldname, const QString &newname)
    : SheetStepCommand(steps, RenamedSheet(workbookOf(steps), oldname, newname), "Updatesheetnamecommand",
                       QT_TRANSLATE_NOOP("Updatesheetnamecommand", "sheet rename"))
{
}

bool Updatesheetnamecommand::run(RenamedSheet &renamed)
{
    if (renamed.rename())
        return true;
    // the user typed the name in the sheet list and sees it snap back: say why
    const TvnTbModel &book = workbook();
    // The first text needs another sheet that holds the wanted name; a sheet refused its own name
    // does not count as a clash. Every other refusal gets the second text.
    m_message = book.contains(renamed.to()) && renamed.to() != renamed.from()
                    ? QCoreApplication::translate("Updatesheetnamecommand", "A sheet named \"%1\" exists already.")
                          .arg(renamed.to())
                    : QCoreApplication::translate("Updatesheetnamecommand",
                                                  "The sheet \"%1\" holds an analysis result and keeps its name.")
                          .arg(renamed.from());
    qCWarning(lcSheetCommands).noquote() << m_message;
    return false;
}

// Both arguments are ignored on purpose: a refused rename needs the reset too, since the list
// would otherwise go on showing the name the user typed.
void Updatesheetnamecommand::afterRun(bool, bool)
{
    m_steps.reset();
}

// --- Deletesheetcommand --------------------------------------------------------------------------

Deletesheetcommand::Deletesheetcommand(SheetSteps &steps, qsizetype sheetindex, const QString &sheetname)
    : SheetStepCommand(steps, WorkbookRecord(workbookOf(steps)), "Deletesheetcommand",
                       QT_TRANSLATE_NOOP("Deletesheetcommand", "delete sheet"))
{
    // The name decides which sheet is deleted, while the index is used only to select the row
    // again in afterRun(). The caller must therefore pass the index and name of the same sheet.
    m_sheetindex = sheetindex;
    m_sheetname = sheetname;
}

bool Deletesheetcommand::run(WorkbookRecord &record)
{
    // the record keeps the deleted sheet itself: nothing is copied, and undo puts it back at its row
    return record.record([&](TvnTbModel &book) { return book.deletesheet(m_sheetname); });
}

// A failed step leaves the list and its selection untouched. After deleting row 2 the first row is
// selected, as the old one is gone; undo selects row 2 again. The reset comes first because it
// drops the selection.
void Deletesheetcommand::afterRun(bool redo, bool ok)
{
    if (!ok)
        return;
    m_steps.reset();
    m_steps.select(redo ? 0 : m_sheetindex);
}

// --- Queries and reshapes into a new sheet -------------------------------------------------------

Exprformcommand::Exprformcommand(SheetSteps &steps, const QString &exper)
    : AddedSheetCommand(steps, "Exprformcommand", QT_TRANSLATE_NOOP("Exprformcommand", "Data query"), true),
      m_exper(exper)
{
}

bool Exprformcommand::run(AddedSheet &added)
{
    return added.add([&] { return workbook().exprform(m_exper); });
}

// The list is reset only on success and no row is selected here, unlike the pivot and value count
// commands, so a failed query leaves the user's selection alone.
void Exprformcommand::afterRun(bool, bool ok)
{
    if (ok)
        m_steps.reset();
}

Pivotcommand::Pivotcommand(SheetSteps &steps, std::optional<Dict> pivotinfo)
    : AddedSheetCommand(steps, "Pivotcommand", QT_TRANSLATE_NOOP("Pivotcommand", "Pivot"), true),
      m_pivotinfo(std::move(pivotinfo))
{
}

bool Pivotcommand::run(AddedSheet &added)
{
    // Thrown before added.add() is reached, so a command built without a record never starts to
    // make a sheet.
    if (!m_pivotinfo)
        throw TypeError(QStringLiteral("pivottable() needs its parameters"));
    const Dict &p = *m_pivotinfo;
    // Checked before any value is read, so a misspelt "value" is reported under that name and not
    // as a missing "values".
    checkKeywords(p, {"values", "index", "columns", "aggfunc"}, "pivottable");
    return added.add([&] {
        return workbook().pivottable(texts(p, "values"), texts(p, "index"), texts(p, "columns"),
                                     readText(p, "aggfunc"));
    });
}

// The reset follows every run and undo, but only a successful forward run has a new sheet to
// select.
void Pivotcommand::afterRun(bool redo, bool ok)
{
    m_steps.reset();
    if (redo && ok)
        selectAdded();
}

ValueCountcommand::ValueCountcommand(SheetSteps &steps, qsizetype columnindex)
    : AddedSheetCommand(steps, "ValueCountcommand", QT_TRANSLATE_NOOP("ValueCountcommand", "Value Count"), true),
      m_columnindex(columnindex)
{
}

bool ValueCountcommand::run(AddedSheet &added)
{
    // The column is kept as a position and no sheet is named, so the workbook decides at the time
    // of the call which sheet's column is counted.
    return added.add([&] { return workbook().valuecounts(m_columnindex); });
}

void ValueCountcommand::afterRun(bool redo, bool ok)
{
    m_steps.reset();
    if (redo && ok)
        selectAdded();
}

UnPivotcommand::UnPivotcommand(SheetSteps &steps, std::optional<Dict> unpivotinfo)
    : AddedSheetCommand(steps, "UnPivotcommand", QT_TRANSLATE_NOOP("UnPivotcommand", "UnPivot"), true),
      m_unpivotinfo(std::move(unpivotinfo))
{
}

bool UnPivotcommand::run(AddedSheet &added)
{
    // Only an absent record is refused here. An empty one passes the keyword check as well, since
    // every entry of an unpivot may be left out.
    if (!m_unpivotinfo)
        throw TypeError(QStringLiteral("unpivottable() needs its parameters"));
    const Dict &p = *m_unpivotinfo;
    checkKeywords(p, {"id_vars", "value_vars", "var_name", "value_name", "col_level", "ignore_index"}, "unpivottable");
    return added.add([&] {
        // A record holding just id_vars = ["a"] passes ["a"], nullopt for value_vars, "value" as
        // value_name and true for ignore_index.
        return workbook().unpivottable(optionalTexts(p, "id_vars"), optionalTexts(p, "value_vars"), p.value("var_name"),
                                       p.value("value_name", QStringLiteral("value")), p.value("col_level"),
                                       readBool(p, "ignore_index", true));
    });
}

void UnPivotcommand::afterRun(bool redo, bool ok)
{
    m_steps.reset();
    if (redo && ok)
        selectAdded();
}

TimeSumcommand::TimeSumcommand(SheetSteps &steps, double value)
    : AddedSheetCommand(steps, "TimeSumcommand", QT_TRANSLATE_NOOP("TimeSumcommand", "timesum"), true), m_value(value)
{
}

bool TimeSumcommand::run(AddedSheet &added)
{
    return added.add([&] { return workbook().mergetime(m_value); });
}

// --- Sheets handed in ----------------------------------------------------------------------------

AddDataSheet::AddDataSheet(SheetSteps &steps, SheetData data, HeaderData htinfo)
    : AddedSheetCommand(steps, "AddDataSheet", QT_TRANSLATE_NOOP("AddDataSheet", "add data"), false),
      // a frame of our own: building a sheet relabels the frame it is given
      m_data(data.isFrame() ? SheetData(Frame(*data.frame())) : data), m_htinfo(std::move(htinfo))
{
}

bool AddDataSheet::run(AddedSheet &added)
{
    // m_data and m_htinfo are passed without being moved from, so the command still holds them
    // after the call.
    return added.add([&] { return workbook().newsheetwithdata(m_data, m_htinfo, std::nullopt); });
}

// Delegates to the constructor below, which the derived commands use as well to bring their own
// translation context and label.
Addsheetwithallinfocommand::Addsheetwithallinfocommand(SheetSteps &steps, std::optional<QString> newsheetname,
                                                       const Sheetgrid &newItem)
    : Addsheetwithallinfocommand(steps, "Addsheetwithallinfocommand",
                                 QT_TRANSLATE_NOOP("Addsheetwithallinfocommand", "add sheet"), std::move(newsheetname),
                                 newItem)
{
}

// The sheet is copied once, here, so the caller may change or destroy its own afterwards. Qt finds
// a translation by context and source text together, so context must repeat the first argument of
// QT_TRANSLATE_NOOP.
Addsheetwithallinfocommand::Addsheetwithallinfocommand(SheetSteps &steps, const char *context, const char *text,
                                                       std::optional<QString> newsheetname, const Sheetgrid &newItem)
    : AddedSheetCommand(steps, context, text, false), m_proposal(std::move(newsheetname)),
      m_newItem(std::make_shared<Sheetgrid>(newItem))
{
}

bool Addsheetwithallinfocommand::run(AddedSheet &added)
{
    // The shared pointer is handed over as it is; no further copy of the sheet is made in this
    // step.
    return added.add([&] { return workbook().addsheet(m_proposal, m_newItem); });
}

Addnewsheetfromclustercommand::Addnewsheetfromclustercommand(SheetSteps &steps, std::optional<QString> newsheetname,
                                                             const Sheetgrid &newItem)
    : Addsheetwithallinfocommand(steps, "Addnewsheetfromclustercommand",
                                 QT_TRANSLATE_NOOP("Addnewsheetfromclustercommand", "add cluster sheet"),
                                 std::move(newsheetname), newItem)
{
}

Addcurvefitsheetcommand::Addcurvefitsheetcommand(SheetSteps &steps, std::optional<QString> newsheetname,
                                                 const Sheetgrid &newItem)
    : Addsheetwithallinfocommand(steps, "Addcurvefitsheetcommand",
                                 QT_TRANSLATE_NOOP("Addcurvefitsheetcommand", "add fit sheet"), std::move(newsheetname),
                                 newItem)
{
}

// The sheet comes before the name here, the reverse of the sibling commands, and the arguments
// change places on the way to the base constructor.
Covcommand::Covcommand(SheetSteps &steps, const Sheetgrid &newItem, std::optional<QString> newsheetname)
    : Addsheetwithallinfocommand(steps, "Covcommand", QT_TRANSLATE_NOOP("Covcommand", "covariance"),
                                 std::move(newsheetname), newItem)
{
}

// --- Combined sheets -----------------------------------------------------------------------------

namespace {

// Errors of a combination are the user's choice of sheets and keys: caught, reported in message.
template <typename F> bool catching(const QString &what, QString &message, F &&add)
{
    // If add() returns false without throwing, message keeps its former text; it is written only
    // when an exception was caught.
    try {
        return add();
    } catch (...) {
        // This must stay inside the handler, since the exception being described exists as the
        // current one only until the handler ends.
        message = describeCurrentException({}).text;
        qCWarning(lcSheetCommands).noquote() << what << message;
        return false;
    }
}

}  // namespace

Concatcommand::Concatcommand(SheetSteps &steps, const Dict &parm)
    : AddedSheetCommand(steps, "Concatcommand", QT_TRANSLATE_NOOP("Concatcommand", "Concat"), false),
      m_contactparm(parm)
{
}

bool Concatcommand::run(AddedSheet &added)
{
    // Exceptions stop here and become a false result with m_message set, whereas the pivot and
    // query commands let theirs pass on to the caller. text() serves as the prefix of the log
    // line.
    return catching(text(), m_message, [&] {
        return added.add([&] { return workbook().stackform(QVariant::fromValue(m_contactparm)); });
    });
}

Mergecommand::Mergecommand(SheetSteps &steps, const Dict &parm)
    : AddedSheetCommand(steps, "Mergecommand", QT_TRANSLATE_NOOP("Mergecommand", "Merge"), false), m_mergeparm(parm)
{
}

bool Mergecommand::run(AddedSheet &added)
{
    // Works as in Concatcommand::run(): the whole record travels inside one QVariant, and its keys
    // are not compared with a list of names here.
    return catching(text(), m_message,
                    [&] { return added.add([&] { return workbook().joinform(QVariant::fromValue(m_mergeparm)); }); });
}

}  // namespace tvn::sheet
