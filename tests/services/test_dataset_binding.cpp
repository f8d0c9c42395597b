/*
 * Checks how a dataset binding keeps a sheet's rows, cells and edits in step with the records of
 * an in-memory dataset. Most cases build a sheet, fill a dataset, attach it through a data source
 * and open it, then read cells back through the binding or the sheet. Edits go the other way:
 * setting a cell's text puts the dataset into edit state, and the table changes once the record is
 * posted, by a move or by an explicit post. Rows count from zero and records from one, so under a
 * single title row, sheet row n shows record n. Text and state are compared on both sides, because
 * either one can be right while the other is stale.
 */
#include <gtest/gtest.h>

#include "model/SheetModel.h"
#include "platform/data/DataSource.h"
#include "platform/data/MemDataSet.h"
#include "platform/picture/Picture.h"
#include "services/dataset/DataSetBinding.h"
#include "stream/Template.h"
#include "support/model/Consistency.h"
#include "support/model/PictureBytes.h"

// The binding on a sheet model alone, fed by the in-memory dataset.

namespace {

// id, name, age, insured, ward; `count` records with ages 10, 20, 30, ...
void FillPatients(TMemDataSet &set, int count)
{
    // The order of the fields matters, because rows are appended by position and the validator in
    // a later test reads the age as value 2.
    set.AddField("id", ftInteger).SetDisplayLabel("编号");
    set.AddField("name", ftString).SetDisplayLabel("姓名");
    set.AddField("age", ftInteger).SetDisplayLabel("年龄");
    // No display label is set here, so the column title falls back to the field name.
    set.AddField("insured", ftBoolean);
    set.AddField("ward", ftString).SetVisible(false);
    // With a count of 3 the ages are 10, 20 and 30, and records 1 and 3 are insured.
    for (int i = 1; i <= count; ++i)
        set.AppendRow({i, QStringLiteral("P%1").arg(i), 10 * i, i % 2 == 1, "A"});
}

// Members are built in the order declared: the source needs the address of the dataset, and the
// binding needs the sheet. Nothing is attached or opened here, so a test can lay out the sheet
// first and choose when the data arrives.
struct BoundSheet
{
    explicit BoundSheet(int records)
    {
        FillPatients(patients, records);
    }

    QString Text(int row, int col) { return binding.GetCellText(row, col); }

    TSheetModel sheet;
    TMemDataSet patients;
    TDataSource source{&patients};
    TDataSetBinding &binding = TDataSetBinding::Install(sheet);
};

// A sheet laid out as a designer leaves a list: a title row, four data rows
// and a footer row, columns bound by name.
void LayOutList(TSheetModel &sheet)
{
    sheet.SetCols(3);
    // Six rows less one title and one footer leave rows 1 to 4 for data, with the footer in row 5.
    sheet.ChangeRowCount(6);
    sheet.SetTitleRows(1);
    sheet.SetFooterRows(1);
    const char *names[] = {"name", "age", "insured"};
    for (int col = 0; col < 3; ++col) {
        // Naming the columns by hand keeps the layout at three, even though the dataset has four
        // visible fields.
        sheet.GetColumn(col)->SetFieldName(names[col]);
        sheet.EnsureCell(0, col)->SetText(QString("head %1").arg(col));
    }
    // An unusual height lets a test see that the title row itself survived a change of the row
    // count.
    sheet.SetRowHeight(0, 31);
    sheet.SetRowHeight(5, 27);
    sheet.EnsureCell(5, 0)->SetText("合计");
}

} // namespace

// With no title or footer rows, record n sits in row n - 1, so row 2 shows P3 and row 4 the age
// 50. The hidden ward field gets no column, which leaves four.
TEST(DataSetBinding, ColumnsAreBuiltFromTheVisibleFields)
{
    BoundSheet bound(5);
    bound.patients.Open();
    bound.binding.SetDataSource(&bound.source);
    ASSERT_EQ(bound.sheet.GetCols(), 4);
    const char *names[] = {"id", "name", "age", "insured"};
    const char *captions[] = {"编号", "姓名", "年龄", "insured"};
    for (int col = 0; col < 4; ++col) {
        EXPECT_EQ(bound.sheet.GetColumn(col)->GetFieldName(), names[col]);
        EXPECT_EQ(bound.sheet.GetColumn(col)->GetTitle()->GetCaption(), captions[col]);
    }
    // Columns made from the fields must not count as the user's own layout.
    EXPECT_FALSE(bound.sheet.GetColumnsSetByUser());
    EXPECT_EQ(bound.sheet.GetRows(), 5);
    EXPECT_EQ(bound.Text(2, 1), "P3");
    EXPECT_EQ(bound.Text(4, 2), "50");
    EXPECT_TRUE(bound.binding.GetCellChecked(0, 3));
    EXPECT_FALSE(bound.binding.GetCellChecked(1, 3));
    ExpectConsistent(bound.sheet);
}

