#pragma once
// Sheets and sources for the curve-fitting window tests, and a wait for a run on the executor.
#include <memory>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "core/sheetgrid.h"
#include "fitting/nonlinearfitting.h"

namespace tvn::fitting::testing {

// A sheet of float columns named as given (keys A, B, C, ...).
inline std::shared_ptr<Sheetgrid> makeSheet(const std::vector<std::vector<double>> &columns, const QStringList &names)
{
    std::vector<Column> cols;
    QVariantList labels;
    for (std::size_t k = 0; k < columns.size(); ++k) {
        cols.push_back(Column::fromDoubles(std::span<const double>(columns[k])));
        labels << names.at(qsizetype(k));
    }
    return std::make_shared<Sheetgrid>(SheetData(Frame(std::move(cols), labels)));
}

inline windowkinds::CurveFitRequest sheetRequest(std::shared_ptr<Sheetgrid> sheet)
{
    windowkinds::CurveFitRequest r;
    r.sheet = std::move(sheet);
    r.info = Dict{{"rootitem", "Folder1"}, {"childitem", "Table"}, {"itemname", "wb1"}, {"sheetname", "Sheet1"}};
    r.tag = Dict{{"widgettype", "Table"}, {"fitenabled", true}};
    return r;
}

// Runs the event loop until the window's run has ended (false after a minute).
inline bool waitForRun(const NonlinearFitting &w)
{
    QElapsedTimer t;
    t.start();
    while (w.running() && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return !w.running();
}

// Fits with the window's own buttons and waits for the outcome.
inline bool runFit(NonlinearFitting &w)
{
    w.pbt_fit->click();
    return waitForRun(w);
}

inline std::vector<double> range(int n)
{
    std::vector<double> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        v[std::size_t(i)] = i;
    return v;
}

}  // namespace tvn::fitting::testing
