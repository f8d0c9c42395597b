// The balloon hint over cell comments: its shape and placement, and its
// timed show, which runs on a timer and hides on input.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

#include "model/CellInfo.h"
#include "sheet/HintWindow.h"
#include "sheet/VorGrids.h"

namespace {

const QRect WorkArea(0, 0, 1280, 900);

} // namespace

TEST(HintPlacement, KeepsThePreferredPlaceWhereItFitsAndTurnsAtTheEdges)
{
    struct Case
    {
        QPoint Pointer;
        int Preferred;
        bool Balloon;
        int Expected;
    };
    const Case cases[] = {
        {{400, 400}, 3, true, 3},                            // room everywhere
        {{400, 400}, 0, true, 0},                            //
        {{400, 880}, 3, true, 1},                            // near the bottom: above
        {{1270, 400}, 3, true, 0},                           // near the right edge: extends left, above
        {{1270, 5}, 3, true, 2},                             // ... and below when there is no room above
        {{1270, 880}, 3, false, 0}, {{400, 5}, 1, false, 3}, // no room above: below
    };
    for (const Case &c : cases) {
        const THintPlacement placement = PlaceHint(QSize(120, 40), c.Pointer, WorkArea, c.Preferred, c.Balloon, 20);
        EXPECT_EQ(placement.Position, c.Expected) << c.Pointer.x() << "," << c.Pointer.y();
        EXPECT_TRUE(WorkArea.contains(placement.Window)) << c.Pointer.x() << "," << c.Pointer.y();
    }
}

TEST(HintPlacement, BalloonGeometryBelowRightPointsItsTailAtThePointer)
{
    const THintPlacement p = PlaceHint(QSize(100, 40), QPoint(300, 200), WorkArea, 3, true, 20);
    // Body from x - 16, 10 pixels below the pointer's extent; the window
    // reaches 16 pixels higher for the tail, whose first point is the pointer.
    EXPECT_EQ(p.Window, QRect(284, 214, 100, 56));
    EXPECT_EQ(p.Body, QRect(0, 16, 100, 40));
    ASSERT_EQ(p.Tail.size(), 3);
    EXPECT_EQ(p.Tail.point(0) + p.Window.topLeft(), QPoint(300, 230));
    EXPECT_EQ(p.Tail.point(1), QPoint(16, 0));
    // A rectangle below-right starts at the pointer's extent.
    const THintPlacement r = PlaceHint(QSize(100, 20), QPoint(300, 200), WorkArea, 3, false, 20);
    EXPECT_EQ(r.Window, QRect(300, 220, 100, 20));
    EXPECT_TRUE(r.Tail.isEmpty());
    EXPECT_EQ(HintBodySize(4, 10, true), QSize(50, 35));
    EXPECT_EQ(HintBodySize(100, 26, false), QSize(112, 34));
}

TEST(HintPlacement, ThePointerReachesToItsLowestPaintedRowBelowItsHotSpot)
{
    // A 16 x 32 picture painted down to row `lowest` (with alpha `alpha`).
    const auto cursor = [](int lowest, int alpha, QPoint hotSpot) {
        QImage image(16, 32, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        for (int y = 0; y <= lowest; ++y)
            image.setPixel(y % 16, y, qRgba(0, 0, 0, alpha));
        return std::optional<TCursorImage>(TCursorImage{image, hotSpot});
    };
    struct Case
    {
        std::optional<TCursorImage> Cursor;
        int Extent;
    };
    const Case cases[] = {
        {cursor(18, 255, {0, 0}), 18},
        {cursor(18, 255, {4, 6}), 12},
        {cursor(31, 1, {0, 10}), 21},    // a faint pixel is part of it
        {cursor(-1, 255, {0, 0}), 20},   // nothing painted: the stand-in
        {std::nullopt, 20},              // no picture to read
    };
    for (const Case &c : cases)
        EXPECT_EQ(PointerExtent(c.Cursor), c.Extent);
    // Offscreen the platform gives no picture, and a hint below the pointer
    // starts the stand-in's 20 pixels lower.
    EXPECT_FALSE(CurrentCursorImage().has_value());
    TToviHint hint;
    hint.ShowBalloon(QStringLiteral("one line"), QPoint(300, 300), 0);
    EXPECT_EQ(hint.Placement().Window.top(), 320);
}

TEST(HintPlacement, UnderX11ThePointerIsReadFromTheServer)
{
    // An X server of its own on a free display: it prints the display's
    // number once it takes clients.
    QProcess server;
    server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                          QStringLiteral("0"), QStringLiteral("640x480x24"),
                                          QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!server.waitForStarted(5000))
        GTEST_SKIP() << "Xvfb cannot be started here: " << server.errorString().toStdString();
    QByteArray display;
    while (!display.contains('\n') && server.waitForReadyRead(10000))
        display += server.readAllStandardOutput();
    if (!display.contains('\n')) {
        server.kill();
        server.waitForFinished();
        GTEST_SKIP() << "Xvfb named no display: " << server.readAllStandardError().toStdString();
    }
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(display.trimmed()));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    probe.setProcessEnvironment(env);
    probe.start(QStringLiteral(VOR_CURSOR_PROBE), {});
    const bool finished = probe.waitForFinished(30000);
    server.terminate();
    server.waitForFinished();
    ASSERT_TRUE(finished) << probe.readAllStandardError().toStdString();
    // The window's 24 x 32 cursor with its hot spot at (4, 6), painted down
    // to row 29: 23 pixels below the hot spot, not the stand-in's 20.
    EXPECT_EQ(probe.readAllStandardOutput().trimmed().toStdString(), "24x32 hot 4,6 extent 23")
        << probe.readAllStandardError().toStdString();
}

