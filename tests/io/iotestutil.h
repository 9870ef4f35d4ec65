#pragma once
// Helpers of the io tests: temporary files with given bytes.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Readable QString values in test failure messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '[' << l.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace tvn::testing {

inline QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    return path;
}

template <typename T> void putLE(QByteArray &b, qsizetype offset, T v)
{
    if (b.size() < offset + qsizetype(sizeof(T)))
        b.resize(offset + sizeof(T), '\0');
    std::memcpy(b.data() + offset, &v, sizeof(T));
}

}  // namespace tvn::testing
