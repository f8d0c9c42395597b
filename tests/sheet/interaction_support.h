#pragma once

// Shared by the interaction tests: a sheet shown headless at a fixed size
// with the keyboard focus, input synthesized with QTest, and a log of the
// sheet's events in the order they come.

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QStringList>
#include <QTest>

#include "sheet/VorGrids.h"

#include <ostream>
#include <string>
#include <vector>

// Texts in failure messages as text.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace Interaction {

using Events = std::vector<std::string>;

// Shows the widget at size (client pixels before scroll bars), makes its
// window the active one and gives it the focus.
inline void ShowActive(QWidget &widget, QSize size)
{
    widget.resize(size);
    widget.show();
    QApplication::setActiveWindow(widget.window());
    widget.activateWindow();
    widget.setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
}

// Centre of a cell's span as it shows (client pixels).
inline QPoint Centre(const TCustomVorGrid &grid, int row, int col)
{
    return grid.CellSpanRect(row, col).center();
}

// Keys go where the keyboard focus is, as the window system sends them.
inline QWidget *KeyTarget(QWidget &fallback)
{
    QWidget *focus = QApplication::focusWidget();
    return focus ? focus : &fallback;
}

inline void Key(QWidget &fallback, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(KeyTarget(fallback), key, modifiers);
}

inline void Type(QWidget &fallback, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClicks(KeyTarget(fallback), QString(c));
}

// The sheet's cell and edit events, one line each ("Leave 0,1").
class TEventLog
{
public:
    explicit TEventLog(TCustomVorGrid &grid) : m_grid(grid)
    {
        const auto cell = [this](const char *name) {
            return [this, name](TObject *, int row, int col) {
                Lines.append(QStringLiteral("%1 %2,%3").arg(QLatin1String(name)).arg(row).arg(col));
            };
        };
        grid.OnLeaveCell = cell("Leave");
        grid.OnAfterEnterCell = cell("After");
        grid.OnUpdateData = cell("UpdateData");
        grid.OnAfterEdit = cell("AfterEdit");
        grid.OnChange = cell("Change");
        grid.OnShowEditor = cell("ShowEditor");
        grid.OnBeforeEnterCell = [this](TObject *, int row, int col, bool &canSelect) {
            Lines.append(QStringLiteral("Before %1,%2").arg(row).arg(col));
            if (Refuse.contains(QPoint(col, row)))
                canSelect = false;
        };
        grid.OnSetText = [this](TObject *, int row, int col, QString &text) {
            Lines.append(QStringLiteral("SetText %1,%2 %3").arg(row).arg(col).arg(text));
        };
    }

    // The lines so far (as standard strings, which failures print
    // readably), and a fresh start.
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        for (const QString &line : Lines)
            taken.push_back(line.toStdString());
        Lines.clear();
        return taken;
    }

    // The grid may outlive the log.
    ~TEventLog()
    {
        m_grid.OnLeaveCell = m_grid.OnAfterEnterCell = m_grid.OnUpdateData = m_grid.OnAfterEdit = m_grid.OnChange =
            m_grid.OnShowEditor = nullptr;
        m_grid.OnBeforeEnterCell = nullptr;
        m_grid.OnSetText = nullptr;
    }

    QStringList Lines;
    // Cells (col, row) that OnBeforeEnterCell refuses.
    QList<QPoint> Refuse;

private:
    TCustomVorGrid &m_grid;
};

} // namespace Interaction
