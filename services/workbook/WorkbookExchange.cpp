#include "services/workbook/WorkbookExchange_p.h"

#include <QApplication>
#include <QCursor>

#include <algorithm>

#include "sheet/VorGrids.h"

TBusyCursor::TBusyCursor()
{
    QApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
}

TBusyCursor::~TBusyCursor()
{
    QApplication::restoreOverrideCursor();
}

TExchangeProgress::TExchangeProgress(TCustomVorGrid &grid, QProgressBar *bar) : m_grid(grid), m_bar(bar)
{
    if (m_bar)
        m_barWasHidden = m_bar->isHidden();
    m_sinceEvents.start();
}

TExchangeProgress::~TExchangeProgress()
{
    if (m_bar && m_barWasHidden)
        m_bar->hide();
    // The end is reported whatever happened before; a handler's error has
    // nowhere to go from here.
    try {
        Report(m_total);
    } catch (...) {
    }
}

void TExchangeProgress::SetTotal(qint64 total)
{
    m_total = std::max<qint64>(total, 0);
    m_barDue = 0;
    if (m_bar) {
        m_bar->setRange(0, int(std::min<qint64>(m_total, INT_MAX)));
        m_bar->setValue(0);
        m_bar->show();
    }
}

void TExchangeProgress::Step()
{
    ++m_pos;
    // A new value makes the bar lay out its text again, which costs more
    // than a cell's import: the bar moves by thousandths of its range, finer
    // than it can show, and to its end.
    if (m_bar && (m_pos >= m_barDue || m_pos >= m_total)) {
        m_bar->setValue(int(std::min<qint64>(m_pos, INT_MAX)));
        m_barDue = m_pos + std::max<qint64>(1, m_total / 1000);
    }
    Report(m_pos);
}

void TExchangeProgress::ProcessEvents()
{
    // About 20 times a second keeps the window responsive; the clock is
    // read every few dozen steps.
    if (--m_untilClock > 0)
        return;
    m_untilClock = 64;
    if (m_sinceEvents.elapsed() < 50)
        return;
    QCoreApplication::processEvents();
    m_sinceEvents.restart();
}

void TExchangeProgress::Report(qint64 pos)
{
    const TSaveProgressEvent &event = m_grid.OnImportExportProgress;
    if (event)
        event(&m_grid, int(std::min<qint64>(m_total, INT_MAX)), int(std::min<qint64>(pos, INT_MAX)));
}
