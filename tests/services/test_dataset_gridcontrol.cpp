/*
 * Drives a sheet control bound to in-memory datasets and checks that its current row and the
 * dataset's current record keep in step, whichever side moves first. BoundGrid is a bare control
 * driven by calls; ShownList is a focused list with title, footer, lookup column and scripted
 * prompts, driven by keys and clicks; ListWithMaster adds a master record shown in the footer. The
 * tests compare what the cell shows, the dataset's state, and TableValue, which gives the posted
 * rows and so tells a pending edit from a written one. In the lists with a title, grid row 2 is
 * record 2 but table index 1.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "platform/data/DataSource.h"
#include "platform/FindDialog.h"
#include "platform/data/MemDataSet.h"
#include "platform/Prompts.h"
#include "services/dataset/DataSetBinding.h"
#include "services/dataset/GridControlBinding.h"
#include "sheet/GridEditing.h"
#include "sheet/ListEdit.h"
#include "sheet/VorGrids.h"
#include "sheet/interaction_support.h"

// The binding with a sheet control: the control's current row and the
// dataset's current record go together, and edits started by either side
// reach the other.

namespace {

struct BoundGrid
{
    // No title or footer here, so record n stands in row n - 1, with age 10 * n. The dataset is
    // left closed for the test to open.
    explicit BoundGrid(int records)
    {
        patients.AddField("name", ftString);
        patients.AddField("age", ftInteger);
        for (int i = 1; i <= records; ++i)
            patients.AppendRow({QStringLiteral("P%1").arg(i), 10 * i});
        grid.SetOptions(WithOption(grid.GetOptions(), vgoAlwaysShowEditor, true));
        // Logs the rows entered with cell events, which lets a test tell such a move from a quiet
        // one. The lambda holds this, so the object has to stay where it was built.
        grid.OnAfterEnterCell = [this](TObject *, int row, int) { entered << row; };
        binding.SetDataSource(&source);
    }

    // The source is built on patients and the binding on grid, so both must stand below the member
    // they refer to.
    TVorGrid grid;
    TMemDataSet patients;
    TDataSource source{&patients};
    TDataSetBinding &binding = BindGridControl(grid);
    QList<int> entered;
};

} // namespace

TEST(DataSetGridControl, TheCurrentRowFollowsTheDataSet)
{
    BoundGrid bound(6);
    bound.patients.Open();
    EXPECT_EQ(bound.grid.GetRow(), 0) << "the first record is current";
    EXPECT_EQ(bound.grid.GetCol(), 0);
    // Three on from record 1 is record 4, in row 3. The log then holds just that row, so opening
    // the dataset entered no cell.
    bound.patients.MoveBy(3);
    EXPECT_EQ(bound.grid.GetRow(), 3);
    EXPECT_EQ(bound.entered, QList<int>{3});
    // A new record's row becomes current without the cell events.
    bound.patients.Insert();
    // The new record takes row 3 and pushes the old fourth record down, which makes seven rows of
    // six; Cancel takes the row away again.
    EXPECT_EQ(bound.grid.GetRows(), 7);
    EXPECT_EQ(bound.grid.GetRow(), 3);
    EXPECT_EQ(bound.entered, QList<int>{3});
    EXPECT_TRUE(bound.grid.GetEditorMode()) << "an inserted record opens the editor";
    bound.patients.Cancel();
    EXPECT_EQ(bound.grid.GetRows(), 6);
}

TEST(DataSetGridControl, EditorTextReachesTheFieldWhenTheRecordIsPosted)
{
    BoundGrid bound(3);
    bound.patients.Open();
    // Without a title, row 1 is record 2, and its age is found at table index 1 after the post.
    bound.grid.SetCurrentCell(1, 1);
    ASSERT_EQ(bound.patients.RecNo(), 2) << "the record follows the current row";
    bound.grid.BeginEditCurrentCell();
    ASSERT_TRUE(bound.grid.GetEditorMode());
    bound.grid.SetCellText(1, 1, false, "55");
    EXPECT_EQ(bound.patients.State(), TDataSetState::dsEdit);
    // The post is made on the dataset, not the control, and still has to carry the 55 given to the
    // cell while its editor was open.
    bound.patients.Post();
    EXPECT_EQ(bound.patients.TableValue(1, "age"), QVariant(55));
    // A field that asks for the focus moves the current cell to its column.
    bound.patients.FieldByName("name").FocusControl();
    EXPECT_EQ(bound.grid.GetCol(), 0);
}

// --- the sheet's keys, mouse and drop-downs on bound rows

namespace {

// A list shown with the focus: a title row, the records, a footer row;
// columns name, age and the ward's title (a lookup of the ward's code).
struct ShownList
{
    explicit ShownList(int records)
    {
        // Lookup cells are expected to open a TInplaceEditorList, so these editors are installed
        // before the control is set up.
        InstallDropDownEditors();
        wards.AddField("code", ftString);
        wards.AddField("title", ftString);
        // B and C share a title, so the title alone cannot tell which ward was chosen; the lookup
        // test relies on that.
        for (const auto &[code, title] : {std::pair{"A", "内科"}, {"B", "外科"}, {"C", "外科"}})
            wards.AppendRow({code, title});
        wards.Open();
        patients.AddField("name", ftString);
        patients.AddField("age", ftInteger);
        patients.AddField("ward", ftString);
        // A lookup field: it finds the wards record whose code equals this record's ward and shows
        // its title, so "A" reads as 内科.
        TField &title = patients.AddField("wardTitle", ftString, 0, TFieldKind::fkLookup);
        title.SetLookupDataSet(&wards);
        title.SetKeyFields("ward");
        title.SetLookupKeyFields("code");
        title.SetLookupResultField("title");
        for (int i = 1; i <= records; ++i)
            patients.AppendRow({QStringLiteral("P%1").arg(i), 10 * i, "A"});
        grid.SetCols(3);
        // The starting number of rows does not matter much: opening the dataset fits the body to
        // the records, which leaves records + 2 rows with title and footer.
        grid.SetRows(6);
        grid.SetTitleRows(1);
        grid.SetFooterRows(1);
        const char *names[] = {"name", "age", "wardTitle"};
        for (int col = 0; col < 3; ++col)
            grid.GetColumn(col)->SetFieldName(names[col]);
        // Typing opens an empty editor with the key.
        TVorGridOptions options =
            WithOption(WithOption(grid.GetOptions(), vgoAlwaysShowEditor, false), vgoCanAppend, false);
        // Deleting asks first in this list, and appending is off; the test that needs vgoCanAppend
        // switches it on itself.
        for (TVorGridOption option : {vgoEditing, vgoCanInsert, vgoCanDelete, vgoConfirmDelete})
            options = WithOption(options, option, true);
        grid.SetOptions(options);
        // The source is set and the dataset opened before the control is shown, so the focus
        // arrives when the record rows are already there.
        binding.SetDataSource(&source);
        patients.Open();
        Interaction::ShowActive(grid, QSize(500, 300));
    }

    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        Interaction::Key(grid, key, modifiers);
    }
    // The index counts table rows from 0, so the record in grid row 1 is Name(0).
    QString Name(int index) const { return patients.TableValue(index, "name").toString(); }

    // Declared above the grid, so it is in place before the control is built and until after it is
    // gone.
    ScriptedPrompts prompts;
    TVorGrid grid;
    TMemDataSet wards;
    TMemDataSet patients;
    TDataSource source{&patients};
    TDataSetBinding &binding = BindGridControl(grid);
};

} // namespace

TEST(DataSetGridControl, KeysAndClicksMoveTheRecord)
{
    ShownList list(4);
    ASSERT_EQ(list.grid.GetRows(), 6);
    list.grid.SetCurrentCell(1, 0);
    // A step acts on the list and names the row that must be current afterwards.
    struct Step
    {
        const char *What;
        std::function<void(ShownList &)> Act;
        int Row;
    };
    // The steps run in turn on one list, so most start where the one before ended. The Left step
    // sets its own start: from the first column of row 3 the key goes on to row 2.
    const Step steps[] = {
        {"Down", [](ShownList &l) { l.Key(Qt::Key_Down); }, 2},
        {"Down", [](ShownList &l) { l.Key(Qt::Key_Down); }, 3},
        {"Up", [](ShownList &l) { l.Key(Qt::Key_Up); }, 2},
        {"click", [](ShownList &l) { QTest::mouseClick(&l.grid, Qt::LeftButton, {}, Interaction::Centre(l.grid, 4, 1)); }, 4},
        {"Left to the row above", [](ShownList &l) { l.grid.SetCurrentCell(3, 0); l.Key(Qt::Key_Left); }, 2},
        {"SetCurrentRow", [](ShownList &l) { l.grid.SetCurrentRow(1); }, 1},
        {"title row", [](ShownList &l) { l.grid.SetCurrentRow(0); }, 0},
    };
    // Remembers the last record row reached. Rows 1 to 4 hold the four records; the final step
    // goes to row 0, and the dataset has to stay on record 1.
    int record = 1;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.What);
        step.Act(list);
        EXPECT_EQ(list.grid.GetRow(), step.Row);
        // A title row shows no record: the dataset stays where it was.
        if (step.Row >= 1 && step.Row <= 4)
            record = step.Row;
        EXPECT_EQ(list.patients.RecNo(), record);
    }
}

TEST(DataSetGridControl, KeysInsertAppendAndDeleteRecords)
{
    // The whole test works on this one list, so its row counts build on each other: records plus
    // title and footer, starting at five.
    ShownList list(3);
    list.grid.SetCurrentCell(2, 0);
    list.Key(Qt::Key_Insert);
    EXPECT_EQ(list.patients.State(), TDataSetState::dsInsert);
    // The new record is put in before P2 and takes its row 2, so five rows become six.
    EXPECT_EQ(list.grid.GetRows(), 6);
    EXPECT_EQ(list.grid.GetRow(), 2);
    // Leaving the untouched new record drops it.
    list.Key(Qt::Key_Down);
    EXPECT_EQ(list.patients.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(list.patients.TableRowCount(), 3);
    EXPECT_EQ(list.grid.GetRows(), 5);

    // Ctrl+Delete asks first; Cancel keeps the record.
    list.grid.SetCurrentCell(1, 0);
    // The answer is laid down before the key is sent, because the question comes up while the key
    // is still being handled.
    list.prompts.Answer(IDCANCEL);
    list.Key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(list.patients.TableRowCount(), 3);
    list.prompts.Answer(IDOK);
    list.Key(Qt::Key_Delete, Qt::ControlModifier);
    // P1 is gone and P2 has moved to index 0; two records, the title and the footer make four
    // rows.
    ASSERT_EQ(list.patients.TableRowCount(), 2);
    EXPECT_EQ(list.Name(0), "P2");
    EXPECT_EQ(list.grid.GetRows(), 4);
    EXPECT_EQ(list.prompts.CallCount(), 2);
    EXPECT_EQ(list.prompts.Calls().last().Text, "确定要删除这行数据？");

    // Down on the last data row appends when the sheet may append.
    list.grid.SetCurrentCell(2, 1);
    // Row 2 holds P3, the last record, and row 3 is the footer, so without the append option Down
    // is an ordinary move.
    list.Key(Qt::Key_Down);
    EXPECT_EQ(list.patients.State(), TDataSetState::dsBrowse) << "no vgoCanAppend";
    EXPECT_EQ(list.grid.GetRow(), 3) << "on to the footer";
    list.grid.SetOptions(WithOption(list.grid.GetOptions(), vgoCanAppend, true));
    // With the option on, the same key from the same cell adds a record in row 3, and the footer
    // moves down to row 4.
    list.grid.SetCurrentCell(2, 1);
    list.Key(Qt::Key_Down);
    EXPECT_EQ(list.patients.State(), TDataSetState::dsInsert);
    EXPECT_EQ(list.grid.GetRows(), 5);
    EXPECT_EQ(list.grid.GetRow(), 3);
    list.Key(Qt::Key_Escape);
    EXPECT_EQ(list.grid.GetRows(), 4) << "Esc drops the new record";

    // A dataset that refuses changes gets no records and loses none; the
    // title row is no place for one either.
    list.grid.SetCurrentCell(0, 0);
    list.Key(Qt::Key_Insert);
    EXPECT_EQ(list.patients.State(), TDataSetState::dsBrowse);
    // A read-only dataset has to be noticed before the question is put; otherwise Ctrl+Delete
    // would bring the count of prompts to 3.
    list.patients.SetReadOnly(true);
    list.grid.SetCurrentCell(1, 0);
    list.Key(Qt::Key_Insert);
    list.Key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(list.patients.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(list.patients.TableRowCount(), 2);
    EXPECT_EQ(list.prompts.CallCount(), 2) << "nothing to ask";
    EXPECT_EQ(list.grid.GetRows(), 4) << "the sheet's rows stay the records'";
}

TEST(DataSetGridControl, EscCancelsTheEditOfTheRecord)
{
    ShownList list(3);
    list.grid.SetCurrentCell(2, 1);
    Interaction::Type(list.grid, "77");
    ASSERT_TRUE(list.grid.GetEditorMode());
    // One Esc has to do two things: close the editor and cancel the record's edit. Both the table
    // and the cell show 20 again.
    list.Key(Qt::Key_Escape);
    EXPECT_FALSE(list.grid.GetEditorMode());
    EXPECT_EQ(list.patients.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(list.patients.TableValue(1, "age"), QVariant(20));
    EXPECT_EQ(list.binding.GetCellText(2, 1), "20");
}

TEST(DataSetGridControl, ARefusedPostIsToldAndTheEditStays)
{
    ShownList list(3);
    // Plays the part of a database constraint when a record is posted. Values follow the order in
    // which the fields were added, so index 1 is the age.
    list.patients.Validator = [](const TMemDataSet &, const TRecordBuffer &record) {
        if (record.Values[1].toInt() < 0)
            throw EDatabaseError("CHECK constraint failed: age >= 0");
    };
    list.grid.SetCurrentCell(1, 1);
    Interaction::Type(list.grid, "-4");
    // Down posts before it moves. The exception must not escape from the key handling but come out
    // as one prompt bearing its text.
    list.Key(Qt::Key_Down);
    ASSERT_EQ(list.prompts.CallCount(), 1);
    EXPECT_EQ(list.prompts.Calls().first().Text, "CHECK constraint failed: age >= 0");
    EXPECT_EQ(list.grid.GetRow(), 1) << "the current row stays with the edit";
    EXPECT_EQ(list.patients.State(), TDataSetState::dsEdit);
    EXPECT_EQ(list.binding.GetCellText(1, 1), "-4");
    EXPECT_EQ(list.patients.TableValue(0, "age"), QVariant(10));
    // Mended, the same key posts it.
    Interaction::Type(list.grid, "4");
    // This time 4 passes the validator, the move to row 2 goes through, and no second prompt
    // appears.
    list.Key(Qt::Key_Down);
    EXPECT_EQ(list.grid.GetRow(), 2);
    EXPECT_EQ(list.patients.TableValue(0, "age"), QVariant(4));
    EXPECT_EQ(list.prompts.CallCount(), 1);
}

TEST(DataSetGridControl, LookupCellsDropTheirRecordsAndKeepTheChosenKey)
{
    ShownList list(2);
    // Row 2 is P2 and column 2 shows wardTitle, the lookup field.
    list.grid.SetCurrentCell(2, 2);
    list.grid.BeginEdit();
    auto *editor = dynamic_cast<TInplaceEditorList *>(list.grid.InplaceEditor());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->EditStyle(), 2);
    ASSERT_TRUE(editor->LookupMode());
    ASSERT_EQ(editor->ActiveList(), editor->LookupList());
    editor->DropDown();
    TPopupEditListbox *lookup = editor->LookupList();
    // The list has an item per ward record, not per distinct title, so the shared title stands
    // there twice.
    ASSERT_EQ(lookup->count(), 3);
    EXPECT_EQ(lookup->item(0)->text(), "内科");
    EXPECT_EQ(lookup->currentRow(), 0) << "the key the record holds";
    // "外科" twice: the record chosen, not the first that shows the text.
    lookup->setCurrentRow(2);
    // True accepts the choice. Item 2 is ward C, whereas a search by the title would have found B
    // first.
    editor->CloseUp(true);
    EXPECT_EQ(editor->Text(), "外科");
    // Leaving the row posts the record, and with it the key; the neighbour P1, where the cursor
    // lands, must keep its ward A.
    list.Key(Qt::Key_Up);
    EXPECT_EQ(list.patients.TableValue(1, "ward"), QVariant("C"));
    EXPECT_EQ(list.binding.GetCellText(2, 2), "外科");
    EXPECT_EQ(list.patients.TableValue(0, "ward"), QVariant("A"));
    // A plain field has no lookup list.
    list.grid.SetCurrentCell(1, 0);
    list.grid.BeginEdit();
    // The editor is asked for again, since the current cell is now a plain text field and nothing
    // says the earlier pointer still serves.
    editor = dynamic_cast<TInplaceEditorList *>(list.grid.InplaceEditor());
    ASSERT_TRUE(editor);
    EXPECT_FALSE(editor->LookupMode());
    EXPECT_EQ(editor->EditStyle(), 0);
}

TEST(DataSetGridControl, ALookupListTakesTheEditorsColour)
{
    ShownList list(2);
    // The colour is set on the column; it has to reach the editor first and from there the list
    // that drops from it.
    list.grid.GetColumn(2)->SetBackColor(clYellow);
    list.grid.SetCurrentCell(2, 2);
    list.grid.BeginEdit();
    auto *editor = dynamic_cast<TInplaceEditorList *>(list.grid.InplaceEditor());
    ASSERT_TRUE(editor);
    ASSERT_EQ(editor->ActiveList(), editor->LookupList());
    EXPECT_EQ(editor->GetBackColor(), clYellow);
    editor->DropDown();
    TPopupEditListbox *lookup = editor->LookupList();
    ASSERT_TRUE(lookup->isVisible());
    EXPECT_EQ(lookup->GetColor(), clYellow);
    const QImage pixels = lookup->grab().toImage();
    // P2's ward is A, item 0, so item 1 is not the chosen one and shows the list's own background
    // instead of the selection colour.
    const QRect unchosen = lookup->visualItemRect(lookup->item(1));
    // The item's rectangle is in viewport coordinates while grab pictures the whole list, hence
    // the mapping. The point lies near the right edge, away from the short title.
    const QPoint inItem = lookup->viewport()->mapTo(lookup, QPoint(unchosen.right() - 2, unchosen.center().y()));
    EXPECT_EQ(pixels.pixelColor(inItem), QColor(Qt::yellow));
}

// Find searches a record's field as it reads, not as the column's value
// type shows it.
TEST(DataSetGridControl, FindSearchesTheFieldsTextNotItsShownForm)
{
    ShownList list(3);
    TVorColumn *age = list.grid.GetColumn(1);
    // Two digits make the cell read 20.00 while the field's own text is still 20, so the two forms
    // can be told apart.
    age->SetValueType(vtFloat);
    age->SetDigits(2);
    QString shown;
    list.grid.GetCellTextAt(2, 1, shown);
    ASSERT_EQ(shown, QStringLiteral("20.00"));
    list.grid.SetCurrentCell(1, 1);
    TFindDialog &dialog = list.grid.FindDialog();
    // Searching down from P1 for the whole word 20 has to stop at P2, although its cell shows
    // 20.00.
    dialog.SetFindText(QStringLiteral("20"));
    dialog.SetDown(true);
    dialog.SetMatchCase(true);
    dialog.SetWholeWord(true);
    dialog.FindNextClicked();
    // Finding moves the current row, and the dataset's record has to go with it.
    EXPECT_EQ(list.grid.GetRow(), 2);
    EXPECT_EQ(list.patients.RecNo(), 2);
}

TEST(DataSetGridControl, ATemplateIsNotLoadedOverShownRecords)
{
    ShownList list(2);
    // An unbound control supplies the bytes, saved in the ordinary way, so the refusal comes from
    // the bound records and not from damaged data.
    TVorGrid plain;
    plain.SetRows(3);
    const QByteArray saved = plain.SaveToBytes();
    EXPECT_FALSE(list.grid.LoadFromBytes(saved));
    ASSERT_EQ(list.prompts.CallCount(), 1);
    EXPECT_EQ(list.prompts.LastCall().Text, "连接数据库时不可以加载数据。");
    EXPECT_EQ(list.prompts.LastCall().Caption, "提示");
    // Still two records with title and footer: the refusal came before anything was replaced by
    // the three rows of the template.
    EXPECT_EQ(list.grid.GetRows(), 4);
    EXPECT_EQ(list.binding.GetCellText(1, 0), "P1");
}

// The form property of a bound sheet is written without its body rows; once
// the form is loaded, the data link hears that its dataset is active and the
// records get their rows again between the title and the footer.
TEST(DataSetGridControl, AFormPropertyWithoutBodyRowsGetsItsRecordRowsBack)
{
    ShownList written(2);
    written.grid.EnsureCell(0, 0)->SetText(QStringLiteral("姓名"));
    // The last row is the footer, so this text has to come back below the records, whatever their
    // number.
    written.grid.EnsureCell(written.grid.GetRows() - 1, 1)->SetText(QStringLiteral("合计"));
    const QByteArray property = written.grid.WriteGridCells();

    // The property was written with two records. Reading it into lists of one and three shows that
    // the number of rows comes from the dataset and not from the property.
    for (const int records : {1, 3}) {
        SCOPED_TRACE(records);
        ShownList list(records);
        // Reading the cells and Loaded belong together in this order, as when a form is loaded;
        // the row count is checked after the second step.
        list.grid.ReadGridCells(property);
        list.grid.Loaded();
        ASSERT_EQ(list.grid.GetRows(), records + 2);
        EXPECT_EQ(list.grid.GetCell(0, 0)->GetText(), QStringLiteral("姓名"));
        EXPECT_EQ(list.grid.GetCell(records + 1, 1)->GetText(), QStringLiteral("合计"));
        for (int record = 0; record < records; ++record)
            EXPECT_EQ(list.binding.GetCellText(record + 1, 0), list.Name(record));
        // Loading must close the update brackets it opened, so the count is back at 0.
        EXPECT_EQ(list.grid.GetUpdateCount(), 0);
    }
}

// --- the edit state an opening editor begins

namespace {

// The list with a master record whose fields two footer cells show.
struct ListWithMaster : ShownList
{
    // ShownList has already bound, opened and shown the detail records when this body runs, so the
    // footer's place is settled: row 4 with three records.
    ListWithMaster() : ShownList(3)
    {
        report.AddField("hospital", ftString);
        report.AddField("seal", ftGraphic);
        report.AppendRow({"第一医院", QByteArray("BM")});
        binding.SetMasterDataSource(&master);
        report.Open();
        // The two cells are tied to fields of the master dataset, unlike the body columns, which
        // show the detail records.
        grid.EnsureCell(Footer(), 0)->SetFieldName("hospital");
        grid.EnsureCell(Footer(), 1)->SetFieldName("seal");
    }
    // Worked out on demand, because the footer moves whenever a record comes or goes.
    int Footer() const { return grid.GetRows() - 1; }

    TMemDataSet report;
    TDataSource master{&report};
};

} // namespace

TEST(DataSetGridControl, AnOpeningEditorEditsTheRecordItShows)
{
    struct Case
    {
        const char *What;
        // A row of -1 stands for the footer, whose number is known once the list is built.
        int Row;
        int Col;
        bool Quiet;     // the current cell set without moving the dataset
        bool Detail;    // whose dataset is expected to edit (none: neither)
        bool Master;
        int RecNo;      // the detail dataset's record afterwards
        QString FieldText;
    };
    // In the second case the cursor is on record 1 while the cell is in row 3. Opening the editor
    // must bring the dataset to record 3 before it begins to edit, or P1 would receive the text
    // typed for P3.
    const Case cases[] = {
        {"detail cell", 2, 1, false, true, false, 2, "20"},
        {"detail cell of a record the cursor is not on", 3, 0, true, true, false, 3, "P3"},
        {"master field", -1, 0, false, false, true, 1, "第一医院"},
        {"master picture: not edited in the field", -1, 1, false, false, false, 1, "(GRAPHIC)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        // A new list per case, so that no edit state or cursor position is carried over.
        ListWithMaster list;
        const int row = c.Row < 0 ? list.Footer() : c.Row;
        // Starting on record 1 gives RecNo its meaning: a 2 or 3 afterwards shows that the dataset
        // moved, a 1 that the footer left it alone.
        list.grid.SetCurrentCell(1, 0);
        ASSERT_EQ(list.patients.RecNo(), 1);
        if (c.Quiet)
            list.grid.SetCurrentCellQuiet(row, c.Col);
        else
            list.grid.SetCurrentCell(row, c.Col);
        list.grid.BeginEdit();
        ASSERT_TRUE(list.grid.GetEditorMode());
        ASSERT_TRUE(list.grid.InplaceEditor());
        EXPECT_EQ(list.grid.InplaceEditor()->EditRow(), row) << "one editor, on the cell";
        // The text is the field's own; for the picture it is a placeholder and no edit state
        // begins.
        EXPECT_EQ(list.grid.Editing().PendingFieldText(), c.FieldText);
        EXPECT_EQ(list.patients.State(), c.Detail ? TDataSetState::dsEdit : TDataSetState::dsBrowse);
        EXPECT_EQ(list.report.State(), c.Master ? TDataSetState::dsEdit : TDataSetState::dsBrowse);
        EXPECT_EQ(list.patients.RecNo(), c.RecNo);
        // Edit state and modification are separate: the dataset may be in dsEdit here, but without
        // a changed field.
        EXPECT_FALSE(list.patients.Modified() || list.report.Modified()) << "opening changes nothing";
        // Closing it unchanged writes nothing; leaving the record ends the edit.
        list.grid.HideEditor();
        // Goes to a record other than the current one, row 2 from record 1 and row 1 otherwise,
        // because staying on the same record would not end its edit.
        list.grid.SetCurrentCell(c.RecNo == 1 ? 2 : 1, 0);
        EXPECT_EQ(list.patients.State(), TDataSetState::dsBrowse);
        // P2's age and P3's name are the two detail fields the cases open, and both must read as
        // they did at the start.
        EXPECT_EQ(list.patients.TableValue(1, "age"), QVariant(20));
        EXPECT_EQ(list.patients.TableValue(2, "name"), QVariant("P3"));
        EXPECT_EQ(list.prompts.CallCount(), 0);
    }
}

TEST(DataSetGridControl, ADataSetThatRefusesTheEditOpensNoEditor)
{
    ShownList list(3);
    // The hook throws as the edit state is about to begin, so the refusal comes on the first key,
    // before there is an editor to type into.
    list.patients.BeforeEdit = [](TDataSet &) { throw EDatabaseError("记录已被其他用户锁定"); };
    list.grid.SetCurrentCell(2, 1);
    Interaction::Type(list.grid, "7");
    ASSERT_EQ(list.prompts.CallCount(), 1);
    EXPECT_EQ(list.prompts.LastCall().Text, "记录已被其他用户锁定");
    EXPECT_FALSE(list.grid.GetEditorMode()) << "no half-open edit";
    // The start text belongs to an edit under way; left behind, it would outlast an edit that did
    // not take place.
    EXPECT_TRUE(list.grid.Editing().EditStartText().isEmpty());
    EXPECT_EQ(list.patients.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(list.binding.GetCellText(2, 1), "20");
    // Once the record is free the same key edits it.
    list.patients.BeforeEdit = nullptr;
    // The refused attempt must leave nothing in the way of a second one: the same key now opens
    // the editor, and Down posts the 7.
    Interaction::Type(list.grid, "7");
    ASSERT_TRUE(list.grid.GetEditorMode());
    EXPECT_EQ(list.patients.State(), TDataSetState::dsEdit);
    list.Key(Qt::Key_Down);
    EXPECT_EQ(list.patients.TableValue(1, "age"), QVariant(7));
    EXPECT_EQ(list.prompts.CallCount(), 1);
}

TEST(DataSetGridControl, TypedTextWaitsForTheFieldsNextPost)
{
    // A post that comes while the editor is open takes what was typed.
    ListWithMaster list;
    list.grid.SetCurrentCell(1, 1);
    Interaction::Type(list.grid, "33");
    ASSERT_TRUE(list.grid.GetEditorMode());
    // The editor holds 33 while the field still has 10; the text is handed over when the post asks
    // for it.
    EXPECT_EQ(list.patients.FieldByName("age").AsInteger(), 10) << "typing alone writes nothing yet";
    // Posted from the dataset's side with the editor still open, so the binding has to collect the
    // text before the record is written.
    list.patients.Post();
    EXPECT_EQ(list.patients.TableValue(0, "age"), QVariant(33));
    EXPECT_EQ(list.patients.State(), TDataSetState::dsBrowse);
    EXPECT_FALSE(list.grid.GetEditorMode()) << "the edit state ended, and the editor with it";
    EXPECT_EQ(list.binding.GetCellText(1, 1), "33");

    // A master field that cannot be modified opens an editor without an
    // edit state; its text stays in the editor's cell, the field untouched.
    list.report.FieldByName("hospital").SetReadOnly(true);
    list.grid.SetCurrentCell(list.Footer(), 0);
    list.grid.BeginEdit();
    ASSERT_TRUE(list.grid.GetEditorMode());
    EXPECT_EQ(list.report.State(), TDataSetState::dsBrowse);
    // The editor accepts text although the field is read-only. Hiding it must neither write the
    // field nor raise a message.
    list.grid.InplaceEditor()->SetText("第二医院");
    list.grid.HideEditor();
    EXPECT_EQ(list.report.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(list.report.TableValue(0, "hospital"), QVariant("第一医院"));
    EXPECT_EQ(list.prompts.CallCount(), 0);
}
