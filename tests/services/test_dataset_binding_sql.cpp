/*
 * Checks a sheet bound to SQL tables: what its cells show, when an edit reaches the database, and
 * what a refused write leaves behind. The scenarios are plain functions taking a TTestDatabase and
 * are listed in one table; a parameterized suite runs them on SQLite files, and a single test
 * loops over the same table on PostgreSQL. Clinic creates the tables and wires connection,
 * datasets, source and binding, but leaves the datasets closed, so that a scenario can still
 * change fields or data before it opens them. Results are compared on two sides: the text the
 * binding shows, and direct queries that bypass the dataset.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "DatabaseServers.h"
#include "model/SheetModel.h"
#include "platform/data/DataSource.h"
#include "platform/picture/Picture.h"
#include "platform/Prompts.h"
#include "services/dataset/DataSetBinding.h"
#include "services/dataset/GridControlBinding.h"
#include "services/dataset/SqlConnection.h"
#include "services/dataset/SqlDataSet.h"
#include "sheet/VorGrids.h"
#include "sheet/interaction_support.h"
#include "support/model/Consistency.h"

// The sheet bound to a real database: every scenario runs on a SQLite file
// made by the test, and all of them once more on a PostgreSQL server the test
// starts itself, so that nothing rests on SQLite's leniency.

namespace {

// Encodes a one-coloured image in memory, so the blob scenario needs no picture file and knows the
// width to expect after decoding.
QByteArray JpegBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

// A clinic's database with five patients and two wards, and a sheet laid out
// as a list: a title row, four data rows, a footer row summing the ages.
struct Clinic
{
    // The order of the steps counts: the connection has to be open for the first statement, and
    // wards must exist and hold A and B before patients can refer to them.
    explicit Clinic(const TTestDatabase &database) : connection(database.Settings)
    {
        connection.Open();
        connection.Execute("CREATE TABLE wards (code VARCHAR(4) PRIMARY KEY, title VARCHAR(20))");
        // The auto-numbered key and the binary column are spelled differently by the two
        // databases, so both pieces of the statement come from the database description.
        connection.Execute("CREATE TABLE patients (id " + database.SerialKey +
                           ", name VARCHAR(20) NOT NULL, age INTEGER CHECK (age >= 0), insured BOOLEAN, "
                           "seen DATE, ward VARCHAR(4) REFERENCES wards (code), photo " +
                           database.Blob + ")");
        connection.Execute("INSERT INTO wards (code, title) VALUES (?, ?)", {"A", "内科"});
        connection.Execute("INSERT INTO wards (code, title) VALUES (?, ?)", {"B", "外科"});
        // Gives P1 to P5 with ages 10 to 50, the odd ones insured, seen on 1 to 5 January 2024; P1
        // and P2 lie in ward A, the other three in B.
        for (int i = 1; i <= 5; ++i) {
            connection.Execute("INSERT INTO patients (name, age, insured, seen, ward) VALUES (?, ?, ?, ?, ?)",
                               {QString("P%1").arg(i), 10 * i, i % 2 == 1, QDate(2024, 1, i), i < 3 ? "A" : "B"});
        }
        wards.SetTableName("wards");
        patients.SetTableName("patients");
        binding.SetDataSource(&source);

        sheet.SetCols(4);
        // One title, four body rows and one footer: a body row fewer than there are records, so
        // opening patients has to make it seven rows.
        sheet.ChangeRowCount(6);
        sheet.SetTitleRows(1);
        sheet.SetFooterRows(1);
        const char *names[] = {"name", "age", "insured", "seen"};
        for (int col = 0; col < 4; ++col) {
            sheet.GetColumn(col)->SetFieldName(names[col]);
            sheet.EnsureCell(0, col)->SetText(names[col]);
        }
        // Row 5 is the footer, and B2:B5 spans the four body rows in the formula's own counting
        // from 1. With a fifth record the range has to stretch to B6.
        sheet.EnsureCell(5, 1)->SetText("=SUM(B2:B5)");
    }

    // A stored value, read past the dataset.
    QVariant Stored(const QString &column, const QString &name)
    {
        // The column is an identifier and cannot be a bound parameter, so it is joined into the
        // statement, while the name is bound. Without a matching row the result is an invalid
        // QVariant, by which the scenarios recognise a deleted patient.
        QSqlQuery query = connection.Run("SELECT " + column + " FROM patients WHERE name = ?", {name}, true);
        return query.next() ? query.value(0) : QVariant();
    }

    int StoredCount()
    {
        QSqlQuery query = connection.Run("SELECT count(*) FROM patients", {}, true);
        // A query that yields no row gives -1, which cannot be mistaken for a real count.
        return query.next() ? query.value(0).toInt() : -1;
    }

    QString Text(int row, int col) { return binding.GetCellText(row, col); }

    // Members are built in this order: the datasets need the connection, the source needs
    // patients, the binding needs the sheet. Moving one above what it refers to would hand out an
    // object not yet built.
    TSqlConnection connection;
    TSheetModel sheet;
    TSqlDataSet wards{connection};
    TSqlDataSet patients{connection};
    TDataSource source{&patients};
    TDataSetBinding &binding = TDataSetBinding::Install(sheet);
};

void ShowsRecordsAndTheirFields(const TTestDatabase &database)
{
    Clinic clinic(database);
    clinic.patients.Open();
    // Row 0 is the title, so record n stands in row n: row 5 shows P5 with age 50, and the footer
    // has moved to row 6.
    ASSERT_EQ(clinic.sheet.GetRows(), 7);
    EXPECT_EQ(clinic.Text(0, 0), "name");
    EXPECT_EQ(clinic.Text(1, 0), "P1");
    EXPECT_EQ(clinic.Text(5, 1), "50");
    EXPECT_EQ(clinic.Text(3, 3), "2024-01-03");
    EXPECT_EQ(clinic.sheet.DefaultCellType(3, 3), ctDate);
    EXPECT_EQ(clinic.sheet.DefaultCellType(3, 2), ctCheckBox);
    // Row 3 is P3, insured because 3 is odd; P4 in the next row is not.
    EXPECT_TRUE(clinic.binding.GetCellChecked(3, 2));
    EXPECT_FALSE(clinic.binding.GetCellChecked(4, 2));
    TCellInfo *sum = clinic.sheet.GetCell(6, 1);
    ASSERT_TRUE(sum);
    EXPECT_EQ(sum->GetStoredText(), "=SUM(B2:B6)");
    // The stored text stays the formula; its value is compared after a recalculation, 10 + 20 + 30
    // + 40 + 50 = 150.
    clinic.sheet.RecalcFormulas(true);
    EXPECT_EQ(sum->GetCellValue().AsDouble(), 150);
    ExpectConsistent(clinic.sheet);
}

void PostsEditsInsertsAndDeletes(const TTestDatabase &database)
{
    Clinic clinic(database);
    clinic.patients.Open();
    // Both edits belong to P2 in row 2 and wait together in the dataset until the record is left.
    clinic.sheet.EnsureCell(2, 1)->SetText("23");
    clinic.sheet.EnsureCell(2, 3)->SetText("2024-02-29");
    EXPECT_EQ(clinic.Stored("age", "P2").toInt(), 20) << "posted only when the sheet moves on";
    clinic.binding.GoToRecordOfRow(4);
    EXPECT_EQ(clinic.Stored("age", "P2").toInt(), 23);
    EXPECT_EQ(clinic.Stored("seen", "P2").toDate(), QDate(2024, 2, 29));

    clinic.patients.Append();
    // The new record gets a row above the footer: seven rows become eight, the record stands in
    // row 6 and the footer in row 7.
    EXPECT_EQ(clinic.sheet.GetRows(), 8);
    clinic.sheet.EnsureCell(6, 0)->SetText("P6");
    clinic.sheet.EnsureCell(6, 1)->SetText("60");
    clinic.binding.PostDetailRecord();
    EXPECT_EQ(clinic.StoredCount(), 6);
    EXPECT_EQ(clinic.Stored("age", "P6").toInt(), 60);
    // The id was not typed, so the dataset must have fetched it after the insert; five patients
    // came before, which makes it 6.
    EXPECT_EQ(clinic.patients.FieldByName("id").AsInteger(), 6) << "the database numbered it";
    EXPECT_EQ(clinic.Text(6, 0), "P6");

    // Delete acts on the current record, so the sheet goes to P1 first. The rows below move up,
    // and P2 is then found in row 1.
    clinic.binding.GoToRecordOfRow(1);
    clinic.patients.Delete();
    EXPECT_EQ(clinic.StoredCount(), 5);
    EXPECT_FALSE(clinic.Stored("age", "P1").isValid());
    EXPECT_EQ(clinic.sheet.GetRows(), 7);
    EXPECT_EQ(clinic.Text(1, 0), "P2");
    ExpectConsistent(clinic.sheet);
}

void FailedPostLosesNothing(const TTestDatabase &database)
{
    Clinic clinic(database);
    clinic.patients.Open();
    // The CHECK on age refuses -7. The name is changed in the same record, so the refusal has to
    // preserve a valid edit along with the faulty one.
    clinic.sheet.EnsureCell(3, 1)->SetText("-7");
    clinic.sheet.EnsureCell(3, 0)->SetText("P3 Li");
    try {
        clinic.binding.GoToRecordOfRow(1);
        ADD_FAILURE() << "the database took a negative age";
    } catch (const Exception &error) {
        // The message is the database's own and differs between the two, so the test looks for the
        // one word they share, in either case.
        EXPECT_TRUE(error.Message().contains("check", Qt::CaseInsensitive)) << error.Message().toStdString();
    }
    EXPECT_EQ(clinic.patients.State(), TDataSetState::dsEdit);
    EXPECT_EQ(clinic.patients.RecNo(), 3);
    EXPECT_EQ(clinic.Text(3, 1), "-7");
    EXPECT_EQ(clinic.Text(3, 0), "P3 Li");
    EXPECT_EQ(clinic.Stored("age", "P3").toInt(), 30);
    EXPECT_EQ(clinic.StoredCount(), 5);
    // Mending the age is enough: the new name is still pending and goes out with the same post,
    // which is why the row is found as P3 Li.
    clinic.sheet.GetCell(3, 1)->SetText("7");
    clinic.binding.GoToRecordOfRow(1);
    EXPECT_EQ(clinic.Stored("age", "P3 Li").toInt(), 7);
    EXPECT_EQ(clinic.patients.RecNo(), 1);
}

void ShowsPicturesOfBlobFields(const TTestDatabase &database)
{
    Clinic clinic(database);
    clinic.connection.Execute("UPDATE patients SET photo = ? WHERE name = ?", {JpegBytes(12, 8), "P2"});
    // Column 2 is turned from insured to photo before opening. P2 alone has picture bytes, so row
    // 2 shows a picture and row 1 does not.
    clinic.sheet.GetColumn(2)->SetFieldName("photo");
    clinic.patients.Open();
    clinic.sheet.SetAutoShowBlobField(true);
    EXPECT_TRUE(clinic.binding.IsReadOnlyDataCell(2, 2)) << "a picture field is not typed into";
    const std::unique_ptr<Picture> photo = clinic.binding.CellBlobPicture(2, 2);
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->GetKind(), Picture::Kind::Jpeg);
    EXPECT_EQ(photo->Width(), 12);
    EXPECT_FALSE(clinic.binding.CellBlobPicture(1, 2)) << "an empty field shows no picture";
    clinic.sheet.SetAutoShowBlobField(false);
    EXPECT_FALSE(clinic.binding.CellBlobPicture(2, 2));
}

void LookupFieldsShowAndWriteTheirKey(const TTestDatabase &database)
{
    Clinic clinic(database);
    // The lookup searches this dataset, so it has to be open before patient rows are shown.
    clinic.wards.Open();
    clinic.patients.AddField("id", ftInteger);
    clinic.patients.AddField("name", ftString);
    clinic.patients.AddField("age", ftInteger);
    clinic.patients.AddField("insured", ftBoolean);
    clinic.patients.AddField("seen", ftDate);
    clinic.patients.AddField("ward", ftString);
    // wardTitle is no column of the table, hence the fields declared by hand: its text is the
    // title of the wards record whose code equals the patient's ward.
    TField &wardTitle = clinic.patients.AddField("wardTitle", ftString, 0, TFieldKind::fkLookup);
    wardTitle.SetLookupDataSet(&clinic.wards);
    wardTitle.SetKeyFields("ward");
    wardTitle.SetLookupKeyFields("code");
    wardTitle.SetLookupResultField("title");
    clinic.sheet.GetColumn(3)->SetFieldName("wardTitle");
    clinic.patients.Open();
    EXPECT_EQ(clinic.Text(1, 3), "内科");
    EXPECT_EQ(clinic.Text(4, 3), "外科");
    EXPECT_FALSE(clinic.binding.IsReadOnlyDataCell(1, 3));
    // Writing goes the other way: the title is found in wards under code B, and that code is what
    // the post stores for P1.
    clinic.sheet.EnsureCell(1, 3)->SetText("外科");
    clinic.binding.PostDetailRecord();
    EXPECT_EQ(clinic.Stored("ward", "P1").toString(), "B");
    EXPECT_EQ(clinic.Text(1, 3), "外科");
}

// The records through a sheet control's keys: a refused post told and
// nothing lost, a record deleted, one inserted, typed and posted.
void KeysOfTheSheetControl(const TTestDatabase &database)
{
    Clinic clinic(database);
    // Takes the place of message boxes and counts them, so a refused post can be checked without
    // anyone to press a button.
    ScriptedPrompts prompts;
    TVorGrid grid;
    grid.SetCols(2);
    grid.SetRows(4);
    grid.SetTitleRows(1);
    grid.SetFooterRows(1);
    grid.GetColumn(0)->SetFieldName("name");
    grid.GetColumn(1)->SetFieldName("age");
    // With vgoConfirmDelete off, Ctrl+Delete asks nothing, and the refused post remains the one
    // message of the scenario.
    TVorGridOptions options = grid.GetOptions();
    for (TVorGridOption option : {vgoAlwaysShowEditor, vgoConfirmDelete})
        options = WithOption(options, option, false);
    for (TVorGridOption option : {vgoEditing, vgoCanInsert, vgoCanDelete})
        options = WithOption(options, option, true);
    grid.SetOptions(options);
    // The control gets a dataset of its own on Clinic's connection; clinic.patients stays closed
    // here.
    TSqlDataSet patients{clinic.connection};
    patients.SetTableName("patients");
    TDataSource source{&patients};
    TDataSetBinding &binding = BindGridControl(grid);
    binding.SetDataSource(&source);
    patients.Open();
    Interaction::ShowActive(grid, QSize(400, 300));
    ASSERT_EQ(grid.GetRows(), 7);

    grid.SetCurrentCell(2, 1);
    Interaction::Type(grid, "-3");
    // Down would leave the record and therefore posts it first. The refusal stops the move, so the
    // row, the edit state and the typed -3 stay.
    Interaction::Key(grid, Qt::Key_Down);
    ASSERT_EQ(prompts.CallCount(), 1);
    EXPECT_TRUE(prompts.LastCall().Text.contains("check", Qt::CaseInsensitive)) << prompts.LastCall().Text.toStdString();
    EXPECT_EQ(grid.GetRow(), 2);
    EXPECT_EQ(patients.State(), TDataSetState::dsEdit);
    EXPECT_EQ(binding.GetCellText(2, 1), "-3");
    EXPECT_EQ(clinic.Stored("age", "P2").toInt(), 20);
    Interaction::Key(grid, Qt::Key_Escape);
    EXPECT_EQ(patients.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(binding.GetCellText(2, 1), "20");

    // After Escape the current record is still P2, and that is the one deleted.
    Interaction::Key(grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(clinic.StoredCount(), 4);
    EXPECT_FALSE(clinic.Stored("age", "P2").isValid());
    EXPECT_EQ(grid.GetRows(), 6);

    grid.SetCurrentCell(2, 0);
    Interaction::Key(grid, Qt::Key_Insert);
    ASSERT_EQ(patients.State(), TDataSetState::dsInsert);
    EXPECT_EQ(grid.GetRows(), 7);
    Interaction::Type(grid, "P9");
    // Tab stays within the new record and moves on to its age; the Down that follows leaves the
    // record and so posts it.
    Interaction::Key(grid, Qt::Key_Tab);
    EXPECT_EQ(grid.GetRow(), 2);
    Interaction::Type(grid, "33");
    Interaction::Key(grid, Qt::Key_Down);
    EXPECT_EQ(patients.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(clinic.StoredCount(), 5);
    EXPECT_EQ(clinic.Stored("age", "P9").toInt(), 33);
    EXPECT_EQ(prompts.CallCount(), 1);
}

struct TScenario
{
    const char *Name;
    void (*Run)(const TTestDatabase &);
};

// Both test entry points read this table, so a new scenario runs on both databases once it is
// added here.
const TScenario Scenarios[] = {
    {"ShowsRecordsAndTheirFields", ShowsRecordsAndTheirFields},
    {"PostsEditsInsertsAndDeletes", PostsEditsInsertsAndDeletes},
    {"FailedPostLosesNothing", FailedPostLosesNothing},
    {"ShowsPicturesOfBlobFields", ShowsPicturesOfBlobFields},
    {"LookupFieldsShowAndWriteTheirKey", LookupFieldsShowAndWriteTheirKey},
    {"KeysOfTheSheetControl", KeysOfTheSheetControl},
};

class DataSetBindingOnSqlite : public ::testing::TestWithParam<TScenario>
{
};

} // namespace

TEST_P(DataSetBindingOnSqlite, Scenario)
{
    // The database file lies in this folder, which is removed with the object, so the folder has
    // to outlive the run.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    GetParam().Run(SqliteDatabase(folder, "clinic"));
}

// The names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Scenarios, DataSetBindingOnSqlite, ::testing::ValuesIn(Scenarios),
                         [](const ::testing::TestParamInfo<TScenario> &info) { return std::string(info.param.Name); });

TEST(DataSetBindingOnPostgres, EveryScenario)
{
    TPostgresServer server;
    // Missing is asked first because Failure also carries the reason for a skip; a server that is
    // present but did not start fails the test.
    if (server.Missing())
        GTEST_SKIP() << server.Failure().toStdString();
    ASSERT_TRUE(server.Failure().isEmpty()) << server.Failure().toStdString();
    int number = 0;
    for (const TScenario &scenario : Scenarios) {
        // A failed ASSERT returns from the scenario function alone and the loop goes on, so the
        // trace is needed to tell which scenario failed.
        SCOPED_TRACE(scenario.Name);
        scenario.Run(server.NewDatabase(QString("scenario_%1").arg(++number)));
    }
}
