#pragma once

// Marks a stretch of work that event handlers may re-enter: everything runs
// on the user-interface thread, so this is no lock. Nested scopes are allowed
// (a handler may restructure the sheet from inside a restructuring); Busy
// tells code that must not run inside such a stretch where it stands.
class TReentryGuard
{
public:
    class TScope
    {
    public:
        explicit TScope(TReentryGuard &guard) : m_guard(guard) { ++m_guard.m_depth; }
        ~TScope() { --m_guard.m_depth; }
        TScope(const TScope &) = delete;
        TScope &operator=(const TScope &) = delete;

    private:
        TReentryGuard &m_guard;
    };

    bool Busy() const { return m_depth > 0; }
    int Depth() const { return m_depth; }

private:
    int m_depth = 0;
};
