#include <gtest/gtest.h>

#include <QDate>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "DatabaseServers.h"
#include "platform/DataSource.h"
#include "platform/Settings.h"
#include "services/dataset/SqlConnection.h"
#include "services/dataset/SqlDataSet.h"

namespace {

// A SQLite file with one table of patients, made by the test.
class SqlDataSetTest : public ::testing::Test
{
protected:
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
        QSqlQuery query = m_connection->Run("SELECT " + column + " FROM patients WHERE id = ?", {id}, true);
        return query.next() ? query.value(0) : QVariant();
    }

    QTemporaryDir m_folder;
    std::unique_ptr<TSqlConnection> m_connection;
};

} // namespace

TEST_F(SqlDataSetTest, TableColumnsBecomeTypedFields)
{
    TSqlDataSet set(*m_connection);
    set.SetTableName("PATIENTS");
    set.Open();
    struct Case
    {
        const char *Name;
        TFieldType Type;
        QString FirstText;
    };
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
    set.Next();
    EXPECT_TRUE(set.FieldByName("seen").IsNull());
    EXPECT_FALSE(set.FieldByName("insured").AsBoolean());
}

TEST_F(SqlDataSetTest, PostsUpdateInsertAndDeleteRows)
{
    TSqlDataSet set(*m_connection);
    set.SetTableName("patients");
    set.SetFieldType("photo", ftGraphic);
    set.Open();
    set.Edit();
    set.FieldByName("age").SetText("41");
    set.FieldByName("photo").SetAsBytes(QByteArray("BM\0\1", 4));
    set.Post();
    EXPECT_EQ(Stored("age", 1).toInt(), 41);
    EXPECT_EQ(Stored("photo", 1).toByteArray(), QByteArray("BM\0\1", 4));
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
    set.FieldByName("age").SetValue(-3);
    set.FieldByName("name").SetValue("Li Ming");
    try {
        set.Post();
        FAIL() << "the database took the record";
    } catch (const EDatabaseError &error) {
        EXPECT_TRUE(error.Message().contains("CHECK constraint failed")) << error.Message().toStdString();
    }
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
    set.Open();
    ASSERT_EQ(set.RecordCount(), 1);
    EXPECT_EQ(set.FieldByName("name").AsString(), hostile);

    // Names that are not in the catalogue are refused before any statement.
    TSqlDataSet byName(*m_connection);
    byName.SetTableName("patients; DROP TABLE patients");
    EXPECT_THROW(byName.Open(), EDatabaseError);
    TSqlDataSet byField(*m_connection);
    byField.SetTableName("patients");
    byField.AddCondition("name = name OR 1", 1);
    EXPECT_THROW(byField.Open(), EDatabaseError);
    QSqlQuery count = m_connection->Run("SELECT count(*) FROM patients", {}, true);
    ASSERT_TRUE(count.next());
    EXPECT_EQ(count.value(0).toInt(), 4);
}

TEST_F(SqlDataSetTest, QueriesAreReadOnlyAndTablesWithoutKeyToo)
{
    m_connection->Execute("CREATE TABLE notes (body TEXT)");
    TSqlDataSet notes(*m_connection);
    notes.SetTableName("notes");
    notes.Open();
    EXPECT_FALSE(notes.CanModify());
    EXPECT_THROW(notes.Append(), EDatabaseError);

    TSqlDataSet query(*m_connection);
    query.SetQuery("SELECT name, age FROM patients WHERE age > ? ORDER BY age", {35});
    query.Open();
    EXPECT_EQ(query.RecordCount(), 2);
    EXPECT_EQ(query.FieldByName("name").AsString(), "Wang");
    EXPECT_FALSE(query.CanModify());
}

TEST_F(SqlDataSetTest, RefreshKeepsTheCurrentRecordByItsKey)
{
    TSqlDataSet set(*m_connection);
    set.SetTableName("patients");
    set.Open();
    set.Last();
    const TBookmark mark = set.GetBookmark();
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
    settings.Sync();
    QFile file(folder.filePath("vorlix.ini"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().toLower().contains("password"));
}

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
