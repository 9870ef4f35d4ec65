/*
 * Maps each TDMS group to a sweep and each numeric channel in it to a raw channel. read() loads
 * the whole file, settles a usable, unique name for every group and kept channel, and passes each
 * kept channel to getchanne(), which completes its properties and calls rateFromIncrement() when
 * no rate is stored. Channels that cannot be represented are listed in the recording's leftOut,
 * while a missing or unusable sampling interval throws and ends the whole read.
 */
#include "io/wavegroupreader.h"

#include <cmath>

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSet>

#include "base/errors.h"
#include "io/binaryfile.h"

namespace tvn::io {

namespace {
// Channel records, for whoever reads the log: never on standard output, which may carry data.
Q_LOGGING_CATEGORY(lcWaveGroup, "tarvena.fileio.readers")
}  // namespace

namespace {

bool isIdentifier(const QString &s)
{
    // ASCII letters, digits and underscore only, so an accented letter, a hyphen, a leading digit
    // or an empty name fails and the caller falls back to a numbered name. Being static, the
    // pattern is compiled once.
    static const QRegularExpression re(QStringLiteral("^[a-zA-Z_][a-zA-Z0-9_]*$"));
    return re.match(s).hasMatch();
}

// A name not used yet: `name`, else name_1, name_2, ... (names that merely differ by spaces
// would otherwise replace each other and lose data).
QString uniqueName(const QString &name, QSet<QString> &used)
{
    QString out = name;
    // The names "a", "a", "a_1" come out as "a", "a_1", "a_1_1": a suffixed result is itself
    // recorded as used, so a later literal "a_1" cannot collide with it.
    for (int k = 1; used.contains(out); ++k)
        out = name + QLatin1Char('_') + QString::number(k);
    used.insert(out);
    return out;
}

}  // namespace

qlonglong Tdms_io::rateFromIncrement(double increment)
{
    if (increment == 0.0)
        throw ValueError(QStringLiteral("float division by zero: wf_increment is 0"));
    // Catches NaN as well as infinity; NaN would slip through the comparison with zero above.
    if (!std::isfinite(increment))
        throw ValueError(QStringLiteral("wf_increment is not a finite number"));
    const double q = 1.0 / increment;
    // A tiny increment can overflow the quotient to infinity. The bound 9.0e18 stays below the
    // largest qlonglong (about 9.22e18), so the casts below are always in range.
    if (!std::isfinite(q) || std::fabs(q) > 9.0e18)
        throw ValueError(QStringLiteral("wf_increment %1 gives no usable sampling rate").arg(increment));
    // 1/increment lands just above a whole rate in double precision; ceiling alone would add 1 Hz
    const double r = std::nearbyint(q);
    // The tolerance is relative: at 1000 Hz it is 1e-6. An increment of 0.0003 gives 3333.33, too
    // far from 3333, and so becomes 3334. With an increment of 4 the quotient 0.25 rounds to 0,
    // which is excluded here, and the ceiling yields 1.
    if (r != 0.0 && std::fabs(q - r) <= 1e-9 * std::fabs(r))
        return qlonglong(r);
    return qlonglong(std::ceil(q));
}

RawChannel Tdms_io::getchanne(const TdmsChannel &channel, const QString &channelname)
{
    Dict info = channel.properties;
    // A stored fs takes precedence and is used unchecked against wf_increment; the interval
    // matters only when fs is absent.
    if (!info.contains(QStringLiteral("fs"))) {
        if (!info.contains(QStringLiteral("wf_increment")))
            throw KeyError(
                QStringLiteral("'wf_increment': channel '%1' has neither fs nor wf_increment").arg(channel.name));
        bool ok = false;
        const double inc = info.value(QStringLiteral("wf_increment")).toDouble(&ok);
        if (!ok)
            throw TypeError(QStringLiteral("wf_increment of channel '%1' is not a number").arg(channel.name));
        info.insert(QStringLiteral("fs"), rateFromIncrement(inc));
    }
    // NI_UnitDescription outranks the other two keys and sets both spellings. Without it, "unit"
    // outranks "Unit", and the one present is copied to the other.
    if (info.contains(QStringLiteral("NI_UnitDescription"))) {
        const QVariant u = info.value(QStringLiteral("NI_UnitDescription"));
        info.insert(QStringLiteral("unit"), u);
        info.insert(QStringLiteral("Unit"), u);
    } else if (info.contains(QStringLiteral("unit"))) {
        info.insert(QStringLiteral("Unit"), info.value(QStringLiteral("unit")));
    } else if (info.contains(QStringLiteral("Unit"))) {
        info.insert(QStringLiteral("unit"), info.value(QStringLiteral("Unit")));
    }
    qCInfo(lcWaveGroup).noquote() << recordText(info);
    // Reached only when none of the three unit keys exists. It comes after the log line, so the
    // log shows the record without the placeholder.
    if (!info.contains(QStringLiteral("unit")))
        info.insert(QStringLiteral("unit"), QStringLiteral("unit"));
    info.insert(QStringLiteral("offset"), 0);
    info.insert(QStringLiteral("channelname"), channelname);
    return RawChannel{channelname, channel.data, info};
}

RawRecording Tdms_io::read() const
{
    const TdmsFile file = readTdms(m_filename);
    if (file.groups.empty())
        throw IOError(QStringLiteral("Not data exist in this file!"));
    RawRecording rec;
    // A recording holds numeric channels only: text channels (comments, labels) and channels whose
    // scaling is not applied here are left out and named, so that nothing disappears unnoticed.
    const auto readable = [&](const TdmsGroup &g, const TdmsChannel &ch) {
        const QString which = QStringLiteral("channel '%1' of group '%2'").arg(ch.name, g.name);
        if (ch.isString)
            rec.leftOut << which + QStringLiteral(" holds text");
        else if (!ch.leftOut.isEmpty())
            rec.leftOut << which + QStringLiteral(": ") + ch.leftOut;
        else
            return true;
        return false;
    };
    QSet<QString> sweepNames;
    for (std::size_t k = 0; k < file.groups.size(); ++k) {
        const TdmsGroup &g = file.groups[k];
        // "Sweep 1" becomes "Sweep1", while "1st" as the first group becomes "sweep0". The number
        // is the group's position in the file.
        QString name = QString(g.name).remove(QLatin1Char(' '));
        if (!isIdentifier(name))
            name = QStringLiteral("sweep") + QString::number(k);
        RawSweep sweep;
        sweep.name = uniqueName(name, sweepNames);
        // A fresh set for each group: channel names are unique within a sweep, but may recur in
        // another.
        QSet<QString> channelNames;
        for (std::size_t c = 0; c < g.channels.size(); ++c) {
            if (!readable(g, g.channels[c]))
                continue;
            QString cname = QString(g.channels[c].name).remove(QLatin1Char(' '));
            // The index counts skipped channels too: if channel 0 holds text and channel 1 has an
            // unusable name, the latter becomes "ch1".
            if (!isIdentifier(cname))
                cname = QStringLiteral("ch") + QString::number(c);
            sweep.channels.push_back(getchanne(g.channels[c], uniqueName(cname, channelNames)));
        }
        // Added even when no channel was readable, so sweeps stay aligned with the groups of the
        // file.
        rec.sweeps.push_back(std::move(sweep));
    }
    const auto [date, time] = localModificationStamp(m_filename);
    Dict info{{QStringLiteral("filename"), m_filename},
              {QStringLiteral("filedate"), date},
              {QStringLiteral("filetime"), time}};
    info.update(file.properties);
    rec.fileinfo = info;
    return rec;
}

}  // namespace tvn::io
