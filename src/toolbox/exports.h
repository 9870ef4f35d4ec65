#pragma once
// Exports of the toolbox model: result tables and columns of the traces as CSV, TXT (the same
// comma-separated text), XLSX, NPY or MAT, and trace figures as TIFF. A suffix other than these
// is an error, so no caller reports a file that was never written.
#include <vector>

#include <QString>
#include <QStringList>

#include "base/dict.h"
#include "toolbox/signalmodel.h"

namespace tvn::toolbox {

// Columns of numbers, all of one length.
struct Block {
    std::vector<std::vector<double>> columns;
    std::int64_t rows() const { return columns.empty() ? 0 : std::int64_t(columns.front().size()); }
};

// Writes `data` in the format the suffix names (".csv", ".txt", ".xlsx", ".npy", ".mat");
// `columns` names the columns of the text and workbook formats. ValueError for another suffix or
// (text and workbook formats) a name count that differs from the column count.
void savedata(const QString &suffix, const Block &data, const QString &path, const QStringList &columns);

// parm: "suffix", "input" (the choice of events), "path".
void exportTable(const SignalModel &model, const Dict &parm);
// parm: "datasource" (list of 0 time, 1 raw, 2 fit), "savetype" ("s": one file), "folder",
// "filename", "input", "suffix", "plot". Event windows keep the trace's last sample.
void exportRawdata(const SignalModel &model, const Dict &parm);
// The columns `datasource` names over the rows [w0, w1) of the traces.
Block traceBlock(const SignalModel &model, const std::vector<int> &datasource, Window rows);
QStringList traceHeaders(const SignalModel &model, const std::vector<int> &datasource);
std::vector<int> readDatasource(const Dict &parm);

// The toolbox's figure settings for the whole process: fonts embedded as TrueType in PDF and
// PostScript ("pdf.fonttype" and "ps.fonttype" 42) and kept as text in SVG ("svg.fonttype"
// "none"). Applied once; the toolbox's figure writers call it.
void installFigureSettings();

// Draws a block as lines (raw data, fit data against time in ms) and writes
// folder/Signal<key>.tif at 150 dpi, or `path` when given (batch jobs write under a staging
// name). Returns false (and writes nothing) when the block's columns hold neither the time nor the
// fitted trace of a two-column source.
bool plotdata(const QString &folder, const QString &key, const Block &data, const std::vector<int> &datasource,
              const QString &unit = QStringLiteral("pA"), double fs = 100000, const QString &path = {});

}  // namespace tvn::toolbox
