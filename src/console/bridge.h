#pragma once
// What the console reaches of the program: the main window's five operations, the toolbox's
// eight data accessors, and the factory the main window's console dock uses. Each call takes a
// snapshot on the GUI thread; arrays come over without copies and read-only, and data given back
// is copied into the project through the console controller's operations.
#include <optional>
#include <utility>

#include "console/pythonruntime.h"
#include "data/samplearray.h"
#include "frame/frame.h"
#include "shell/consolecontroller.h"
#include "shell/consoledock.h"

namespace tvn::console {

// getpj, getfig, addtb, addsheet and addfig over the main window's console operations, by the
// names of the operations (loadtabletoip, ...). A name it does not know fails construction.
ConsoleCallable mainWindowCallable(const shell::ConsoleOperations &operations, const QString &operation);
// The dock's console factory: a QtConsoleWidget with the main window's operations.
shell::ConsoleFactory consoleFactory(shell::ConsoleOperations operations);

// The toolbox's document: what its console shows of it. Every accessor is called on the GUI
// thread and returns snapshots (samples share their buffers).
struct SignalData {
    SampleArray rawtime;
    SampleArray rawdata;
    std::optional<SampleArray> fitdata;
    std::optional<Frame> fitresult;
};
struct ToolboxAccessors {
    std::function<std::pair<SampleArray, SampleArray>()> readrawdata;  // time, current
    std::function<std::pair<SampleArray, SampleArray>()> readfitdata;  // time, fitted current
    std::function<SignalData(const QString &name)> readsignal;
    std::function<QStringList()> get_checked_list;
    std::function<std::pair<Frame, Dict>()> getresultsheet;  // table and its information
    std::function<QStringList()> spectrumpickformlist;
    std::function<Dict()> spectrumpickforminfo;
    std::function<QStringList()> get_filtered_datalist;
};
// The eight names (getrawdata, getfitdata, getsignal, getcheckeddatalist, getsheet,
// spectrumpickformlist, spectrumpickforminfo, get_filtered_datalist); ValueError naming the
// first accessor left empty.
ConsoleNamespace toolboxNamespace(const ToolboxAccessors &accessors);

// The docstring of a console function by its name (the toolbox's eight and the main window's
// getpj, getfig, addtb, addsheet, addfig); empty for any other name.
QString consoleFunctionDoc(const QString &name);

}  // namespace tvn::console
