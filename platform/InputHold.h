#pragma once

#include <QObject>

#include <exception>
#include <memory>
#include <utility>

// The program's windows hold their input while a long command works on the
// sheet (an import or export, opening a template, a paste, a print job, the
// wizard's generation): what the user types or clicks on a window that was
// there when the command began goes nowhere, so that no window beside the
// command (the designer, its inspector, a preview that is not modal, the
// find window, the wizard) reads, changes or prints a sheet half built.
// Windows the command opens itself (its questions, the print progress, a
// file chooser) take their input.
//
// A command that lets no events through leaves the user's input queued in
// the window system; delivered after the command, it would act on what the
// command made. The last scope to close therefore processes what is pending
// while the hold still drops it, and only then gives the windows back.
//
// Releases are the end of a press: a button or key pressed before the hold
// and released during it is released (a drag or a border resize would stay
// pressed otherwise); the release of a press the hold dropped is dropped too.
// The close box of a held window does nothing.
//
// User-interface thread only.
class TInputHold : public QObject
{
    Q_OBJECT
public:
    // Holds the input for its life. Scopes nest; the last to close drains
    // the queued input and releases the windows.
    class TScope
    {
    public:
        TScope();
        ~TScope();
        TScope(const TScope &) = delete;
        TScope &operator=(const TScope &) = delete;
    };

    // Runs work inside a scope. An error it raises goes on once the scope
    // has closed, so that the queued input is not drained while the error
    // unwinds the stack.
    template <class F> static void Run(F &&work)
    {
        std::exception_ptr failure;
        {
            TScope scope;
            try {
                std::forward<F>(work)();
            } catch (...) {
                failure = std::current_exception();
            }
        }
        if (failure)
            std::rethrow_exception(failure);
    }

    // The one hold of the program (its Changed tells who greys commands or
    // keeps requests waiting).
    static TInputHold &Instance();
    // A scope is open (also while the last one drains).
    static bool Active();

Q_SIGNALS:
    // true as the first scope opens, before anything is held; false once the
    // last has closed and its input is drained.
    void Changed(bool held);

private:
    class TFilter;

    TInputHold();
    ~TInputHold() override;
    void Open();
    void Close();

    int m_depth = 0;
    std::unique_ptr<TFilter> m_filter;
};
