// Copy and paste: the three clipboard forms of one copy, the private cell
// block and its refusal of damaged blocks, pasting text split into cells, and
// the text forms through LibreOffice and back.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QtEndian>
#include <QtTest/QTest>

#include <map>

#include "model/VorColumn.h"
#include "platform/Clipboard.h"
#include "services/ServiceSheets.h"
#include "services/clipboard/CellBlock.h"
#include "services/clipboard/ClipboardText.h"
#include "services/clipboard/GridClipboard.h"
#include "sheet/GridEditing.h"
#include "sheet/InplaceEditor.h"
#include "sheet/interaction_support.h"
#include "support/GridConsistency.h"

namespace {

class ClipboardTest : public ::testing::Test
{
protected:
    void SetUp() override { QGuiApplication::clipboard()->clear(); }
    void TearDown() override { QGuiApplication::clipboard()->clear(); }

    static QString CsvText()
    {
        const QByteArray bytes = Clipboard::Data(QStringLiteral("CSV"));
        return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2);
    }
    // Puts text on the clipboard as another program would (no "CSV").
    static void ForeignText(const QString &text)
    {
        auto *data = new QMimeData;
        data->setText(text);
        QGuiApplication::clipboard()->setMimeData(data);
    }
    static void Paste(TVorGrid &grid, int row, int col)
    {
        grid.SetCurrentCellQuiet(row, col);
        TGridClipboard(grid).PasteFromClipboard(false);
    }
};

QList<QStringList> Rows(const TSheetModel &sheet)
{
    QList<QStringList> rows;
    for (int row = 0; row < sheet.GetRows(); ++row) {
        QStringList cells;
        for (int col = 0; col < sheet.GetCols(); ++col)
            cells.append(sheet.GetCell(row, col) ? sheet.GetCell(row, col)->GetText() : QString());
        rows.append(cells);
    }
    return rows;
}

QByteArray Block(qint32 top, qint32 left, qint32 bottom, qint32 right, const QList<QByteArray> &records)
{
    QByteArray block("Cells");
    for (qint32 v : {top, left, bottom, right}) {
        char bytes[4];
        qToLittleEndian(v, bytes);
        block.append(bytes, 4);
    }
    for (const QByteArray &record : records) {
        char bytes[4];
        qToLittleEndian(qint32(record.size()), bytes);
        block.append(bytes, 4);
        block.append(record);
    }
    return block;
}

// A block header claiming rows x cols cells, then their records: `records`
// at the indexes given (row * cols + col), empty ones (length 0) elsewhere.
QByteArray ClaimingBlock(qint32 rows, qint32 cols, const std::map<qint64, QByteArray> &records)
{
    QByteArray block = Block(0, 0, rows - 1, cols - 1, {});
    qint64 next = 0;
    for (const auto &[index, record] : records) {
        block.append(QByteArray((index - next) * 4, '\0'));
        char bytes[4];
        qToLittleEndian(qint32(record.size()), bytes);
        block.append(bytes, 4);
        block.append(record);
        next = index + 1;
    }
    block.append(QByteArray((qint64(rows) * cols - next) * 4, '\0'));
    return block;
}

// A line of /proc/self/status in kilobytes ("VmRSS", "VmHWM"); -1 without it.
long long StatusKilobytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(QByteArray(field).append(':')))
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Starts the peak of resident memory afresh; false where the kernel does not
// offer it.
bool ResetResidentPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

} // namespace

