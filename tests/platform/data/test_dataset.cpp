#include <gtest/gtest.h>

#include <QDate>

#include "platform/data/DataSource.h"
#include "platform/data/MemDataSet.h"
#include "platform/data/RecordTable.h"

namespace {

// A link that writes down what it hears, in order.
class RecordingLink : public TDataLink
{
public:
    QStringList Heard;
    std::function<void()> OnScrolled;

protected:
    void ActiveChanged() override { Heard << (Active() ? "active" : "inactive"); }
    void DataSetChanged() override { Heard << "changed"; }
    void DataSetScrolled(int distance) override
    {
        Heard << QStringLiteral("scrolled %1").arg(distance);
        if (OnScrolled)
            OnScrolled();
    }
    void EditingChanged() override { Heard << (Editing() ? "editing" : "browsing"); }
    void LayoutChanged() override { Heard << "layout"; }
    void RecordChanged(TField *field) override { Heard << "record " + (field ? field->FieldName() : QString("-")); }
    void UpdateData() override { Heard << "update"; }
    void FocusControl(TField *&field) override { Heard << "focus " + field->FieldName(); }
};

// id, name, age: three patients.
void AddPatients(TMemDataSet &set)
{
    set.AddField("id", ftInteger);
    set.AddField("name", ftString, 20);
    set.AddField("age", ftInteger);
    set.AppendRow({1, "Wang", 40});
    set.AppendRow({2, "Li", 31});
    set.AppendRow({3, "Zhao", 52});
}

QStringList Column(TDataSet &set, const QString &name)
{
    QStringList values;
    const TField &field = set.FieldByName(name);
    for (int i = 0; i < set.ViewRecordCount(); ++i)
        values << set.ValueAt(i, field).toString();
    return values;
}

} // namespace

