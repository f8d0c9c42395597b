/*
 * Passes progress from running work to the current thread's listener at a limited rate. With a
 * listener installed, Step and Tick go on to Report, which checks the clock and hands over the
 * outermost work's count. The state is per thread, and the scope objects save what they replace
 * and put it back, so they must be destroyed in reverse order of construction.
 */
#include "platform/WorkProgress.h"

#include <QElapsedTimer>

namespace {

// The listening of one thread.
struct TProgressState
{
    TWorkProgress::IListener *Listener = nullptr;
    QElapsedTimer Clock;    // since the last report, or the start of the wait for the first
    bool Reported = false;  // the listener has heard of the work under way
    bool Reporting = false; // a report is running (its events may step work)
    TWorkProgress::TWork *Outermost = nullptr;
    qint64 Done = 0;
    qint64 Total = 0;
};

thread_local TProgressState t_progress;
thread_local int t_firstReportMs = TWorkProgress::FirstReportMs;

} // namespace

TWorkProgress::TListen::TListen(IListener &listener)
    : m_previous(t_progress.Listener), m_previousReported(t_progress.Reported)
{
    t_progress.Listener = &listener;
    t_progress.Reported = false;
    t_progress.Clock.start();
}

TWorkProgress::TListen::~TListen()
{
    t_progress.Listener = m_previous;
    t_progress.Reported = m_previousReported;
    t_progress.Clock.start();
}

TWorkProgress::TQuiet::TQuiet() : m_previous(t_progress.Listener), m_previousReported(t_progress.Reported)
{
    t_progress.Listener = nullptr;
}

TWorkProgress::TQuiet::~TQuiet()
{
    t_progress.Listener = m_previous;
    t_progress.Reported = m_previousReported;
    t_progress.Clock.start();
}

TWorkProgress::TWork::TWork(qint64 total) : m_outer(t_progress.Outermost), m_total(qMax<qint64>(total, 0))
{
    if (m_outer)
        return;
    t_progress.Outermost = this;
    t_progress.Done = 0;
    t_progress.Total = m_total;
    // Until the first report the wait restarts with each outermost work, so a run of short pieces
    // stays silent; after it the clock runs on and the rate holds across pieces.
    if (t_progress.Listener && !t_progress.Reported)
        t_progress.Clock.start();
}

TWorkProgress::TWork::~TWork()
{
    if (m_outer)
        return;
    t_progress.Outermost = nullptr;
    t_progress.Done = 0;
    t_progress.Total = 0;
}

void TWorkProgress::TWork::Step(qint64 steps)
{
    if (!t_progress.Listener)
        return;
    m_done = qMin(m_done + steps, m_total);
    // Inner steps may trigger a report but leave the count alone: with the outer work at 3 of 10,
    // an inner one at 500 of 1000 still reports 3 of 10.
    if (!m_outer)
        t_progress.Done = m_done;
    Report();
}

void TWorkProgress::Tick()
{
    if (t_progress.Listener)
        Report();
}

TWorkProgress::TFirstReportAfter::TFirstReportAfter(int ms) : m_previous(t_firstReportMs)
{
    t_firstReportMs = ms;
}

TWorkProgress::TFirstReportAfter::~TFirstReportAfter()
{
    t_firstReportMs = m_previous;
}

bool TWorkProgress::Listening()
{
    return t_progress.Listener != nullptr;
}

void TWorkProgress::Report()
{
    TProgressState &state = t_progress;
    if (state.Reporting || state.Clock.elapsed() < (state.Reported ? ReportIntervalMs : t_firstReportMs))
        return;
    state.Reporting = true;
    state.Reported = true;
    // Ends the report even if the listener throws, and restarts the clock only then, so a slow
    // listener is still followed by a full interval.
    struct TEnd
    {
        TProgressState &State;
        ~TEnd()
        {
            State.Reporting = false;
            State.Clock.start();
        }
    } end{state};
    state.Listener->WorkProgress(state.Done, state.Total);
}
