#pragma once
// A headless sheet window for the commands: its sheet list selects through the workbook the way
// the window's selection slot does, its scroll bars and page are plain values, and it counts the
// refreshes.
#include <memory>

#include <QStringList>

#include "base/errors.h"
#include "core/workbook.h"
#include "sheet/sheethost.h"

namespace tvn::testing {

class FakeLedgerdesk : public SheetCommandHost {
public:
    explicit FakeLedgerdesk(std::shared_ptr<TvnTbModel> book) : book(std::move(book)) {}

    std::shared_ptr<TvnTbModel> workbook() const override { return book; }
    void setselect(qsizetype row) override
    {
        const QStringList names = book->datalist();
        if (row < 0 || row >= names.size())
            throw IndexError(QStringLiteral("no row %1 in the sheet list").arg(row));
        selected = row;
        ++selects;
        // the selection slot: the row's sheet in view, first page, both bars at 0, refreshed
        book->updateViewsheet(names[row]);
        vertical = horizontal = 0;
        group = 0;
        resetview();
    }
    int verticalScrollValue() const override { return vertical; }
    void setVerticalScrollValue(int value) override { vertical = value; }
    int horizontalScrollValue() const override { return horizontal; }
    void setHorizontalScrollValue(int value) override { horizontal = value; }
    int currentgroup() const override { return group; }
    void setCurrentgroup(int page) override { group = page; }
    void reset() override
    {
        ++resets;
        selected = -1;  // a model reset drops the list's selection
    }
    void resetview() override { ++resetviews; }
    void updatelog(const std::optional<QString> &log, const std::optional<QString> &info) override
    {
        if (info)
            book->appendlog(*info);
        if (log) {
            book->appendlog(*log);
            logs << *log;
        }
    }

    std::shared_ptr<TvnTbModel> book;
    int vertical = 0, horizontal = 0, group = 0;
    qsizetype selected = -1;
    int selects = 0, resets = 0, resetviews = 0;
    QStringList logs;
};

}  // namespace tvn::testing
