#pragma once

#include <QtGlobal>

#include <functional>

class QScrollBar;

// The two scroll bars of the sheet.
enum class TScrollBarKind : quint8 { Horz = 0, Vert = 1 };

// The codes of a scroll message (numbered as the window system numbers its
// scroll-bar notifications; LineUp also scrolls left, LineDown right), and the
// sheet's private code that re-derives the view from the current position.
enum class TScrollCode : quint8 {
    LineUp = 0,
    LineDown = 1,
    PageUp = 2,
    PageDown = 3,
    ThumbPosition = 4,
    ThumbTrack = 5,
    Top = 6,
    Bottom = 7,
    EndScroll = 8,
    Resync = 255,
};

// One scroll bar with the window system's numbers: a range 0 .. RangeMax, a
// page, and a position from 0 to the maximum position RangeMax - Page + 1
// (0 for a bar without a range). The numbers live here; the QScrollBar shows
// them and reports what the user does with it as scroll codes - it never
// moves on its own, the handler decides where the position goes.
class TScrollBarAdapter
{
public:
    // trackPos: the thumb's position for ThumbTrack and ThumbPosition.
    using THandler = std::function<void(TScrollCode code, int trackPos)>;

    // bar may be nil (a sheet without a window keeps the numbers only).
    TScrollBarAdapter(QScrollBar *bar, THandler handler);
    TScrollBarAdapter(const TScrollBarAdapter &) = delete;
    TScrollBarAdapter &operator=(const TScrollBarAdapter &) = delete;

    // Range 0 .. max with the page; the position is pulled into the new
    // range. A max of 0 takes the bar's range away.
    void SetRange(int max, int page);
    int RangeMax() const { return m_max; }
    int Page() const { return m_page; }
    // RangeMax - Page + 1, never below 0.
    int MaxPos() const;
    int Pos() const { return m_pos; }
    // Clamped to 0 .. MaxPos.
    void SetPos(int pos);
    // Where the thumb is while it is dragged; the position otherwise.
    int TrackPos() const;
    // Whether the sheet's ScrollBars style has this bar at all.
    void SetAllowed(bool allowed);
    bool Allowed() const { return m_allowed; }
    // Shown: allowed and with a range.
    bool IsShown() const { return m_allowed && m_max > 0; }
    QScrollBar *Bar() const { return m_bar; }

private:
    void ShowNumbers();
    void Report(TScrollCode code, int trackPos);
    void ActionTriggered(int action);
    void Moved(int trackPos);
    void Released();

    QScrollBar *m_bar;
    THandler m_handler;
    int m_max = 0;
    int m_page = 0;
    int m_pos = 0;
    bool m_allowed = true;
    bool m_reporting = false;
};
