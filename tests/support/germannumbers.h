#pragma once
// The C library's numbers of a German system (LC_NUMERIC de_DE: "1,5" for 1.5) for one test, as a
// Qt program on such a system has them once QApplication has read the environment. Where the
// system lacks the locale it is compiled from the C library's locale sources into a folder of
// the test's own; without those sources active() is false and the test says so and skips.
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include <QProcess>
#include <QTemporaryDir>
#include <QtGlobal>

namespace tvn::testing {

class GermanNumbers {
public:
    GermanNumbers()
    {
        const char *before = std::setlocale(LC_NUMERIC, nullptr);
        m_before = before ? before : "C";
        if (!take()) {
            static QTemporaryDir dir;
            static const bool built =
                dir.isValid() && QProcess::execute(QStringLiteral("localedef"),
                                                   {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                                                    QStringLiteral("UTF-8"), dir.filePath(kName)}) == 0;
            if (built) {
                qputenv("LOCPATH", dir.path().toLocal8Bit());
                take();
            }
        }
    }
    ~GermanNumbers() { std::setlocale(LC_NUMERIC, m_before.c_str()); }
    GermanNumbers(const GermanNumbers &) = delete;
    GermanNumbers &operator=(const GermanNumbers &) = delete;

    // Whether the German numbers were in force when the test began.
    bool active() const { return m_active; }

private:
    static constexpr const char *kName = "de_DE.UTF-8";

    bool take()
    {
        if (!std::setlocale(LC_NUMERIC, kName))
            return false;
        char buf[16];
        std::snprintf(buf, sizeof buf, "%.1f", 1.5);
        m_active = std::strcmp(buf, "1,5") == 0;
        return m_active;
    }

    std::string m_before;
    bool m_active = false;
};

}  // namespace tvn::testing
