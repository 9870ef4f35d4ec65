/*
 * Keeps a keyed list of shared sheets and the key of the sheet in view, and reports what changes
 * in either through m_changes. A change of the list opens a ChangeScope, alters the base
 * dictionary, brings m_watched in line with it and then commits a SheetChange. m_watched holds one
 * subscription per distinct sheet, through which a sheet's own notifications reach forward() and
 * go out again under the sheet's key. Code that calls the base dictionary's mutators directly must
 * therefore call watchSheets(), or watch() and unwatch(), before it commits. The view methods at
 * the end look up the current key on each call and hand the work to that sheet.
 */
#include "core/workbook.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QRegularExpression>

#include "base/errors.h"
#include "base/version.h"

namespace tvn {

TvnTbModel::TvnTbModel() : version(programVersion()) {}

TvnTbModel::TvnTbModel(std::initializer_list<std::pair<QString, std::shared_ptr<Sheetgrid>>> items)
    : TVNDict(items), version(programVersion())
{
    // The base constructor fills the list without passing through insert(), so the subscriptions
    // are made here.
    watchSheets();
}

TvnTbModel::TvnTbModel(const TvnTbModel &other)
    : TVNDict(other), version(other.version), nextsheetname(other.nextsheetname), m_current(other.m_current)
{
    // Subscriptions capture the model they report to, so a copy makes its own instead of taking
    // over those of the other model.
    watchSheets();
}

TvnTbModel &TvnTbModel::operator=(const TvnTbModel &other)
{
    // Self-assignment returns before a scope is opened, so nothing is notified.
    if (this == &other)
        return *this;
    ChangeScope scope(m_changes);
    TVNDict::operator=(other);
    version = other.version;
    nextsheetname = other.nextsheetname;
    m_current = other.m_current;
    // Runs once the new list is in place: a sheet that both lists hold keeps its subscription, and
    // those of dropped sheets go with the old map.
    watchSheets();
    scope.commit(SheetChange(SheetChange::SheetList | SheetChange::Current | SheetChange::Log));
    return *this;
}

TvnTbModel::~TvnTbModel() = default;

// ---------------------------------------------------------------------------------------------
// Observers and the sheet list

void TvnTbModel::watchSheets()
{
    // One subscription per distinct sheet, counted by the keys that hold it; a sheet already
    // watched keeps its subscription.
    Watches watched;
    watched.reserve(size_t(size()));
    for (const auto &item : static_cast<const Sheets &>(*this)) {
        const Sheetgrid *sheet = item.second.get();
        if (!sheet)
            continue;
        // A sheet stored under two keys gets one entry with keys == 2, so a change in it arrives
        // here once, not twice.
        if (auto it = watched.find(sheet); it != watched.end()) {
            ++it->second.keys;
            continue;
        }
        auto old = m_watched.find(sheet);
        // Moving the subscription out leaves a hollow entry in m_watched, which is harmless
        // because the whole map is replaced after the loop.
        Watch w{1, old != m_watched.end() ? std::move(old->second.subscription) : subscribeTo(*sheet)};
        watched.emplace(sheet, std::move(w));
    }
    m_watched = std::move(watched);
}

ChangeNotifier::Subscription TvnTbModel::subscribeTo(const Sheetgrid &sheet)
{
    // The callback holds a bare this, so the subscription must not outlive the model; it is kept
    // in m_watched for that reason.
    return sheet.changes().subscribe([this](const SheetChange &c) { forward(c); });
}

void TvnTbModel::watch(const Sheetgrid *sheet)
{
    if (!sheet)
        return;
    if (auto it = m_watched.find(sheet); it != m_watched.end())
        ++it->second.keys;
    else
        m_watched.emplace(sheet, Watch{1, subscribeTo(*sheet)});
}

void TvnTbModel::unwatch(const Sheetgrid *sheet)
{
    // The count drops only when the sheet is found, and the subscription ends with the last key. A
    // null sheet is never in the map, so passing one does nothing.
    if (auto it = m_watched.find(sheet); it != m_watched.end() && --it->second.keys <= 0)
        m_watched.erase(it);
}

// Passes a sheet's change on with the sheet's key filled in. It stops at the first match, so a
// sheet held under several keys is reported under one of them; a change whose source no key holds
// is dropped.
void TvnTbModel::forward(const SheetChange &change)
{
    const auto tell = [&](const QString &key) {
        SheetChange named = change;
        named.sheet = key;
        ChangeScope scope(m_changes);
        scope.commit(named);
    };
    // A sheet is usually stored under its own name: found at once, without a pass over the list.
    if (const Sheetgrid *sheet = change.source) {
        // The name alone proves nothing, since another sheet may be stored under it. Only the same
        // object counts; otherwise the list is searched.
        const std::shared_ptr<Sheetgrid> *held = Sheets::find(sheet->sheetname());
        if (held && held->get() == change.source)
            return tell(sheet->sheetname());
    }
    for (const auto &item : static_cast<const Sheets &>(*this))
        if (item.second.get() == change.source)
            return tell(item.first);
}

const std::shared_ptr<Sheetgrid> &TvnTbModel::insert(const QString &key, std::shared_ptr<Sheetgrid> sheet)
{
    ChangeScope scope(m_changes);
    const std::shared_ptr<Sheetgrid> *before = Sheets::find(key);
    // Taken before the insert, because before points into the list and its slot is about to be
    // overwritten.
    const Sheetgrid *replaced = before ? before->get() : nullptr;
    const std::shared_ptr<Sheetgrid> &stored = Sheets::insert(key, std::move(sheet));
    // Watching the new sheet before letting go of the old one matters when both are the same
    // object: its count goes 1, 2, 1 and the subscription survives. The other order would reach 0
    // and end it.
    watch(stored.get());
    unwatch(replaced);
    SheetChange change(SheetChange::SheetList);
    change.sheet = key;
    scope.commit(change);
    return stored;
}

// Returns false for an unknown key, with nothing committed. The current key is not touched here,
// even when it names the removed sheet; deletesheet() moves it on.
bool TvnTbModel::remove(const QString &key)
{
    ChangeScope scope(m_changes);
    const std::shared_ptr<Sheetgrid> *held = Sheets::find(key);
    if (!held)
        return false;
    // Read out first, because held refers to the slot that the removal takes away. Afterwards the
    // pointer serves only to look up the watch.
    const Sheetgrid *sheet = held->get();
    Sheets::remove(key);
    unwatch(sheet);
    SheetChange change(SheetChange::SheetList);
    change.sheet = key;
    scope.commit(change);
    return true;
}

std::shared_ptr<Sheetgrid> TvnTbModel::take(const QString &key)
{
    ChangeScope scope(m_changes);
    std::shared_ptr<Sheetgrid> out = Sheets::take(key);
    unwatch(out.get());
    SheetChange change(SheetChange::SheetList);
    change.sheet = key;
    scope.commit(change);
    return out;
}

void TvnTbModel::clear()
{
    ChangeScope scope(m_changes);
    Sheets::clear();
    watchSheets();
    scope.commit(SheetChange(SheetChange::SheetList));
}

void TvnTbModel::update(const Sheets &other)
{
    ChangeScope scope(m_changes);
    Sheets::update(other);
    watchSheets();
    scope.commit(SheetChange(SheetChange::SheetList));
}

TvnTbModel::SheetItems TvnTbModel::sheetItems() const
{
    SheetItems out;
    for (const auto &item : static_cast<const Sheets &>(*this))
        out.append(item);
    return out;
}

// Replaces list and current key as one change. The base insert is used on purpose: the model's own
// insert() would commit once per sheet. The current key is stored without checking that it is
// among the items.
void TvnTbModel::setSheets(const SheetItems &items, const std::optional<QString> &current)
{
    ChangeScope scope(m_changes);
    Sheets::clear();
    for (const auto &[key, sheet] : items)
        Sheets::insert(key, sheet);
    m_current = current;
    // The old watches are still in m_watched, as the base clear() does not touch them, so sheets
    // that stay keep their subscriptions.
    watchSheets();
    scope.commit(SheetChange(SheetChange::SheetList | SheetChange::Current));
}

void TvnTbModel::appendlog(const QString &newstr)
{
    ChangeScope scope(m_changes);
    TVNDictBase::appendlog(newstr);
    scope.commit(SheetChange(SheetChange::Log));
}

void TvnTbModel::appendlog(const QVariant &newstr)
{
    ChangeScope scope(m_changes);
    TVNDictBase::appendlog(newstr);  // TypeError for a value that is no text: nothing changed
    scope.commit(SheetChange(SheetChange::Log));
}

void TvnTbModel::clearlog()
{
    ChangeScope scope(m_changes);
    TVNDictBase::clearlog();
    scope.commit(SheetChange(SheetChange::Log));
}

void TvnTbModel::updateViewsheet(const QString &sheetname)
{
    // Choosing the sheet already in view notifies nobody. With no current key yet the comparison
    // is false and the name is set.
    if (m_current == sheetname)
        return;
    ChangeScope scope(m_changes);
    m_current = sheetname;
    SheetChange change(SheetChange::Current);
    change.sheet = sheetname;
    scope.commit(change);
}

QString TvnTbModel::currentdataindex() const
{
    if (!m_current)
        throw Error(QStringLiteral("'TvnTbModel' object has no attribute 'currentdataindex'"));
    return *m_current;
}

TvnTbModel::AddResult TvnTbModel::newtable(const std::optional<QString> &sheetname)
{
    return addnewsheet(sheetname, 2, 50);
}

TvnTbModel::AddResult TvnTbModel::addnewsheet(const std::optional<QString> &sheetname, int cols, int rows)
{
    // Negative sizes count as 0, which also keeps the cast to size_t below from wrapping.
    cols = std::max(cols, 0);
    rows = std::max(rows, 0);
    std::vector<Column> data(static_cast<size_t>(cols), Column(DType::Float64, rows));
    Frame frame(std::move(data), Index::range(cols), Index::range(rows));
    QVariantList names, labels, units, types;
    // Names count from 1: cols = 2 gives newCol1 and newCol2.
    for (int c = 1; c <= cols; ++c) {
        names << QStringLiteral("newCol%1").arg(c);
        labels << QStringLiteral("None");
        units << QString();
        types << QStringLiteral("float64");
    }
    // Without columns the four lists are empty, so the header is built directly as a frame with no
    // columns and the usual four rows.
    HeaderData ht = cols > 0 ? HeaderData(QList<QVariantList>{names, labels, units, types})
                             : HeaderData(Frame(std::vector<Column>{}, Index::fromValues({}), Index::range(4)));
    auto sheet = std::make_shared<Sheetgrid>(SheetData(std::move(frame)), ht);
    return addsheet(sheetname, std::move(sheet));
}

TvnTbModel::AddResult TvnTbModel::newsheetwithdata(const SheetData &data, const HeaderData &htinfo,
                                                   const std::optional<QString> &sheetname)
{
    auto sheet = std::make_shared<Sheetgrid>(data, htinfo);
    return addsheet(sheetname, std::move(sheet));
}

// Stores the sheet under a free name and puts it in view. The name may differ from the one asked
// for, so callers should use the one in the result.
TvnTbModel::AddResult TvnTbModel::addsheet(const std::optional<QString> &sheetname, std::shared_ptr<Sheetgrid> newdf)
{
    if (!newdf)
        throw TypeError(QStringLiteral("addsheet needs a Sheetgrid"));
    const QString name = newsheetname(sheetname);
    ChangeScope scope(m_changes);
    // Naming the sheet after its key lets forward() find it without a search.
    newdf->setSheetname(name);
    insert(name, std::move(newdf));
    updateViewsheet(name);
    return {true, name};
}

bool TvnTbModel::keepableName(const QString &name)
{
    // What the table file (a group name), the exports (file names, worksheet titles) and the
    // "folder,kind,workbook,sheet" addresses can all hold.
    static const QRegularExpression refused(QStringLiteral("[/\\\\,:*?\\[\\]\"<>|\\x00-\\x1f\\x7f]"));
    return !name.isEmpty() && name.size() <= 255 && name != QLatin1String(".") && name != QLatin1String("..") &&
           name.trimmed() == name && !refused.match(name).hasMatch();
}

// Stored names survive a round trip; renaming them would lose the user's sheet names.
TvnTbModel::AddResult TvnTbModel::addStoredSheet(const QString &storedname, std::shared_ptr<Sheetgrid> newdf)
{
    if (!newdf)
        throw TypeError(QStringLiteral("addsheet needs a Sheetgrid"));
    // The test here is looser than that of newsheetname(): "Sheet 1" is kept although its space
    // would make addsheet() replace it. A name such as "a/b", or one already taken, falls back to
    // addsheet() and ends up with a generated name.
    if (!keepableName(storedname) || contains(storedname))
        return addsheet(storedname, std::move(newdf));
    ChangeScope scope(m_changes);
    newdf->setSheetname(storedname);
    insert(storedname, std::move(newdf));
    updateViewsheet(storedname);
    return {true, storedname};
}

QString TvnTbModel::newsheetname(const std::optional<QString> &prename)
{
    static const QRegularExpression rule(QStringLiteral("^[a-zA-Z_][a-zA-Z0-9_]*$"));
    QString candidate;
    if (prename && rule.match(*prename).hasMatch())
        candidate = *prename;
    else
        candidate = nextsheetname.next();
    // Covers both a requested name that is taken and a generated one that an existing sheet
    // already uses. Each try advances nextsheetname.
    while (contains(candidate))
        candidate = nextsheetname.next();
    return candidate;
}

QString TvnTbModel::yeildsheetname(const QString &basename) const
{
    QString name = basename;
    // With "a" and "a_0" taken, "a" becomes "a_0_0". The name is not reserved.
    while (contains(name))
        name += QStringLiteral("_0");
    return name;
}

bool TvnTbModel::deletesheet(const QString &sheetname)
{
    ChangeScope scope(m_changes);
    if (!remove(sheetname))
        throw KeyError(sheetname);
    // When the last sheet goes there is no first key to move to, so m_current keeps the deleted
    // name.
    if (m_current && *m_current == sheetname && !isEmpty())
        updateViewsheet(firstKey());
    return true;
}

bool TvnTbModel::updatesheetname(const QString &oldname, const QString &newname)
{
    const std::shared_ptr<Sheetgrid> &sheet = at(oldname);  // KeyError when missing
    // A sheet stored as "result" can be renamed only when its attrinfo has "customized" as model.
    if (oldname == u"result" &&
        !pyEqual(sheet->attrinfo().value(QStringLiteral("model")), QStringLiteral("customized")))
        return false;
    // Renaming onto another sheet's name would drop that sheet from the workbook: refused.
    if (newname != oldname && contains(newname))
        return false;
    // A handle of its own is needed: sheet refers to a slot in the list, which remove() takes away
    // below.
    std::shared_ptr<Sheetgrid> moved = sheet;
    QList<std::pair<QString, std::shared_ptr<Sheetgrid>>> renamed;
    for (const auto &item : static_cast<const Sheets &>(*this))
        renamed.append({item.first == oldname ? newname : item.first, item.second});
    ChangeScope scope(m_changes);
    remove(oldname);
    for (const auto &item : renamed)
        insert(item.first, item.second);
    // The sheet is already stored under newname, so whatever it notifies from here on is forwarded
    // under that key.
    moved->setSheetname(newname);
    // The renamed sheet comes into view even if another one was shown before.
    updateViewsheet(newname);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Views

Sheetgrid &TvnTbModel::current() const
{
    return *at(currentdataindex());
}

QStringList TvnTbModel::datalist() const
{
    return keys();
}

Sheetgrid &TvnTbModel::viewdf() const
{
    return current();
}

// Shares ownership, unlike viewdf(), so the sheet stays alive for the caller even after it leaves
// the workbook.
std::shared_ptr<Sheetgrid> TvnTbModel::viewdfPtr() const
{
    return at(currentdataindex());
}

void TvnTbModel::setViewdf(std::shared_ptr<Sheetgrid> sheet)
{
    if (!sheet)
        throw TypeError(QStringLiteral("viewdf needs a Sheetgrid"));
    // Replaces the sheet under the current key and throws before any change when there is none.
    // The new sheet keeps its own name, which may differ from the key.
    insert(currentdataindex(), std::move(sheet));
}

Frame &TvnTbModel::viewdata() const
{
    return current().data();
}

Frame &TvnTbModel::viewhtinfo() const
{
    return current().htinfo();
}

// Gives the same header table as viewhtinfo().
Frame &TvnTbModel::viewdatainfos() const
{
    return current().htinfo();
}

void TvnTbModel::setViewdatainfos(std::shared_ptr<Frame> table)
{
    current().setHtinfo(std::move(table));
}

void TvnTbModel::setViewdatainfos(Frame table)
{
    current().setHtinfo(std::move(table));
}

QVariantList TvnTbModel::indexs() const
{
    return current().index();
}

QVariantList TvnTbModel::dataindex() const
{
    return current().dataindex();
}

QStringList TvnTbModel::columns() const
{
    return current().columns();
}

QVariantList TvnTbModel::dtypes() const
{
    return current().dtypes();
}

QVariantList TvnTbModel::xylabel() const
{
    return current().xylabel();
}

QVariantList TvnTbModel::nameinfo() const
{
    return current().names();
}

QVariantList TvnTbModel::unitinfo() const
{
    return current().units();
}

}  // namespace tvn
