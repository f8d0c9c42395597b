// The values of legacy ".xls" workbooks, through libfreexl: numbers,
// texts and dates (as "yyyy-mm-dd", times as "hh:mm:ss"); no formats,
// formulas, merges or comments.

#include <QFile>

#include <freexl.h>

#include "platform/Exception.h"
#include "services/workbook/WorkbookReader_p.h"

namespace {

class TFreeXl
{
public:
    explicit TFreeXl(const QString &fileName)
    {
        const int result = freexl_open(QFile::encodeName(fileName).constData(), &m_handle);
        if (result != FREEXL_OK) {
            m_handle = nullptr;
            throw EReadError(QStringLiteral("文件“%1”不是能读入的工作簿（%2）").arg(fileName).arg(result));
        }
    }
    ~TFreeXl()
    {
        if (m_handle)
            freexl_close(m_handle);
    }
    const void *Handle() const { return m_handle; }

private:
    const void *m_handle = nullptr;
};

} // namespace

void ReadXlsBook(const QString &fileName, TReadBookData &book)
{
    TFreeXl xls(fileName);
    unsigned int sheetCount = 0;
    if (freexl_get_info(xls.Handle(), FREEXL_BIFF_SHEET_COUNT, &sheetCount) != FREEXL_OK)
        throw EReadError(QStringLiteral("文件“%1”不是能读入的工作簿").arg(fileName));
    sheetCount = std::min(sheetCount, 65535u);
    for (unsigned short index = 0; index < sheetCount; ++index) {
        auto sheet = std::make_unique<TReadSheetData>();
        const char *name = nullptr;
        if (freexl_get_worksheet_name(xls.Handle(), index, &name) == FREEXL_OK && name)
            sheet->Name = QString::fromUtf8(name);
        unsigned int rows = 0;
        unsigned short cols = 0;
        if (freexl_select_active_worksheet(xls.Handle(), index) != FREEXL_OK ||
            freexl_worksheet_dimensions(xls.Handle(), &rows, &cols) != FREEXL_OK) {
            sheet->Damaged = true;
            book.Damaged = true;
        } else {
            bool full = false;
            for (unsigned int r = 0; r < rows && r < 1048576 && !full; ++r) {
                for (unsigned short c = 0; c < cols && c < 16384 && !full; ++c) {
                    FreeXL_CellValue value;
                    if (freexl_get_cell_value(xls.Handle(), r, c, &value) != FREEXL_OK)
                        continue;
                    TReadCell cell;
                    cell.Row = r;
                    cell.Col = c;
                    switch (value.type) {
                    case FREEXL_CELL_INT:
                        cell.Kind = TReadKind::Number;
                        cell.Number = value.value.int_value;
                        break;
                    case FREEXL_CELL_DOUBLE:
                        cell.Kind = TReadKind::Number;
                        cell.Number = value.value.double_value;
                        break;
                    case FREEXL_CELL_TEXT:
                    case FREEXL_CELL_SST_TEXT:
                    case FREEXL_CELL_DATE:
                    case FREEXL_CELL_DATETIME:
                    case FREEXL_CELL_TIME:
                        if (!value.value.text_value)
                            continue;
                        cell.Kind = TReadKind::String;
                        cell.Str = qint32(sheet->Strings.size());
                        sheet->Strings.push_back(QString::fromUtf8(value.value.text_value));
                        break;
                    default:
                        continue;
                    }
                    if (!sheet->AddCell(cell)) {
                        // As many cells as a sheet may hold: the rest is left.
                        sheet->Damaged = true;
                        book.Damaged = true;
                        full = true;
                    }
                }
            }
            sheet->FinishCells();
        }
        sheet->ComputeUsedRange(book.Styles);
        book.SheetRefs.push_back(TSheetRef{sheet->Name, QString()});
        book.LegacySheets.push_back(std::move(sheet));
    }
}