TEST_F(ClipboardTest, OneCopyPutsTextCsvAndTheCellBlock)
{
    auto grid = MakeListSheet(4, 4);
    TSheetModel &sheet = grid->Model();
    FillColumn(sheet, 1, {"a", "张三"}, 1);
    FillColumn(sheet, 2, {"17\" monitor"}, 1);
    FillColumn(sheet, 3, {"x,y", "😀ğ"}, 1);
    sheet.Events().OnGetText = [](TObject *, int row, int col, QString &text) {
        if (row == 2 && col == 2)
            text = QStringLiteral("given");
    };
    grid->SetSelectionQuiet(TGridRange{1, 1, 2, 3});
    ASSERT_TRUE(TGridClipboard(*grid).CopyToClipboard());
    EXPECT_EQ(Clipboard::Text(), QStringLiteral("a\t17\" monitor\tx,y\r\n张三\tgiven\t😀ğ\r\n"));
    // Characters that code page 936 lacks stay as they are.
    EXPECT_EQ(CsvText(), QStringLiteral("\"a\",\"17\"\" monitor\",\"x,y\"\r\n\"张三\",\"given\",\"😀ğ\"\r\n"));
    const QByteArray block = Clipboard::Data(QStringLiteral("VorGridFormat"));
    ASSERT_GT(block.size(), 21);
    EXPECT_TRUE(block.startsWith("Cells"));
    EXPECT_EQ(qFromLittleEndian<qint32>(block.constData() + 5), 1);
    EXPECT_EQ(qFromLittleEndian<qint32>(block.constData() + 9), 1);
    EXPECT_EQ(qFromLittleEndian<qint32>(block.constData() + 13), 2);
    EXPECT_EQ(qFromLittleEndian<qint32>(block.constData() + 17), 3);
    int records = 0;
    for (qsizetype at = 21; at + 4 <= block.size(); ++records)
        at += 4 + qFromLittleEndian<qint32>(block.constData() + at);
    EXPECT_EQ(records, 6);
    EXPECT_TRUE(sheet.GetCell(2, 2) != nullptr) << "the block gave the empty slot a cell";
}

TEST_F(ClipboardTest, WithoutASelectionTheCurrentCellOrItsMergeMasterIsCopied)
{
    auto grid = MakeListSheet(4, 4);
    TSheetModel &sheet = grid->Model();
    sheet.EnsureCell(1, 1)->SetText(QStringLiteral("master"));
    sheet.EnsureCell(1, 1)->SetCols(2);
    grid->SetCurrentCellQuiet(1, 2);
    ASSERT_TRUE(TGridClipboard(*grid).CopyToClipboard());
    EXPECT_EQ(Clipboard::Text(), QStringLiteral("master\r\n"));
    const QByteArray block = Clipboard::Data(QStringLiteral("VorGridFormat"));
    EXPECT_EQ(qFromLittleEndian<qint32>(block.constData() + 9), 1) << "column of the master";
}

TEST_F(ClipboardTest, PastingTheBlockIntoAnotherSheetKeepsTheLook)
{
    auto source = MakeListSheet(3, 3);
    TSheetModel &from = source->Model();
    TCellInfo *cell = from.EnsureCell(0, 0);
    cell->SetText(QStringLiteral("标题"));
    FontData font = cell->GetFont();
    font.Size = 14;
    font.Style = fsBold;
    cell->SetFont(font);
    cell->SetBottomFrame(true);
    cell->SetCols(2);
    from.SetColWidth(0, 90);
    from.SetRowHeight(0, 30);
    from.EnsureCell(1, 2)->SetText(QStringLiteral("右下"));
    source->SetSelectionQuiet(TGridRange{0, 0, 1, 2});
    ASSERT_TRUE(TGridClipboard(*source).CopyToClipboard());

    auto target = MakeListSheet(5, 5);
    TSheetModel &to = target->Model();
    Paste(*target, 2, 1);
    const TCellInfo *pasted = to.GetCell(2, 1);
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->GetText(), QStringLiteral("标题"));
    EXPECT_EQ(pasted->OwnFont() ? pasted->OwnFont()->Size : 0, 14);
    EXPECT_TRUE(pasted->OwnFont() && pasted->OwnFont()->IsBold());
    EXPECT_TRUE(pasted->GetBottomFrame());
    EXPECT_EQ(pasted->GetCols(), 2);
    EXPECT_EQ(to.GetCell(2, 2)->GetMergeMasterCol(), 1);
    EXPECT_EQ(to.ColWidth(1), 90);
    EXPECT_EQ(to.RowHeight(2), 30);
    EXPECT_EQ(to.GetCell(3, 3)->GetText(), QStringLiteral("右下"));
    ExpectConsistent(*target);

    // Values only: the texts, nothing of the look.
    auto plain = MakeListSheet(5, 5);
    plain->SetCurrentCellQuiet(0, 0);
    TGridClipboard(*plain).PasteFromClipboard(true);
    EXPECT_EQ(plain->Model().GetCell(0, 0)->GetText(), QStringLiteral("标题"));
    EXPECT_EQ(plain->Model().GetCell(0, 0)->GetCols(), 1);
    EXPECT_EQ(plain->Model().ColWidth(0), plain->Model().ColWidth(4));
}

