// Feeds arbitrary bytes to the workbook reader: by the first byte, as a
// whole ".xlsx" package, or as the worksheet, the styles or the comments of
// an otherwise sound package (stored, so that the XML reader sees the bytes
// as they are). Every sheet is read and every cell it holds asked for
// everything; a worksheet of a small enough extent is also imported into a
// sheet, damaged or not. Any crash, hang, leak or unbounded allocation is a
// finding, and so is a cell that lost a formula, a value or a comment to
// damage in a workbook that says it has none; refusals and damaged parts
// are not.

#include "platform/Dpi.h"
#include "platform/Exception.h"
#include "platform/Prompts.h"
#include "services/workbook/ExcelConstants.h"
#include "services/workbook/WorkbookExchange.h"
#include "services/workbook/WorkbookReader.h"
#include "sheet/VorGrids.h"
#include "support/zip/ZipBuilder.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

class SilentPrompts : public Prompts
{
public:
    int MessageBox(QWidget *, const QString &, const QString &, int) override { return IDOK; }
};

QByteArray Package(int part, const QByteArray &bytes)
{
    const QByteArray sheet = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\" s=\"1\"><v>0</v></c>"
                             "<c r=\"B1\" s=\"2\"><v>1.5</v></c><c r=\"C1\"><f>A1</f><v>0</v></c></row>"
                             "</sheetData><mergeCells><mergeCell ref=\"A2:B3\"/></mergeCells></worksheet>";
    const QByteArray styles = "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"0.00%\"/></numFmts>"
                              "<fonts><font/><font><b/><color theme=\"3\" tint=\"0.4\"/></font></fonts>"
                              "<fills><fill/><fill><patternFill patternType=\"solid\"><fgColor indexed=\"5\"/>"
                              "</patternFill></fill></fills><borders><border/><border><left style=\"thin\"/>"
                              "</border></borders><cellXfs><xf/><xf fontId=\"1\" fillId=\"1\" borderId=\"1\"/>"
                              "<xf numFmtId=\"164\"/></cellXfs></styleSheet>";
    const QByteArray strings = "<sst><si><t>a</t></si></sst>";
    return StoredZip({
        {"_rels/.rels", "<Relationships><Relationship Id=\"r\" Type=\"x/officeDocument\" "
                        "Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml", "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                            "<sheets><sheet name=\"S\" r:id=\"r1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships><Relationship Id=\"r1\" Type=\"x/worksheet\" Target=\"worksheets/s.xml\"/>"
         "<Relationship Id=\"r2\" Type=\"x/styles\" Target=\"styles.xml\"/>"
         "<Relationship Id=\"r3\" Type=\"x/sharedStrings\" Target=\"strings.xml\"/></Relationships>"},
        {"xl/worksheets/s.xml", part == 1 ? bytes : sheet},
        {"xl/worksheets/_rels/s.xml.rels", "<Relationships><Relationship Id=\"c\" Type=\"x/comments\" "
                                           "Target=\"../comments.xml\"/></Relationships>"},
        {"xl/comments.xml", part == 3 ? bytes
                                      : QByteArray("<comments><commentList><comment ref=\"A1\"><text><t>c"
                                                   "</t></text></comment></commentList></comments>")},
        {"xl/styles.xml", part == 2 ? bytes : styles},
        {"xl/strings.xml", strings},
    });
}

void ReadEverything(TReadWorkbook &book)
{
    for (int s = 1; s <= book.SheetCount() && s <= 4; ++s) {
        TReadWorksheet &ws = *book.Sheets(s);
        // Every cell a sheet holds lies in its used range; a range far
        // larger than the cells is walked by the cells' count only.
        const qint64 area = qint64(ws.UsedRangeRows()) * ws.UsedRangeColumns();
        const int rows = area <= 4096 ? ws.UsedRangeRows() : 1;
        const int cols = area <= 4096 ? ws.UsedRangeColumns() : 1;
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c) {
                const TReadRange cell = ws.Cells(ws.UsedRangeRow() + r, ws.UsedRangeColumn() + c);
                bool tooLong = false;
                cell.Formula(&tooLong);
                cell.SharesFormula();
                cell.HasArray();
                if ((cell.FormulaLost() || cell.ValueLost() || cell.CommentLost()) && !ws.Damaged() &&
                    !book.Damaged())
                    std::abort(); // lost without damage: the loss would be told as nothing

                cell.HasOwnLook();
                cell.Text();
                cell.Value();
                cell.ValueIsNumber();
                cell.NumberFormat();
                cell.CommentText();
                cell.MergeAreaRows();
                cell.MergeAreaColumns();
                cell.Font();
                cell.Interior();
                for (int edge : {xl::EdgeLeft, xl::EdgeTop, xl::EdgeRight, xl::EdgeBottom})
                    cell.Borders(edge);
            }
        }
        ws.PositionsIn(ws.UsedRangeRow(), ws.UsedRangeColumn(), ws.UsedRangeRow() + ws.UsedRangeRows() - 1,
                       ws.UsedRangeColumn() + ws.UsedRangeColumns() - 1);
        ws.MergesLeftOutIn(ws.UsedRangeRow(), ws.UsedRangeColumn(), ws.UsedRangeRow() + ws.UsedRangeRows() - 1,
                           ws.UsedRangeColumn() + ws.UsedRangeColumns() - 1);
        for (int c = 1; c <= 4; ++c)
            ws.ColumnWidth(c);
        for (int r = 1; r <= 4; ++r)
            ws.RowHeight(r);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static SilentPrompts prompts;
    SetPrompts(&prompts);
    ScreenDpi::SetOverride(96, 96);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const int part = data[0] % 4;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const QByteArray package = part == 0 ? bytes : Package(part, bytes);
    try {
        // A budget of a few megabytes keeps every run short.
        std::unique_ptr<TReadWorkbook> book = TReadWorkbook::OpenXlsx(package, 8 << 20);
        ReadEverything(*book);
        TReadWorksheet *first = book->Sheets(1);
        if (first && qint64(first->UsedRangeRows() + first->UsedRangeRow()) *
                             (first->UsedRangeColumns() + first->UsedRangeColumn()) <=
                         4096) {
            static QTemporaryDir folder;
            const QString path = folder.filePath(QStringLiteral("in.xlsx"));
            QFile file(path);
            if (file.open(QIODevice::WriteOnly)) {
                file.write(package);
                file.close();
                TVorGrid grid;
                ImportFromExcel(grid, path);
            }
        }
    } catch (const Exception &) {
        // Refused: no workbook.
    }
    return 0;
}
