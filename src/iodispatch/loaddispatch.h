#pragma once
// The two entrances of data files: DataLoad turns a raw measurement file into a Data item,
// DataImport turns a table file into a workbook. Neither lets an error escape: failures come
// back as a message, with the error text logged and a trace on the error stream.
#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include <QLoggingCategory>
#include <QString>

#include "base/ndarray.h"
#include "core/workbook.h"
#include "data/framestack.h"
#include "data/tracestore.h"
#include "io/ramanconv.h"
#include "io/recording.h"

class QWidget;

namespace tvn::io {
struct NpyArray;
}

Q_DECLARE_LOGGING_CATEGORY(lcLoadDispatch)

namespace tvn::iodispatch {

// Python's os.path.splitext extension: from the last dot of the last path component, dot
// included; leading dots of the component do not count; letter case kept.
QString splitextSuffix(const QString &path);

// Camera data from what the SPE reader read: frames and regions in file order, every region
// sharing the item's one wavelength axis.
std::shared_ptr<FramestackData> framestackFromSpe(const io::SpeData &spe);

// The item of a successful load: a recording, or camera data.
using LoadedItem = std::variant<std::monostate, std::shared_ptr<TvnSamData>, std::shared_ptr<FramestackData>>;

struct LoadResult {
    bool ok = false;
    QString message;
    LoadedItem item;
    QString filename;     // the file read
    QStringList leftOut;  // what a successful read left out of the file, each with its reason
};

class DataLoad {
public:
    explicit DataLoad(QString filename);
    const QString &filename() const { return m_filename; }
    const QString &filesuffix() const { return m_filesuffix; }
    // Chooses the reader by the exact extension (.abf, .xdat, .tdms, .spe/.SPE, .dat) and reads.
    LoadResult read() const;

private:
    QString m_filename;
    QString m_filesuffix;
};

// The wizard's answer: the parsed table, or nothing when the user cancelled.
using WizardFactory = std::function<std::optional<Frame>(QWidget *parent, const QString &filepath)>;
// The interactive text-import wizard (ImportWizard).
WizardFactory defaultWizard();

struct ImportResult {
    std::shared_ptr<TvnTbModel> data;  // null when nothing was imported
    // true: imported; false: the wizard was cancelled; text: why the import failed.
    std::variant<bool, QString> status;
};

class DataImport {
public:
    DataImport(QString filename, QWidget *parent = nullptr, WizardFactory wizard = defaultWizard());
    const QString &filename() const { return m_filename; }
    const QString &filesuffix() const { return m_filesuffix; }
    const QString &version() const { return m_version; }
    const std::shared_ptr<TvnTbModel> &data() const { return m_data; }

    ImportResult load();

    std::shared_ptr<TvnTbModel> readcsv(const Frame &table);
    std::shared_ptr<TvnTbModel> readexcel();
    std::shared_ptr<TvnTbModel> readnpy();
    std::shared_ptr<TvnTbModel> readnpz();
    std::shared_ptr<TvnTbModel> loadtvntable();

    // Sheets left out of the last import (empty or unreadable), with the reason.
    const QStringList &skipped() const { return m_skipped; }
    // What the last import changed on the way in (a sheet's name the formats cannot hold, complex
    // numbers held as their texts), a line each.
    const QStringList &changed() const { return m_changed; }

private:
    void addImportedSheet(Frame frame, const QStringList &names, const QStringList &dtypes, const QString &comments,
                          const QString &sheetname);
    void addArraySheet(const io::NpyArray &array, const QString &sheetname);
    // Tells that sheet `sheetname` of the file is held under `stored`.
    void tellRenamed(const QString &sheetname, const QString &stored);

    QString m_filename;
    QString m_filesuffix;
    std::shared_ptr<TvnTbModel> m_data;
    QWidget *m_parent;
    QString m_version;
    WizardFactory m_wizard;
    QStringList m_skipped;
    QStringList m_changed;
};

}  // namespace tvn::iodispatch
