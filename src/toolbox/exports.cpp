#include "toolbox/exports.h"

#include <mutex>

#include <QDir>
#include <QLoggingCategory>

#include "base/dictread.h"
#include "core/sheetgrid.h"
#include "h5/excelfile.h"
#include "plot/axes.h"
#include "plot/figure.h"
#include "plot/lines.h"
#include "plot/rcparams.h"
#include "toolbox/arrayfiles.h"

Q_LOGGING_CATEGORY(lcToolboxExport, "tvn.toolbox")

namespace tvn::toolbox {

namespace {

NamedArray matrixOf(const Block &data, const QString &name)
{
    NamedArray a;
    a.name = name;
    a.rows = data.rows();
    a.cols = std::int64_t(data.columns.size());
    a.doubles.resize(size_t(a.rows * a.cols));
    for (std::int64_t c = 0; c < a.cols; ++c)
        for (std::int64_t r = 0; r < a.rows; ++r)
            a.doubles[size_t(r * a.cols + c)] = data.columns[size_t(c)][size_t(r)];
    return a;
}

Sheetgrid sheetOf(const Block &data, const QStringList &columns)
{
    if (qsizetype(data.columns.size()) != columns.size())
        throw ValueError(QStringLiteral("%1 columns passed, passed data had %2 columns")
                             .arg(columns.size())
                             .arg(data.columns.size()));
    std::vector<Column> cols;
    QVariantList labels;
    for (size_t c = 0; c < data.columns.size(); ++c) {
        cols.push_back(Column::fromDoubles(data.columns[c]));
        labels.append(columns[qsizetype(c)]);
    }
    return Sheetgrid(SheetData(Frame(std::move(cols), labels)));
}

Block blockOf(const Frame &table)
{
    Block b;
    for (qsizetype c = 0; c < table.columnCount(); ++c) {
        const Column &col = table.column(c);
        std::vector<double> v(size_t(table.rowCount()));
        for (qsizetype r = 0; r < table.rowCount(); ++r) {
            const QVariant x = col.at(r);
            v[size_t(r)] = isNone(x) ? std::nan("") : x.toDouble();
        }
        b.columns.push_back(std::move(v));
    }
    return b;
}

}  // namespace

void savedata(const QString &suffix, const Block &data, const QString &path, const QStringList &columns)
{
    if (suffix == QLatin1String(".csv") || suffix == QLatin1String(".txt")) {
        sheetOf(data, columns).to_csv(path);
    } else if (suffix == QLatin1String(".xlsx")) {
        Sheetgrid sheet = sheetOf(data, columns);
        sheet.setSheetname(QStringLiteral("sheet1"));
        h5::ExcelFile book(path);
        sheet.to_excel(book.writer());
        book.commit();
    } else if (suffix == QLatin1String(".npy")) {
        writeNpyFile(path, matrixOf(data, QString()));
    } else if (suffix == QLatin1String(".mat")) {
        writeMatFile(path, {matrixOf(data, QStringLiteral("f"))});
    } else {
        // refused, not reported as an export that finished
        throw ValueError(QStringLiteral("unsupported file format: %1").arg(suffix));
    }
}

void exportTable(const SignalModel &model, const Dict &parm)
{
    const QString suffix = readText(parm, "suffix");
    const std::int64_t input = readInteger(parm, "input");
    const QString path = readText(parm, "path");
    const Frame table = model.builtresult(input);
    QStringList names;
    for (const QVariant &l : table.columnLabels())
        names.append(l.toString());
    savedata(suffix, blockOf(table), path, names);
}

std::vector<int> readDatasource(const Dict &parm)
{
    std::vector<int> out;
    for (const QVariant &v : readList(parm, "datasource")) {
        const long long i = requireInteger(v, "datasource");
        if (i < 0 || i > 2)
            throw IndexError(QStringLiteral("index %1 is out of bounds for axis 1 with size 3").arg(i));
        out.push_back(int(i));
    }
    return out;
}

QStringList traceHeaders(const SignalModel &model, const std::vector<int> &datasource)
{
    QStringList out;
    for (int s : datasource)
        out.append(s == 0   ? QStringLiteral("Time/s")
                   : s == 1 ? QStringLiteral("Data/") + model.unit
                            : QStringLiteral("Fit Data/") + model.unit);
    return out;
}

Block traceBlock(const SignalModel &model, const std::vector<int> &datasource, Window rows)
{
    const std::int64_t n = model.datasize();
    if (model.fitdata().isNull() || model.fitdata().size() != n)
        throw ValueError(QStringLiteral("the fit trace does not have the raw trace's %1 samples").arg(n));
    Block b;
    for (int s : datasource) {
        std::vector<double> v(size_t(rows.size()));
        if (s != 0 && s != 1) {
            model.fitdata().read(rows.w0, rows.size(), v.data());
        } else {
            for (std::int64_t i = 0; i < rows.size(); ++i) {
                const std::int64_t k = rows.w0 + i;
                v[size_t(i)] = s == 0 ? model.timeAt(k) : model.rawdata().value(k);
            }
        }
        b.columns.push_back(std::move(v));
    }
    return b;
}

void exportRawdata(const SignalModel &model, const Dict &parm)
{
    const std::vector<int> source = readDatasource(parm);
    const QStringList headers = traceHeaders(model, source);
    const QString suffix = readText(parm, "suffix");
    const bool plot = readBool(parm, "plot");
    const QString savetype = readText(parm, "savetype");
    const QString folder = readText(parm, "folder");
    const QString filename = readText(parm, "filename");
    const std::int64_t input = readInteger(parm, "input");
    const std::int64_t n = model.datasize();
    // a choice outside 0-3 is refused instead of writing nothing
    if (input < 0 || input > 3)
        throw ValueError(QStringLiteral("the choice of events must be 0 to 3, not %1").arg(input));
    const Choice choice = Choice(input);
    const QDir dir(folder);

    if (savetype == QLatin1String("s")) {
        Block block;
        if (choice == Choice::All) {
            block = traceBlock(model, source, {0, n});
        } else {
            const auto events = model.chosenEvents(choice);
            if (events.empty())
                throw ValueError(QStringLiteral("No event is selected"));
            block.columns.resize(source.size());
            // the window may reach the last sample
            for (const auto &[key, ev] : events) {
                const Block part =
                    traceBlock(model, source, eventWindow(ev.startindex(), ev.stopindex(), model.baseindex, n));
                for (size_t c = 0; c < source.size(); ++c)
                    block.columns[c].insert(block.columns[c].end(), part.columns[c].begin(), part.columns[c].end());
            }
        }
        savedata(suffix, block, dir.filePath(filename), headers);
        if (plot)
            plotdata(folder, QString::number(input), block, source, model.unit, double(model.fs()));
        return;
    }
    // the window may reach the last sample
    for (const auto &[key, ev] : model.chosenEvents(choice)) {
        const Block part = traceBlock(model, source, eventWindow(ev.startindex(), ev.stopindex(), model.baseindex, n));
        savedata(suffix, part, dir.filePath(key + suffix), headers);
    }
}

void installFigureSettings()
{
    static std::once_flag once;
    std::call_once(once, [] {
        plot::rc().set(QStringLiteral("pdf.fonttype"), 42);
        plot::rc().set(QStringLiteral("ps.fonttype"), 42);
        plot::rc().set(QStringLiteral("svg.fonttype"), QStringLiteral("none"));
    });
}

bool plotdata(const QString &folder, const QString &key, const Block &data, const std::vector<int> &datasource,
              const QString &unit, double fs, const QString &path)
{
    const auto has = [&](int s) { return std::find(datasource.begin(), datasource.end(), s) != datasource.end(); };
    const std::int64_t n = data.rows();
    std::vector<double> t;
    const std::vector<double> *raw = nullptr, *fit = nullptr;
    auto builtAxis = [&] {
        t.resize(size_t(n));
        const double stop = n > 1 ? double(n - 1) / fs : 0.0;
        for (std::int64_t i = 0; i < n; ++i)
            t[size_t(i)] = i == n - 1 ? stop : double(i) * (stop / double(std::max<std::int64_t>(n - 1, 1)));
    };
    if (datasource.size() == 3 && data.columns.size() == 3) {
        t = data.columns[0];
        raw = &data.columns[1];
        fit = &data.columns[2];
    } else if (datasource.size() == 2 && data.columns.size() == 2 && has(0)) {
        t = data.columns[0];
        raw = &data.columns[1];
    } else if (datasource.size() == 2 && data.columns.size() == 2 && has(2)) {
        builtAxis();
        raw = &data.columns[0];
        fit = &data.columns[1];
    } else if (datasource.size() == 1 && data.columns.size() == 1) {
        builtAxis();
        raw = &data.columns[0];
    } else {
        qCInfo(lcToolboxExport) << "no plot data!";
        return false;
    }
    for (double &v : t)
        v *= 1000;
    installFigureSettings();
    plot::Figure fig;
    plot::Axes *ax = fig.addSubplot(1, 1, 1);
    auto line = ax->plot(t, *raw);
    line->setLinewidth(1);
    line->setLabel(QStringLiteral("raw data"));
    if (fit) {
        auto l2 = ax->plot(t, *fit);
        l2->setLinewidth(1);
        l2->setLabel(QStringLiteral("fit data"));
    }
    ax->setXlabel(QStringLiteral("Time (ms)"));
    ax->setYlabel(QStringLiteral("Current (") + unit + QLatin1Char(')'));
    ax->setTitle(key);
    ax->legend();
    fig.tightLayout();
    fig.savefig(path.isEmpty() ? QDir(folder).filePath(QStringLiteral("Signal") + key + QStringLiteral(".tif")) : path,
                {}, 150.0);
    return true;
}

}  // namespace tvn::toolbox
