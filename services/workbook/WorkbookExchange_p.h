#pragma once

// What the export and the import share: the busy cursor, the progress
// report and the event processing between steps.

#include <QElapsedTimer>
#include <QPointer>
#include <QProgressBar>

#include <algorithm>

class TCustomVorGrid;

// The busy cursor for a scope, restored on every way out.
class TBusyCursor
{
public:
    TBusyCursor();
    ~TBusyCursor();
    TBusyCursor(const TBusyCursor &) = delete;
    TBusyCursor &operator=(const TBusyCursor &) = delete;
};

// The steps of one export or import: the sheet's OnImportExportProgress
// after each step, the progress bar, and pending events processed between
// steps (at most every few milliseconds: processing them after every cell
// would cost more than the cells).
class TExchangeProgress
{
public:
    TExchangeProgress(TCustomVorGrid &grid, QProgressBar *bar);
    // Hides a bar that was hidden before and reports the end (Pos = Count).
    ~TExchangeProgress();
    TExchangeProgress(const TExchangeProgress &) = delete;
    TExchangeProgress &operator=(const TExchangeProgress &) = delete;

    void SetTotal(qint64 total);
    void Step();
    // Passes over steps that need no work: the next Step reports from pos.
    void SetPosition(qint64 pos) { m_pos = std::clamp<qint64>(pos, 0, m_total); }
    // Processes pending events when enough time passed since the last time.
    void ProcessEvents();
    qint64 Position() const { return m_pos; }

private:
    void Report(qint64 pos);

    TCustomVorGrid &m_grid;
    QPointer<QProgressBar> m_bar;
    bool m_barWasHidden = false;
    qint64 m_total = 0;
    qint64 m_pos = 0;
    qint64 m_barDue = 0; // the step from which the bar shows the position again
    QElapsedTimer m_sinceEvents;
    int m_untilClock = 0; // calls before the clock is read again
};
