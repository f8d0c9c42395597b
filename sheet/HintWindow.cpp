/*
 * Sizes, places, draws and shows a small text window near a point on the screen. ShowBalloon
 * drives the path: it measures the text, has PlaceHint choose a position, paints the result once
 * into an image and masks the window to it, so that painting later only copies that image. A show
 * with a time-out also starts a timer and watches the application's events. Both lead to
 * EndTimedShow, which stops them before it calls OnHide.
 */
#include "sheet/HintWindow.h"

#include <QApplication>
#include <QBitmap>
#include <QCursor>
#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include "platform/Color.h"

namespace {

// The window's pixels outside its shape: black, the border colour, with 1,
// 2 and 3 added to red, green and blue.
const QColor KeyColor(1, 2, 3);
const QColor HintBackground(0xFF, 0xFF, 0xE1); // clInfoBk
const QColor RectangleShade(212, 208, 200);
// The tail's height below (above) the body of a balloon.
constexpr int TailHeight = 16;
// The pointer's extent below its hot spot when the cursor cannot tell.
constexpr int StandInPointerExtent = 20;

// CR LF is folded to LF first, so both kinds of break split the text and no line ends in a stray
// CR. An empty text still gives one empty line.
QStringList HintLines(const QString &text)
{
    QString unified = text;
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return unified.split(QLatin1Char('\n'));
}

// Measuring in ShowBalloon and drawing in DrawText both take this font; if they differed, the body
// would no longer fit its text.
QFont HintFont()
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    return font;
}

// Right and bottom edges exclusive.
QRect Edges(int left, int top, int right, int bottom)
{
    // QRect counts its corner points as inside, hence the minus 1: Edges(10, 0, 60, 35) is 50 wide
    // and 35 high.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

} // namespace

int PointerExtent(const std::optional<TCursorImage> &cursor)
{
    if (!cursor)
        return StandInPointerExtent;
    const QImage &image = cursor->Image;
    // The scan runs from the bottom row up, so the first pixel found that is not fully transparent
    // lies in the lowest visible row. With that row at 22 and the hot spot at row 4 the result is
    // 18.
    for (int y = image.height() - 1; y >= 0; --y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0)
                return y - cursor->HotSpot.y();
        }
    }
    return StandInPointerExtent;
}

int CurrentPointerExtent()
{
    return PointerExtent(CurrentCursorImage());
}

QSize HintBodySize(int widestLine, int textHeight, bool balloon)
{
    const int width = widestLine + 12;
    if (balloon)
        return QSize(qMax(width, 50), qMax(textHeight + 18, 35));
    return QSize(width, textHeight + 8);
}

