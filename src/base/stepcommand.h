#pragma once
// The one undo command template of the program, on Qt's undo stack: StepCommand<State>, a state
// that swaps itself with its target, so redo and undo are the same swap. Sheets and workbooks
// (core/sheetundo.h), figure documents and statistical figures build their steps on it.
//
// A step made from an operation runs it at its first redo; pushStep() runs that first redo before
// the stack sees the command, so a failing operation leaves no step and the stack's redo history
// as it was.
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include <QUndoCommand>
#include <QUndoStack>

#include "base/errorboundary.h"

namespace tvn {

namespace detail {
template <typename R> bool succeeded(const R &result)
{
    if constexpr (std::is_same_v<R, bool>)
        return result;
    else if constexpr (requires { result.first; })
        return bool(result.first);
    else
        return bool(result.ok);
}
template <typename Op, typename Target> bool runStep(Op &op, Target &target)
{
    if constexpr (std::is_void_v<std::invoke_result_t<Op &, Target &>>) {
        op(target);
        return true;
    } else {
        return succeeded(op(target));
    }
}
}  // namespace detail

// The one undo command template. `State` swaps itself with its target (swap()), tells what that
// changes (change()) and how much it holds (heldBytes()). Constructed with a perform function,
// the first redo runs it instead of a swap; it fills the state and reports success.
template <typename State> class StepCommand : public QUndoCommand {
public:
    using Perform = std::function<bool(State &)>;

    StepCommand(State state, Perform perform, const QString &text, QUndoCommand *parent = nullptr)
        : QUndoCommand(text, parent), m_state(std::move(state)), m_perform(std::move(perform))
    {
    }

    // Runs the step now when it has not run yet; false when its operation failed (nothing
    // changed, and the command is obsolete). An exception of the operation passes on.
    bool perform()
    {
        if (m_perform) {
            Perform run = std::exchange(m_perform, Perform());
            try {
                beforeRun(true);
                m_flag = run(m_state);
            } catch (...) {
                m_flag = false;
                setObsolete(true);
                throw;
            }
            if (!m_flag)
                setObsolete(true);
            m_skipRedo = m_flag;
            afterRun(true, m_flag);
        }
        return m_flag;
    }

    void redo() override
    {
        // nothing may escape into the stack (and from there into the event loop): a failure goes
        // to the error boundary, and the sheet stays as it was
        if (m_perform) {
            guarded(text(), [&] { perform(); });  // pushed without pushStep
            m_skipRedo = false;
            return;
        }
        if (std::exchange(m_skipRedo, false) || !m_flag)
            return;
        guarded(text(), [&] {
            beforeRun(true);
            m_state.swap();
            afterRun(true, true);
        });
    }
    void undo() override
    {
        // Qt's stack may undo an obsolete command (setIndex): a step that never ran changes nothing.
        if (m_flag && !m_perform)
            guarded(text(), [&] {
                beforeRun(false);
                m_state.swap();
                afterRun(false, true);
            });
    }

    // Whether the step took place (false when its operation failed).
    bool flag() const { return m_flag; }
    const State &state() const { return m_state; }
    qint64 heldBytes() const { return m_state.heldBytes(); }

protected:
    // Around every run of the step (the first redo, later redos and undos; not a redo that push()
    // skips because the step has just run): a command of a window selects what it works on
    // before and refreshes the window after. ok is false only when the first run failed, which
    // changed nothing; an exception of the run skips afterRun.
    virtual void beforeRun(bool /*redo*/) {}
    virtual void afterRun(bool /*redo*/, bool /*ok*/) {}
    State &state() { return m_state; }

private:
    State m_state;
    Perform m_perform;
    bool m_flag = true;
    bool m_skipRedo = false;
};

// Pushes a step: runs it first, and hands it to the stack only when it took place, so a failing
// step leaves the stack (and its redo history) as it was. Returns the step's flag; an exception
// of its operation passes on after the sheet is back as it was.
template <typename State> bool pushStep(QUndoStack &stack, std::unique_ptr<StepCommand<State>> step)
{
    if (!step->perform())
        return false;
    stack.push(step.release());
    return true;
}

}  // namespace tvn
