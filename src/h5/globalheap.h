#pragma once
// The global heap collections of a file, which hold variable-length data, parsed and checked here:
// the library follows a stored descriptor (length, collection address, object index) trusting the
// collection's object table and sizes, so a damaged file makes it read or write past its buffers.
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>

#include <QByteArray>
#include <QFile>
#include <QString>

#include <hdf5.h>

namespace tvn::h5 {

// The file holding `loc` as its bytes lie on disk, for the readers that check them: its name, the
// sizes of its addresses and lengths and where its structures start (after a user block). A file
// open for writing is flushed first, so what the library still holds is in it. FormatError
// naming `what` when the library cannot say.
struct StoredFile {
    QString name;
    size_t addrSize = 8, lengthSize = 8;
    quint64 base = 0;
};
StoredFile storedFileOf(hid_t loc, const QString &what);

class GlobalHeaps {
public:
    // Opens `fileName` for reading; IOError when it cannot, FormatError for impossible sizes.
    GlobalHeaps(const QString &fileName, size_t addrSize, size_t lengthSize, quint64 base);
    GlobalHeaps(GlobalHeaps &&) noexcept = default;

    size_t descriptorSize() const { return 4 + m_addrSize + 4; }

    // The bytes of the element whose stored descriptor starts at `d`, each item `itemSize` bytes.
    QByteArray element(const char *d, size_t itemSize);

private:
    struct Collection {
        QByteArray bytes;
        std::map<quint32, std::pair<quint64, quint64>> objects;  // index -> (offset, size)
    };

    const Collection &collection(quint64 addr);

    QFile m_file;
    size_t m_addrSize = 8, m_lengthSize = 8;
    quint64 m_base = 0;
    std::map<quint64, Collection> m_collections;
    quint64 m_held = 0;  // bytes of the collections kept
};

// A little-endian unsigned number of `bytes` bytes.
quint64 readLE(const char *p, size_t bytes);

}  // namespace tvn::h5
