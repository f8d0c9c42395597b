/*
 * Runs the SQL dataset against real databases and compares what it holds with what a plain query
 * on the same connection returns. The fixture tests share a small SQLite table of patients and
 * cover field types, posting, refused changes, conditions, queries and refreshing. Two further
 * tests cover the connection settings and the errors of opening. The last group builds tables with
 * awkward column names and puts them through the same edits on SQLite and, where a server is
 * found, on PostgreSQL.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "DatabaseServers.h"
#include "platform/data/DataSource.h"
#include "platform/Settings.h"
#include "services/dataset/SqlConnection.h"
#include "services/dataset/SqlDataSet.h"

namespace {

// A SQLite file with one table of patients, made by the test.
class SqlDataSetTest : public ::testing::Test
{
protected:
    // Li is the record with gaps: no seen date and no fee. No row names note or photo, so note
    // takes its default 'none' and photo stays NULL; later tests count on both.
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_connection = std::make_unique<TSqlConnection>(SqliteDatabase(m_folder, "clinic").Settings);
        m_connection->Open();
        m_connection->Execute("CREATE TABLE patients (id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL, "
                              "age INTEGER CHECK (age >= 0), seen DATE, insured BOOLEAN, fee REAL, "
                              "note TEXT DEFAULT 'none', photo BLOB)");
        m_connection->Execute("INSERT INTO patients (id, name, age, seen, insured, fee) VALUES "
                              "(1, 'Wang', 40, '2024-03-09', 1, 12.5), (2, 'Li', 31, NULL, 0, NULL), "
                              "(3, 'Zhao', 52, '2023-12-31', 1, 3)");
    }

    // The stored value, read past the dataset.
    QVariant Stored(const QString &column, int id)
    {
        // The id is bound but the column name is pasted into the statement, so pass only literal
        // column names. An id without a row gives an invalid QVariant, by which the delete test
        // knows that the row is gone.
        QSqlQuery query = m_connection->Run("SELECT " + column + " FROM patients WHERE id = ?", {id}, true);
        return query.next() ? query.value(0) : QVariant();
    }

    // Members are destroyed in reverse order, so the connection goes before the folder that holds
    // its file.
    QTemporaryDir m_folder;
    std::unique_ptr<TSqlConnection> m_connection;
};

} // namespace

TEST_F(SqlDataSetTest, TableColumnsBecomeTypedFields)
{
    TSqlDataSet set(*m_connection);
    // The table was created as "patients"; opening must find it whatever the case of the name.
    set.SetTableName("PATIENTS");
    set.Open();
    struct Case
    {
        const char *Name;
        TFieldType Type;
        QString FirstText;
    };
    // VARCHAR and TEXT both become ftString. The texts are those of record 1, where the stored 1
    // of insured shows as "True" and the NULL photo as an empty text.
    const Case cases[] = {
        {"id", ftInteger, "1"},          {"name", ftString, "Wang"},   {"age", ftInteger, "40"},
        {"seen", ftDate, "2024-03-09"}, {"insured", ftBoolean, "True"}, {"fee", ftFloat, "12.5"},
        {"note", ftString, "none"},      {"photo", ftBlob, ""},
    };
    ASSERT_EQ(set.FieldCount(), int(std::size(cases)));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const TField &field = set.FieldByName(c.Name);
        EXPECT_EQ(field.DataType(), c.Type);
        EXPECT_EQ(field.DisplayText(), c.FirstText);
    }
    EXPECT_EQ(set.RecordCount(), 3);
    EXPECT_TRUE(set.CanModify());
    EXPECT_EQ(set.GetKeyFields(), QStringList{"id"});
    // On to Li, whose date is NULL and whose insured is 0: a missing value and a false one must
    // stay distinct.
    set.Next();
    EXPECT_TRUE(set.FieldByName("seen").IsNull());
    EXPECT_FALSE(set.FieldByName("insured").AsBoolean());
}

TEST_F(SqlDataSetTest, PostsUpdateInsertAndDeleteRows)
{
    TSqlDataSet set(*m_connection);
    set.SetTableName("patients");
    // Without this the column would open as ftBlob, as the test above shows. The type is set
    // before Open, when the fields are made.
    set.SetFieldType("photo", ftGraphic);
    set.Open();
    set.Edit();
    set.FieldByName("age").SetText("41");
    // The length is given because the third byte is zero: built from the literal alone, the array
    // would end after "BM".
    set.FieldByName("photo").SetAsBytes(QByteArray("BM\0\1", 4));
    set.Post();
    EXPECT_EQ(Stored("age", 1).toInt(), 41);
    EXPECT_EQ(Stored("photo", 1).toByteArray(), QByteArray("BM\0\1", 4));
    // A column that was not edited keeps its value through the update.
    EXPECT_EQ(Stored("name", 1).toString(), "Wang");

    set.Append();
    set.FieldByName("name").SetValue("Sun");
    set.FieldByName("seen").SetText("2024-01-02");
    set.Post();
    // The database numbered the record and filled its default; the dataset
    // holds what was stored.
    EXPECT_EQ(set.FieldByName("id").AsInteger(), 4);
    EXPECT_EQ(set.FieldByName("note").AsString(), "none");
    EXPECT_EQ(Stored("seen", 4).toString(), "2024-01-02");

    set.First();
    set.Delete();
    // Wang was the first record. Four records less one leave three, and the dataset moves on to
    // the next, Li.
    EXPECT_FALSE(Stored("name", 1).isValid());
    EXPECT_EQ(set.RecordCount(), 3);
    EXPECT_EQ(set.FieldByName("name").AsString(), "Li");
}

TEST_F(SqlDataSetTest, ConstraintViolationIsReportedAndNothingIsLost)
{
    TSqlDataSet set(*m_connection);
    set.SetTableName("patients");
    set.Open();
    set.Next();
    set.Edit();
    // The table demands age >= 0, so the database refuses the whole update, the valid new name
    // included.
    set.FieldByName("age").SetValue(-3);
    set.FieldByName("name").SetValue("Li Ming");
    try {
        set.Post();
        // FAIL leaves the test at once, so the checks below run only after a refused post.
        FAIL() << "the database took the record";
    } catch (const EDatabaseError &error) {
        EXPECT_TRUE(error.Message().contains("CHECK constraint failed")) << error.Message().toStdString();
    }
    // The refused post leaves the dataset in edit mode with both typed values, while the row still
    // reads 31 and "Li". Correcting the age alone is then enough: the next post also stores the
    // name typed before the refusal.
    EXPECT_EQ(set.State(), TDataSetState::dsEdit);
    EXPECT_EQ(set.FieldByName("age").AsInteger(), -3);
    EXPECT_EQ(set.FieldByName("name").AsString(), "Li Ming");
    EXPECT_EQ(Stored("age", 2).toInt(), 31);
    EXPECT_EQ(Stored("name", 2).toString(), "Li");
    set.FieldByName("age").SetValue(3);
    set.Post();
    EXPECT_EQ(Stored("age", 2).toInt(), 3);
    EXPECT_EQ(Stored("name", 2).toString(), "Li Ming");
}

TEST_F(SqlDataSetTest, OutsideTextNeverBecomesSql)
{
    // Pasted into a statement, this text would close a quoted literal and a value list and then
    // start a statement of its own.
    const QString hostile = "x'); DROP TABLE patients; --";
    TSqlDataSet set(*m_connection);
    set.SetTableName("patients");
    set.AddCondition("name", hostile);
    set.Open();
    EXPECT_EQ(set.RecordCount(), 0);
    set.Append();
    set.FieldByName("name").SetValue(hostile);
    set.Post();
    set.Close();
    // The condition survives Close, so reopening selects by the same text that was just inserted.
    // One match proves that the text passed unchanged both as a stored value and as a search
    // value.
    set.Open();
    ASSERT_EQ(set.RecordCount(), 1);
    EXPECT_EQ(set.FieldByName("name").AsString(), hostile);

    // Names that are not in the catalogue are refused before any statement.
    TSqlDataSet byName(*m_connection);
    byName.SetTableName("patients; DROP TABLE patients");
    EXPECT_THROW(byName.Open(), EDatabaseError);
    TSqlDataSet byField(*m_connection);
    byField.SetTableName("patients");
    // Read as an expression this would hold for every row; as a column name it matches nothing in
    // the table.
    byField.AddCondition("name = name OR 1", 1);
    EXPECT_THROW(byField.Open(), EDatabaseError);
    QSqlQuery count = m_connection->Run("SELECT count(*) FROM patients", {}, true);
    ASSERT_TRUE(count.next());
    // Three patients from SetUp and the one appended above: the table is still there and complete.
    EXPECT_EQ(count.value(0).toInt(), 4);
}

TEST_F(SqlDataSetTest, QueriesAreReadOnly)
{
    TSqlDataSet query(*m_connection);
    // Of the ages 40, 31 and 52 two exceed 35, and the order by age puts Wang, 40, first.
    query.SetQuery("SELECT name, age FROM patients WHERE age > ? ORDER BY age", {35});
    query.Open();
    EXPECT_EQ(query.RecordCount(), 2);
    EXPECT_EQ(query.FieldByName("name").AsString(), "Wang");
    EXPECT_FALSE(query.CanModify());
}

TEST_F(SqlDataSetTest, ConditionsWithANullSelectTheRecordsWithoutAValue)
{
    struct Case
    {
        const char *name;
        QVariant value;
        QStringList names;
    };
    // In SQL a comparison with NULL by "=" matches no row, so a null condition has to ask for the
    // missing value instead. A null of type QDate or QString is still a valid QVariant, so testing
    // isValid() would miss it; only isNull() covers the first three cases. The last one shows that
    // a real date still selects by value.
    const Case cases[] = {
        {"a null of no type", QVariant(), {"Li"}},
        {"a null date", QVariant(QMetaType::fromType<QDate>()), {"Li"}},
        {"a null text", QVariant(QMetaType::fromType<QString>()), {"Li"}},
        {"a date", QDate(2023, 12, 31), {"Zhao"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TSqlDataSet set(*m_connection);
        set.SetTableName("patients");
        set.AddCondition("seen", c.value);
        set.Open();
        QStringList names;
        for (; !set.Eof(); set.Next())
            names << set.FieldByName("name").AsString();
        EXPECT_EQ(names, c.names);
    }
}

TEST_F(SqlDataSetTest, RefreshKeepsTheCurrentRecordByItsKey)
{
    TSqlDataSet set(*m_connection);
    set.SetTableName("patients");
    set.Open();
    set.Last();
    const TBookmark mark = set.GetBookmark();
    // Id 0 comes before the others, so in id order the third record is now Li. A refresh that kept
    // the position instead of the key would land there and not on Zhao.
    m_connection->Execute("INSERT INTO patients (id, name, age) VALUES (0, 'First', 1)");
    m_connection->Execute("UPDATE patients SET age = 60 WHERE id = 3");
    set.Refresh();
    EXPECT_EQ(set.RecordCount(), 4);
    EXPECT_EQ(set.FieldByName("name").AsString(), "Zhao");
    EXPECT_EQ(set.FieldByName("age").AsInteger(), 60);
    EXPECT_TRUE(set.BookmarkValid(mark));
}

TEST(SqlConnectionSettings, ReadFromTheSettingsWithoutAPassword)
{
    QTemporaryDir folder;
    Settings settings(folder.filePath("vorlix.ini"));
    // The settings file does not exist yet, so this reads the defaults: a local SQLite database.
    const TConnectionSettings embedded = TConnectionSettings::Read(settings);
    EXPECT_EQ(embedded.Driver, "QSQLITE");
    EXPECT_TRUE(embedded.DatabaseName.endsWith("reports.sqlite"));
    TConnectionSettings server;
    server.Driver = "QPSQL";
    server.DatabaseName = "reports";
    server.HostName = "db.example";
    server.Port = 5433;
    server.UserName = "ward";
    server.Write(settings);
    const TConnectionSettings read = TConnectionSettings::Read(settings);
    EXPECT_EQ(read.Driver, "QPSQL");
    EXPECT_EQ(read.DatabaseName, "reports");
    EXPECT_EQ(read.HostName, "db.example");
    EXPECT_EQ(read.Port, 5433);
    EXPECT_EQ(read.UserName, "ward");
    // The file is read directly below, so the settings must have been written to disk first.
    settings.Sync();
    QFile file(folder.filePath("vorlix.ini"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().toLower().contains("password"));
}

// Both errors must come from Open: the constructors stand outside EXPECT_THROW, so an exception
// there would fail the test. SQLite creates a missing file but not a missing folder, hence the
// path in a folder that does not exist.
TEST(SqlConnectionSettings, AMissingDriverOrFileIsADatabaseError)
{
    TConnectionSettings settings;
    settings.Driver = "QNOSUCHDRIVER";
    TSqlConnection missing(settings);
    EXPECT_THROW(missing.Open(), EDatabaseError);
    settings.Driver = "QSQLITE";
    settings.DatabaseName = "/nonexistent-folder/x/reports.sqlite";
    TSqlConnection unreachable(settings);
    EXPECT_THROW(unreachable.Open(), EDatabaseError);
}

// Names the program does not control: a key column whose name reads as a
// condition that holds for every row, a column whose name reads as an
// assignment to two others, a column in brackets beside one of the bare name,
// a dotted name, all in a table whose own name has quotes and brackets. Each
// must stay one name, and each change must touch exactly its own row.
namespace {

const QString OddKey = QStringLiteral(R"("id" OR 1=1 OR "id")");
const QString Assignment = QStringLiteral(R"("v"='pwned', "w")");
// The order matters. MakeOddTable fills the first two columns with the row number and the other
// six with the prefixes v, w, h, B, b and x in turn; StoredRows skips the first column. Change the
// list and those places together.
const QStringList OddColumns = {OddKey, "id", "v", "w", Assignment, "[b]", "b", "x.y"};

// Doubles each quote inside the name and puts the whole in quotes, as standard SQL writes an
// identifier: a"b becomes "a""b". The helpers below quote for themselves, so that what they store
// and read does not depend on the dataset's own quoting.
QString Quoted(QString name)
{
    name.replace(u'"', QStringLiteral("\"\""));
    return u'"' + name + u'"';
}

// Rows 1 to 3 ("2|v2|w2|h2|B2|b2|x2" for row 2), and `copies` more rows equal
// to row 3.
void MakeOddTable(TSqlConnection &connection, const QString &table, bool keyed, int copies)
{
    QStringList columns;
    for (const QString &column : OddColumns)
        columns << Quoted(column) + (column == OddKey ? (keyed ? " INTEGER PRIMARY KEY" : " INTEGER") : " VARCHAR(20)");
    // Replaces the VARCHAR definition the loop gave to the plain "id", so that it holds and sorts
    // as a number. It carries no key, even in the keyed table.
    columns[1] = Quoted("id") + " INTEGER";
    connection.Execute("CREATE TABLE " + Quoted(table) + " (" + columns.join(", ") + ")");
    QStringList names;
    for (const QString &column : OddColumns)
        names << Quoted(column);
    for (int row = 1; row <= 3 + copies; ++row) {
        // Rows past the third repeat it: with one copy the numbers run 1, 2, 3, 3.
        const int i = std::min(row, 3);
        QVariantList values{i, i};
        for (const char *prefix : {"v", "w", "h", "B", "b", "x"})
            values << QString(prefix + QString::number(i));
        connection.Execute("INSERT INTO " + Quoted(table) + " (" + names.join(", ") + ") VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                           values);
    }
}

// Every row as stored, past the dataset, in the order of the plain "id".
QStringList StoredRows(TSqlConnection &connection, const QString &table)
{
    // The odd key is left out, since MakeOddTable gives it the same number as "id". Seven values
    // remain in each line, and a NULL reads as an empty text.
    QStringList names;
    for (const QString &column : OddColumns.mid(1))
        names << Quoted(column);
    QSqlQuery query = connection.Run("SELECT " + names.join(", ") + " FROM " + Quoted(table) + " ORDER BY " +
                                         Quoted("id"),
                                     {}, true);
    QStringList rows;
    while (query.next()) {
        QStringList values;
        for (int i = 0; i < names.size(); ++i)
            values << query.value(i).toString();
        rows << values.join(u'|');
    }
    return rows;
}

// Changes the columns that hold h, B and x and no others, so a name misread as "v", "w" or "b"
// shows up in the stored row. When Post throws, the dataset stays in edit mode and the caller has
// to cancel.
void EditRecord(TSqlDataSet &set, int recNo)
{
    set.SetRecNo(recNo);
    set.Edit();
    set.FieldByName(Assignment).SetValue("h new");
    set.FieldByName("[b]").SetValue("B new");
    set.FieldByName("x.y").SetValue("x new");
    set.Post();
}

void OddNamesStayNames(const TTestDatabase &database)
{
    SCOPED_TRACE(database.Backend.toStdString());
    TSqlConnection connection(database.Settings);
    connection.Open();
    const QString keyed = QStringLiteral(R"(ward "A" [1])");
    const QString keyless = QStringLiteral(R"(notes "[2]")");
    MakeOddTable(connection, keyed, true, 0);
    MakeOddTable(connection, keyless, false, 1);

    // By the key.
    {
        TSqlDataSet set(connection);
        set.SetTableName(keyed);
        // Ordering by "id" makes record numbers predictable: in this table record 2 is the row
        // with id 2.
        set.SetOrderFields({"id"});
        set.Open();
        ASSERT_EQ(set.FieldCount(), int(OddColumns.size()));
        EXPECT_EQ(set.GetKeyFields(), QStringList{OddKey});
        EXPECT_TRUE(set.CanModify());
        EditRecord(set, 2);
        EXPECT_EQ(set.FieldByName("[b]").AsString(), "B new");
        EXPECT_EQ(StoredRows(connection, keyed),
                  QStringList({"1|v1|w1|h1|B1|b1|x1", "2|v2|w2|h new|B new|b2|x new", "3|v3|w3|h3|B3|b3|x3"}));
        set.First();
        set.Delete();
        EXPECT_EQ(StoredRows(connection, keyed),
                  QStringList({"2|v2|w2|h new|B new|b2|x new", "3|v3|w3|h3|B3|b3|x3"}));
        // A condition on such a name selects by that column alone.
        set.Close();
        // Row 3 holds "B3" in "[b]" and "b3" in "b". If the brackets were taken as quoting, the
        // condition would search "b" and find nothing.
        set.AddCondition("[b]", "B3");
        set.Open();
        ASSERT_EQ(set.RecordCount(), 1);
        EXPECT_EQ(set.FieldByName("b").AsString(), "b3");
    }

    // Without a key, by all fields: a record with a twin cannot be told
    // apart, and what a change did to both rows is rolled back.
    {
        TSqlDataSet set(connection);
        set.SetTableName(keyless);
        set.SetOrderFields({"id"});
        set.Open();
        EXPECT_TRUE(set.GetKeyFields().isEmpty());
        EXPECT_TRUE(set.CanModify());
        EditRecord(set, 1);
        const QStringList edited = {"1|v1|w1|h new|B new|b1|x new", "2|v2|w2|h2|B2|b2|x2", "3|v3|w3|h3|B3|b3|x3",
                                    "3|v3|w3|h3|B3|b3|x3"};
        EXPECT_EQ(StoredRows(connection, keyless), edited);
        // Record 4 equals record 3 in every field, so an update that looks for the old values
        // meets two rows and must be refused.
        EXPECT_THROW(EditRecord(set, 4), EDatabaseError);
        // The failed post left the edit open; it is dropped before moving to the other twin.
        set.Cancel();
        set.SetRecNo(3);
        EXPECT_THROW(set.Delete(), EDatabaseError);
        EXPECT_EQ(StoredRows(connection, keyless), edited);
        // The refused delete must not take the record out of the dataset either.
        EXPECT_EQ(set.RecordCount(), 4);
        set.SetRecNo(2);
        set.Delete();
        // Row 2 has no twin, so the same delete works for it, and both copies of row 3 remain.
        EXPECT_EQ(StoredRows(connection, keyless), QStringList({edited[0], edited[2], edited[3]}));
        // The refused changes left no transaction open.
        set.Append();
        set.FieldByName("id").SetValue(9);
        set.FieldByName("b").SetValue("b9");
        set.Post();
        // Only id and b were set; the five separators between 9 and b9 enclose the empty v, w, h
        // and B columns, and the last one precedes the empty x.
        EXPECT_EQ(StoredRows(connection, keyless).last(), "9|||||b9|");
    }
}

} // namespace

TEST(SqlDataSetNames, OddNamesStayOneNameAndChangesTouchOneRowOnSqlite)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    OddNamesStayNames(SqliteDatabase(folder, "names"));
}

TEST(SqlDataSetNames, OddNamesStayOneNameAndChangesTouchOneRowOnPostgres)
{
    TPostgresServer server;
    // A machine without the server skips the test, but a server that is there and fails to start
    // fails it.
    if (server.Missing())
        GTEST_SKIP() << server.Failure().toStdString();
    ASSERT_TRUE(server.Failure().isEmpty()) << server.Failure().toStdString();
    OddNamesStayNames(server.NewDatabase("names"));
}
