#pragma once
// What a file job of the toolbox will write, known before it starts: the events it walks, the
// number of files and about how many bytes, so that the window can check the free space and ask
// before a write of gigabytes (a figure at 300 dpi is some 11 MB a file).
#include <cstdint>

#include <QString>

#include "base/dict.h"

namespace tvn::toolbox {

class SignalModel;

struct PlannedWrite {
    std::int64_t events = 0;
    std::int64_t files = 0;
    std::uint64_t bytes = 0;  // an estimate, on the high side for figures
    QString folder;
};

// `kind`: "psd", "stft", "superlets" or "recurrence" (the spectral dialogs' record, its "input"
// counted as the jobs count it), or "export" (the raw-data export's record).
PlannedWrite plannedWrite(const SignalModel &doc, const QString &kind, const Dict &parm);

// "12.3 GB", "840 MB", "12 KB": a size as the questions and messages say it.
QString sizeText(std::uint64_t bytes);

}  // namespace tvn::toolbox
