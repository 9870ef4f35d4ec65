#pragma once
// The one error boundary. Whatever escapes a user action, a canvas draw or a job's end is caught
// there, described once (type and text) and handed to one reporter; nothing reaches the event loop.
// The launcher installs the reporter that logs and shows the report; without one, reports are
// logged only.
#include <exception>
#include <functional>
#include <utility>

#include <QLoggingCategory>
#include <QString>

#include "base/errors.h"

namespace tvn {

Q_DECLARE_LOGGING_CATEGORY(lcErrors)

// What the user typed, refused (a comma in a number field): a ValueError to every catcher, which
// the boundary logs as a warning where the program's own failures are critical.
class RefusedInput : public ValueError {
public:
    using ValueError::ValueError;
};

struct ErrorReport {
    QString where;  // what was running: an action's name, "draw", a job's name
    QString type;   // "ValueError", "std::bad_alloc", ... or "unknown" for a non-exception throw
    QString text;   // the exception's own message
    // a refusal of what the user typed (RefusedInput), no failure of the program: logged as a
    // warning, shown as any report
    bool refusedInput = false;
};

using ErrorReporter = std::function<void(const ErrorReport &)>;

// Replaces the reporter (an empty one restores logging only). The reporter always runs on the
// thread of the application object: reports from other threads are queued to it.
void setErrorReporter(ErrorReporter reporter);

// Describes the exception being handled. Call only inside a catch block.
ErrorReport describeCurrentException(const QString &where);

// Logs the report with its type and text (critical, a refused input a warning) and passes it to
// the reporter. Never throws.
void reportError(const ErrorReport &report) noexcept;

// Inside a catch block: describe, log and report the exception being handled.
void reportCurrentException(const QString &where) noexcept;

// Runs fn inside the boundary; false when it threw (the failure is reported).
template <class F> bool guarded(const QString &where, F &&fn) noexcept
{
    try {
        std::forward<F>(fn)();
        return true;
    } catch (...) {
        reportCurrentException(where);
        return false;
    }
}

}  // namespace tvn