THintPlacement PlaceHint(QSize body, QPoint pointer, const QRect &workArea, int preferred, bool balloon,
                         int pointerExtent)
{
    const int w = body.width();
    const int h = body.height();
    const int x = pointer.x();
    const int y = pointer.y();
    const int tail = balloon ? TailHeight : 0;
    const int reach = h + tail;
    // The work area less 10 pixels on each side (right and bottom exclusive).
    const int areaLeft = workArea.left() + 10;
    const int areaTop = workArea.top() + 10;
    const int areaRight = workArea.left() + workArea.width() - 10;
    const int areaBottom = workArea.top() + workArea.height() - 10;
    // The comparisons are strict. With the work area's top at 0 and a balloon 35 high, areaTop is
    // 10 and reach 51, so y = 61 is refused and y = 62 has room above.
    const bool roomAbove = y - reach > areaTop;
    const bool roomBelow = y + reach < areaBottom;
    // A balloon lies partly on the other side of the pointer, because its tail is set in from the
    // body's edge. It therefore needs 16 pixels less on the tested side, while a rectangle, with
    // tail 0, needs its full width.
    const bool roomLeft = x - areaLeft >= w - tail;
    const bool roomRight = x + w - tail < areaRight;
    const bool fits[4] = {roomAbove && roomLeft, roomAbove && roomRight, roomBelow && roomLeft, roomBelow && roomRight};
    int position = preferred;
    // The range test must come before fits is indexed. A value such as -1 thus means a free
    // choice: above if there is room, else below, and right if there is room, else left. That
    // choice is not tested against fits; the moves at the end bring in what sticks out.
    if (position < 0 || position > 3 || !fits[position]) {
        const bool below = !roomAbove;
        const bool left = !roomRight;
        position = left ? (below ? 2 : 0) : (below ? 3 : 1);
    }

    THintPlacement placement;
    placement.Position = position;
    const int e = pointerExtent;
    int left = 0;
    int top = 0;
    // Below the pointer the tail's tip lands in the pointer's own column: x - 16 + 16 for position
    // 3 and x - w + 16 + w - 16 for position 2. Above it, the tip falls 11 (position 0) or 9
    // (position 1) pixels to the left of x.
    if (balloon) {
        switch (position) {
        case 0:
            left = x - w + 5;
            top = y - 6 - e - h;
            break;
        case 1:
            left = x - 25;
            top = y - 6 - e - h;
            break;
        case 2:
            left = x - w + 16;
            top = y + e + 10;
            break;
        default:
            left = x - 16;
            top = y + e + 10;
            break;
        }
        const int right = left + w;
        const int bottom = top + h;
        QPolygon points;
        switch (position) {
        case 0:
            points << QPoint(x - 11, bottom - 1) << QPoint(right - 16, bottom + 15) << QPoint(right - 33, bottom - 2);
            break;
        case 1:
            points << QPoint(left + 16, bottom - 1) << QPoint(left + 16, bottom + 16) << QPoint(left + 33, bottom - 1);
            break;
        case 2:
            points << QPoint(x, top) << QPoint(right - 16, top - 16) << QPoint(right - 33, top + 1);
            break;
        default:
            points << QPoint(x, top) << QPoint(left + 16, top - 16) << QPoint(left + 33, top + 1);
            break;
        }
        placement.Body = Edges(left, top, right, bottom);
        // The window adds a strip of TailHeight to the body, under it for positions 0 and 1 and
        // over it for 2 and 3.
        placement.Window =
            position <= 1 ? Edges(left, top, right, bottom + TailHeight) : Edges(left, top - TailHeight, right, bottom);
        placement.Tail = points;
    } else {
        switch (position) {
        case 0:
            left = x - w - 10;
            top = y - 15 - h;
            break;
        case 1:
            left = x - 10;
            top = y - 15 - h;
            break;
        case 2:
            left = x - w;
            top = y + e;
            break;
        default:
            left = x;
            top = y + e;
            break;
        }
        placement.Body = placement.Window = Edges(left, top, left + w, top + h);
    }
    // Body and tail relative to the window, which then moves into the work
    // area: right, down, left, up, in that order.
    const QPoint origin = placement.Window.topLeft();
    // The origin was taken before the window is moved, so body and tail keep their place inside
    // it. A window pushed back into the work area takes its tail along, and the tip then no longer
    // lies where it was computed.
    placement.Body.translate(-origin);
    placement.Tail.translate(-origin);
    QRect &window = placement.Window;
    if (window.left() < workArea.left())
        window.moveLeft(workArea.left());
    if (window.top() < workArea.top())
        window.moveTop(workArea.top());
    // Because right and bottom are handled last, they win when the window is larger than the work
    // area: it ends flush there and its left or top part lies outside.
    if (window.right() > workArea.right())
        window.moveRight(workArea.right());
    if (window.bottom() > workArea.bottom())
        window.moveBottom(workArea.bottom());
    return placement;
}

// --- the window

TToviHint::TToviHint(QWidget *parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    // The hint must appear without taking activation or focus, so that keys keep going to the
    // widget that had them.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground, false);
    setFocusPolicy(Qt::NoFocus);
    setFont(HintFont());
}

TToviHint::~TToviHint()
{
    // The application filter must not outlive the window.
    if (m_filtering)
        qApp->removeEventFilter(this);
}

bool TToviHint::TimedShowActive() const
{
    return m_timer && m_timer->isActive();
}