TEST(BalloonHint, OneLineIsARectangleALineBreakMakesABalloon)
{
    TToviHint hint;
    hint.ShowBalloon(QStringLiteral("one line"), QPoint(300, 300), 0);
    EXPECT_FALSE(hint.IsBalloon());
    EXPECT_TRUE(hint.isVisible());
    EXPECT_TRUE(hint.mask().isEmpty()) << "a rectangle covers its window";
    hint.ShowBalloon(QStringLiteral("first\r\nsecond"), QPoint(300, 300), 0);
    EXPECT_TRUE(hint.IsBalloon());
    // The corner of a balloon's window lies outside its shape.
    EXPECT_FALSE(hint.mask().isEmpty());
    EXPECT_FALSE(hint.mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(hint.mask().contains(hint.Placement().Body.center()));
    hint.HideHint();
    EXPECT_FALSE(hint.isVisible());
}

TEST(BalloonHint, ATimedShowEndsOnItsTimerOrOnAKeyThatStillArrives)
{
    TToviHint hint;
    int hidden = 0;
    hint.OnHide = [&] { ++hidden; };
    hint.ShowBalloon(QStringLiteral("note"), QPoint(300, 300), 30);
    EXPECT_TRUE(hint.TimedShowActive());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !hint.isVisible(); }, 5000));
    EXPECT_EQ(hidden, 1);

    QLineEdit edit;
    edit.show();
    hint.ShowBalloon(QStringLiteral("note"), QPoint(300, 300), 60000);
    QTest::keyClick(&edit, Qt::Key_X);
    EXPECT_FALSE(hint.isVisible());
    EXPECT_FALSE(hint.TimedShowActive());
    EXPECT_EQ(edit.text(), "x") << "the key that ended the show reached its widget";
}

TEST(BalloonHint, ATimedShowSurvivesItsWindowBeingDestroyed)
{
    auto hint = std::make_unique<TToviHint>();
    hint->ShowBalloon(QStringLiteral("note"), QPoint(300, 300), 20);
    hint.reset();
    QLineEdit edit;
    edit.show();
    QTest::keyClick(&edit, Qt::Key_A); // no filter of a freed window runs
    QTest::qWait(50);                  // no timer of a freed window fires
    EXPECT_EQ(edit.text(), "a");
}

TEST(BalloonHint, TheSheetShowsACellsCommentAndHidesItOnAnotherCell)
{
    TVorGrid grid;
    grid.SetGridType(gtExcel);
    grid.SetRows(5);
    grid.SetCols(5);
    grid.SetShowHint(true);
    grid.SetOptions(WithOption(WithOption(grid.GetOptions(), vgoShowHintSymbol, false), vgoQuickShowHint, true));
    grid.resize(400, 300);
    grid.show();
    grid.EnsureCell(1, 1)->SetHint(QStringLiteral("checked by\r\nDr. Wang"));
    const QPoint over = grid.CellSpanRect(1, 1).center();
    grid.UpdateCellHint(over, 1, 1, grid.GetCell(1, 1));
    EXPECT_EQ(grid.HintCellRow(), 1);
    EXPECT_TRUE(grid.HintWindow().isVisible());
    EXPECT_TRUE(grid.HintWindow().IsBalloon());
    EXPECT_EQ(grid.HintWindow().HintText(), QStringLiteral("checked by\r\nDr. Wang"));
    grid.UpdateCellHint(grid.CellSpanRect(2, 2).center(), 2, 2, nullptr);
    EXPECT_EQ(grid.HintCellRow(), -1);
    EXPECT_FALSE(grid.HintWindow().isVisible());
    // With the comment mark shown, only the mark opens the comment.
    grid.SetOptions(WithOption(WithOption(grid.GetOptions(), vgoShowHintSymbol, true), vgoQuickShowHint, false));
    grid.UpdateCellHint(over, 1, 1, grid.GetCell(1, 1));
    EXPECT_FALSE(grid.HintWindow().isVisible());
    const QRect span = grid.CellSpanRect(1, 1);
    grid.UpdateCellHint(QPoint(span.left() + span.width() - 3, span.top() + 2), 1, 1, grid.GetCell(1, 1));
    EXPECT_TRUE(grid.HintWindow().isVisible());
}
