/*
 * Puts a bound, editable sheet over a SQLite table, types a value that cannot be kept, and checks
 * that exactly one message box tells why. Each case builds its own database, dataset and sheet, so
 * the row deleted in one case is there again in the next.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "DatabaseServers.h"
#include "platform/data/DataSource.h"
#include "platform/Prompts.h"
#include "services/dataset/DataSetBinding.h"
#include "services/dataset/GridControlBinding.h"
#include "services/dataset/SqlConnection.h"
#include "services/dataset/SqlDataSet.h"
#include "sheet/VorGrids.h"
#include "sheet/interaction_support.h"

// What the dataset layer refuses while a user types into a bound sheet
// reaches a message box, in the program's language.
TEST(DataSetMessages, RefusalsMetWhileTypingAreToldInChinese)
{
    // The two cases fail for different reasons: 33 is a valid age, so only the vanished record can
    // stop it, while "old" is no integer and is refused with the database untouched.
    const struct
    {
        const char *Typed;
        const char *Meanwhile; // what another user does to the database before the record is posted
        const char *Told;
    } cases[] = {
        {"33", "DELETE FROM patients WHERE name = 'P2'", "找不到记录，或记录已被其他用户修改"},
        {"old", nullptr, "“old”不是有效的整数"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Typed);
        QTemporaryDir folder;
        const TTestDatabase database = SqliteDatabase(folder, "clinic");
        TSqlConnection connection(database.Settings);
        connection.Open();
        connection.Execute("CREATE TABLE patients (id INTEGER PRIMARY KEY, name VARCHAR(20), age INTEGER)");
        for (int i = 1; i <= 3; ++i)
            connection.Execute("INSERT INTO patients (name, age) VALUES (?, ?)", {QString("P%1").arg(i), 10 * i});

        // Declared before the grid, so it is destroyed after it.
        ScriptedPrompts prompts;
        TVorGrid grid;
        grid.SetCols(2);
        grid.SetRows(4);
        grid.SetTitleRows(1);
        grid.SetFooterRows(1);
        grid.GetColumn(0)->SetFieldName("name");
        grid.GetColumn(1)->SetFieldName("age");
        TVorGridOptions options = WithOption(grid.GetOptions(), vgoAlwaysShowEditor, false);
        grid.SetOptions(WithOption(options, vgoEditing, true));
        TSqlDataSet patients{connection};
        patients.SetTableName("patients");
        TDataSource source{&patients};
        TDataSetBinding &binding = BindGridControl(grid);
        binding.SetDataSource(&source);
        patients.Open();
        Interaction::ShowActive(grid, QSize(400, 300));

        // Row 0 is the title, so row 2 shows P2, the record the first case deletes, and column 1
        // is its age.
        grid.SetCurrentCell(2, 1);
        Interaction::Type(grid, QString::fromUtf8(c.Typed));
        if (c.Meanwhile)
            connection.Execute(QString::fromUtf8(c.Meanwhile));
        // Down leaves the edited row, which is what brings the typed text to the dataset.
        Interaction::Key(grid, Qt::Key_Down);
        ASSERT_EQ(prompts.CallCount(), 1);
        EXPECT_EQ(prompts.LastCall().Text, QString::fromUtf8(c.Told));
    }
}
