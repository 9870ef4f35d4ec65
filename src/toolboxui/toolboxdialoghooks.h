#pragma once
// The dialogs the toolbox window asks, reached through one record of replaceable functions so the
// window does not depend on the dialog classes and tests answer with scripted records. Every slot
// takes the parent window and a context record and returns the dialog's record, or nullopt when
// the user cancelled. An empty slot counts as cancelled. The program installs the dialogs of the
// toolbox dialog layer (app/wiring.cpp).
//
// What the window reads from each answer:
// - extract: context {"tempparm": the previous record or none, "initlevel": [baseline,
//   threshold] or none}. The answer is the extraction record: "model" picks the route
//   (a detector key, whose row says whether it runs over cut events, or "cutsignal"); the whole
//   record goes to the batch job and is given back as "tempparm" next time.
// - exportTable: context {"defaultsPath": the work folder}. Answer: "target" ("app": hand the
//   table to the project, otherwise a file), "input" (0 all, 1 listed, 2 checked, 3 marked
//   events), "path" and "suffix" (".csv", ".txt", ".xlsx", ".npy", ".mat") for a file.
// - exportRaw: context {"defaultsPath"}. Answer: "datasource" (list of 0 time, 1 raw, 2 fit),
//   "savetype" ("s" one file, else a file per event run as a job), "folder", "filename",
//   "input", "suffix", "plot".
// - psd, stft, superlets, recurrence: context {"defaultsPath", "kind" ("psd", "stft",
//   "superlets", "recurrence")}. Answer: "input" (0 the event on display, 1 all, 2 fitted,
//   3 marked), "tofigure", "tofile", "folder", "suffix" and the transform's own record
//   ("spectrumoptions", "stftparm", "superletsparm", "plotparm"). Input 0 is computed in the
//   window; any other choice runs as a batch job reading the whole answer.
// - query: context {"title"}. Answer: the query text over the result columns.
#include <functional>
#include <optional>

#include <QString>

#include "base/dict.h"

class QWidget;

namespace tvn::toolboxui {

struct ToolboxDialogHooks {
    using RecordDialog = std::function<std::optional<Dict>(QWidget *parent, const Dict &context)>;
    RecordDialog extract;
    RecordDialog exportTable;
    RecordDialog exportRaw;
    RecordDialog psd;
    RecordDialog stft;
    RecordDialog superlets;
    RecordDialog recurrence;
    std::function<std::optional<QString>(QWidget *parent, const Dict &context)> query;
};

// Calls a slot; nullopt for an empty one.
inline std::optional<Dict> askRecord(const ToolboxDialogHooks::RecordDialog &slot, QWidget *parent, const Dict &context)
{
    return slot ? slot(parent, context) : std::nullopt;
}

}  // namespace tvn::toolboxui