TEST_F(ClipboardTest, ABlockAtTheLastColumnWritesWhatFits)
{
    auto source = MakeListSheet(3, 3);
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row)
            source->Model().EnsureCell(row, col)->SetText(QString::number(row) + QChar(u'a' + col));
    source->SetSelectionQuiet(TGridRange{0, 0, 2, 2});
    TGridClipboard(*source).CopyToClipboard();
    auto target = MakeListSheet(4, 4);
    Paste(*target, 1, 3);
    EXPECT_EQ(ColumnTexts(target->Model(), 3), (QStringList{"", "0a", "1a", "2a"}));
    EXPECT_EQ(ColumnTexts(target->Model(), 2), (QStringList{"", "", "", ""}));
}

TEST_F(ClipboardTest, DamagedBlocksAreRefusedWhole)
{
    auto source = MakeListSheet(2, 2);
    FillColumn(source->Model(), 0, {"x", "y"});
    const QByteArray good = SaveCellBlock(source->Model(), 0, 0, 1, 2);
    ASSERT_FALSE(good.isEmpty());
    const qint32 firstLength = qFromLittleEndian<qint32>(good.constData() + 21);
    const QByteArray firstRecord = good.mid(25, firstLength);
    struct Case
    {
        const char *Name;
        QByteArray Block;
    };
    const QList<Case> cases = {
        {"cut in the last record", good.left(good.size() - 3)},
        {"cut after the rectangle", good.left(21)},
        {"a rectangle cut short", good.left(15)},
        {"another tag", "Celle" + good.mid(5)},
        {"more cells than bytes", Block(0, 0, 1000, 1000, {firstRecord})},
        {"a huge rectangle", Block(INT_MIN, INT_MIN, INT_MAX, INT_MAX, {firstRecord})},
        {"a length past the end", Block(0, 0, 0, 1, {firstRecord, QByteArray()}).left(25 + firstLength) +
                                      QByteArray("\xff\xff\xff\x7f", 4)},
        {"an upside-down rectangle", Block(5, 0, 4, 0, {firstRecord})},
        // Bytes enough for the four length fields, but the records after the
        // first are missing.
        {"records missing after the first", Block(0, 0, 1, 1, {firstRecord})},
    };
    for (const Case &c : cases) {
        auto target = MakeListSheet(4, 4);
        TSheetModel &sheet = target->Model();
        FillColumn(sheet, 0, {"keep", "these"});
        const QByteArray before = target->SaveToBytes(false);
        EXPECT_FALSE(LoadCellBlock(sheet, c.Block, 0, 0, true, false)) << c.Name;
        EXPECT_EQ(target->SaveToBytes(false), before) << c.Name;
    }
    auto target = MakeListSheet(4, 4);
    EXPECT_TRUE(LoadCellBlock(target->Model(), good, 0, 0, true, false));
    EXPECT_EQ(ColumnTexts(target->Model(), 0), (QStringList{"x", "y", "", ""}));
}