TEST(DataSetBinding, TitleAndFooterRowsKeepTheirCellsAndColumns)
{
    BoundSheet bound(7);
    LayOutList(bound.sheet);
    // In formula terms rows 2 to 5 are the sheet rows 1 to 4, exactly the data area before any
    // record arrives.
    bound.sheet.EnsureCell(5, 1)->SetText("=SUM(B2:B5)");
    bound.binding.SetDataSource(&bound.source);
    EXPECT_EQ(bound.sheet.GetRows(), 6) << "no active dataset: four data rows";
    bound.patients.Open();
    // One title row, seven records and one footer row make nine, so the footer moves from row 5 to
    // row 8.
    ASSERT_EQ(bound.sheet.GetRows(), 9);
    EXPECT_EQ(bound.sheet.GetCols(), 3);
    EXPECT_EQ(bound.Text(0, 1), "head 1");
    EXPECT_EQ(bound.sheet.RowHeight(0), 31);
    EXPECT_EQ(bound.Text(8, 0), "合计");
    EXPECT_EQ(bound.Text(1, 0), "P1");
    EXPECT_EQ(bound.Text(7, 1), "70");
    // The footer sums every data row, however many came.
    TCellInfo *sum = bound.sheet.GetCell(8, 1);
    ASSERT_TRUE(sum);
    EXPECT_EQ(sum->GetStoredText(), "=SUM(B2:B8)");
    bound.sheet.RecalcFormulas(true);
    // The ages 10 to 70 add up to 280.
    EXPECT_EQ(sum->GetCellValue().AsDouble(), 280);

    // Fewer records shrink the range again.
    bound.patients.Last();
    // Deleting the last record leaves the cursor on the one before it, so five deletions from
    // record 7 leave records 1 and 2. Their ages sum to 30, and the footer ends up in row 3.
    for (int i = 0; i < 5; ++i)
        bound.patients.Delete();
    ASSERT_EQ(bound.sheet.GetRows(), 4);
    EXPECT_EQ(bound.sheet.GetCell(3, 1)->GetStoredText(), "=SUM(B2:B3)");
    bound.sheet.RecalcFormulas(true);
    EXPECT_EQ(bound.sheet.GetCell(3, 1)->GetCellValue().AsDouble(), 30);
    ExpectConsistent(bound.sheet);
}

TEST(DataSetBinding, RowAreaFollowsTheRecordCount)
{
    BoundSheet bound(0);
    LayOutList(bound.sheet);
    bound.binding.SetDataSource(&bound.source);
    bound.patients.Open();
    // The title, one blank data row and the footer make three rows. The blank row is not a data
    // cell until a record stands behind it.
    EXPECT_EQ(bound.sheet.GetRows(), 3) << "an empty dataset keeps one data row";
    EXPECT_FALSE(bound.binding.IsDetailDataCell(1, 0));
    bound.patients.Append();
    // The new record takes over the blank row, so the count does not grow.
    EXPECT_EQ(bound.sheet.GetRows(), 3);
    EXPECT_TRUE(bound.binding.IsDetailDataCell(1, 0)) << "the inserted record shows";
    bound.patients.FieldByName("name").SetValue("New");
    // A second append posts the pending record before starting another, which is why "New" stays
    // in row 1 while the count rises to four.
    bound.patients.Append();
    EXPECT_EQ(bound.sheet.GetRows(), 4);
    EXPECT_EQ(bound.Text(1, 0), "New");
    bound.patients.Cancel();
    EXPECT_EQ(bound.sheet.GetRows(), 3);
    bound.patients.Close();
    // Closing the dataset brings back the four data rows of the layout, with the footer in row 5
    // again.
    EXPECT_EQ(bound.sheet.GetRows(), 6);
    EXPECT_EQ(bound.Text(5, 0), "合计");
}

