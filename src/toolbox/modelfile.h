#pragma once
// The toolbox model file (.tvnmd): an HDF5 file in PyTables' layout. Group /rawdata holds the raw
// and the fit trace (uncompressed arrays in the model's element type) and the trace's settings as
// attributes; layout 2 adds /resdata with the result table (R x 17 float64: every event's rows
// under the 17 result columns by name, NaN where its table lacks one, signalLabel its event's
// name) and the information table (E x 4 int64), layout 1 keeps each event as a pickled record in an attribute of
// /signal (the per-stage table inside it pickled as pandas pickles a data frame). Files are written to a temporary file
// and renamed into place, so a failed save keeps the old file.
#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

#include "h5/hdf5.h"
#include "h5/storedgroup.h"
#include "toolbox/signalmodel.h"

namespace tvn::toolbox {

// The settings of /rawdata ("filename", "attrfilename", "attrRange", "attrcomments") that a reader
// found stored but could not read: each is kept as stored with the value the model held in its
// place, and a save writes it back while the model still holds that value.
struct KeptModelSettings {
    struct Setting {
        QString attribute;
        QVariant standIn;
        int stored = 0;
    };
    h5::StoredParts parts;
    std::vector<Setting> settings;
};

// Layout 2, the layout the toolbox saves. A model whose events are not fitted yet stores an
// empty (0 x 17) result table, so marked events survive a save.
void savemodelv2(const SignalModel &model, const QString &path);
// Layout 1: each event's record with its per-stage table as a pandas frame (float, integer, bool
// and object columns; ValueError for other column types).
void savemodel(const SignalModel &model, const QString &path);

// What a load of layout 2 could not give back: result rows whose signalLabel names no event.
// Settings kept as stored: one line each ("attrRange: why").
struct LoadReport {
    std::int64_t storedRows = 0;
    std::int64_t rowsLeftOut = 0;
    QStringList keptSettings;
};

// Fill `model` from an open file; what was read before a failure stays (load into a fresh model).
// An event whose rows hold nothing in the seven columns the per-event multistep analysis does
// not fill gets its table back in that analysis's ten columns, and the model the analysis's
// header table, as the analysis left them.
void loadmodelv2(SignalModel &model, const h5::File &file, LoadReport *report = nullptr);
void loadmodelv1(SignalModel &model, const h5::File &file, LoadReport *report = nullptr);

// The text shown when a file carries no version.
QString missingVersionText();  // "Model version < 2.3.0. Pleause use the previous toolbox. "

// Opens `path`, picks the reader by the stored version (dots removed, below 307: layout 1) and
// returns the model only when reading succeeded. A file whose version names layout 1 but which
// has no /signal group is read as layout 2. ValueError with missingVersionText() without version.
std::unique_ptr<SignalModel> loadModelFile(const QString &path, LoadReport *report = nullptr);

}  // namespace tvn::toolbox