TEST(DataSetFields, DisplayAndEditTextsByType)
{
    struct Case
    {
        TFieldType Type;
        QVariant Value;
        QString Display;
        QString Edit;
    };
    const Case cases[] = {
        {ftString, "abc", "abc", "abc"},
        {ftInteger, 42, "42", "42"},
        {ftSmallint, -7, "-7", "-7"},
        {ftLargeint, qint64(1) << 40, "1099511627776", "1099511627776"},
        {ftFloat, 0.1 + 0.2, "0.3", "0.3"},
        {ftCurrency, 1234.5, "1,234.50", "1234.50"},
        {ftBoolean, true, "True", "True"},
        {ftBoolean, false, "False", "False"},
        {ftDate, QDate(2024, 3, 9), "2024-03-09", "2024-03-09"},
        {ftTime, QTime(7, 5, 0), "07:05:00", "07:05:00"},
        {ftDateTime, QDateTime(QDate(2024, 3, 9), QTime(13, 0)), "2024-03-09 13:00:00", "2024-03-09 13:00:00"},
        {ftMemo, "line 1\nline 2", "line 1\nline 2", "line 1\nline 2"},
        {ftBlob, QByteArray("\x01\x02", 2), "(BLOB)", ""},
        {ftGraphic, QByteArray("BM"), "(GRAPHIC)", ""},
        {ftInteger, QVariant(), "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.Type));
        TMemDataSet set;
        set.AddField("f", c.Type);
        set.AppendRow({c.Value});
        set.Open();
        const TField &field = set.FieldByName("F");
        EXPECT_EQ(field.DisplayText(), c.Display);
        EXPECT_EQ(field.Text(), c.Edit);
        EXPECT_EQ(field.IsNull(), !c.Value.isValid());
    }
}

TEST(DataSetFields, TextsTurnIntoValuesOrAreRefused)
{
    struct Case
    {
        TFieldType Type;
        QString Text;
        QVariant Value; // invalid: refused
        bool Refused;
    };
    const Case cases[] = {
        {ftInteger, " 17 ", 17, false},
        {ftInteger, "", QVariant(), false},
        {ftInteger, "1.5", QVariant(), true},
        {ftSmallint, "40000", QVariant(), true},
        {ftWord, "-1", QVariant(), true},
        {ftFloat, "2.5", 2.5, false},
        {ftCurrency, "1,234.50", 1234.5, false},
        {ftFloat, "x", QVariant(), true},
        {ftBoolean, "false", false, false},
        {ftBoolean, "T", true, false},
        {ftBoolean, "perhaps", QVariant(), true},
        {ftDate, "2023-12-31", QDate(2023, 12, 31), false},
        {ftDate, "2023-02-30", QVariant(), true},
        {ftDateTime, "2023-12-31 08:30:00", QDateTime(QDate(2023, 12, 31), QTime(8, 30)), false},
        {ftString, "", QString(""), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        TMemDataSet set;
        set.AddField("f", c.Type);
        set.AppendRow({});
        set.Open();
        set.Edit();
        TField &field = set.FieldByName("f");
        if (c.Refused) {
            EXPECT_THROW(field.SetText(c.Text), EConvertError);
            EXPECT_TRUE(field.IsNull());
        } else {
            field.SetText(c.Text);
            EXPECT_EQ(field.Value(), c.Value);
        }
    }
}

TEST(DataSetFields, TextEventsReplaceTheFieldsOwnTexts)
{
    TMemDataSet set;
    AddPatients(set);
    set.Open();
    TField &name = set.FieldByName("name");
    QList<bool> asked;
    name.OnGetText = [&](TField &sender, QString &text, bool displayText) {
        asked << displayText;
        text = "<" + sender.AsString() + ">";
    };
    QStringList written;
    name.OnSetText = [&](TField &sender, const QString &text) {
        written << text;
        sender.SetAsString(text.toUpper());
    };
    EXPECT_EQ(name.DisplayText(), "<Wang>");
    EXPECT_EQ(name.Text(), "<Wang>");
    EXPECT_EQ(asked, (QList<bool>{true, false}));
    set.Edit();
    name.SetText("qian");
    EXPECT_EQ(written, QStringList{"qian"});
    EXPECT_EQ(name.AsString(), "QIAN");
}

TEST(DataSetNavigation, CursorBoundsAndBookmarks)
{
    TMemDataSet set;
    AddPatients(set);
    set.Open();
    TField &id = set.FieldByName("id");
    EXPECT_EQ(set.RecordCount(), 3);
    EXPECT_EQ(set.RecNo(), 1);
    EXPECT_TRUE(set.Bof());
    EXPECT_EQ(set.MoveBy(5), 2);
    EXPECT_TRUE(set.Eof());
    EXPECT_EQ(id.AsInteger(), 3);
    set.Prior();
    EXPECT_FALSE(set.Eof());
    const TBookmark mark = set.GetBookmark();
    set.First();
    // Records inserted before the marked one move it; the mark still finds it.
    set.Insert();
    id.SetValue(9);
    set.Post();
    set.GotoBookmark(mark);
    EXPECT_EQ(id.AsInteger(), 2);
    EXPECT_EQ(set.RecNo(), 3);
    set.Delete();
    EXPECT_FALSE(set.BookmarkValid(mark));
    EXPECT_THROW(set.GotoBookmark(mark), EDatabaseError);
    EXPECT_TRUE(set.Locate("name", {"zhao"}) == false);
    EXPECT_TRUE(set.Locate("name", {"Zhao"}));
    EXPECT_EQ(id.AsInteger(), 3);
    EXPECT_EQ(set.Lookup("id", {1}, "name"), QVariant("Wang"));
}

TEST(DataSetNavigation, OnlyAMovePastAnEndHitsIt)
{
    struct Case
    {
        const char *name;
        int from;
        int distance;
        int moved;
        bool bof;
        bool eof;
    };
    const Case cases[] = {
        {"onto exactly the last record", 1, 2, 2, false, false},
        {"one past the last", 1, 3, 2, false, true},
        {"on from the last", 3, 1, 0, false, true},
        {"onto exactly the first record", 3, -2, -2, false, false},
        {"one before the first", 3, -3, -2, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TMemDataSet set;
        AddPatients(set);
        set.Open();
        set.SetRecNo(c.from);
        EXPECT_EQ(set.MoveBy(c.distance), c.moved);
        EXPECT_EQ(set.RecNo(), c.from + c.moved);
        EXPECT_EQ(set.Bof(), c.bof);
        EXPECT_EQ(set.Eof(), c.eof);
    }
}

TEST(DataSetNavigation, UnidirectionalDataSetsOnlyGoForward)
{
    TMemDataSet set;
    AddPatients(set);
    set.SetUnidirectional(true);
    set.Open();
    set.Next();
    EXPECT_THROW(set.Prior(), EDatabaseError);
    EXPECT_THROW(set.First(), EDatabaseError);
    EXPECT_EQ(set.RecNo(), 2);
}

TEST(DataSetEditing, NotificationsArriveInTheirOrder)
{
    TMemDataSet set;
    AddPatients(set);
    TDataSource source(&set);
    RecordingLink link;
    link.SetDataSource(&source);
    set.Open();
    set.Next();
    set.Edit();
    set.FieldByName("age").SetValue(32);
    set.Post();
    set.Append();
    set.Cancel();
    set.Close();
    EXPECT_EQ(link.Heard, (QStringList{"active", "scrolled 1", "editing", "record -", "record age", "update",
                                       "browsing", "changed", "editing", "changed", "browsing", "changed",
                                       "inactive"}));
    EXPECT_EQ(set.TableValue(1, "age"), QVariant(32));
}

TEST(DataSetEditing, InsertAndAppendPlaceTheNewRecord)
{
    TMemDataSet set;
    AddPatients(set);
    set.Open();
    set.Next();
    set.Insert();
    EXPECT_EQ(set.RecordCount(), 3);
    EXPECT_EQ(set.ViewRecordCount(), 4);
    EXPECT_EQ(set.CurrentIndex(), 1);
    set.FieldByName("name").SetValue("Sun");
    EXPECT_EQ(Column(set, "name"), (QStringList{"Wang", "Sun", "Li", "Zhao"}));
    set.Post();
    EXPECT_EQ(set.RecordCount(), 4);
    set.Append();
    EXPECT_EQ(set.CurrentIndex(), 4);
    EXPECT_FALSE(set.Modified());
    // Moving away from an unchanged new record drops it.
    set.First();
    EXPECT_EQ(set.RecordCount(), 4);
    EXPECT_EQ(set.TableRowCount(), 4);
    set.Last();
    set.Delete();
    EXPECT_EQ(Column(set, "name"), (QStringList{"Wang", "Sun", "Li"}));
    EXPECT_EQ(set.CurrentIndex(), 2);
}

TEST(DataSetEditing, RefusedPostKeepsTheEditAndTheStoredRecord)
{
    TMemDataSet set;
    AddPatients(set);
    set.FieldByName("name").SetRequired(true);
    set.Validator = [](const TMemDataSet &, const TRecordBuffer &record) {
        if (record.Values[2].toInt() < 0)
            throw EDatabaseError("CHECK constraint failed: age >= 0");
    };
    set.Open();
    set.Edit();
    set.FieldByName("age").SetValue(-1);
    set.FieldByName("name").SetValue("Qian");
    try {
        set.Post();
        FAIL() << "the post was taken";
    } catch (const EDatabaseError &error) {
        EXPECT_EQ(error.Message(), "CHECK constraint failed: age >= 0");
    }
    EXPECT_EQ(set.State(), TDataSetState::dsEdit);
    EXPECT_EQ(set.FieldByName("name").AsString(), "Qian");
    EXPECT_EQ(set.TableValue(0, "age"), QVariant(40));
    set.FieldByName("name").Clear();
    set.FieldByName("age").SetValue(41);
    EXPECT_THROW(set.Post(), EDatabaseError);
    set.FieldByName("name").SetValue("Qian");
    set.Post();
    EXPECT_EQ(set.TableValue(0, "age"), QVariant(41));
    EXPECT_EQ(set.TableValue(0, "name"), QVariant("Qian"));
}

TEST(DataSetEditing, PostErrorHandlerRetriesOrAborts)
{
    TMemDataSet set;
    AddPatients(set);
    int refusals = 1;
    set.Validator = [&](const TMemDataSet &, const TRecordBuffer &) {
        if (refusals-- > 0)
            throw EDatabaseError("database is locked");
    };
    QList<TDataAction> answers{TDataAction::daRetry};
    set.OnPostError = [&](TDataSet &, const EDatabaseError &, TDataAction &action) { action = answers.takeFirst(); };
    set.Open();
    set.Edit();
    set.FieldByName("age").SetValue(50);
    set.Post();
    EXPECT_EQ(set.TableValue(0, "age"), QVariant(50));
    refusals = 1;
    answers = {TDataAction::daAbort};
    set.Edit();
    set.FieldByName("age").SetValue(51);
    EXPECT_THROW(set.Post(), EAbort);
    EXPECT_EQ(set.State(), TDataSetState::dsEdit);
}

TEST(DataSetEditing, ReadOnlyDataSetsAndFieldsRefuseWrites)
{
    TMemDataSet set;
    AddPatients(set);
    set.FieldByName("id").SetReadOnly(true);
    set.Open();
    EXPECT_THROW(set.FieldByName("age").SetValue(1), EDatabaseError);
    set.Edit();
    EXPECT_THROW(set.FieldByName("id").SetValue(5), EDatabaseError);
    EXPECT_FALSE(set.FieldByName("id").CanModify());
    set.Cancel();
    set.SetReadOnly(true);
    EXPECT_THROW(set.Edit(), EDatabaseError);
    EXPECT_FALSE(set.FieldByName("age").CanModify());
}

TEST(DataSetNotifications, DisabledControlsHearOneChangeAtTheEnd)
{
    TMemDataSet set;
    AddPatients(set);
    TDataSource source(&set);
    RecordingLink link;
    link.SetDataSource(&source);
    set.Open();
    link.Heard.clear();
    set.DisableControls();
    set.Next();
    set.Edit();
    set.FieldByName("age").SetValue(9);
    set.Post();
    set.Last();
    EXPECT_EQ(link.Heard, QStringList{"update"});
    set.EnableControls();
    EXPECT_EQ(link.Heard, (QStringList{"update", "changed"}));
}

TEST(DataSetNotifications, LinksFollowTheirSourceAndDataSet)
{
    auto set = std::make_unique<TMemDataSet>();
    AddPatients(*set);
    set->Open();
    auto source = std::make_unique<TDataSource>(set.get());
    RecordingLink first;
    RecordingLink second;
    first.SetDataSource(source.get());
    second.SetDataSource(source.get());
    // A link taken off the source while another one is told hears nothing more.
    first.OnScrolled = [&] { second.SetDataSource(nullptr); };
    set->Next();
    EXPECT_EQ(first.Heard, (QStringList{"active", "scrolled 1"}));
    EXPECT_EQ(second.Heard, (QStringList{"active", "inactive"}));
    source->SetEnabled(false);
    EXPECT_FALSE(first.Active());
    source->SetEnabled(true);
    set.reset();
    EXPECT_EQ(first.Heard.last(), "inactive");
    EXPECT_EQ(source->DataSet(), nullptr);
    RecordingLink third;
    third.SetDataSource(source.get());
    source.reset();
    EXPECT_EQ(third.DataSource(), nullptr);
}

TEST(DataSetNotifications, FocusControlReachesTheLinks)
{
    TMemDataSet set;
    AddPatients(set);
    TDataSource source(&set);
    RecordingLink link;
    link.SetDataSource(&source);
    set.Open();
    set.FieldByName("age").FocusControl();
    EXPECT_EQ(link.Heard.last(), "focus age");
}

TEST(DataSetFields, CalculatedAndLookupFields)
{
    TMemDataSet wards;
    wards.AddField("code", ftString);
    wards.AddField("title", ftString);
    wards.AppendRow({"A", "内科"});
    wards.AppendRow({"B", "外科"});
    wards.Open();

    TMemDataSet set;
    AddPatients(set);
    set.AddField("ward", ftString);
    set.AddField("decade", ftInteger, 0, TFieldKind::fkCalculated);
    TField &wardTitle = set.AddField("wardTitle", ftString, 0, TFieldKind::fkLookup);
    wardTitle.SetLookupDataSet(&wards);
    wardTitle.SetKeyFields("ward");
    wardTitle.SetLookupKeyFields("code");
    wardTitle.SetLookupResultField("title");
    set.OnCalcFields = [](TDataSet &ds) {
        ds.FieldByName("decade").SetValue(ds.FieldByName("age").AsInteger() / 10);
    };
    set.Open();
    set.Edit();
    set.FieldByName("ward").SetValue("B");
    set.Post();
    EXPECT_EQ(set.FieldByName("decade").AsInteger(), 4);
    EXPECT_EQ(set.ValueAt(2, set.FieldByName("decade")), QVariant(5));
    EXPECT_EQ(wardTitle.AsString(), "外科");
    EXPECT_FALSE(set.FieldByName("decade").CanModify());
    EXPECT_TRUE(wardTitle.CanModify());
    // Writing a lookup value writes the key of the record that shows it.
    set.Edit();
    wardTitle.SetValue("内科");
    EXPECT_EQ(set.FieldByName("ward").AsString(), "A");
    EXPECT_THROW(wardTitle.SetValue("儿科"), EDatabaseError);
}

TEST(DataSetLinks, WindowOfBufferedRecords)
{
    TMemDataSet set;
    set.AddField("n", ftInteger);
    for (int i = 0; i < 10; ++i)
        set.AppendRow({i});
    TDataSource source(&set);
    RecordingLink link;
    link.SetDataSource(&source);
    set.Open();
    link.SetBufferCount(4);
    set.MoveBy(6);
    EXPECT_EQ(link.FirstRecord(), 3);
    EXPECT_EQ(link.ActiveRecord(), 3);
    EXPECT_EQ(link.RecordCount(), 4);
    // Another record of the window becomes the one fields read; the cursor stays.
    link.SetActiveRecord(0);
    EXPECT_EQ(set.FieldByName("n").AsInteger(), 3);
    EXPECT_EQ(set.RecNo(), 7);
    link.SetActiveRecord(3);
    EXPECT_EQ(set.FieldByName("n").AsInteger(), 6);
    link.SetBufferCount(20);
    EXPECT_EQ(link.FirstRecord(), 0);
    EXPECT_EQ(link.ActiveRecord(), 6);
    {
        TRecordVisit visit(set, 9);
        EXPECT_EQ(set.FieldByName("n").AsInteger(), 9);
    }
    EXPECT_EQ(set.FieldByName("n").AsInteger(), 6);
}

TEST(DataSetFields, DatabaseValuesAreStoredAsTheFieldNormalisesThem)
{
    struct Case
    {
        TFieldType Type;
        QVariant Raw;
    };
    const Case cases[] = {
        {ftString, QString("病人1")}, {ftString, QString()},          {ftString, QVariant()},
        {ftString, QByteArray("x")},  {ftMemo, QString("复查")},      {ftInteger, qlonglong(5)},
        {ftInteger, 7},               {ftInteger, qlonglong(1) << 33}, {ftInteger, QString("12")},
        {ftInteger, 2.6},             {ftSmallint, qlonglong(-3)},    {ftLargeint, qlonglong(1) << 40},
        {ftFloat, 2.5},               {ftFloat, qlonglong(3)},        {ftFloat, QString("x")},
        {ftCurrency, 1.25},           {ftDate, QString("2024-05-01")}, {ftDate, QString("05/01/2024")},
        {ftBoolean, qlonglong(1)},
        // Dates as a database without a date type keeps them: ISO text, with
        // a time after it, not a date, null.
        {ftDate, QString("2024-05-01 08:30:00")}, {ftDate, QString("2023-02-30")}, {ftDate, QString("2024-5-01")},
        {ftDate, QString("2024-05-0x")}, {ftDate, QString("2024/05/01")}, {ftDate, QString()},
        {ftDate, QVariant(QMetaType::fromType<QString>())}, {ftDate, QDate(2024, 5, 1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.Raw.typeName() ? c.Raw.typeName() : "invalid") + " " + c.Raw.toString().toStdString());
        TMemDataSet set;
        const TField &field = set.AddField("f", c.Type);
        TRecordTable direct;
        TRecordTable normalised;
        for (TRecordTable *table : {&direct, &normalised}) {
            table->Reset({c.Type});
            table->Append(1);
        }
        direct.SetRawValue(0, 0, field, c.Raw);
        normalised.SetValue(0, 0, field.Normalized(c.Raw));
        const QVariant got = direct.Value(0, 0);
        const QVariant wanted = normalised.Value(0, 0);
        EXPECT_EQ(got.isValid(), wanted.isValid());
        EXPECT_EQ(got.typeId(), wanted.typeId());
        EXPECT_EQ(got, wanted);
    }
}

TEST(DataSetFields, RepeatedDatabaseTextsShareOneString)
{
    TMemDataSet set;
    const TField &ward = set.AddField("ward", ftString);
    const TField &name = set.AddField("name", ftString);
    TRecordTable table;
    table.Reset({ftString, ftString});
    const int records = 600;
    for (int i = 0; i < records; ++i) {
        table.Append(quint64(i + 1));
        // Texts made afresh each time, as a database hands them over.
        table.SetRawValue(i, 0, ward, QString(i % 3 == 0 ? "A" : "B").append(QString()));
        table.SetRawValue(i, 1, name, QStringLiteral("病人%1").arg(i));
    }
    const auto data = [&](int index, int slot) { return table.Value(index, slot).toString().constData(); };
    for (int i = 0; i < records; ++i) {
        ASSERT_EQ(table.Value(i, 0).toString(), i % 3 == 0 ? "A" : "B");
        ASSERT_EQ(table.Value(i, 1).toString(), QStringLiteral("病人%1").arg(i));
    }
    EXPECT_EQ(data(3, 0), data(597, 0)) << "one A";
    EXPECT_EQ(data(1, 0), data(598, 0)) << "one B";
    EXPECT_NE(data(1, 0), data(3, 0));
}