// What a paste keeps follows what lands, not what the block claims: 40 MB
// of empty records claiming 10,000 x 1,000 cells, a record among them where
// the 12 x 12 sheet takes it and others where it does not, lands its two
// cells and grows the resident memory by little while it is read (kept
// whole, its index alone took 160 MB). Every record is still checked: the
// same block with its last length reaching past its end is refused whole.
TEST_F(ClipboardTest, ABlockClaimingFarMoreThanLandsCostsWhatLands)
{
    auto source = MakeListSheet(1, 1);
    FillColumn(source->Model(), 0, {"x"});
    const QByteArray record = SaveCellBlock(source->Model(), 0, 0, 1, 1).mid(25);
    constexpr qint32 Rows = 10000;
    constexpr qint32 Cols = 1000;
    const std::map<qint64, QByteArray> records = {
        {0, record}, {500, record}, {11 * Cols + 11, record}, {11 * Cols + 12, record}, {5000 * Cols, record}};
    QByteArray block = ClaimingBlock(Rows, Cols, records);

    auto target = MakeListSheet(12, 12);
    if (!ResetResidentPeak())
        GTEST_SKIP() << "no resident peak to reset";
    const long long before = StatusKilobytes("VmRSS");
    ASSERT_TRUE(LoadCellBlock(target->Model(), block, 0, 0, true, false));
    const long long growth = StatusKilobytes("VmHWM") - before;
    EXPECT_LT(growth, 32 * 1024) << "kB";
    for (int row = 0; row < 12; ++row)
        for (int col = 0; col < 12; ++col)
            EXPECT_EQ(target->Model().GetCell(row, col) != nullptr, (row == 0 && col == 0) || (row == 11 && col == 11))
                << row << "," << col;
    EXPECT_EQ(target->Model().GetCell(11, 11)->GetText(), QStringLiteral("x"));

    qToLittleEndian(qint32(5), block.data() + block.size() - 4);
    auto refused = MakeListSheet(12, 12);
    EXPECT_FALSE(LoadCellBlock(refused->Model(), block, 0, 0, true, false));
    for (int row = 0; row < 12; ++row)
        for (int col = 0; col < 12; ++col)
            EXPECT_EQ(refused->Model().GetCell(row, col), nullptr) << row << "," << col;
}

