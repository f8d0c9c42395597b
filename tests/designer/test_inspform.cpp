/*
 * Checks the inspector window on its own: its four pages, its layout, where it opens, and how it
 * handles typed values and the wheel. Each test gets a temporary folder with its own settings
 * file. The form reads its place from that file when shown and writes it back on closing and on
 * destruction, so a test stores values first, then makes the form, then shows it. Tests that use
 * several forms in a row must keep a dying form from writing into the file the next one reads.
 */
#include <gtest/gtest.h>

#include "inspector/InspForm.h"
#include "inspector/Inspector.h"
#include "platform/Settings.h"
#include "widget_input.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {

// No test writes into the user's own settings.
const bool TestPaths = [] {
    QStandardPaths::setTestModeEnabled(true);
    return true;
}();

class InspFormTest : public ::testing::Test
{
protected:
    QString IniPath() const { return dir.filePath("vorlix.ini"); }
    // The settings file is set before the form is returned, because showing it already reads the
    // file. The caller owns the form, which has no parent.
    std::unique_ptr<TfrmInspForm> MakeForm()
    {
        auto form = std::make_unique<TfrmInspForm>(nullptr);
        form->SetSettingsFile(IniPath());
        return form;
    }
    void Store(std::initializer_list<std::pair<const char *, int>> values)
    {
        Settings settings(IniPath());
        for (const auto &[name, value] : values)
            settings.WriteInteger(name, value);
    }

    // Outlives the forms, which are locals of the test bodies, so the folder still exists when a
    // form's destructor stores its place.
    QTemporaryDir dir;
};

} // namespace

TEST_F(InspFormTest, FourInspectorPagesWithTheCellPageFirst)
{
    auto form = MakeForm();
    EXPECT_EQ(form->size(), QSize(223, 390));
    ASSERT_EQ(form->PageControl1->count(), 4);
    const char *captions[] = {"Cell", "Column", "Grid", "Report"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(form->PageControl1->tabText(i), captions[i]);
    EXPECT_EQ(form->ActiveInspector(), form->CellInspector);
    EXPECT_EQ(form->CellInspector->parentWidget(), form->TabCell);
    EXPECT_EQ(form->ReportInspector->parentWidget(), form->TabReport);
    EXPECT_EQ(form->GetFontData().Name, "Tahoma");
    EXPECT_EQ(form->GetFontData().Size, 8);
    EXPECT_EQ(form->cbbObject->y(), 7);
    form->PageControl1->setCurrentWidget(form->TabGrid);
    EXPECT_EQ(form->ActiveInspector(), form->GridInspector);
}

TEST_F(InspFormTest, PageControlFollowsTheWindowHeight)
{
    auto form = MakeForm();
    form->show();
    // Grows, then shrinks, so the pages must follow in both directions.
    for (int height : {390, 500, 200}) {
        form->resize(235, height);
        // The pages start at 32 and end 2 pixels below the panel: for a panel 390 high the height
        // is 360, and 32 + 360 = 392.
        EXPECT_EQ(form->PageControl1->geometry(), QRect(0, 32, 235, form->pnlClient->height() - 32 + 2)) << height;
    }
}

TEST_F(InspFormTest, ShowingReadsTheStoredPositionWithinTheScreen)
{
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    // Each coordinate is judged alone: a bad Left becomes 10, a bad Top 30, and the other is kept,
    // so (-50, 40) shows at (10, 40). A Left of screen width - 5 is still on the screen, but only
    // 5 pixels of the window would show, and it is replaced too.
    struct Case
    {
        int Left, Top;
        QPoint Shown;
    } cases[] = {
        {100, 50, {100, 50}},
        {-50, 40, {10, 40}},
        {screen.width() - 5, 40, {10, 40}},
        {100, screen.height() + 100, {100, 30}},
        {100, -1, {100, 30}},
    };
    for (const Case &c : cases) {
        Store({{"Left", c.Left}, {"Top", c.Top}, {"Width", 240}, {"Height", 380}});
        auto form = MakeForm();
        form->show();
        EXPECT_EQ(form->geometry().topLeft(), c.Shown) << c.Left << "," << c.Top;
        EXPECT_EQ(form->size(), QSize(240, 380));
        form->hide();
        QFile::remove(IniPath());
        // The form stores its place once more when destroyed at the end of this pass; that write
        // must miss the file just removed.
        form->SetSettingsFile(dir.filePath("elsewhere.ini"));
    }
}

TEST_F(InspFormTest, MissingValuesKeepTheWindowsOwn)
{
    {
        auto form = MakeForm(); // nothing stored: nothing changes
        form->move(70, 80);
        form->show();
        // move() and pos() both include the frame, so they compare directly; a restored place is
        // checked with geometry(), which leaves it out.
        EXPECT_EQ(form->pos(), QPoint(70, 80));
        EXPECT_EQ(form->size(), QSize(223, 390));
        form->hide();
        QFile::remove(IniPath());
        // Otherwise this form's destructor would write all its values, and the second half would
        // not start from a width alone.
        form->SetSettingsFile(dir.filePath("elsewhere.ini"));
    }
    Store({{"Width", 300}}); // a half-written key
    auto form = MakeForm();
    form->move(70, 80);
    form->show();
    EXPECT_EQ(form->pos(), QPoint(70, 80));
    // The stored width is taken, the missing height stays at the form's own 390.
    EXPECT_EQ(form->size(), QSize(300, 390));
}

TEST_F(InspFormTest, ClosingStoresThePositionAndKeepsTheRows)
{
    auto form = MakeForm();
    form->CellInspector->AddProperty("Text", "abc", pkString);
    form->show();
    form->setGeometry(120, 130, 230, 360);
    form->close();
    EXPECT_FALSE(form->isVisible());
    {
        Settings settings(IniPath());
        EXPECT_EQ(settings.ReadInteger("Left", 0), 120);
        EXPECT_EQ(settings.ReadInteger("Top", 0), 130);
        EXPECT_EQ(settings.ReadInteger("Width", 0), 230);
        EXPECT_EQ(settings.ReadInteger("Height", 0), 360);
    }
    // Moved away first, so only the stored values can bring back (120, 130).
    form->move(0, 0);
    form->show();
    EXPECT_EQ(form->geometry().topLeft(), QPoint(120, 130));
    EXPECT_EQ(form->CellInspector->Count(), 1);
    EXPECT_EQ(form->CellInspector->GetValueText(0), "abc");

    // Differs from what close() stored, so the 140 read below must come from the destructor.
    form->setGeometry(140, 150, 230, 360);
    form.reset(); // destruction stores it too
    Settings settings(IniPath());
    EXPECT_EQ(settings.ReadInteger("Left", 0), 140);
}

// Each start shows the window where the start before left it: the place
// stored and the place restored are the same area, the window's inside its
// frame (one measured with the frame and put back without it moved the
// window by its title bar at every start).
TEST_F(InspFormTest, SuccessiveStartsShowTheWindowWhereItWasLeft)
{
    const QRect left(100, 100, 240, 380);
    Store({{"Left", left.x()}, {"Top", left.y()}, {"Width", left.width()}, {"Height", left.height()}});
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE(start);
        auto form = MakeForm();
        form->show();
        EXPECT_EQ(form->geometry(), left);
        form->close();
        Settings settings(IniPath());
        // Read while the form still exists, so this is what close() wrote.
        EXPECT_EQ(QRect(settings.ReadInteger("Left", 0), settings.ReadInteger("Top", 0),
                        settings.ReadInteger("Width", 0), settings.ReadInteger("Height", 0)),
                  form->geometry());
    }
}

