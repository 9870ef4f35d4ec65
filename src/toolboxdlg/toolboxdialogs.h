#pragma once
// One function per toolbox dialog, in the shape of the toolbox window's dialog hooks: each builds
// the dialog over `parent`, runs it once and returns its record, or nothing when the user
// cancels. The dialog is gone when the function returns.
//
// `initial` keys:
//   runExtractDialog: "tempparm" (the record of the previous run, or absent/None) and "initlevel"
//     ([baseline, threshold] of the trace, or absent/None); a stored record wins over the levels.
//   every other record dialog: "defaultsPath" (text, the window's work folder: the starting folder
//     of paths and folder fields).
//   runQueryDialog: "title" (text; "Data Query" when absent) and "icon" (a QIcon; the parent's
//     window icon when absent).
//
// Records returned:
//   runExtractDialog       the extraction record (see Extractdialog)
//   runExportTableDialog   {target, path, input, suffix}
//   runExportRawDialog     {datasource, savetype, folder, filename, input, suffix, plot}
//   runPeriodogramDialog   {input, tofigure, tofile, folder, suffix, spectrumoptions {window, nfft,
//                          detrend, scaling}}
//   runStftDialog          {... , stftparm {window, nperseg, detrend}}
//   runSuperletsDialog     {... , superletsparm {ds, endfs, basenorm, adaptive, order_max,
//                          order_min, c_1}}
//   runRecurrenceDialog    {... , plotparm {pixel}}
//   runQueryDialog         the query text, possibly empty, parsed and naming only the offered
//                          result-table columns
#include <optional>

#include <QString>

#include "base/dict.h"

class QWidget;

namespace tvn::toolboxdlg {

std::optional<Dict> runExtractDialog(QWidget *parent, const Dict &initial);
std::optional<Dict> runExportTableDialog(QWidget *parent, const Dict &initial);
std::optional<Dict> runExportRawDialog(QWidget *parent, const Dict &initial);
std::optional<Dict> runPeriodogramDialog(QWidget *parent, const Dict &initial);
std::optional<Dict> runStftDialog(QWidget *parent, const Dict &initial);
std::optional<Dict> runSuperletsDialog(QWidget *parent, const Dict &initial);
std::optional<Dict> runRecurrenceDialog(QWidget *parent, const Dict &initial);
std::optional<QString> runQueryDialog(QWidget *parent, const Dict &ctx);

}  // namespace tvn::toolboxdlg
