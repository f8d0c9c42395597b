#pragma once

#include <QtGlobal>

// Work of the user-interface thread that can run for seconds on a large
// sheet (formats copied into a hundred thousand new lines, every cell of a
// selection framed, the lines of a large sheet moved along) counts its steps
// here, at points where the sheet is whole, or where what is moving is not
// drawn (the sheet's update bracket open) and every per-line array holds at
// least the sheet's lines. Nothing happens unless a listener is installed, as the designer's
// commands do: then, once the work has run for a tenth of a second, and
// about twenty times a second from then on, the listener hears how far the
// outermost piece of work has come, and shows it and lets the window
// system's events through (paints, timers, the window manager's pings)
// while the program's input is held (platform/InputHold.h). Without a
// listener a step costs a test.
//
// Steps are counted on the thread that installed the listener; another
// thread's steps report nothing.
class TWorkProgress
{
public:
    class IListener
    {
    public:
        virtual ~IListener() = default;
        // done of total steps of the outermost work under way; total 0 when
        // no work counts its size (only ticks came).
        virtual void WorkProgress(qint64 done, qint64 total) = 0;
    };

    // Installs a listener for its life; the innermost one hears the steps.
    // Its first report comes once work has gone on for FirstReportMs (from
    // the start of the outermost work, or of the listening when steps come
    // outside any), so that work done in less never shows.
    class TListen
    {
    public:
        explicit TListen(IListener &listener);
        ~TListen();
        TListen(const TListen &) = delete;
        TListen &operator=(const TListen &) = delete;

    private:
        IListener *m_previous;
        bool m_previousReported;
    };

    // No listener hears for its life. A window that runs an event loop of
    // its own (a dialog a command opens) does its work for its own buttons:
    // the command that opened it must not hold input, that window's
    // included, until the window closes.
    class TQuiet
    {
    public:
        TQuiet();
        ~TQuiet();
        TQuiet(const TQuiet &) = delete;
        TQuiet &operator=(const TQuiet &) = delete;

    private:
        IListener *m_previous;
        bool m_previousReported;
    };

    // A piece of work of total steps. Pieces nest: the listener hears the
    // count of the outermost, the inner ones let events through.
    class TWork
    {
    public:
        explicit TWork(qint64 total);
        ~TWork();
        TWork(const TWork &) = delete;
        TWork &operator=(const TWork &) = delete;

        void Step(qint64 steps = 1);

    private:
        TWork *m_outer;
        qint64 m_total;
        qint64 m_done = 0;
    };

    // A step of work that counts no size of its own.
    static void Tick();
    // A listener is installed on this thread.
    static bool Listening();

    static constexpr int FirstReportMs = 100;
    static constexpr int ReportIntervalMs = 50;

    // Sets the wait before the first report for its life (FirstReportMs
    // otherwise): a test watches what a long command shows with work that
    // a fast machine does in less.
    class TFirstReportAfter
    {
    public:
        explicit TFirstReportAfter(int ms);
        ~TFirstReportAfter();
        TFirstReportAfter(const TFirstReportAfter &) = delete;
        TFirstReportAfter &operator=(const TFirstReportAfter &) = delete;

    private:
        int m_previous;
    };

private:
    static void Report();
};
