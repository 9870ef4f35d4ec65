#pragma once
// The warnings the program logs while one of these lives (one at a time), in order.
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace tvn::testing {

class LoggedWarnings {
public:
    LoggedWarnings() : m_before(qInstallMessageHandler(&LoggedWarnings::keep)) { s_current = this; }
    ~LoggedWarnings()
    {
        qInstallMessageHandler(m_before);
        s_current = nullptr;
    }
    LoggedWarnings(const LoggedWarnings &) = delete;
    LoggedWarnings &operator=(const LoggedWarnings &) = delete;
    QStringList lines;

private:
    static void keep(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        if (type == QtWarningMsg && s_current)
            s_current->lines << text;
    }
    static inline LoggedWarnings *s_current = nullptr;
    QtMessageHandler m_before;
};

}  // namespace tvn::testing