TEST_F(InspFormTest, LeavingTheWindowAppliesTheTypedValue)
{
    auto form = MakeForm();
    TInspector *cell = form->CellInspector;
    cell->AddProperty("Text", "abc", pkString);
    int changes = 0;
    cell->OnChange = [&changes](int) { ++changes; };
    form->show();
    cell->SelectRow(0);
    // The caret goes behind "abc", so the typed letter makes "abcd".
    Input::Key(cell->Editor(), Qt::Key_End);
    Input::Type(cell->Editor(), "d");
    QEvent deactivate(QEvent::WindowDeactivate);
    // sendEvent() returns after the form has handled the event, so the result can be checked at
    // once.
    QApplication::sendEvent(form.get(), &deactivate);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(cell->GetValueText(0), "abcd");
}

TEST_F(InspFormTest, WheelAnywhereScrollsTheActivePage)
{
    auto form = MakeForm();
    form->PageControl1->setCurrentWidget(form->TabGrid);
    for (int i = 0; i < 60; ++i)
        form->GridInspector->AddProperty(QString("row%1").arg(i), i, pkInteger);
    form->show();
    QScrollBar *bar = form->GridInspector->verticalScrollBar();
    // Two notches of 16 must fit, or the bar would stop at its end before reaching 32.
    ASSERT_GT(bar->maximum(), 32);
    // The pointer is over the combo box, yet the grid page scrolls.
    Input::Wheel(form->cbbObject, QPoint(5, 5), -1);
    EXPECT_EQ(bar->value(), 16);
    Input::Wheel(form->GridInspector->viewport(), QPoint(5, 5), -1);
    EXPECT_EQ(bar->value(), 32);
    Input::Wheel(form->GridInspector->viewport(), QPoint(5, 5), 1);
    EXPECT_EQ(bar->value(), 16);
    EXPECT_EQ(form->CellInspector->verticalScrollBar()->value(), 0);
}
