#pragma once
// What a sheet command needs of the sheet window that pushes it: the workbook, the sheet list's
// selection, the data grid's scroll bars and page, the refreshes and the analysis log. The window
// implements it; tests use a headless stand-in. A command reaches the window through nothing else.
#include <memory>
#include <optional>

#include <QString>

namespace tvn {

class TvnTbModel;

class SheetCommandHost {
public:
    virtual ~SheetCommandHost() = default;

    // The workbook the window shows (never null while the window has data).
    virtual std::shared_ptr<TvnTbModel> workbook() const = 0;

    // Makes `row` of the sheet list current and runs the selection slot even when it was current
    // already: that row's sheet comes into view from its first page, both bars at 0.
    virtual void setselect(qsizetype row) = 0;

    // The data grid's scroll bars.
    virtual int verticalScrollValue() const = 0;
    virtual void setVerticalScrollValue(int value) = 0;
    virtual int horizontalScrollValue() const = 0;
    virtual void setHorizontalScrollValue(int value) = 0;

    // The 500-row page of the sheet in view that the data grid shows, from 0.
    virtual int currentgroup() const = 0;
    virtual void setCurrentgroup(int page) = 0;

    // reset: the sheet list and every view of the sheet in view; resetview: the views only.
    virtual void reset() = 0;
    virtual void resetview() = 0;

    // Appends `info`, then `log`, each when given, to the workbook's log and shows the log.
    virtual void updatelog(const std::optional<QString> &log, const std::optional<QString> &info = std::nullopt) = 0;
};

}  // namespace tvn
