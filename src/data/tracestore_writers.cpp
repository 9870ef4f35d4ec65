// Writers of a recording into the project's recording file, in PyTables' layout, so that the
// project loader and PyTables itself read it back.
#include "base/errors.h"
#include "base/pyrepr.h"
#include "data/tracestore.h"
#include "h5/hdf5.h"
#include "h5/pytables.h"
#include "h5/pyvalue.h"
#include "h5/pyvariant.h"

namespace tvn {

namespace {

// Names become links in an HDF5 file, where "/" separates path steps and "." means the group
// itself: "a/b" would address b inside a group a. `what` only words the message.
void checkNodeName(const QString &name, const char *what)
{
    if (name.isEmpty() || name.contains('/') || name == QLatin1String(".") || name == QLatin1String(".."))
        throw ValueError(QStringLiteral("The %1 name \"%2\" cannot be stored in the recording file.")
                             .arg(QLatin1String(what), name));
}

// A contiguous single-precision array; HDF5 converts in-memory doubles while it writes, a batch at
// a time, so a long recording's save says how far it got.
void writeFloat32Array(const h5::Group &g, const QString &name, SampleView samples)
{
    // An empty channel gets a dimension of 0: the array and its attributes are still created and
    // only the write is skipped, so the channel does not vanish from the file.
    const hsize_t dims[1] = {samples.size()};
    h5::Handle space(h5::checkId(H5Screate_simple(1, dims, nullptr), QStringLiteral("cannot create a dataspace")));
    h5::Handle dcpl = h5::datasetCreateProps();
    const QByteArray n = name.toUtf8();
    h5::Handle ds(h5::checkId(H5Dcreate2(g.id(), n.constData(), H5T_IEEE_F32LE, space, H5P_DEFAULT, dcpl, H5P_DEFAULT),
                              QStringLiteral("cannot create the array %1").arg(g.childPath(name))));
    if (!samples.empty())
        h5::writeInBatches(ds, samples.isDouble() ? H5T_NATIVE_DOUBLE : H5T_NATIVE_FLOAT, samples.data(),
                           g.childPath(name));
    h5::writeAsciiAttribute(ds, QStringLiteral("CLASS"), "ARRAY");
    h5::writeAsciiAttribute(ds, QStringLiteral("VERSION"), "2.4");
    h5::writeAsciiAttribute(ds, QStringLiteral("TITLE"), QByteArray());
    h5::writeAsciiAttribute(ds, QStringLiteral("FLAVOR"), "numpy");
}

}  // namespace

// A channel's name is used twice in the sweep group, for its array and for the attribute holding
// its info. A channel called "channellist" or "FILTERS" would therefore collide with the group's
// own attribute of that name.
void checkSweepNames(const TracestoreSweep &sweep)
{
    static const QStringList reserved{"channellist", "CLASS", "TITLE", "VERSION", "FILTERS"};
    for (const QString &ch : sweep.channels()) {
        checkNodeName(ch, "channel");
        if (reserved.contains(ch))
            throw ValueError(QStringLiteral("The channel name \"%1\" is reserved in the recording file.").arg(ch));
    }
}

// Goes through the whole recording without writing, so that a bad name in the last sweep is found
// before the first one is stored.
void checkRecordingNames(const TvnSamData &recording)
{
    for (const QString &s : recording.sweeps()) {
        checkNodeName(s, "sweep");
        checkSweepNames(recording.sweep(s));
    }
}

h5::File &TvnSamData::todf(h5::File &hfobj, const h5::Group &itemgroup, const GroupFilters &filters) const
{
    // Must stay ahead of the first write; otherwise a refused name would leave a half-written
    // recording behind.
    checkRecordingNames(*this);
    const QStringList names = sweeps();
    // Stores the sweep names in the recording's own order, which the groups alone need not show.
    h5::writeAttribute(itemgroup.id(), QStringLiteral("sweeplist"), h5::fromStringList(names));
    for (const QString &name : names) {
        const h5::Group g = h5::createPyGroup(itemgroup, name);
        // Written before the arrays, on each sweep's own group.
        h5::writeAttribute(g.id(), QStringLiteral("FILTERS"), h5::PyValue(filters.packed));
        sweep(name).tosweepgroup(hfobj, g);
    }
    return hfobj;
}

void TracestoreSweep::tosweepgroup(h5::File &, const h5::Group &sweepgroup) const
{
    // Checked again because this method can be called for a single sweep, without todf having
    // looked at the names.
    checkSweepNames(*this);
    const QStringList names = channels();
    h5::writeAttribute(sweepgroup.id(), QStringLiteral("channellist"), h5::fromStringList(names));
    for (const QString &name : names) {
        const TvnChannel &ch = (*this)[name];
        const SampleView samples = ch.data().view();
        // float32 stays float32 after any step: as doubles a 10^9-sample recording takes twice the file
        if (ch.data().type() == DType::Float32 || !samples.isDouble()) {
            // Taken when either the declared type or the storage is float32, so doubles labelled
            // Float32 are narrowed on writing. The other branch keeps 8 bytes a sample.
            writeFloat32Array(sweepgroup, name, samples);
        } else {
            h5::ArraySpec spec;
            spec.elem = DType::Float64;
            spec.itemSize = 8;
            spec.dims = {hsize_t(samples.size())};
            // Points at the channel's own samples without a copy, so they must stay in place until
            // writeArray returns.
            spec.data = samples.data();
            h5::writeArray(sweepgroup, name, spec);
        }
        // The info goes on the sweep group under the channel's name, not on the array itself.
        h5::writeAttribute(sweepgroup.id(), name, h5::fromVariant(ch.info().toVariant()));
    }
}

}  // namespace tvn
