#pragma once
// A headless view of a workbook for the sheet commands: no window, only what a sheet window
// keeps of what the steps tell it. Its sheet-list row, page and scroll bars are plain values
// (the page and bars are the place commands record), and it counts the refreshes.
#include <memory>

#include <QStringList>
#include <QUndoStack>

#include "base/errors.h"
#include "core/workbook.h"
#include "sheet/sheetsteps.h"

namespace tvn::testing {

class FakeLedgerdesk {
public:
    explicit FakeLedgerdesk(std::shared_ptr<TvnTbModel> workbook) : book(std::move(workbook))
    {
        QObject::connect(&steps, &sheet::SheetSteps::viewStep,
                         [this](const sheet::SheetViewStep &step) { show(step); });
    }

    // The user makes a row of the sheet list current: its sheet from the first page, bars at 0.
    void setselect(qsizetype row)
    {
        const QStringList names = book->datalist();
        if (row < 0 || row >= names.size())
            throw IndexError(QStringLiteral("no row %1 in the sheet list").arg(row));
        book->updateViewsheet(names[row]);
        showRow(row);
    }

    std::shared_ptr<TvnTbModel> book;
    QUndoStack ownStack;
    sheet::SheetSteps steps{book, ownStack};
    int &vertical = steps.place.vertical;
    int &horizontal = steps.place.horizontal;
    int &group = steps.place.page;
    qsizetype selected = -1;
    int selects = 0, resets = 0, resetviews = 0;
    QStringList logs;

private:
    qsizetype m_logShown = book->tvnlog.size();
    void showRow(qsizetype row)
    {
        selected = row;
        ++selects;
        vertical = horizontal = 0;
        group = 0;
        ++resetviews;
    }
    void show(const sheet::SheetViewStep &step)
    {
        switch (step.kind) {
        case sheet::SheetViewStep::Kind::Select:
            showRow(step.row);
            break;
        case sheet::SheetViewStep::Kind::Reset:
            ++resets;
            selected = -1;  // a model reset drops the list's selection
            break;
        case sheet::SheetViewStep::Kind::ResetView:
            ++resetviews;
            break;
        case sheet::SheetViewStep::Kind::Page:
            group = step.page;
            break;
        case sheet::SheetViewStep::Kind::Bars:
            if (step.vertical)
                vertical = *step.vertical;
            if (step.horizontal)
                horizontal = *step.horizontal;
            break;
        case sheet::SheetViewStep::Kind::ShowLog:
            // what the step added to the log since it was last shown
            logs << book->tvnlog.mid(m_logShown);
            m_logShown = book->tvnlog.size();
            break;
        }
    }
};

}  // namespace tvn::testing