void TToviHint::ShowBalloon(const QString &text, QPoint point, int timeout)
{
    // A running timed show is closed completely first, OnHide included, while m_text still holds
    // the old text. Otherwise a new show without a time-out would be hidden by the old timer.
    if (TimedShowActive())
        EndTimedShow();
    m_text = text;
    m_balloon = m_balloonMode == 1 || (m_balloonMode == 2 && text.contains(QStringLiteral("\r\n")));
    const QFontMetrics metrics(HintFont());
    int widest = 0;
    int textHeight = 0;
    for (const QString &line : HintLines(text)) {
        widest = qMax(widest, metrics.horizontalAdvance(line));
        textHeight += metrics.height();
    }
    const QSize body = HintBodySize(widest, textHeight, m_balloon);
    // No screen is found when the point lies outside all of them; the primary screen then serves,
    // and a fixed area if there is none.
    QScreen *screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect workArea = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    m_placement = PlaceHint(body, point, workArea, m_position, m_balloon, CurrentPointerExtent());

    const QRect &window = m_placement.Window;
    // The extra row holds the tip of position 1, which is drawn at row h + 16 of a window whose
    // last row is h + 15.
    m_surface = QImage(window.width(), window.height() + 1, QImage::Format_RGB32);
    m_surface.fill(KeyColor);
    {
        QPainter painter(&m_surface);
        painter.setPen(Qt::black);
        painter.setBrush(HintBackground);
        const QRect &r = m_placement.Body;
        if (m_balloon) {
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.drawRoundedRect(r, 7.5, 10);
            // The tail is filled without a pen over the finished body, which wipes out the border
            // where the two meet. Only the two sides that run to the tip are then outlined,
            // leaving the joint open.
            painter.setPen(Qt::NoPen);
            painter.drawPolygon(m_placement.Tail, Qt::WindingFill);
            painter.setPen(Qt::black);
            painter.drawLine(m_placement.Tail.point(0), m_placement.Tail.point(1));
            painter.drawLine(m_placement.Tail.point(1), m_placement.Tail.point(2));
        } else {
            // A one-pixel outline reaches one pixel past the rectangle's width and height, so the
            // rectangle is shrunk to stay inside the surface. The shade then covers the black on
            // the left and top edges only.
            painter.drawRect(r.adjusted(0, 0, -1, -1));
            painter.setPen(RectangleShade);
            painter.drawLine(r.left(), r.bottom() - 1, r.left(), r.top());
            painter.drawLine(r.left(), r.top(), r.right() - 1, r.top());
        }
        painter.setBrush(Qt::NoBrush);
        DrawText(painter, r);
    }
    // The window takes the shape of what was drawn: a balloon's corners and
    // the area around its tail are not part of it.
    if (m_balloon)
        setMask(QBitmap::fromImage(m_surface.createMaskFromColor(KeyColor.rgb(), Qt::MaskInColor)));
    else
        clearMask();
    setGeometry(window);
    show();
    raise();
    update();

    if (timeout > 0) {
        m_under = QApplication::widgetAt(point);
        // Timer and connection are made once and reused; connecting at each show would call
        // EndTimedShow several times for one time-out.
        if (!m_timer) {
            m_timer = new QTimer(this);
            m_timer->setSingleShot(true);
            QObject::connect(m_timer, &QTimer::timeout, this, [this] { EndTimedShow(); });
        }
        m_timer->start(timeout);
        if (!m_filtering) {
            qApp->installEventFilter(this);
            m_filtering = true;
        }
    }
}

void TToviHint::DrawText(QPainter &painter, const QRect &body)
{
    painter.setFont(HintFont());
    painter.setPen(Qt::black);
    const QFontMetrics metrics(HintFont());
    const QRect clip = body.adjusted(6, 0, -6, 0);
    QStringList lines;
    int blockWidth = 0;
    int blockHeight = 0;
    // The first pass measures the block and the second draws it. Empty lines take no height in
    // either, though the body was sized with them, so the remaining lines close up and are centred
    // as one block.
    for (const QString &line : HintLines(m_text)) {
        lines << line;
        if (line.isEmpty())
            continue;
        blockWidth = qMax(blockWidth, metrics.horizontalAdvance(line));
        blockHeight += metrics.height();
    }
    int left = clip.left();
    if (m_textAlign == 1)
        left = clip.left() + clip.width() - blockWidth;
    else if (m_textAlign == 2)
        left = qMax(clip.left(), clip.left() + (clip.width() - blockWidth) / 2);
    const int top = qMax(clip.top(), clip.top() + (clip.height() - blockHeight) / 2);
    painter.save();
    painter.setClipRect(clip);
    int y = top;
    for (const QString &line : lines) {
        if (line.isEmpty())
            continue;
        const int width = metrics.horizontalAdvance(line);
        int x = left;
        if (m_textAlign == 1)
            x = left + blockWidth - width;
        else if (m_textAlign == 2)
            x = left + (blockWidth - width) / 2;
        // drawText takes the baseline, so the ascent is added to the line's top.
        painter.drawText(x, y + metrics.ascent(), line);
        y += metrics.height();
    }
    painter.restore();
}

void TToviHint::HideHint()
{
    hide();
}

// The common end of a timed show, by timer, by event or by a new ShowBalloon. Timer and filter are
// off before OnHide runs, so the callback finds TimedShowActive() false and may start another
// show.
void TToviHint::EndTimedShow()
{
    if (m_timer)
        m_timer->stop();
    if (m_filtering) {
        qApp->removeEventFilter(this);
        m_filtering = false;
    }
    hide();
    if (OnHide)
        OnHide();
}

void TToviHint::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(0, 0, m_surface);
}

bool TToviHint::eventFilter(QObject *watched, QEvent *event)
{
    // Nothing is taken from its receiver: the event that ends the show still
    // reaches it.
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::ApplicationDeactivate:
        EndTimedShow();
        break;
    // An application filter also sees moves sent to objects that are not widgets, and those are
    // passed over. If the widget first under the point has been destroyed, m_under is null, and a
    // move over another widget ends the show.
    case QEvent::MouseMove:
        // Moves over the widget the hint appeared over keep it.
        if (watched->isWidgetType() &&
            QApplication::widgetAt(static_cast<QMouseEvent *>(event)->globalPosition().toPoint()) != m_under.data())
            EndTimedShow();
        break;
    default:
        break;
    }
    return false;
}
