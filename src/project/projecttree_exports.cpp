// Exports and merges of the checked rows of the item table.
#include <algorithm>

#include <QCoreApplication>
#include <QDir>
#include <QTime>

#include "base/errors.h"
#include "frame/ops_reshape.h"
#include "h5/excelfile.h"
#include "project/projecttree.h"

namespace tvn::project {

namespace {

// Both merge paths go through this lookup, so a checked row merges only by its sheet named
// "result". A null workbook means the item is of another kind and raises TypeError with the item's
// name, before the pointer is used.
std::shared_ptr<Sheetgrid> resultSheet(const std::shared_ptr<TvnTbModel> &workbook, const QString &name)
{
    if (!workbook)
        throw TypeError(QStringLiteral("'%1' is not a workbook").arg(name));
    return workbook->at(QStringLiteral("result"));
}

}  // namespace

// The format is checked before the loop, so an unsupported one raises before anything is written.
// An error in one workbook ends the loop; the files of the rows before it stay on disk.
int Projecttree::exportcheckedTable(const QString &format, const QString &folder, QStringList *notes)
{
    static const QStringList formats = {".xlsx", ".csv", ".mat", ".tvntb"};
    // An unknown format writing nothing while the caller reports success would mislead the user.
    if (!formats.contains(format))
        throw ValueError(QStringLiteral("unsupported table format '%1'").arg(format));
    for (const QString &name : checkitemnames()) {
        const QStringList lines = exporeoneTable(name, format, folder);
        if (notes)
            *notes << lines;
    }
    return int(checkitemnames().size());
}

// Looks the item up in the current node, whether or not its row is checked. The format is not
// checked here: one that matches no branch writes nothing and returns no notes, so callers pass
// one of the four that exportcheckedTable accepts.
QStringList Projecttree::exporeoneTable(const QString &itemname, const QString &format, const QString &folder)
{
    QStringList notes;
    const QString root = m_currentRoot.value_or(QString());
    const QString kind = m_currentChild.value_or(QString());
    const auto workbook = project.at(root).at(kind).at(itemname).workbook();
    if (!workbook)
        throw TypeError(QStringLiteral("'%1' is not a workbook").arg(itemname));
    if (format == QLatin1String(".xlsx")) {
        // The three parts are put in by one arg call, so a "%1" inside a folder or item name is
        // kept as text. Folder "/out" and item "Table0" give "/out/Table0.xlsx".
        h5::ExcelFile excel(QStringLiteral("%1/%2%3").arg(folder, itemname, format));
        for (const auto &[name, title] : workbook->to_excel(excel.writer(), false))
            notes << QStringLiteral("%1: '%2' -> '%3'").arg(itemname, name, title);
        // Comes after to_excel has written the sheets; if that throws, the commit is never
        // reached.
        excel.commit();
    } else if (format == QLatin1String(".csv")) {
        // Unlike the other branches, this one passes the path without the format suffix.
        workbook->to_csv(QStringLiteral("%1/%2").arg(folder, itemname), false);
    } else if (format == QLatin1String(".mat")) {
        for (const QString &sheet : workbook->to_mat(QStringLiteral("%1/%2%3").arg(folder, itemname, format)))
            notes << QStringLiteral("%1: '%2'").arg(itemname, sheet);
    } else if (format == QLatin1String(".tvntb")) {
        savetvntable(QStringLiteral("%1/%2%3").arg(folder, itemname, format), root, kind, itemname);
    }
    return notes;
}

int Projecttree::exportcheckedfig(const Dict &parm)
{
    const QStringList names = checkitemnames();
    for (const QString &name : names)
        exportonefig(name, parm, names.size() > 1);
    return int(names.size());
}

// With `fname` "plot" and `format` ".png", item "Figure0" goes to "plot.png" alone and to
// "plot_Figure0.png" when `shared`. An empty `fname` gives "Figure0.png" in both cases. The format
// carries its own dot, since it is appended as it is.
void Projecttree::exportonefig(const QString &itemname, const Dict &parm, bool shared)
{
    const QString fname = parm.value(QStringLiteral("fname")).toString();
    QString base = fname.isEmpty() ? itemname : fname;
    if (!fname.isEmpty() && shared)
        base = QStringLiteral("%1_%2").arg(fname, itemname);
    const QString format = parm.value(QStringLiteral("format")).toString();
    // QDir::filePath returns an absolute file name unchanged, so an absolute `fname` overrides
    // "path".
    const QString path = QDir(parm.value(QStringLiteral("path")).toString()).filePath(base + format);
    const auto fig =
        project.at(m_currentRoot.value_or(QString())).at(m_currentChild.value_or(QString())).at(itemname).figure();
    // A figure record can be present without content, so both are tested before either is used.
    if (!fig || !fig->content)
        throw Error(QStringLiteral("the figure '%1' holds nothing to write").arg(itemname));
    const double dpi = parm.value(QStringLiteral("dpi"), 300).toDouble();
    const bool transparent = parm.value(QStringLiteral("transparent"), false).toBool();
    // Only savefig takes the resolution and transparency; the project's own figure format ignores
    // both.
    if (format == QLatin1String(".tvnfig"))
        fig->content->exporttvnfig(path);
    else
        fig->content->savefig(path, dpi, transparent);
}

// The first flag needs one common model and no customized table. The second also needs every
// result to name the same file and no two sample ranges to overlap. With no row checked the answer
// is (true, false), as the set of files is then empty.
std::pair<bool, bool> Projecttree::checkmergestatus() const
{
    const QString root = m_currentRoot.value_or(QString());
    const QString kind = m_currentChild.value_or(QString());
    QStringList names;
    QSet<QString> models;
    bool customized = false;
    for (int row : checkitemindexs()) {
        names << viewitem.at(row).at(0).toString();
        // value(1) yields an empty string for a row without a second column, and that counts as a
        // model of its own.
        const QString model = viewitem.at(row).value(1).toString();
        models.insert(model);
        customized = customized || model == QLatin1String("customized");
    }
    // Returns before any workbook is opened, so customized tables need no "result" sheet to be
    // answered for.
    if (models.size() > 1 || customized)
        return {false, false};
    QSet<QString> files;
    std::vector<std::pair<double, double>> ranges;
    for (const QString &name : names) {
        const auto sheet = resultSheet(project.at(root).at(kind).at(name).workbook(), name);
        files.insert(sheet->attrinfo().at(QStringLiteral("filename")).toString());
        const QVariantList range = sheet->attrinfo().at(QStringLiteral("Range")).toList();
        if (range.size() < 2)
            throw ValueError(QStringLiteral("the result of '%1' has no sample range").arg(name));
        ranges.emplace_back(range.at(0).toDouble(), range.at(1).toDouble());
    }
    // Once sorted by start, comparing neighbours is enough to find an overlap, given ranges that
    // end no earlier than they start. (0, 100) and (100, 200) only touch and pass; (0, 100) and
    // (90, 200) fail because 90 < 100.
    std::stable_sort(ranges.begin(), ranges.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (size_t i = 1; i < ranges.size(); ++i)
        if (ranges[i].first < ranges[i - 1].second)
            return {true, false};
    return {true, files.size() == 1};
}

// Tests the same conditions as the first flag of checkmergestatus, so the two must change
// together. Customized tables are reported first, even when the models differ as well.
QString Projecttree::mergeRefusal() const
{
    QStringList customized;
    OrderedDict<QString, QStringList> byModel;
    for (int row : checkitemindexs()) {
        const QString name = viewitem.at(row).at(0).toString();
        const QString model = viewitem.at(row).value(1).toString();
        if (model == QLatin1String("customized"))
            customized << name;
        // Models are listed in the order they first appear among the checked rows, giving for
        // example "Table0, Table2 (A); Table1 (B)".
        if (!byModel.contains(model))
            byModel.insert(model, {});
        byModel[model] << name;
    }
    if (!customized.isEmpty())
        return QCoreApplication::translate("Tarvena", "%1: a customized table has no event model to merge by.")
            .arg(customized.join(QStringLiteral(", ")));
    if (byModel.size() > 1) {
        QStringList parts;
        for (const auto &[model, names] : byModel)
            parts << QStringLiteral("%1 (%2)").arg(names.join(QStringLiteral(", ")), model);
        return QCoreApplication::translate("Tarvena", "The checked tables come from different models: %1.")
            .arg(parts.join(QStringLiteral("; ")));
    }
    return {};
}

// Does not test models, files or ranges itself; the caller asks checkmergestatus first. Tables are
// joined in checked order, not by Range. The workbook is added last, so an error on the way leaves
// the project as it was.
void Projecttree::mergeresult(bool mergefitresult)
{
    const QString root = m_currentRoot.value_or(QString());
    const QString kind = m_currentChild.value_or(QString());
    std::vector<Frame> tables;
    std::vector<FitArray> fits;
    std::shared_ptr<Sheetgrid> first;
    for (const QString &name : checkitemnames()) {
        const auto sheet = resultSheet(project.at(root).at(kind).at(name).workbook(), name);
        if (!first)
            first = sheet;
        tables.push_back(sheet->data());
        if (mergefitresult) {
            if (!sheet->fitdata)
                throw ValueError(QStringLiteral("the result of '%1' has no fit data").arg(name));
            // Collected in the same pass as the tables, so fits and table rows are joined in the
            // same order.
            fits.push_back(*sheet->fitdata);
        }
    }
    if (!first)
        return;
    frame::ConcatOptions options;
    options.ignoreIndex = true;
    const Frame joined = frame::concat(tables, options);
    // Header data, like the model name and "fs" below, comes from the first checked table alone.
    auto sheet = std::make_shared<Sheetgrid>(SheetData(joined), HeaderData(first->htinfo()));
    const Dict &firstInfo = first->attrinfo();
    // checkmergestatus reads "filename" and a two-entry "Range" from each result, so a merged
    // table has to carry both keys to be checked again.
    sheet->setAttrinfo(
        Dict{{QStringLiteral("model"), firstInfo.at(QStringLiteral("model")).toString() + QStringLiteral("merged")},
             {QStringLiteral("filename"), QString()},
             {QStringLiteral("Range"), QVariantList{0, -1}},
             {QStringLiteral("comments"), QStringLiteral("merged result")},
             {QStringLiteral("fs"), firstInfo.at(QStringLiteral("fs"))}});
    if (mergefitresult)
        sheet->fitdata = FitArray::concat(fits);
    auto workbook = std::make_shared<TvnTbModel>();
    // The sheet must have this name for resultSheet to find it in a later merge.
    workbook->addsheet(QStringLiteral("result"), sheet);
    addTableItem(workbook, QStringLiteral("Rofmerged_") + QTime::currentTime().toString(QStringLiteral("HHmmss")));
}

// Joins single-sweep recordings end to end, channel by channel, in checked order: 1000 and 500
// samples become one channel of 1500. All checks run before the new recording is built, and the
// sources stay in the project.
void Projecttree::mergedatas()
{
    const QString root = m_currentRoot.value_or(QString());
    const QString kind = m_currentChild.value_or(QString());
    std::vector<std::shared_ptr<TvnSamData>> recordings;
    QSet<int> counts;
    for (const QString &name : checkitemnames()) {
        auto rec = project.at(root).at(kind).at(name).recording();
        if (!rec)
            throw TypeError(QStringLiteral("'%1' is not a recording").arg(name));
        counts.insert(rec->sweepcounts());
        recordings.push_back(rec);
    }
    if (recordings.empty())
        return;
    // Passes only when all recordings share one count and it is at most 1. Counts {1, 2} and {2}
    // are refused here; {0} gets through and is caught by the isEmpty test below.
    for (int c : counts)
        if (counts.size() > 1 || c > 1)
            throw ValueError(QStringLiteral("not support the data with multi sweeps!"));
    QSet<int> channelCounts;
    QSet<long long> rates;
    for (const auto &rec : recordings) {
        if (rec->isEmpty())
            throw ValueError(QStringLiteral("a recording without sweeps cannot be merged"));
        const TracestoreSweep &sweep = rec->sweep(rec->sweeps().first());
        channelCounts.insert(sweep.chcounts());
        rates.insert(sweep.fs());
    }
    if (channelCounts.size() > 1 || rates.size() > 1)
        throw ValueError(QStringLiteral("data is not the same sampling rate or channels"));
    // The set holds exactly one value here: there is at least one recording, and differing counts
    // were refused above.
    const int n = *channelCounts.begin();
    ChannelMap merged;
    for (int i = 0; i < n; ++i) {
        std::vector<SampleArray> parts;
        Dict info;
        for (const auto &rec : recordings) {
            const TracestoreSweep &sweep = rec->sweep(rec->sweeps().first());
            // Channels are paired by position, not by name, so recordings may label them
            // differently; the result is named ch0, ch1 and so on.
            const TvnChannel &channel = *sweep.channelMap().at(sweep.channels().at(i));
            parts.push_back(channel.data());
            // Where recordings share an info key, the value of the later one stands.
            info.update(channel.info());
        }
        merged.insert(QStringLiteral("ch%1").arg(i), std::make_shared<TvnChannel>(concatenate(parts), info));
    }
    auto recording = std::make_shared<TvnSamData>();
    recording->insert(QStringLiteral("sweep0"), std::make_shared<TracestoreSweep>(merged, QStringLiteral("sweep0")));
    recording->setFileinfo(Dict{{QStringLiteral("filename"), QStringLiteral("merged_datas")},
                                {QStringLiteral("createdBy"), QStringLiteral("Tarvena")}});
    addDataItem(recording, QStringLiteral("merged_datas"));
}

}  // namespace tvn::project
