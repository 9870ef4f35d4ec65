/*
 * Feeds the table view's model and packs a result frame into a one-sheet workbook, whose layer
 * record describes the model the results came from.
 */
#include "toolboxui/resulttable.h"

#include <QTableView>

#include "core/sheetgrid.h"
#include "core/workbook.h"
#include "toolbox/itemmodels.h"
#include "toolbox/signalmodel.h"

namespace tvn::toolboxui {

ResultTable::ResultTable(QTableView *view, QObject *owner) : clock([] { return QTime::currentTime(); })
{
    // The view does not take ownership of a model set on it, so the parent set here is what
    // deletes it.
    tbmodel = new toolbox::Eventgrid;
    tbmodel->setParent(owner);
    view->setModel(tbmodel);
}

void ResultTable::show(std::shared_ptr<Frame> table)
{
    tbmodel->updatedata(std::move(table));
}

// A recording "a" saved at 14:05:09 gives the name "a_140509". The caller gets the book and the
// name as a pair, as the book itself is not given the name here.
std::pair<std::shared_ptr<TvnTbModel>, QString> ResultTable::resultBook(const toolbox::SignalModel &model,
                                                                        const Frame &data)
{
    // Two results within one second share this name; the project tree makes the later one unique.
    const QString name = model.filename + QStringLiteral("_") + clock().toString(QStringLiteral("HHmmss"));

    Dict layer;
    layer.insert(QStringLiteral("model"), model.fitmode());
    layer.insert(QStringLiteral("fs"), double(model.fs()));
    layer.insert(QStringLiteral("filename"), QString());
    layer.insert(QStringLiteral("Range"), QVariantList{0, -1});
    layer.insert(QStringLiteral("comments"), QStringLiteral("manual analysis result"));
    // The document's own attributes go in after the fixed entries; a model without them adds none.
    if (model.attrinfo)
        for (const auto &item : *model.attrinfo)
            layer.insert(item.first, item.second);
    // A model without header information gets a default header.
    HeaderData header = model.htinfo ? HeaderData(model.htinfo) : HeaderData();
    auto sheet = std::make_shared<Sheetgrid>(SheetData(data), header, layer);
    auto book = std::make_shared<TvnTbModel>();
    book->addsheet(QStringLiteral("result"), sheet);
    return {book, name};
}

}  // namespace tvn::toolboxui
