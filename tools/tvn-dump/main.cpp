// tvn-dump FILE: prints a JSON summary of FILE (see dump.h). Exit code 0 on success, 2 when the
// file cannot be read, 1 on a usage error.
#include <cstdio>

#include "base/errors.h"
#include "dump.h"

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: tvn-dump FILE\n");
        return 1;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    tvn::dump::Json out;
    int code = 0;
    try {
        out = path.endsWith(QStringLiteral(".tvn")) ? tvn::dump::dumpProject(path) : tvn::dump::dumpFile(path);
    } catch (const tvn::Error &e) {
        out = tvn::dump::Json::Object{{QStringLiteral("file"), path}, {QStringLiteral("error"), e.message()}};
        code = 2;
    }
    const QByteArray text = out.serialize() + '\n';
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    return code;
}
