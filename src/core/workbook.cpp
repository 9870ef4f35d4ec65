#include "core/workbook.h"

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
    cols = std::max(cols, 0);
    rows = std::max(rows, 0);
    std::vector<Column> data(static_cast<size_t>(cols), Column(DType::Float64, rows));
    Frame frame(std::move(data), Index::range(cols), Index::range(rows));
    QVariantList names, labels, units, types;
    for (int c = 1; c <= cols; ++c) {
        names << QStringLiteral("newCol%1").arg(c);
        labels << QStringLiteral("None");
        units << QString();
        types << QStringLiteral("float64");
    }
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

TvnTbModel::AddResult TvnTbModel::addsheet(const std::optional<QString> &sheetname, std::shared_ptr<Sheetgrid> newdf)
{
    if (!newdf)
        throw TypeError(QStringLiteral("addsheet needs a Sheetgrid"));
    const QString name = newsheetname(sheetname);
    newdf->setSheetname(name);
    insert(name, std::move(newdf));
    updateViewsheet(name);
    return {true, name};
}

QString TvnTbModel::newsheetname(const std::optional<QString> &prename)
{
    static const QRegularExpression rule(QStringLiteral("^[a-zA-Z_][a-zA-Z0-9_]*$"));
    QString candidate;
    if (prename && rule.match(*prename).hasMatch())
        candidate = *prename;
    else
        candidate = nextsheetname.next();
    while (contains(candidate))
        candidate = nextsheetname.next();
    return candidate;
}

QString TvnTbModel::yeildsheetname(const QString &basename) const
{
    QString name = basename;
    while (contains(name))
        name += QStringLiteral("_0");
    return name;
}

bool TvnTbModel::deletesheet(const QString &sheetname)
{
    if (!remove(sheetname))
        throw KeyError(sheetname);
    if (m_current && *m_current == sheetname && !isEmpty())
        updateViewsheet(firstKey());
    return true;
}

bool TvnTbModel::updatesheetname(const QString &oldname, const QString &newname)
{
    const std::shared_ptr<Sheetgrid> &sheet = at(oldname);  // KeyError when missing
    if (oldname == u"result" &&
        !pyEqual(sheet->attrinfo().value(QStringLiteral("model")), QStringLiteral("customized")))
        return false;
    // Renaming onto another sheet's name would drop that sheet from the workbook: refused.
    if (newname != oldname && contains(newname))
        return false;
    std::shared_ptr<Sheetgrid> moved = sheet;
    QList<std::pair<QString, std::shared_ptr<Sheetgrid>>> renamed;
    for (const auto &item : static_cast<const OrderedDict<QString, std::shared_ptr<Sheetgrid>> &>(*this))
        renamed.append({item.first == oldname ? newname : item.first, item.second});
    remove(oldname);
    for (const auto &item : renamed)
        insert(item.first, item.second);
    moved->setSheetname(newname);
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

std::shared_ptr<Sheetgrid> TvnTbModel::viewdfPtr() const
{
    return at(currentdataindex());
}

void TvnTbModel::setViewdf(std::shared_ptr<Sheetgrid> sheet)
{
    if (!sheet)
        throw TypeError(QStringLiteral("viewdf needs a Sheetgrid"));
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