TEST(DataSetBinding, UnidirectionalDataSetsAreRefused)
{
    const QString refusal = "不可以在单向数据集上操作";
    BoundSheet bound(3);
    bound.patients.SetUnidirectional(true);
    // The refusal comes as soon as the source is attached, before the dataset is opened, and must
    // leave no source behind.
    try {
        bound.binding.SetDataSource(&bound.source);
        FAIL() << "the source was taken";
    } catch (const EDatabaseError &error) {
        EXPECT_EQ(error.Message(), refusal);
    }
    EXPECT_EQ(bound.binding.GetDataSource(), nullptr);

    bound.patients.SetUnidirectional(false);
    bound.binding.SetDataSource(&bound.source);
    // The flag is turned on after a successful attach, so the check has to run again on opening
    // and its exception has to reach the caller of Open.
    bound.patients.SetUnidirectional(true);
    try {
        bound.patients.Open();
        FAIL() << "the dataset was shown";
    } catch (const EDatabaseError &error) {
        EXPECT_EQ(error.Message(), refusal);
    }
}

TEST(DataSetBinding, CheckMarksByFieldTypeOrColumnTexts)
{
    BoundSheet bound(4);
    LayOutList(bound.sheet);
    // A column can be bound by name to a hidden field; here it holds "A" in each record.
    bound.sheet.GetColumn(0)->SetFieldName("ward");
    bound.binding.SetDataSource(&bound.source);
    bound.patients.Open();
    EXPECT_TRUE(bound.binding.GetCellChecked(1, 2));
    EXPECT_FALSE(bound.binding.GetCellChecked(2, 2));
    // The Boolean field alone makes the cell a check box, with no cell type set on the column.
    EXPECT_EQ(bound.sheet.DefaultCellType(1, 2), ctCheckBox);
    // A string column is checked where its text is ValueChecked, only while
    // the two texts differ.
    EXPECT_FALSE(bound.binding.GetCellChecked(1, 0));
    bound.sheet.GetColumn(0)->SetValueChecked("A");
    bound.sheet.GetColumn(0)->SetValueUnChecked("B");
    EXPECT_TRUE(bound.binding.GetCellChecked(1, 0));
    bound.sheet.GetColumn(0)->SetValueUnChecked("A");
    // With "A" for both states the text no longer tells them apart, so the cell reads as
    // unchecked.
    EXPECT_FALSE(bound.binding.GetCellChecked(1, 0));
}

TEST(DataSetBinding, ReadOnlyDataCellsByTheirField)
{
    TSheetModel sheet;
    TMemDataSet set;
    set.AddField("name", ftString);
    set.AddField("fixed", ftString).SetReadOnly(true);
    set.AddField("photo", ftGraphic);
    set.AddField("note", ftMemo);
    set.AddField("twice", ftInteger, 0, TFieldKind::fkCalculated);
    // The calculated field comes last and takes no value, so four values fill five fields.
    set.AppendRow({"a", "b", QByteArray(), "c"});
    TDataSource source(&set);
    TDataSetBinding &binding = TDataSetBinding::Install(sheet);
    binding.SetDataSource(&source);
    set.Open();
    ASSERT_EQ(sheet.GetCols(), 5);
    // Plain text and memo fields can be edited in place, while the read-only, graphic and
    // calculated ones cannot.
    const bool readOnly[] = {false, true, true, false, true};
    for (int col = 0; col < 5; ++col)
        EXPECT_EQ(binding.IsReadOnlyDataCell(0, col), readOnly[col]) << col;
    set.SetReadOnly(true);
    // A read-only dataset overrides a field that is writable by itself.
    EXPECT_TRUE(binding.IsReadOnlyDataCell(0, 0));
}

TEST(DataSetBinding, MovingToARecordMovesTheDataSetWithoutRebuildingRows)
{
    BoundSheet bound(8);
    LayOutList(bound.sheet);
    bound.binding.SetDataSource(&bound.source);
    bound.patients.Open();
    // A formatted data cell would not survive a rebuild of the rows.
    bound.sheet.EnsureCell(3, 1)->SetBackColor(0x00FF00);
    // The cursor is placed before the counter is hooked up, so the count covers the binding's own
    // move and nothing else.
    bound.patients.SetRecNo(2);
    int scrolled = 0;
    bound.patients.AfterScroll = [&](TDataSet &) { ++scrolled; };
    bound.binding.GoToRecordOfRow(5);
    EXPECT_EQ(bound.patients.RecNo(), 5);
    // Going from record 2 to record 5 must be one jump; stepping through the records would count
    // three scrolls.
    EXPECT_EQ(scrolled, 1);
    ASSERT_TRUE(bound.sheet.GetCell(3, 1));
    EXPECT_EQ(bound.sheet.GetCell(3, 1)->GetBackColor(), 0x00FF00);
    EXPECT_FALSE(bound.binding.GetMovingRecord());
}

