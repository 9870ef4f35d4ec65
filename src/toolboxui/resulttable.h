#pragma once
// The toolbox window's result table: the stage table of the event on display in the table view,
// and the workbooks of results the window hands to the project, each named after the recording
// and the time it was made.
#include <functional>
#include <memory>

#include <QString>
#include <QTime>

#include "frame/frame.h"

class QTableView;

namespace tvn {
class TvnTbModel;
}

namespace tvn::toolbox {
class Eventgrid;
class SignalModel;
}  // namespace tvn::toolbox

namespace tvn::toolboxui {

class ResultTable {
public:
    // The table view shows `tbmodel`, owned by `owner`.
    ResultTable(QTableView *view, QObject *owner);

    toolbox::Eventgrid *tbmodel = nullptr;
    // The clock of result names (tests fix it).
    std::function<QTime()> clock;

    // Shows `table`; null shows nothing.
    void show(std::shared_ptr<Frame> table);
    // The result workbook of `data` (one sheet "result" with the document's header and layer
    // record) and its name: "<file>_HHmmss".
    std::pair<std::shared_ptr<TvnTbModel>, QString> resultBook(const toolbox::SignalModel &model, const Frame &data);
};

}  // namespace tvn::toolboxui
