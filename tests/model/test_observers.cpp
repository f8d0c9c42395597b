// Listeners removed, or removed and destroyed, by an earlier listener's
// callback are not called by the same notification; the sheet model's
// observers and the selection's listeners follow that rule alike.

#include <gtest/gtest.h>

#include <memory>

#include "model/ObserverList.h"
#include "model/SheetModel.h"
#include "model/SheetSelection.h"

namespace {

struct TProbe
{
    std::function<void()> OnCall;
    int Calls = 0;
    void Call()
    {
        // Counted before the callback runs, so the count is already right if the callback starts a
        // nested notification.
        ++Calls;
        if (OnCall)
            OnCall();
    }
};

class TDamageProbe : public TSheetObserver
{
public:
    std::function<void()> OnDamage;
    int Damages = 0;
    void SheetDamaged(const TSheetDamage &) override
    {
        ++Damages;
        if (OnDamage)
            OnDamage();
    }
};

} // namespace

TEST(ObserverList, ListenersAddedOrRemovedDuringANotification)
{
    TObserverList<TProbe> list;
    TProbe first, second, third, late;
    list.Add(&first);
    list.Add(&second);
    list.Add(&third);
    list.Add(&second); // once only
    // The callback changes the list while it is being walked: it removes a listener whose turn is
    // still to come and adds one behind the last.
    first.OnCall = [&] {
        list.Remove(&second);
        list.Add(&late);
    };
    list.Notify([](TProbe &p) { p.Call(); });
    EXPECT_EQ(first.Calls, 1);
    EXPECT_EQ(second.Calls, 0) << "removed before its turn";
    EXPECT_EQ(third.Calls, 1);
    EXPECT_EQ(late.Calls, 0) << "added during the notification: heard from the next one";

    // A nested notification skips what the outer one removed, and the hole
    // closes once the outer one ends.
    first.OnCall = [&] {
        list.Remove(&third);
        // Increments the count directly instead of using Call, which would run this callback again
        // and recurse without end. The second round gives late one call from here and one from the
        // outer notification, hence 2, while third stays at 1.
        list.Notify([](TProbe &p) { ++p.Calls; });
    };
    list.Notify([](TProbe &p) { p.Call(); });
    EXPECT_EQ(third.Calls, 1);
    EXPECT_EQ(late.Calls, 2);
    EXPECT_FALSE(list.Contains(&third));
    EXPECT_TRUE(list.Contains(&late));
}

TEST(ObserverList, AnObserverRemovedAndDestroyedByAnotherIsNotCalled)
{
    TSheetModel sheet;
    TDamageProbe killer;
    auto victim = std::make_unique<TDamageProbe>();
    // Registered before the victim, so its callback runs while the victim's turn is still to come.
    sheet.AddObserver(&killer);
    sheet.AddObserver(victim.get());
    killer.OnDamage = [&] {
        // The second damage report runs this callback again, when the victim is already gone.
        // Unregistering comes before the reset so that the sheet never holds a pointer to a
        // destroyed observer.
        if (victim) {
            sheet.RemoveObserver(victim.get());
            victim.reset(); // freed: a call would touch freed memory
        }
    };
    sheet.InvalidateCellSpan(0, 0);
    EXPECT_EQ(killer.Damages, 1);
    EXPECT_EQ(victim, nullptr);
    // The sheet goes on reporting to what is left.
    sheet.InvalidateCellSpan(1, 1);
    EXPECT_EQ(killer.Damages, 2);
    // The probe is declared after the sheet and so destroyed first; it has to leave the list
    // before that.
    sheet.RemoveObserver(&killer);
}