TEST(DataSetBinding, EditedTextsAreWrittenAndPostedOnTheNextMove)
{
    BoundSheet bound(3);
    LayOutList(bound.sheet);
    bound.binding.SetDataSource(&bound.source);
    bound.patients.Open();
    TCellInfo *age = bound.sheet.EnsureCell(2, 1);
    // Writing to row 2 first brings the dataset to record 2 and then opens the edit there.
    age->SetText("77");
    EXPECT_EQ(bound.patients.State(), TDataSetState::dsEdit);
    EXPECT_EQ(bound.patients.RecNo(), 2);
    EXPECT_EQ(age->GetText(), "77");
    // TableValue counts records from zero and reads what is stored, so it still gives 20 while the
    // cell shows the pending 77.
    EXPECT_EQ(bound.patients.TableValue(1, "age"), QVariant(20));
    bound.binding.GoToRecordOfRow(3);
    EXPECT_EQ(bound.patients.TableValue(1, "age"), QVariant(77));
    // A check box writes the field's Boolean.
    TCellInfo *insured = bound.sheet.EnsureCell(3, 2);
    ASSERT_EQ(insured->GetCellType(), ctCheckBox);
    EXPECT_TRUE(insured->GetChecked());
    insured->SetChecked(false);
    // Posting directly stores the edit without leaving the record.
    bound.binding.PostDetailRecord();
    EXPECT_EQ(bound.patients.TableValue(2, "insured"), QVariant(false));
    // A text the field cannot hold is refused and the cell keeps its text.
    EXPECT_THROW(age->SetText("old"), EConvertError);
    EXPECT_EQ(age->GetText(), "77");
}

TEST(DataSetBinding, RefusedPostIsReportedAndTheEditKept)
{
    BoundSheet bound(3);
    // The validator stands in for a database constraint and rejects a negative age when the record
    // is posted.
    bound.patients.Validator = [](const TMemDataSet &, const TRecordBuffer &record) {
        if (record.Values[2].toInt() < 0)
            throw EDatabaseError("CHECK constraint failed: age >= 0");
    };
    LayOutList(bound.sheet);
    bound.binding.SetDataSource(&bound.source);
    bound.patients.Open();
    bound.sheet.EnsureCell(1, 1)->SetText("-4");
    try {
        // The move has to post the pending edit first. As that throws, the cursor stays on record
        // 1 and the typed text is kept for correction.
        bound.binding.GoToRecordOfRow(2);
        FAIL() << "the record was posted";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), "CHECK constraint failed: age >= 0");
    }
    EXPECT_EQ(bound.patients.RecNo(), 1);
    EXPECT_EQ(bound.patients.State(), TDataSetState::dsEdit);
    EXPECT_EQ(bound.Text(1, 1), "-4");
    EXPECT_EQ(bound.patients.TableValue(0, "age"), QVariant(10));
    bound.sheet.GetCell(1, 1)->SetText("4");
    // The corrected value belongs to the same open edit, so the same move now succeeds.
    bound.binding.GoToRecordOfRow(2);
    EXPECT_EQ(bound.patients.TableValue(0, "age"), QVariant(4));
}

TEST(DataSetBinding, MasterFieldsShowInSingleCells)
{
    BoundSheet bound(3);
    LayOutList(bound.sheet);
    TMemDataSet report;
    report.AddField("hospital", ftString);
    report.AddField("signed", ftBoolean);
    report.AddField("seal", ftGraphic);
    report.AddField("visit", ftDate);
    report.AppendRow({"第一医院", true, BitmapBytes(6, 4), QDate(2024, 5, 1)});
    TDataSource master(&report);
    bound.binding.SetMasterDataSource(&master);
    TCellInfo *title = bound.sheet.EnsureCell(0, 0);
    // A field name on a single cell binds it to the master source, whereas the list columns take
    // theirs from the detail source.
    title->SetFieldName("hospital");
    EXPECT_EQ(title->GetText(), "") << "the master dataset is closed";
    report.Open();
    EXPECT_EQ(title->GetText(), "第一医院");
    EXPECT_TRUE(bound.binding.IsMasterDataCell(0, 0));
    TCellInfo *visit = bound.sheet.EnsureCell(5, 2);
    visit->SetFieldName("visit");
    // A pure date field is reported as the date and time kind, yet its text carries no time.
    EXPECT_EQ(bound.binding.MasterFieldKind(5, 2), TDataFieldKind::DateTime);
    EXPECT_EQ(visit->GetText(), "2024-05-01");
    TCellInfo *seal = bound.sheet.EnsureCell(5, 1);
    seal->SetFieldName("seal");
    bound.sheet.SetAutoShowBlobField(true);
    const std::unique_ptr<Picture> picture = bound.binding.CellBlobPicture(5, 1);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Width(), 6);
    // Edits go into the master record.
    title->SetText("第二医院");
    // As with detail cells, the edit stays open on the dataset until it is posted.
    EXPECT_EQ(report.State(), TDataSetState::dsEdit);
    report.Post();
    EXPECT_EQ(report.TableValue(0, "hospital"), QVariant("第二医院"));
}

