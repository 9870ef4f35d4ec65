#pragma once
// Why a sheet operation failed. The operations that answer false instead of throwing catch their
// error and log it; report() also hands the text to every collector alive on this thread, so the
// window that ran the operation can tell the user why nothing changed.
#include <QString>
#include <QStringList>

namespace tvn {

class SheetFailures {
public:
    SheetFailures();
    ~SheetFailures();
    SheetFailures(const SheetFailures &) = delete;
    SheetFailures &operator=(const SheetFailures &) = delete;

    // The texts reported while this collector lived, in order.
    const QStringList &texts() const { return m_texts; }

    // Logs the text at error level (category tvn.sheetgrid) and collects it.
    static void report(const QString &text);

private:
    QStringList m_texts;
    SheetFailures *m_outer;
};

}  // namespace tvn
