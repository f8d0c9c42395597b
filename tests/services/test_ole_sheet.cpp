// OLE objects on a sheet: no object can be chosen from a dialog here, an
// object keeps its cell and offset through scrolling and sizing, moving it
// re-anchors it, deleting frees it, and its "OleD" chunk travels through the
// template unchanged.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>

#include "platform/Prompts.h"
#include "services/ole/OleServices.h"
#include "services/ole/VorOleContainer.h"
#include "sheet/AnchoredControls.h"
#include "sheet/VorGrids.h"
#include "stream/Template.h"
#include "test_ole_fixtures.h"

namespace {

// Returns a value only so that the call can initialise a member of the fixture.
bool InstallOle()
{
    InstallOleServices();
    return true;
}

// A storage with a class name but no presentation. Tests compare loaded blocks with a fresh call
// of this function, so the same input must give the same bytes each time.
QByteArray SampleBlock()
{
    return OleBytes::Block(OleBytes::CompoundFile(
        {{QStringLiteral("\x01") + QStringLiteral("CompObj"), OleBytes::CompObj("Bitmap Image", "Paint.Picture")}}));
}

class OleSheet : public ::testing::Test
{
protected:
    // Members are built in the order declared: the OLE services and the scripted prompts are in
    // place before the grid exists, and the grid is destroyed before the prompts.
    bool installed = InstallOle();
    ScriptedPrompts prompts;
    TVorGrid grid;

    void SetUp() override
    {
        grid.SetGridType(gtExcel);
        grid.SetRows(20);
        grid.SetCols(8);
        grid.resize(600, 400);
    }
    // The corner in the widget's coordinates at the present scroll position and column widths; ask
    // again after either changes.
    QPoint Corner(int row, int col) const { return grid.CellSpanRect(row, col).topLeft(); }
    // Passing false skips the dialog and gives an empty container, which then gets the sample
    // block. The result is null if no OLE container was made, so callers assert on it first.
    TVorOleContainer *Insert(QPoint at, const QString &name = QString())
    {
        auto *object = dynamic_cast<TVorOleContainer *>(grid.Anchored().InsertOleObjectAt(at.x(), at.y(), name, false));
        if (object)
            object->LoadFromBlock(SampleBlock());
        return object;
    }
};

} // namespace

TEST_F(OleSheet, NoObjectCanBeChosenFromADialogHere)
{
    // The last argument asks for the dialog. With true there is nothing to choose from, so no
    // widget is returned and none may stay in the list; with false an empty container is added.
    EXPECT_EQ(grid.Anchored().InsertOleObject(1, 1, QStringLiteral("对象1"), true), nullptr);
    EXPECT_EQ(grid.Anchored().OleObjectCount(), 0);
    QWidget *empty = grid.Anchored().InsertOleObject(1, 1, QStringLiteral("对象1"), false);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(grid.Anchored().OleObjectCount(), 1);
    // Double-clicking asks for nothing and changes nothing.
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(empty, &click);
    EXPECT_FALSE(dynamic_cast<TVorOleContainer *>(empty)->HasObject());
    EXPECT_EQ(prompts.CallCount(), 0);
    EXPECT_TRUE(prompts.DialogTitles().isEmpty());
}

TEST_F(OleSheet, AnObjectKeepsItsCellAndOffsetAndMovesToANewOne)
{
    grid.show();
    QApplication::processEvents();
    // The anchor is the cell under the point, and the offset is what remains from that cell's
    // corner: 7 across and 3 down in cell (4, 2).
    TVorOleContainer *object = Insert(Corner(4, 2) + QPoint(7, 3));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->AnchorRow(), 4);
    EXPECT_EQ(object->AnchorCol(), 2);
    EXPECT_EQ(object->OffsetX(), 7);
    EXPECT_EQ(object->OffsetY(), 3);
    EXPECT_FALSE(object->Anchor()->NativeHitTest()) << "move and size grips";

    grid.ScrollCellIntoView(19, 7);
    QApplication::processEvents();
    // Corner is worked out anew after the scroll, so the object must have moved along with its
    // cell rather than stayed where it was in the window.
    EXPECT_EQ(object->pos(), Corner(4, 2) + QPoint(7, 3)) << "scrolled";
    grid.ScrollCellIntoView(0, 0);
    // Widening column 1 pushes column 2 right by 30 pixels. No events are processed before the
    // check, so the object has to be placed again within the call itself.
    grid.SetColWidth(1, grid.ColWidth(1) + 30);
    EXPECT_EQ(object->pos(), Corner(4, 2) + QPoint(7, 3)) << "a column left of it widened";

    // Re-placing it leaves anchor and offsets as they are.
    object->Reanchor();
    EXPECT_EQ(object->AnchorRow(), 4);
    EXPECT_EQ(object->OffsetX(), 7);

    // A plain move of the widget must be enough to choose the new cell, with the remaining (2, 1)
    // as offset.
    object->move(Corner(6, 3) + QPoint(2, 1));
    EXPECT_EQ(object->AnchorRow(), 6);
    EXPECT_EQ(object->AnchorCol(), 3);
    EXPECT_EQ(object->OffsetX(), 2);
    EXPECT_EQ(object->OffsetY(), 1);

    // QPointer turns null once the widget is destroyed. No events run in between, so a deferred
    // deletion would fail here; object must not be used after this.
    QPointer<QWidget> gone = object;
    grid.Anchored().DeleteOleObject(0);
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(grid.Anchored().OleObjectCount(), 0);
}

