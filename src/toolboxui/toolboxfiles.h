#pragma once
// The files and results of the toolbox window: its model file (saved, loaded, and the question
// before unsaved changes go), result workbooks handed to the project, and the exports of tables,
// the trace, marked stages and stage states.
#include <functional>
#include <memory>
#include <optional>

#include "base/dict.h"
#include "frame/frame.h"
#include "toolboxui/toolboxdialoghooks.h"

class QWidget;

namespace tvn {
class Sheetgrid;
class TvnTbModel;
}  // namespace tvn
namespace tvn::toolbox {
class RunBatch;
class SignalModel;
}  // namespace tvn::toolbox
namespace tvn::widgets {
class UserDialogs;
}  // namespace tvn::widgets

namespace tvn::toolboxui {

class ResultTable;
class ToolboxDocument;

// What the files use of the toolbox window: its document and result table, the model file and
// work folder it names, its export dialogs, and its status line, notices and jobs.
struct FilesHost {
    QWidget &window;  // the dialogs' parent; its title names the window in the question
    ToolboxDocument &doc;
    ResultTable &table;
    std::optional<QString> &savefilename;
    QString &workfolder;
    const ToolboxDialogHooks &hooks;
    std::function<widgets::UserDialogs &()> dialogs;
    std::function<bool()> requireDocument;  // says so in the status line when there is none
    std::function<void(const QString &text, int ms)> status;
    std::function<void(const QString &title, const QString &text)> notice;
    std::function<void()> titleChanged;
    std::function<void(std::shared_ptr<toolbox::SignalModel> model)> installDocument;
    std::function<std::optional<Dict>(const ToolboxDialogHooks::RecordDialog &dialog, const Dict &context)> ask;
    std::function<bool(const Dict &parm, void (toolbox::RunBatch::*operation)(), bool withReport)> startBatch;
    // Whether a file job may write what it will (asked or refused by the window), before startBatch.
    std::function<bool(const QString &kind, const Dict &parm)> confirmWrite;
    // A result workbook of the window goes to the project.
    std::function<void(const std::shared_ptr<TvnTbModel> &book, const QString &name)> handOver;
};

class ToolboxFiles {
public:
    explicit ToolboxFiles(FilesHost host) : m_host(std::move(host)) {}

    void save();
    // Asks whether unsaved changes may go (saving them first when the user says so); true when
    // the caller may go on.
    bool confirmDiscard();
    void load();
    // The result workbook of `data` goes to the project.
    void apply(const Frame &data);
    std::shared_ptr<Sheetgrid> occupancy() const;
    void exportTableResult();
    void exportRawData();
    void exportMarked();
    void exportStates();

private:
    toolbox::SignalModel *model() const;

    FilesHost m_host;
};

}  // namespace tvn::toolboxui
