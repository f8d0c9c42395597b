/*
 * Drives a drop-down button and its colour-choosing variant with synthetic mouse, key, enter and
 * leave events, then checks their state, the order of their handlers and the pixels they paint.
 * The fixture puts both buttons in one shown host and has their handlers append words to a shared
 * log, which tests clear just before the steps whose events they compare. A press on the colour
 * button's arrow opens its palette; a swatch, the default button, Esc, a second press and release,
 * or loss of activation closes it again.
 */
#include <gtest/gtest.h>

#include "inspector/ColorForm.h"
#include "inspector/DropDownButton.h"
#include "platform/canvas/RecordingCanvas.h"
#include "widget_input.h"

#include <QCursor>
#include <QToolButton>

namespace {

class DropDownTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.resize(300, 200);
        // Keeps both buttons clear of global (0, 0), where the cursor is parked below, so the real
        // pointer does not make them hot.
        host.move(100, 100);
        button = new TColorButton(&host);
        button->move(150, 20);
        plain = new TDropDownButton(&host);
        plain->move(20, 20);
        host.show();
        // Keep the mouse away from the buttons.
        QCursor::setPos(0, 0);
        // The cast gives both list elements one type, which the braced list needs to be deduced.
        for (TDropDownButton *b : {static_cast<TDropDownButton *>(button), plain}) {
            b->OnClick = [this](TDropDownButton *) { log << "click"; };
            b->OnInitData = [this](TDropDownButton *) { log << "init"; };
            b->OnDropMouseDown = [this](TDropDownButton *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
                log << "dropdown";
            };
            b->OnDropMouseUp = [this](TDropDownButton *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
                log << "dropup";
            };
        }
        button->OnSetColor = [this](TDropDownButton *) { log << "setcolor"; };
    }

    // Renders the widget afresh and forces alpha to 0xFF, because Rgb() returns opaque values and
    // the two are compared whole.
    static QRgb Pixel(QWidget *widget, int x, int y) { return widget->grab().toImage().pixel(x, y) | 0xFF000000u; }
    static QRgb Rgb(TColor color) { return ToQColor(color).rgb(); }

    QWidget host;
    TColorButton *button = nullptr;
    TDropDownButton *plain = nullptr;
    // Handler names in the order they ran, from both buttons; a test tells them apart only by
    // which one it drives.
    QStringList log;
};

} // namespace

