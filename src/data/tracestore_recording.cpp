/*
 * Works on a recording as a map from sweep names to sweeps, with a separate record of file
 * information beside it. It lists and totals the sweeps, prints the file information, and can join
 * the sweeps into a single one named sweepAll. Joining builds the new channels completely before
 * it replaces the map's contents, and leaves the file information alone.
 */
#include "base/errors.h"
#include "base/pyrepr.h"
#include "data/tracestore.h"

namespace tvn {

QStringList TvnSamData::sweeps() const
{
    QStringList out;
    for (auto it = begin(); it != end(); ++it)
        out << it.key();
    return out;
}

// Merges into the present record: entries whose keys are absent from `info` stay as they are.
void TvnSamData::setFileinfo(const Dict &info)
{
    for (auto it = info.begin(); it != info.end(); ++it)
        m_fileinfo.insert(it.key(), it.value());
}

// Writes "key:value" without blanks, unlike the channel's " : ", with no newline after the last
// line.
QString TvnSamData::fileinfo_totext() const
{
    QStringList lines;
    for (auto it = m_fileinfo.begin(); it != m_fileinfo.end(); ++it)
        lines << it.key() + ':' + pyStr(it.value());
    return lines.join('\n');
}

QVariant TvnSamData::filename() const
{
    return m_fileinfo.at(QStringLiteral("filename"));
}

long long TvnSamData::memusageBytes() const
{
    long long total = 0;
    for (auto it = begin(); it != end(); ++it)
        total += it.value()->memusage();
    return total;
}

QString memusageText(long long bytes)
{
    if (bytes >= 1073741824LL)
        return QStringLiteral("%1 GB").arg(QString::number(double(bytes) / 1073741824.0, 'f', 2));
    if (bytes >= 1024)
        return QStringLiteral("%1 MB").arg(QString::number(double(bytes) / 1048576.0, 'f', 2));
    return QStringLiteral("%1 B").arg(bytes);
}

QString TvnSamData::memusage() const
{
    return memusageText(memusageBytes());
}

bool TvnSamData::concatsweep(const std::optional<SampleRange> &index)
{
    // Gather the channels by name, in order of first appearance.
    OrderedDict<QString, std::vector<std::shared_ptr<TvnChannel>>> byName;
    // Channels are matched by name alone, and a sweep lacking a name adds nothing to it: "Vm" with
    // 3 samples in one sweep and 2 in the next becomes 5.
    for (auto s = begin(); s != end(); ++s) {
        const ChannelMap &channels = s.value()->channelMap();
        for (auto c = channels.begin(); c != channels.end(); ++c)
            byName[c.key()].push_back(c.value());
    }
    ChannelMap joined;
    for (auto it = byName.begin(); it != byName.end(); ++it) {
        // The range is applied to each sweep's channel before joining, not to the joined trace.
        std::vector<SampleArray> parts;
        for (const auto &ch : it.value())
            parts.push_back(index ? ch->data().slice(index->first, index->second) : ch->data());
        // The first channel's record speaks for the joined one. Only the five entries below are
        // carried over, and fs is stored as the integer that fs() yields.
        const TvnChannel &first = *it.value().front();
        Dict info;
        info.insert(QStringLiteral("channelname"), first.chname());
        info.insert(QStringLiteral("unit"), first.unit());
        info.insert(QStringLiteral("offset"), first.offset());
        info.insert(QStringLiteral("fs"), first.fs());
        info.insert(QStringLiteral("lowpassfilter"), first.lowpassfilter());
        joined.insert(it.key(), std::make_shared<TvnChannel>(concatenate(parts), std::move(info)));
    }
    auto all = std::make_shared<TracestoreSweep>(std::move(joined), QStringLiteral("sweepAll"));
    // Only now, with everything built, is the recording changed.
    clear();
    // An empty recording also ends here, with a sweepAll that has no channels. Failures arrive as
    // exceptions, not through the return value.
    insert(QStringLiteral("sweepAll"), std::move(all));
    return true;
}

}  // namespace tvn
