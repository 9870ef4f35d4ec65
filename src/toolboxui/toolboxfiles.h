#pragma once
// The files and results of the toolbox window: its model file (saved, loaded, and the question
// before unsaved changes go), result workbooks handed to the project, and the exports of tables,
// the trace, marked stages and stage states.
#include <memory>

#include "frame/frame.h"

namespace tvn {
class Sheetgrid;
}

namespace tvn::toolboxui {

class RaridovuVuzuRed;

class ToolboxFiles {
public:
    explicit ToolboxFiles(RaridovuVuzuRed &window) : w(window) {}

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
    RaridovuVuzuRed &w;
};

}  // namespace tvn::toolboxui