TEST_F(DropDownTest, ArrowZoneNeverClicks)
{
    EXPECT_EQ(plain->size(), QSize(34, 23));
    Input::Click(plain, QPoint(30, 10)); // x >= 34 - 9
    EXPECT_EQ(log, (QStringList{"init", "dropdown", "dropup"}));
    log.clear();
    // One pixel left of the arrow zone, which starts at 34 - 9 = 25: the main part reports a click
    // and none of the drop events.
    Input::Click(plain, QPoint(24, 10));
    EXPECT_EQ(log, QStringList{"click"});
    log.clear();
    Input::Press(plain, QPoint(10, 10));
    Input::Release(plain, QPoint(10, 60)); // let go outside: no click
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(DropDownTest, StatesFollowTheMouse)
{
    // Sent by hand, so the hot state does not depend on where the real pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(25, 25));
    QApplication::sendEvent(plain, &enter);
    EXPECT_EQ(plain->GetState(), dbsHot);
    Input::Press(plain, QPoint(5, 5));
    EXPECT_EQ(plain->GetState(), dbsMainDown);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(plain, &leave); // pressed: no change
    EXPECT_EQ(plain->GetState(), dbsMainDown);
    Input::Release(plain, QPoint(5, 5));
    EXPECT_EQ(plain->GetState(), dbsHot);
    Input::Press(plain, QPoint(31, 5));
    EXPECT_EQ(plain->GetState(), dbsArrowDown);
    Input::Release(plain, QPoint(31, 5));
    // The same leave event that was ignored during the press now takes effect, as no button is
    // held.
    QApplication::sendEvent(plain, &leave);
    EXPECT_EQ(plain->GetState(), dbsNormal);
}

TEST_F(DropDownTest, FramesAndColourBarArePaintedWhereTheyBelong)
{
    button->SetSelected(clRed);
    // The colour bar: (3, 23 - 6) to (34 - 11 - 3, 23 - 3), right and bottom excluded.
    struct Spot
    {
        int X, Y;
        // The bar covers x 3 to 19 and y 17 to 19. The first three spots are two opposite corners
        // and an inner point; the other four lie one pixel beyond the left, right, top and bottom
        // edges.
        bool Red;
    } spots[] = {{3, 17, true},   {19, 19, true},  {10, 18, true}, {2, 18, false},
                 {20, 18, false}, {10, 16, false}, {10, 20, false}};
    for (const Spot &s : spots)
        EXPECT_EQ(Pixel(button, s.X, s.Y) == Rgb(clRed), s.Red) << s.X << "," << s.Y;

    // Raised: light top-left, dark bottom-right; sunken the reverse.
    auto hot = [](TDropDownButton *b) {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(b, &enter);
    };
    hot(plain);
    EXPECT_EQ(Pixel(plain, 0, 0), Rgb(clBtnHighlight));
    EXPECT_EQ(Pixel(plain, 24, 0), Rgb(clBtnHighlight)); // arrow part starts at 34 - 10
    EXPECT_EQ(Pixel(plain, 22, 22), Rgb(clBtnShadow));
    // Only the pressed part sinks: the main part's corner turns dark while the arrow part stays
    // raised, and the press at x = 30 below shows the reverse.
    Input::Press(plain, QPoint(5, 5));
    EXPECT_EQ(Pixel(plain, 0, 0), Rgb(clBtnShadow));
    EXPECT_EQ(Pixel(plain, 24, 0), Rgb(clBtnHighlight));
    Input::Release(plain, QPoint(5, 5));
    Input::Press(plain, QPoint(30, 5));
    EXPECT_EQ(Pixel(plain, 0, 0), Rgb(clBtnHighlight));
    EXPECT_EQ(Pixel(plain, 24, 0), Rgb(clBtnShadow));
    Input::Release(plain, QPoint(30, 5));

    // In the normal state a transparent button paints no background of its own.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(plain, &leave);
    RecordingCanvas canvas;
    plain->PaintTo(canvas);
    // Stops the test here if nothing was recorded, since the next line reads the first call.
    ASSERT_FALSE(canvas.Calls().isEmpty());
    EXPECT_EQ(canvas.Calls()[0].Name, "FillRect");
    plain->SetTransparent(true);
    // Without this the FillRect of the opaque paint would still be in the record and fail the
    // check below.
    canvas.ClearCalls();
    plain->PaintTo(canvas);
    EXPECT_TRUE(canvas.CallsNamed("FillRect").isEmpty());
}

TEST_F(DropDownTest, PaletteHasFortySwatchesAndADefaultButton)
{
    TfrmColor palette;
    EXPECT_EQ(palette.size(), QSize(160, 135));
    EXPECT_EQ(palette.btnDefault->geometry(), QRect(8, 11, 145, 22));
    // Each entry is row, column and expected colour.
    const TColor corners[][3] = {{0, 0, 0x000000}, {0, 7, 0x333333}, {1, 5, 0xFF0000}, {3, 2, 0x00FFFF},
                                 {4, 0, 0xCC99FF}, {4, 7, 0xFFFFFF}, {2, 4, 0xCCCC33}};
    for (const auto &c : corners)
        EXPECT_EQ(TfrmColor::PaletteColor(c[0], c[1]), c[2]);
    for (int row = 0; row < TfrmColor::Rows; ++row) {
        for (int column = 0; column < TfrmColor::Columns; ++column) {
            QToolButton *swatch = palette.Swatch(row, column);
            // Swatches touch without gaps: row 1, column 5 is at (8 + 90, 36 + 18) = (98, 54).
            EXPECT_EQ(swatch->geometry(), QRect(8 + 18 * column, 36 + 18 * row, 18, 18));
            EXPECT_EQ(palette.ButtonColor(swatch), TfrmColor::PaletteColor(row, column));
        }
    }
    palette.SetDefaultColor(0x123456);
    EXPECT_EQ(palette.ButtonColor(palette.btnDefault), 0x123456);
}

TEST_F(DropDownTest, ChoosingASwatchSetsTheColourOnce)
{
    TfrmColor *palette = button->Palette();
    Input::Press(button, QPoint(31, 5));
    EXPECT_TRUE(button->IsPaletteShowing());
    EXPECT_TRUE(palette->isVisible());
    // The right edges line up, so the 160-wide palette starts 126 pixels left of the 34-wide
    // button, two pixels below it.
    EXPECT_EQ(palette->pos(), button->mapToGlobal(QPoint(34 - 160, 23 + 2)));
    Input::Release(button, QPoint(31, 5)); // not passed on while the palette shows
    EXPECT_EQ(button->GetState(), dbsArrowDown);
    // Drops what opening the palette logged, so that the comparison below sees the choice alone.
    log.clear();
    palette->Swatch(1, 5)->click();
    EXPECT_EQ(button->GetSelected(), 0xFF0000);
    EXPECT_EQ(log, QStringList{"setcolor"});
    EXPECT_FALSE(palette->isVisible());
    EXPECT_FALSE(button->IsPaletteShowing());
    // A choice leaves the button normal, whereas Esc leaves it hot, as PaletteClosesWithoutAChoice
    // checks.
    EXPECT_EQ(button->GetState(), dbsNormal);
}

TEST_F(DropDownTest, DefaultButtonGivesTheDefaultColour)
{
    button->SetDefaultColor(0x00AA55);
    Input::Press(button, QPoint(31, 5));
    button->Palette()->btnDefault->click();
    EXPECT_EQ(button->GetSelected(), 0x00AA55);
    // The palette already exists and has been shown once, so this checks that a later default
    // reaches it too.
    button->SetDefaultColor(0x0000FF); // repainted before the next showing
    Input::Press(button, QPoint(31, 5));
    button->Palette()->btnDefault->click();
    EXPECT_EQ(button->GetSelected(), 0x0000FF);
}

TEST_F(DropDownTest, PaletteClosesWithoutAChoice)
{
    button->SetSelected(clGreen);
    TfrmColor *palette = button->Palette();
    // Esc.
    Input::Press(button, QPoint(31, 5));
    // Discards events from the setup. The log is not cleared again, so the last check covers all
    // three ways of closing.
    log.clear();
    Input::Key(palette, Qt::Key_Escape);
    EXPECT_FALSE(palette->isVisible());
    EXPECT_EQ(button->GetState(), dbsHot);
    // A second press on the button: the release closes it.
    Input::Press(button, QPoint(31, 5));
    // The palette must survive the press itself; only the release that follows closes it.
    Input::Press(button, QPoint(31, 5));
    EXPECT_TRUE(palette->isVisible());
    Input::Release(button, QPoint(31, 5));
    EXPECT_FALSE(palette->isVisible());
    EXPECT_FALSE(button->IsPressed());
    // The focus goes elsewhere while the mouse is away from the button.
    Input::Press(button, QPoint(31, 5));
    QEvent deactivate(QEvent::WindowDeactivate);
    // Delivered straight to the palette, so no other window has to take the focus.
    QApplication::sendEvent(palette, &deactivate);
    EXPECT_FALSE(palette->isVisible());
    EXPECT_EQ(button->GetState(), dbsNormal);
    EXPECT_EQ(button->GetSelected(), clGreen);
    EXPECT_FALSE(log.contains("setcolor"));
}

TEST_F(DropDownTest, MainPartAppliesTheShownColourAgain)
{
    button->SetSelected(clBlue);
    log.clear();
    button->SetSelected(clBlue); // unchanged: no event
    EXPECT_TRUE(log.isEmpty());
    // Unlike the plain button, which logs only "click" here, the colour button goes on to "init"
    // and "setcolor", even though the colour stays the same.
    Input::Click(button, QPoint(5, 5));
    EXPECT_EQ(log, (QStringList{"click", "init", "setcolor"}));
    EXPECT_FALSE(button->Palette()->isVisible());
}