// A check box or a combo list over a master field that cannot be modified
// (the field read-only, or its whole dataset) writes nothing: no error, no
// edit left open on the dataset, and the cell still shows the field.
TEST(DataSetBinding, ChecksAndItemsLeaveAMasterFieldThatCannotBeModified)
{
    // Each case switches on exactly one of the two causes, so either must be enough to block the
    // write.
    struct Case
    {
        const char *What;
        bool FieldReadOnly;
        bool DataSetReadOnly;
    };
    const Case cases[] = {{"read-only field", true, false}, {"read-only dataset", false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        TSheetModel sheet;
        TDataSetBinding &binding = TDataSetBinding::Install(sheet);
        TMemDataSet report;
        report.AddField("done", ftString).SetReadOnly(c.FieldReadOnly);
        report.AddField("grade", ftString).SetReadOnly(c.FieldReadOnly);
        report.AppendRow({"N", "I"});
        report.SetReadOnly(c.DataSetReadOnly);
        TDataSource master(&report);
        binding.SetMasterDataSource(&master);
        report.Open();
        TCellInfo *done = sheet.EnsureCell(0, 0);
        done->SetCellType(ctCheckBox);
        done->SetValueChecked("Y");
        done->SetValueUnChecked("N");
        done->SetFieldName("done");
        TCellInfo *grade = sheet.EnsureCell(1, 0);
        grade->SetCellType(ctCombo);
        grade->SetItems({"I", "II", "III"});
        grade->SetFieldName("grade");
        // The stored "N" and "I" give unchecked and index 0. Confirming this start makes the same
        // readings after the writes proof that nothing changed.
        ASSERT_FALSE(done->GetChecked());
        ASSERT_EQ(grade->GetItemIndex(), 0);

        EXPECT_NO_THROW(done->SetChecked(true));
        EXPECT_NO_THROW(grade->SetItemIndex(2));
        EXPECT_EQ(report.State(), TDataSetState::dsBrowse);
        EXPECT_EQ(report.TableValue(0, "done"), QVariant("N"));
        EXPECT_EQ(report.TableValue(0, "grade"), QVariant("I"));
        EXPECT_FALSE(done->GetChecked());
        EXPECT_EQ(grade->GetText(), "I");
        EXPECT_EQ(grade->GetItemIndex(), 0);
    }
}

TEST(DataSetBinding, LoadingATemplateIsRefusedWhileRecordsAreShown)
{
    BoundSheet bound(2);
    LayOutList(bound.sheet);
    // The template is saved from the plain layout, before any records are in the sheet.
    const QByteArray saved = TTemplateWriter(bound.sheet).SaveToBytes(true, true);
    bound.binding.SetDataSource(&bound.source);
    bound.patients.Open();
    const TTemplateLoadResult refused = TTemplateReader(bound.sheet).LoadFromBytes(saved);
    // The refusal is returned as a status and leaves the bound rows alone: one title, two records
    // and one footer.
    EXPECT_EQ(refused.Status, TTemplateLoadResult::TStatus::BoundToData);
    EXPECT_EQ(refused.RefusalText(), "连接数据库时不可以加载数据。");
    EXPECT_EQ(bound.sheet.GetRows(), 4);
    EXPECT_EQ(bound.Text(1, 0), "P1");
    bound.patients.Close();
    // Closing the dataset is enough to allow loading, even with the source still attached.
    EXPECT_TRUE(TTemplateReader(bound.sheet).LoadFromBytes(saved));
}

TEST(DataSetBinding, MergedTitleCellsSpanTheDataRowsToo)
{
    BoundSheet bound(3);
    LayOutList(bound.sheet);
    // The title cell now covers columns 0 and 1, and the data rows built on opening must take over
    // that span.
    bound.sheet.GetCell(0, 0)->SetCols(2);
    bound.binding.SetDataSource(&bound.source);
    bound.patients.Open();
    for (int row = 1; row <= 3; ++row) {
        ASSERT_TRUE(bound.sheet.GetCell(row, 0)) << row;
        EXPECT_EQ(bound.sheet.GetCell(row, 0)->GetCols(), 2) << row;
    }
    EXPECT_EQ(bound.sheet.GetCell(4, 0)->GetCols(), 1) << "the footer keeps its own";
    ExpectMergesExact(bound.sheet);
}

TEST(DataSetBinding, RecordsInsertedDeletedAndEditsCancelledFromTheSheet)
{
    BoundSheet bound(3);
    LayOutList(bound.sheet);
    bound.binding.SetDataSource(&bound.source);
    bound.patients.Open();
    // Row 0 is a title row with no record behind it, so the call is ignored rather than failing.
    bound.binding.InsertRecord(0, false);
    EXPECT_EQ(bound.patients.State(), TDataSetState::dsBrowse) << "not on a title row";
    bound.binding.InsertRecord(2, false);
    EXPECT_EQ(bound.patients.State(), TDataSetState::dsInsert);
    EXPECT_TRUE(bound.binding.DetailInsertingUnchanged());
    // Three records and the new one, with title and footer, make six rows.
    EXPECT_EQ(bound.sheet.GetRows(), 6);
    bound.binding.CancelEdits(0, 0, false);
    EXPECT_EQ(bound.sheet.GetRows(), 5) << "Esc drops the new record";
    bound.sheet.EnsureCell(3, 0)->SetText("Changed");
    bound.binding.CancelEdits(3, 0, true);
    // Cancelling the edit restores the field's text, P3, in the cell.
    EXPECT_EQ(bound.Text(3, 0), "P3");
    bound.binding.DeleteRecord(2);
    EXPECT_EQ(bound.patients.TableRowCount(), 2);
    // Once record 2 is gone, the third record moves up into row 2.
    EXPECT_EQ(bound.Text(2, 0), "P3");
    bound.patients.SetReadOnly(true);
    bound.binding.DeleteRecord(2);
    // On a read-only dataset the deletion does nothing and raises no error.
    EXPECT_EQ(bound.patients.TableRowCount(), 2);
}

TEST(DataSetBinding, LookupCellsOfferTheirKeysAndWriteTheChosenOne)
{
    BoundSheet bound(3);
    LayOutList(bound.sheet);
    TMemDataSet wards;
    wards.AddField("code", ftString);
    wards.AddField("title", ftString);
    wards.AppendRow({"A", "内科"});
    wards.AppendRow({"B", "外科"});
    wards.Open();
    // The lookup field stores nothing of its own: it finds the record's ward among the codes and
    // shows the matching title.
    TField &title = bound.patients.AddField("wardTitle", ftString, 0, TFieldKind::fkLookup);
    title.SetLookupDataSet(&wards);
    title.SetKeyFields("ward");
    title.SetLookupKeyFields("code");
    title.SetLookupResultField("title");
    bound.sheet.GetColumn(2)->SetFieldName("wardTitle");
    bound.binding.SetDataSource(&bound.source);
    bound.patients.Open();
    QStringList keys;
    QStringList texts;
    QString current;
    ASSERT_TRUE(bound.binding.LookupChoices(2, 2, keys, texts, current));
    EXPECT_EQ(keys, (QStringList{"A", "B"}));
    EXPECT_EQ(texts, (QStringList{"内科", "外科"}));
    // The current choice is given as a key, not as the text shown, so it can be matched against
    // the list of keys.
    EXPECT_EQ(current, "A");
    EXPECT_FALSE(bound.binding.LookupChoices(2, 0, keys, texts, current)) << "a plain field";
    // The key is written to the ward field, and the cell shows the new title at once, before the
    // record is posted.
    ASSERT_TRUE(bound.binding.WriteLookupKey(2, 2, "B"));
    EXPECT_EQ(bound.Text(2, 2), "外科");
    bound.binding.PostDetailRecord();
    EXPECT_EQ(bound.patients.TableValue(1, "ward"), QVariant("B"));
}
