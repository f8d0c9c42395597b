#pragma once

#include <QImage>
#include <QPointer>
#include <QPolygon>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "platform/canvas/CursorImage.h"

class QTimer;

// Where a hint window goes: the window, its body and, for a balloon, the
// tail's three points (first, tip, third), all in screen pixels.
struct THintPlacement
{
    int Position = 3; // 0 above-left, 1 above-right, 2 below-left, 3 below-right
    QRect Window;
    QRect Body;
    QPolygon Tail;
};

// Chooses the placement of a body of width x height at the pointer (screen
// pixels) inside workArea: preferred keeps its position while it fits.
// pointerExtent is how far the pointer reaches below its hot spot. The
// window is finally moved into the work area.
THintPlacement PlaceHint(QSize body, QPoint pointer, const QRect &workArea, int preferred, bool balloon,
                         int pointerExtent);

// How far the pointer reaches below its hot spot (screen pixels): the
// lowest row of its picture that is not wholly transparent, less the hot
// spot's row. 20 where there is no picture to read (no X11, a server
// without XFixes) or the picture shows nothing.
int PointerExtent(const std::optional<TCursorImage> &cursor);
// ... of the pointer as the window system draws it now.
int CurrentPointerExtent();

// The size of a hint's body for text (lines split at line breaks) of the
// given line heights and widest line: a balloon is at least 50 x 35.
QSize HintBodySize(int widestLine, int textHeight, bool balloon);

// The hint window over a cell's comment: a speech balloon with a tail
// pointing at the pointer (for text with a line break in the default mode)
// or a plain rectangle, shaped by a mask, kept inside the work area. A timed
// show hides it after the time-out or as soon as the user types, clicks,
// turns the wheel or moves the mouse off the widget it appeared over; those
// events still reach their widget. The timing runs on a timer and an
// application event filter: nothing waits in a nested event loop.
class TToviHint : public QWidget
{
public:
    explicit TToviHint(QWidget *parent = nullptr);
    ~TToviHint() override;

    // 1 always a balloon, 2 a balloon for text with a line break, else a
    // rectangle.
    int BalloonMode() const { return m_balloonMode; }
    void SetBalloonMode(int mode) { m_balloonMode = mode; }
    int Position() const { return m_position; }
    void SetPosition(int value) { m_position = value; }
    // 0 left, 1 right, 2 centred.
    int TextAlign() const { return m_textAlign; }
    void SetTextAlign(int value) { m_textAlign = value; }

    // Prepares, places and shows the window at point (screen pixels); with
    // timeout > 0 (milliseconds) it hides itself after that time.
    void ShowBalloon(const QString &text, QPoint point, int timeout);
    void HideHint();

    QString HintText() const { return m_text; }
    bool IsBalloon() const { return m_balloon; }
    const THintPlacement &Placement() const { return m_placement; }
    // The prepared picture of the window.
    const QImage &Surface() const { return m_surface; }
    // The timed show is running.
    bool TimedShowActive() const;

    // After a timed show hid the window.
    std::function<void()> OnHide;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void EndTimedShow();
    void DrawText(QPainter &painter, const QRect &body);

    QImage m_surface;
    QString m_text;
    THintPlacement m_placement;
    int m_position = 3;
    int m_textAlign = 0;
    int m_balloonMode = 2;
    bool m_balloon = false;
    QTimer *m_timer = nullptr;
    bool m_filtering = false;
    // The widget under the point of a timed show.
    QPointer<QWidget> m_under;
};
