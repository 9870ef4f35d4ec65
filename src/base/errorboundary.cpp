/*
 * Turns the exception in flight into an ErrorReport, logs it, then hands it to the installed
 * reporter. reportCurrentException chains the two steps, describeCurrentException and reportError,
 * which also work separately. The reporter is shared by all threads under a mutex and looked up at
 * delivery, so a queued report goes to whichever one is installed by then.
 */
#include "base/errorboundary.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <typeinfo>

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include "base/errormessage.h"
#include "base/errors.h"

namespace tvn {

Q_LOGGING_CATEGORY(lcErrors, "tvn.errors")

namespace {

std::mutex g_mutex;
ErrorReporter g_reporter;

QString demangled(const std::type_info &type)
{
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, hence std::free as the deleter; on failure the
    // mangled name is used.
    std::unique_ptr<char, void (*)(void *)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                 std::free);
    return QString::fromUtf8(status == 0 && name ? name.get() : type.name());
}

// Our error kinds carry the Python names users know from the messages.
QString kindName(const std::exception &e)
{
    // The casts match subclasses too, so a RefusedInput is named "ValueError".
    if (dynamic_cast<const ValueError *>(&e))
        return QStringLiteral("ValueError");
    if (dynamic_cast<const KeyError *>(&e))
        return QStringLiteral("KeyError");
    if (dynamic_cast<const IndexError *>(&e))
        return QStringLiteral("IndexError");
    if (dynamic_cast<const TypeError *>(&e))
        return QStringLiteral("TypeError");
    if (dynamic_cast<const IOError *>(&e))
        return QStringLiteral("IOError");
    if (dynamic_cast<const FormatError *>(&e))
        return QStringLiteral("FormatError");
    // Error kinds of other layers (plot's AttributeError, ...) are named as users read them too.
    const QString name = demangled(typeid(e));
    // Keeps what follows the last "::": "tvn::plot::AttributeError" becomes "AttributeError".
    // Exceptions not derived from Error keep their full name.
    if (dynamic_cast<const Error *>(&e) && name.startsWith(QLatin1String("tvn::")))
        return name.mid(name.lastIndexOf(QLatin1String("::")) + 2);
    return name;
}

void deliver(const ErrorReport &report)
{
    // Copied under the lock but called outside it, so a reporter may itself call setErrorReporter
    // without deadlocking on the mutex.
    ErrorReporter reporter;
    {
        std::lock_guard lock(g_mutex);
        reporter = g_reporter;
    }
    if (!reporter)
        return;
    try {
        reporter(report);
    } catch (...) {
        // A reporter that fails must not take the program down; the report is logged already.
        qCCritical(lcErrors) << "the error reporter itself failed while reporting" << report.where;
    }
}

}  // namespace

void setErrorReporter(ErrorReporter reporter)
{
    std::lock_guard lock(g_mutex);
    g_reporter = std::move(reporter);
}

ErrorReport describeCurrentException(const QString &where)
{
    ErrorReport report{where, QStringLiteral("unknown"), QString()};
    try {
        // Rethrows the exception being handled to sort it by type; with none active this ends in
        // std::terminate. Error must be caught before its base std::exception.
        throw;
    } catch (const Error &e) {
        report.type = kindName(e);
        report.text = e.message();
        report.refusedInput = dynamic_cast<const RefusedInput *>(&e) != nullptr;
    } catch (const std::exception &e) {
        report.type = kindName(e);
        report.text = errorMessage(e);
    } catch (...) {
        report.text = QStringLiteral("an exception of unknown type");
    }
    return report;
}

void reportError(const ErrorReport &report) noexcept
{
    try {
        if (report.refusedInput)
            qCWarning(lcErrors).noquote() << report.where << ":" << report.type << ":" << report.text;
        else
            qCCritical(lcErrors).noquote() << report.where << ":" << report.type << ":" << report.text;
        QCoreApplication *app = QCoreApplication::instance();
        // The queued call captures the report by value, since the caller's object may be gone when
        // it runs. Without an application object, the reporter runs on the calling thread.
        if (app && QThread::currentThread() != app->thread())
            QMetaObject::invokeMethod(
                app, [report] { deliver(report); }, Qt::QueuedConnection);
        else
            deliver(report);
    } catch (...) {
        // Nothing may escape the boundary, not even a failure to log.
    }
}

void reportCurrentException(const QString &where) noexcept
{
    // Building the description allocates strings and can throw, which would terminate the program
    // if it left this noexcept function.
    try {
        reportError(describeCurrentException(where));
    } catch (...) {
    }
}

}  // namespace tvn
