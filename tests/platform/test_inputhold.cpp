// The program's input hold: which windows it holds, what it drops and lets
// through, what it drains before it lets go.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

#include <stdexcept>

#include "platform/InputHold.h"

namespace {

// A window that writes down the input it gets.
class TRecorder : public QWidget
{
public:
    QStringList Got;

protected:
    void mousePressEvent(QMouseEvent *event) override { Got << QStringLiteral("press%1").arg(int(event->button())); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        Got << QStringLiteral("release%1").arg(int(event->button()));
    }
    void mouseMoveEvent(QMouseEvent *) override { Got << QStringLiteral("move"); }
    void keyPressEvent(QKeyEvent *event) override { Got << QStringLiteral("key ") + event->text(); }
    void keyReleaseEvent(QKeyEvent *event) override
    {
        Got << QStringLiteral("up ") + event->text() + (event->isAutoRepeat() ? QStringLiteral(" repeat") : QString());
    }
};

void Mouse(QWidget &widget, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent event(type, QPointF(5, 5), QPointF(widget.mapToGlobal(QPoint(5, 5))), button, held, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

void Key(QWidget &widget, QEvent::Type type, int key, const QString &text, bool repeat = false)
{
    QKeyEvent event(type, key, Qt::NoModifier, text, repeat);
    QApplication::sendEvent(&widget, &event);
}

} // namespace

TEST(InputHold, HoldsTheWindowsThatWereThereNotThoseTheCommandOpens)
{
    TRecorder before;
    before.show();
    QList<bool> changes;
    const QMetaObject::Connection watch =
        QObject::connect(&TInputHold::Instance(), &TInputHold::Changed, [&](bool held) { changes << held; });
    {
        TInputHold::TScope hold;
        EXPECT_TRUE(TInputHold::Active());
        {
            TInputHold::TScope nested;
        }
        EXPECT_TRUE(TInputHold::Active()) << "the outer scope still holds";
        Key(before, QEvent::KeyPress, Qt::Key_A, QStringLiteral("a"));
        Mouse(before, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
        // A window the command opens (its question, its progress).
        TRecorder opened;
        opened.show();
        Key(opened, QEvent::KeyPress, Qt::Key_B, QStringLiteral("b"));
        Mouse(opened, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
        EXPECT_EQ(opened.Got, (QStringList{QStringLiteral("key b"), QStringLiteral("press1")}));
    }
    QObject::disconnect(watch);
    EXPECT_FALSE(TInputHold::Active());
    EXPECT_EQ(changes, (QList<bool>{true, false})) << "one hold, however nested";
    EXPECT_TRUE(before.Got.isEmpty()) << before.Got.join(u',').toStdString();
    Key(before, QEvent::KeyPress, Qt::Key_C, QStringLiteral("c"));
    EXPECT_EQ(before.Got, QStringList{QStringLiteral("key c")});
}

// A press made before the hold ends with its release; a press the hold
// dropped takes its release and its drag with it.
TEST(InputHold, ReleasesEndOnlyThePressesMadeBeforeTheHold)
{
    TRecorder window;
    window.setMouseTracking(true);
    window.show();
    Mouse(window, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    Key(window, QEvent::KeyPress, Qt::Key_X, QStringLiteral("x"));
    window.Got.clear();
    {
        TInputHold::TScope hold;
        Key(window, QEvent::KeyPress, Qt::Key_X, QStringLiteral("x"), true);
        Key(window, QEvent::KeyRelease, Qt::Key_X, QStringLiteral("x"), true);
        Key(window, QEvent::KeyRelease, Qt::Key_X, QStringLiteral("x"));
        Mouse(window, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
        Mouse(window, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton);
        Mouse(window, QEvent::MouseMove, Qt::NoButton, Qt::RightButton);
        Mouse(window, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton);
        Key(window, QEvent::KeyPress, Qt::Key_Y, QStringLiteral("y"));
        Key(window, QEvent::KeyRelease, Qt::Key_Y, QStringLiteral("y"));
        Mouse(window, QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
    }
    EXPECT_EQ(window.Got, (QStringList{QStringLiteral("up x"), QStringLiteral("release1"), QStringLiteral("move")}));
}

// Input the window system queued while the command let no events through
// reaches the program when events are next processed: before the hold lets
// go, so that it goes nowhere too.
TEST(InputHold, InputQueuedDuringTheHoldIsDrainedBeforeItEnds)
{
    TRecorder window;
    window.show();
    QList<bool> activeWhenDelivered;
    {
        TInputHold::TScope hold;
        QCoreApplication::postEvent(&window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, QStringLiteral("z")));
        QMetaObject::invokeMethod(
            &window, [&] { activeWhenDelivered << TInputHold::Active(); }, Qt::QueuedConnection);
    }
    EXPECT_EQ(activeWhenDelivered, QList<bool>{true});
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.Got.isEmpty()) << window.Got.join(u',').toStdString();
}

// The close box of a held window does nothing; the program may still close
// it, and after the hold the close box works.
TEST(InputHold, TheCloseBoxOfAHeldWindowDoesNothing)
{
    QWidget window;
    window.show();
    ASSERT_TRUE(window.windowHandle());
    // The window system's close request reaches the platform window first.
    const auto closeBox = [&window] {
        QCloseEvent close;
        QCoreApplication::sendEvent(window.windowHandle(), &close);
    };
    {
        TInputHold::TScope hold;
        closeBox();
        EXPECT_TRUE(window.isVisible());
    }
    closeBox();
    EXPECT_FALSE(window.isVisible());
    QWidget other;
    other.show();
    {
        TInputHold::TScope hold;
        EXPECT_TRUE(other.close()) << "the program's own close";
    }
}

TEST(InputHold, RunPassesAnErrorOnOnceTheHoldHasEnded)
{
    bool activeInside = false;
    bool activeWhenCaught = true;
    try {
        TInputHold::Run([&] {
            activeInside = TInputHold::Active();
            throw std::runtime_error("failed");
        });
    } catch (const std::runtime_error &) {
        activeWhenCaught = TInputHold::Active();
    }
    EXPECT_TRUE(activeInside);
    EXPECT_FALSE(activeWhenCaught);
}