TEST_F(OleSheet, AnObjectTravelsThroughTheTemplateUnchanged)
{
    TVorOleContainer *object = Insert(Corner(2, 1) + QPoint(4, 5), QStringLiteral("对象1"));
    ASSERT_NE(object, nullptr);
    // A size set by hand, so that the loaded one cannot match merely by being the default.
    object->resize(150, 90);
    // An empty container has nothing to keep and is left out.
    grid.Anchored().InsertOleObjectAt(10, 10, QString(), false);
    const QByteArray saved = grid.SaveToBytes(false);

    TVorGrid loaded;
    loaded.SetGridType(gtExcel);
    loaded.resize(600, 400);
    ASSERT_TRUE(loaded.LoadFromBytes(saved));
    ASSERT_EQ(loaded.Anchored().OleObjectCount(), 1);
    auto *back = dynamic_cast<TVorOleContainer *>(loaded.Anchored().GetOleObject(0));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Block(), SampleBlock());
    EXPECT_EQ(back->objectName(), QStringLiteral("对象1"));
    EXPECT_EQ(back->size(), QSize(150, 90));
    EXPECT_EQ(back->AnchorRow(), 2);
    EXPECT_EQ(back->AnchorCol(), 1);
    // Measured against the loaded grid's own cells, because the position follows from anchor and
    // offset.
    EXPECT_EQ(back->pos(), loaded.CellSpanRect(2, 1).topLeft() + QPoint(4, 5));
    EXPECT_EQ(back->Presentation().ClassName(), QStringLiteral("Paint.Picture"));
    // Saving the loaded sheet must give the same bytes, which also shows that the empty container
    // left no trace in the first file.
    EXPECT_EQ(loaded.SaveToBytes(false), saved);

    // Clearing the sheet frees its objects.
    loaded.ClearGrid();
    EXPECT_EQ(loaded.Anchored().OleObjectCount(), 0);
}

TEST_F(OleSheet, AChunkWithoutAnObjectBlockIsDamageAndTheRestLoads)
{
    // The block starts with "XDOC" where the reader wants "BDOC". It comes before the good chunk,
    // so the good one loads only if reading goes on past the refusal.
    TAnchoredObjectChunk bad;
    bad.Block = "XDOC-not-an-object";
    bad.Name = QStringLiteral("坏");
    TAnchoredObjectChunk good;
    good.Block = SampleBlock();
    good.Name = QStringLiteral("好");
    good.OffsetX = 1;
    good.AnchorRow = 0;
    good.AnchorCol = 0;
    Bytes chunks;
    chunks.I32(0).Block(bad.ToPayload("OleD")).I32(1).Block(good.ToPayload("OleD"));
    // "Decrypt" has seven letters: the last seven bytes of the saved template come off, the two
    // chunks go in their place, and the word closes the file again.
    const QByteArray file = grid.SaveToBytes(false).chopped(7) + chunks.Data() + "Decrypt";
    TVorGrid loaded;
    // The chunk its reader refuses is told as damage, not dropped quietly.
    try {
        loaded.LoadFromBytes(file);
        ADD_FAILURE() << "the refused chunk was not reported";
    } catch (const ETemplateDamaged &damaged) {
        // The exception names the kind of damage, and Stopped being false says the reader went on
        // to the end.
        EXPECT_EQ(damaged.Result().Damage, TTemplateDamage::OleObject);
        EXPECT_FALSE(damaged.Result().Stopped);
    }
    // The sheet is still usable after the exception: it keeps the good object, and the refused
    // chunk leaves no empty container behind.
    ASSERT_EQ(loaded.Anchored().OleObjectCount(), 1);
    EXPECT_EQ(loaded.Anchored().GetOleObject(0)->objectName(), QStringLiteral("好"));
}