TEST_F(ClipboardTest, PastedTextSplitsIntoCells)
{
    struct Case
    {
        const char *Text;
        QList<QStringList> Lines;
    };
    const QList<Case> cases = {
        {"a\tb\r\nc\td\r\n", {{"a", "b"}, {"c", "d"}}},
        {"a\tb\t", {{"a", "b"}}}, // a trailing TAB adds no cell
        {"a\t\tc", {{"a", "", "c"}}},
        {"\"x\ty\"\tz", {{"x\ty", "z"}}},              // a quoted TAB stays in its cell
        {"17\" monitor\t2", {{"17\" monitor", "2"}}}, // a quote inside a cell is text
        {"\"17\"\" monitor\"\t\"\"", {{"17\" monitor", ""}}},
        {"\"two\r\nlines\"\tb\r\nc", {{"two\r\nlines", "b"}, {"c"}}},
        {"a\nb\n", {{"a"}, {"b"}}}, // line ends of this platform
        {"a\r\n\r\nb", {{"a"}, {}, {"b"}}},
        {"x\ry", {{"x\ry"}}},
        {"", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SplitPastedText(QString::fromUtf8(c.Text)), c.Lines) << c.Text;
}

TEST_F(ClipboardTest, PastedTextFillsVisibleCellsFromTheCurrentOne)
{
    auto grid = MakeListSheet(5, 4);
    TSheetModel &sheet = grid->Model();
    sheet.SetColWidth(3, 0); // no column to show after it: the lines end there
    ForeignText(QStringLiteral("a\tb\tc\r\nd\te\r\nf"));
    Paste(*grid, 3, 1);
    EXPECT_EQ(Rows(sheet).mid(3), (QList<QStringList>{{"", "a", "b", ""}, {"", "d", "e", ""}}));

    // Past the last column the values have no place; past the last row
    // pasting stops.
    auto wide = MakeListSheet(2, 3);
    ForeignText(QStringLiteral("1\t2\t3\r\n4\t5\t6\r\n7\t8\t9"));
    Paste(*wide, 1, 1);
    EXPECT_EQ(Rows(wide->Model()), (QList<QStringList>{{"", "", ""}, {"", "1", "2"}}));

    // Without TAB and without "CSV" the text goes into the current cell whole.
    ForeignText(QStringLiteral("line one\r\nline two"));
    Paste(*grid, 0, 0);
    EXPECT_EQ(sheet.GetCell(0, 0)->GetText(), QStringLiteral("line one\r\nline two"));

    // Nothing without vgoEditing.
    grid->SetOptions(WithOption(grid->GetOptions(), vgoEditing, false));
    ForeignText(QStringLiteral("x\ty"));
    Paste(*grid, 0, 0);
    EXPECT_EQ(sheet.GetCell(0, 0)->GetText(), QStringLiteral("line one\r\nline two"));
}

// An editor opened on the current cell (a click on it, Enter, F2), on a
// sheet without a window's paste command: Ctrl+V there, before anything is
// typed, is the sheet's key, and a block lands in the cells. Once the user
// types, where the sheet takes no pasting by key, and for text without a
// TAB, the editor pastes the text itself.
TEST_F(ClipboardTest, CtrlVInAnEditorNothingWasTypedIntoPastesTheBlockIntoCells)
{
    enum class Then { Paste, TypeFirst, NoPasteKey, PlainText };
    const struct
    {
        const char *Name;
        Then Step;
        bool IntoCells;
    } cases[] = {
        {"nothing typed", Then::Paste, true},
        {"typed first", Then::TypeFirst, false},
        {"without vgoCanPaste", Then::NoPasteKey, false},
        {"text without a TAB", Then::PlainText, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        auto grid = std::make_unique<TVorGrid>();
        grid->SetCols(3);
        grid->SetRows(4);
        Interaction::ShowActive(*grid, QSize(400, 300));
        if (c.Step == Then::NoPasteKey)
            grid->SetOptions(WithOption(grid->GetOptions(), vgoCanPaste, false));
        ForeignText(c.Step == Then::PlainText ? QStringLiteral("a b") : QStringLiteral("a\tb\r\nc\td"));
        grid->SetCurrentRow(0);
        grid->SetCurrentCol(0);
        grid->BeginEditCurrentCell();
        IInplaceEditor *editor = grid->Editing().OpenEditor();
        ASSERT_TRUE(editor);
        if (c.Step == Then::TypeFirst)
            QTest::keyClick(editor->Widget(), Qt::Key_X);
        EXPECT_EQ(grid->PasteKeyLeavesEditor(), c.IntoCells);
        QTest::keyClick(editor->Widget(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(grid->GetEditorMode(), !c.IntoCells);
        if (c.IntoCells) {
            EXPECT_EQ(Rows(grid->Model()).mid(0, 2), (QList<QStringList>{{"a", "b", ""}, {"c", "d", ""}}));
        } else {
            EXPECT_TRUE(editor->Text().contains(QLatin1Char('a'))) << editor->Text().toStdString();
            EXPECT_FALSE(grid->GetCell(0, 1) && !grid->GetCell(0, 1)->GetText().isEmpty());
        }
    }
}

// Copied cells go to LibreOffice Calc and come back through both text forms:
// each form is imported as a spreadsheet and exported again as TAB-separated
// text, which is pasted into a fresh sheet.
TEST_F(ClipboardTest, TextFormsSurviveLibreOfficeAndBack)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    auto source = MakeListSheet(3, 4);
    TSheetModel &sheet = source->Model();
    const QList<QStringList> cells = {
        {"张三", "17\" monitor", "a,b", "x y"},
        {"", "3.5", "说\"引号\"", "Ω😀"},
        {"李四", "", "", "end"},
    };
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col)
            if (!cells[row][col].isEmpty())
                sheet.EnsureCell(row, col)->SetText(cells[row][col]);
    source->SetSelectionQuiet(TGridRange{0, 0, 2, 3});
    ASSERT_TRUE(TGridClipboard(*source).CopyToClipboard());
    const QString unicode = Clipboard::Text();
    const QByteArray csv = Clipboard::Data(QStringLiteral("CSV"));

    const auto throughCalc = [&](const QString &name, const QByteArray &bytes, const QString &importOptions) {
        const QString in = dir.filePath(name + QStringLiteral(".csv"));
        QFile file(in);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        const QString outDir = dir.filePath(name + QStringLiteral("-back"));
        QProcess calc;
        calc.start(soffice, {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(dir.filePath("profile")).toString(),
                             QStringLiteral("--headless"), QStringLiteral("--infilter=CSV:") + importOptions,
                             QStringLiteral("--convert-to"),
                             QStringLiteral("csv:Text - txt - csv (StarCalc):9,34,76,1"), QStringLiteral("--outdir"),
                             outDir, in});
        EXPECT_TRUE(calc.waitForFinished(180000));
        QFile back(QDir(outDir).filePath(name + QStringLiteral(".csv")));
        EXPECT_TRUE(back.open(QIODevice::ReadOnly)) << name.toStdString();
        return QString::fromUtf8(back.readAll());
    };
    struct Form
    {
        const char *Name;
        QByteArray Bytes;
        const char *Import; // separator, text delimiter, character set, first line
    };
    const QList<Form> forms = {
        {"unicode", unicode.toUtf8(), "9,34,76,1"},
        {"csv", csv, "44,34,65535,1"},
    };
    for (const Form &form : forms) {
        const QString back = throughCalc(QString::fromLatin1(form.Name), form.Bytes, QString::fromLatin1(form.Import));
        auto target = MakeListSheet(3, 4);
        ForeignText(back);
        Paste(*target, 0, 0);
        EXPECT_EQ(Rows(target->Model()), cells) << form.Name << ":\n" << back.toStdString();
    }
}

// A formula evaluated before a paste reads the pasted cells afterwards, from
// foreign text, from the cell block, and as values only.
TEST_F(ClipboardTest, FormulasReadWhatWasPasted)
{
    auto source = MakeListSheet(2, 2);
    source->Model().EnsureCell(0, 0)->SetText(QStringLiteral("7"));
    source->Model().EnsureCell(1, 0)->SetText(QStringLiteral("8"));

    auto grid = MakeListSheet(4, 3);
    TSheetModel &sheet = grid->Model();
    sheet.SetOptions(WithOption(sheet.GetOptions(), vgoAutoCalFormula, true));
    sheet.EnsureCell(0, 0)->SetText(QStringLiteral("1"));
    sheet.EnsureCell(1, 0)->SetText(QStringLiteral("2"));
    TCellInfo &formula = *sheet.EnsureCell(0, 2);
    formula.SetText(QStringLiteral("=A1*10+A2"));
    ASSERT_EQ(formula.GetCellValue().AsDouble(), 12);

    ForeignText(QStringLiteral("3\tx\r\n4\ty"));
    Paste(*grid, 0, 0);
    sheet.RecalcFormulas(true);
    EXPECT_EQ(formula.GetCellValue().AsDouble(), 34);

    source->SetSelectionQuiet(TGridRange{0, 0, 1, 0});
    ASSERT_TRUE(TGridClipboard(*source).CopyToClipboard());
    Paste(*grid, 0, 0);
    sheet.RecalcFormulas(true);
    EXPECT_EQ(formula.GetCellValue().AsDouble(), 78);

    sheet.EnsureCell(0, 0)->SetText(QStringLiteral("5"));
    sheet.RecalcFormulas(true);
    grid->SetCurrentCellQuiet(0, 0);
    TGridClipboard(*grid).PasteFromClipboard(true);
    sheet.RecalcFormulas(true);
    EXPECT_EQ(formula.GetCellValue().AsDouble(), 78);
}