TEST(SheetSelection, ListenersHearEachOperationOnceAtItsEnd)
{
    struct TListener : TSelectionListener
    {
        // The callbacks pass only the old values, so the listener reads the new ones from the
        // selection itself.
        TSheetSelection *Selection = nullptr;
        QList<QString> Heard;
        void CurrentCellChanged(int oldRow, int oldCol) override
        {
            Heard.append(QStringLiteral("current %1,%2 -> %3,%4")
                             .arg(oldRow)
                             .arg(oldCol)
                             .arg(Selection->CurrentRow())
                             .arg(Selection->CurrentCol()));
        }
        void SelectionChanged(const TGridRange &old) override
        {
            const TGridRange now = Selection->Selection();
            Heard.append(
                QStringLiteral("range %1..%2 -> %3..%4").arg(old.Top).arg(old.Bottom).arg(now.Top).arg(now.Bottom));
        }
    } listener;
    TSheetSelection selection;
    listener.Selection = &selection;
    selection.AddListener(&listener);

    selection.SetCurrent(2, 3, 2 * 6 + 3);
    {
        // Reports are held back until this object is destroyed at the end of the block. It needs a
        // name: an unnamed temporary would end at once, before the changes it should group.
        const TSheetSelection::TChange change(selection);
        selection.SetCurrentPosition(4, 3);
        selection.SetCurrentPosition(5, 1);
        selection.SetSelected({5, 1, 7, 2});
        // The one entry comes from the SetCurrent call before the block.
        EXPECT_EQ(listener.Heard.size(), 1) << "nothing before the operation ends";
    }
    selection.SetSelected({5, 1, 7, 2}); // no change, no report
    // While a drag is on, Selection returns the drag range. Ending the drag brings back rows 5..7,
    // so each of the two calls is reported as a change.
    selection.SetDrag(true, {1, 1, 2, 2});
    selection.SetDrag(false, TGridRange());
    // The grouped block gives one report for the current cell, from 2,3 straight to 5,1 without
    // the stop at 4,3, and then one for the range. The -1 values stand for no current cell and no
    // selection.
    const QList<QString> expected = {
        QStringLiteral("current -1,-1 -> 2,3"), QStringLiteral("current 2,3 -> 5,1"),
        QStringLiteral("range -1..-1 -> 5..7"), QStringLiteral("range 5..7 -> 1..2"),
        QStringLiteral("range 1..2 -> 5..7"),
    };
    EXPECT_EQ(listener.Heard, expected);
    EXPECT_TRUE(selection.IsSelected(6, 2));
    EXPECT_FALSE(selection.IsSelected(6, 3));
    selection.RemoveListener(&listener);
}

namespace {

// A view as the model sees it: what it was told before changes.
class TAnnouncementProbe : public TSheetObserver
{
public:
    QList<TGridRange> Ending;
    int FocusLooks = 0;
    int Highlights = 0;
    void EditsEnding(const TGridRange &cells) override { Ending.append(cells); }
    void FocusLookLeaving() override { ++FocusLooks; }
    void SheetDamaged(const TSheetDamage &damage) override
    {
        // Other kinds of damage are ignored, because a change may also report the cells it
        // repaints.
        if (damage.Kind == TSheetDamage::TKind::Highlight)
            ++Highlights;
    }
};

} // namespace

// The model knows no current cell and no editor: it tells every view which
// cells a change reaches, and each view decides for its own editor.
TEST(SheetAnnouncements, EveryViewHearsWhichCellsAChangeReaches)
{
    struct TCase
    {
        const char *Change;
        std::function<void(TSheetModel &)> Make;
        TGridRange Cells; // empty: no editor announcement
        int FocusLooks;
        int Highlights;
    };
    // Ranges are given as top, left, bottom, right. The read-only column therefore reaches from
    // row 0 to the last possible row in column 4, not just to the sheet's ten rows.
    const TCase cases[] = {
        {"a cell's direct input", [](TSheetModel &s) { s.EnsureCell(3, 2)->SetDirectInput(false); },
         TGridRange{3, 2, 3, 2}, 0, 0},
        {"a column made read-only", [](TSheetModel &s) { s.GetColumn(4)->SetReadOnly(true); },
         TGridRange{0, 4, EveryCell.Bottom, 4}, 0, 0},
        {"rows inserted", [](TSheetModel &s) { s.InsertRows(2, 1, false); }, EveryCell, 0, 0},
        {"a row height", [](TSheetModel &s) { s.SetRowHeight(1, 40); }, TGridRange(), 1, 0},
        {"an update bracket", [](TSheetModel &s) { s.BeginUpdate(); s.EndUpdate(); }, TGridRange(), 1, 0},
        {"the focus colour", [](TSheetModel &s) { s.SetFocusColor(clRed); }, TGridRange(), 0, 1},
    };
    for (const TCase &c : cases) {
        TSheetModel sheet;
        // Sized before the views are added, so that their counts cover only the change under test.
        sheet.SetRows(10);
        sheet.SetCols(6);
        TAnnouncementProbe first, second;
        sheet.AddObserver(&first);
        sheet.AddObserver(&second);
        c.Make(sheet);
        for (const TAnnouncementProbe *view : {&first, &second}) {
            // An empty range demands that no edit is announced at all. Otherwise the expected
            // range only has to be among those announced, so a change may announce others as well.
            if (c.Cells.IsEmpty())
                EXPECT_TRUE(view->Ending.isEmpty()) << c.Change;
            else
                EXPECT_TRUE(view->Ending.contains(c.Cells)) << c.Change;
            // This is a lower bound, so a case with 0 does not forbid the call. The highlight
            // count below is exact, so a case with 0 there fails on any highlight report.
            EXPECT_GE(view->FocusLooks, c.FocusLooks) << c.Change;
            EXPECT_EQ(view->Highlights, c.Highlights) << c.Change;
        }
        sheet.RemoveObserver(&first);
        sheet.RemoveObserver(&second);
    }
}
