#include "services/workbook/WorkbookReader.h"

#include <QFile>

#include <algorithm>
#include <cmath>

#include "platform/Exception.h"
#include "platform/NumberText.h"
#include "services/workbook/ExcelConstants.h"
#include "services/workbook/WorkbookReader_p.h"

// --- styles

namespace {

const TReadXf DefaultXf;
const TReadFont DefaultFont{QStringLiteral("Calibri"), 11, clBlack, false, false, false, xl::UnderlineStyleNone};
const TReadFill DefaultFill;
const TReadBorders DefaultBorders;

} // namespace

const TReadXf &TReadStyles::Xf(quint32 index) const
{
    return index < Xfs.size() ? Xfs[index] : DefaultXf;
}

const TReadFont &TReadStyles::Font(int index) const
{
    return index >= 0 && size_t(index) < Fonts.size() ? Fonts[size_t(index)] : DefaultFont;
}

const TReadFill &TReadStyles::Fill(int index) const
{
    return index >= 0 && size_t(index) < Fills.size() ? Fills[size_t(index)] : DefaultFill;
}

const TReadBorders &TReadStyles::BordersOf(int index) const
{
    return index >= 0 && size_t(index) < Borders.size() ? Borders[size_t(index)] : DefaultBorders;
}

const TNumberFormat &TReadStyles::Format(int numFmtId) const
{
    auto found = m_formats.constFind(numFmtId);
    if (found != m_formats.constEnd())
        return *found;
    const auto code = NumFmtCodes.constFind(numFmtId);
    const QString text = code != NumFmtCodes.constEnd() ? *code : BuiltinNumberFormat(numFmtId);
    return *m_formats.insert(numFmtId, TNumberFormat(text));
}

// --- sheets

const TReadCell *TReadSheetData::Find(int row, int col) const
{
    if (row < 0 || col < 0 || row >= 1048576 || col >= 16384)
        return nullptr;
    const auto found = Index.constFind(CellKey(quint32(row), quint32(col)));
    return found == Index.constEnd() ? nullptr : &Cells[size_t(*found)];
}

const TReadMerge *TReadSheetData::MergeOf(int row, int col) const
{
    const auto found = MergeAt.constFind(CellKey(quint32(row), quint32(col)));
    if (found != MergeAt.constEnd())
        return &Merges[size_t(*found)];
    const int from = row - TallestMerge + 1;
    auto it = std::lower_bound(MergesByRow.begin(), MergesByRow.end(), from,
                               [&](qint32 index, int r) { return Merges[size_t(index)].Row1 < r; });
    for (; it != MergesByRow.end() && Merges[size_t(*it)].Row1 <= row; ++it) {
        const TReadMerge &m = Merges[size_t(*it)];
        if (row <= m.Row2 && col >= m.Col1 && col <= m.Col2)
            return &m;
    }
    return nullptr;
}

void TReadSheetData::ComputeUsedRange(const TReadStyles &styles)
{
    MergesByRow.resize(Merges.size());
    TallestMerge = 0;
    for (size_t i = 0; i < Merges.size(); ++i) {
        MergesByRow[i] = qint32(i);
        TallestMerge = std::max(TallestMerge, Merges[i].Row2 - Merges[i].Row1 + 1);
    }
    std::sort(MergesByRow.begin(), MergesByRow.end(),
              [&](qint32 a, qint32 b) { return Merges[size_t(a)].Row1 < Merges[size_t(b)].Row1; });

    int firstRow = INT_MAX, firstCol = INT_MAX, lastRow = -1, lastCol = -1;
    auto take = [&](int row1, int col1, int row2, int col2) {
        firstRow = std::min(firstRow, row1);
        firstCol = std::min(firstCol, col1);
        lastRow = std::max(lastRow, row2);
        lastCol = std::max(lastCol, col2);
    };
    const TReadXf &plain = styles.Xf(0);
    for (const TReadCell &cell : Cells) {
        // A cell counts when it holds something or looks different from a
        // cell that was never touched.
        const TReadXf &xf = styles.Xf(cell.Xf);
        const bool looks =
            cell.Xf != 0 && (xf.Fill != plain.Fill || xf.Border != plain.Border || xf.Font != plain.Font ||
                             xf.HAlign != plain.HAlign || xf.VAlign != plain.VAlign || xf.Wrap != plain.Wrap ||
                             xf.NumFmt != plain.NumFmt || xf.Shrink != plain.Shrink);
        if (cell.Kind != TReadKind::Blank || cell.Formula >= 0 || looks)
            take(int(cell.Row), int(cell.Col), int(cell.Row), int(cell.Col));
    }
    for (const TReadMerge &m : Merges)
        take(m.Row1, m.Col1, m.Row2, m.Col2);
    for (auto it = Comments.constBegin(); it != Comments.constEnd(); ++it)
        take(int(it.key() >> 16), int(it.key() & 0xFFFF), int(it.key() >> 16), int(it.key() & 0xFFFF));
    if (lastRow < 0) {
        FirstRow = FirstCol = 0;
        LastRow = LastCol = -1;
        return;
    }
    FirstRow = firstRow;
    FirstCol = firstCol;
    LastRow = lastRow;
    LastCol = lastCol;
}

TReadWorksheet::TReadWorksheet(const TReadBookData &book, std::unique_ptr<TReadSheetData> data)
    : m_book(book), m_data(std::move(data))
{
}

TReadWorksheet::~TReadWorksheet() = default;

QString TReadWorksheet::Name() const
{
    return m_data->Name;
}

int TReadWorksheet::UsedRangeRow() const
{
    return m_data->FirstRow + 1;
}

int TReadWorksheet::UsedRangeColumn() const
{
    return m_data->FirstCol + 1;
}

int TReadWorksheet::UsedRangeRows() const
{
    return m_data->LastRow < 0 ? 1 : m_data->LastRow - m_data->FirstRow + 1;
}

int TReadWorksheet::UsedRangeColumns() const
{
    return m_data->LastCol < 0 ? 1 : m_data->LastCol - m_data->FirstCol + 1;
}

double TReadWorksheet::ColumnWidth(int col) const
{
    const int index = col - 1;
    double pixels = m_data->DefaultColumnPixels;
    // A later record for the same column wins, as in the file's own order.
    for (const TReadColumns &c : m_data->Columns) {
        if (index < c.Min || index > c.Max)
            continue;
        if (c.Hidden) {
            pixels = 0;
            continue;
        }
        if (c.Width >= 0) {
            const int digit = m_book.DigitWidth;
            pixels = std::floor(((256.0 * c.Width + std::floor(128.0 / digit)) / 256.0) * digit);
        }
    }
    // Points, at 96 pixels to 72 points as the format counts them.
    return pixels * 72.0 / 96.0;
}

double TReadWorksheet::RowHeight(int row) const
{
    const auto found = m_data->RowInfo.constFind(quint32(row - 1));
    if (found == m_data->RowInfo.constEnd())
        return m_data->RowsHiddenByDefault ? 0 : m_data->DefaultRowHeight;
    if (found->Hidden)
        return 0;
    return found->Height >= 0 ? found->Height : m_data->DefaultRowHeight;
}

TReadRange TReadWorksheet::Cells(int row, int col) const
{
    return TReadRange(*this, row - 1, col - 1, m_data->Find(row - 1, col - 1));
}

qsizetype TReadWorksheet::CellCount() const
{
    return qsizetype(m_data->Cells.size());
}

int TReadWorksheet::PictureCount() const
{
    return int(m_data->Pictures.size());
}

int TReadWorksheet::PictureRow(int index) const
{
    return index >= 0 && index < PictureCount() ? m_data->Pictures[size_t(index)].first + 1 : 0;
}

int TReadWorksheet::PictureColumn(int index) const
{
    return index >= 0 && index < PictureCount() ? m_data->Pictures[size_t(index)].second + 1 : 0;
}

bool TReadWorksheet::Damaged() const
{
    return m_data->Damaged;
}

// --- cells

namespace {

QString ValueText(const TReadBookData &book, const TReadSheetData &sheet, const TReadCell &cell)
{
    switch (cell.Kind) {
    case TReadKind::Blank:
        return QString();
    case TReadKind::Number:
        return FloatToStrG(cell.Number);
    case TReadKind::SharedString:
        return size_t(cell.Str) < book.SharedStrings.size() ? book.SharedStrings[size_t(cell.Str)] : QString();
    case TReadKind::String:
    case TReadKind::Error:
        return size_t(cell.Str) < sheet.Strings.size() ? sheet.Strings[size_t(cell.Str)] : QString();
    case TReadKind::Bool:
        return cell.Number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    }
    return QString();
}

int SideOfEdge(int edge)
{
    switch (edge) {
    case xl::EdgeLeft:
        return rsLeft;
    case xl::EdgeTop:
        return rsTop;
    case xl::EdgeRight:
        return rsRight;
    case xl::EdgeBottom:
        return rsBottom;
    default:
        return -1;
    }
}

} // namespace

bool TReadRange::HasFormula() const
{
    return m_cell && m_cell->Formula >= 0;
}

QString TReadRange::Formula() const
{
    if (!m_cell)
        return QString();
    const TReadSheetData &sheet = m_sheet->Data();
    if (m_cell->Formula >= 0 && size_t(m_cell->Formula) < sheet.Formulas.size())
        return u'=' + sheet.Formulas[size_t(m_cell->Formula)];
    return ValueText(m_sheet->Book(), sheet, *m_cell);
}

QString TReadRange::Text() const
{
    if (!m_cell)
        return QString();
    const TReadBookData &book = m_sheet->Book();
    const TReadStyles &styles = book.Styles;
    switch (m_cell->Kind) {
    case TReadKind::Number:
        return styles.Format(styles.Xf(m_cell->Xf).NumFmt).Format(m_cell->Number, book.Date1904);
    case TReadKind::SharedString:
    case TReadKind::String:
        return styles.Format(styles.Xf(m_cell->Xf).NumFmt).FormatText(ValueText(book, m_sheet->Data(), *m_cell));
    default:
        return ValueText(book, m_sheet->Data(), *m_cell);
    }
}

QString TReadRange::Value() const
{
    return m_cell ? ValueText(m_sheet->Book(), m_sheet->Data(), *m_cell) : QString();
}

bool TReadRange::HasComment() const
{
    return m_sheet->Data().Comments.contains(CellKey(quint32(m_row), quint32(m_col)));
}

QString TReadRange::CommentText() const
{
    return m_sheet->Data().Comments.value(CellKey(quint32(m_row), quint32(m_col)));
}

int TReadRange::MergeAreaRows() const
{
    // A cell inside a merge answers the whole merge.
    const TReadMerge *merge = m_sheet->Data().MergeOf(m_row, m_col);
    return merge ? merge->Row2 - merge->Row1 + 1 : 1;
}

int TReadRange::MergeAreaColumns() const
{
    const TReadMerge *merge = m_sheet->Data().MergeOf(m_row, m_col);
    return merge ? merge->Col2 - merge->Col1 + 1 : 1;
}

int TReadRange::HorizontalAlignment() const
{
    return m_sheet->Book().Styles.Xf(m_cell ? m_cell->Xf : 0).HAlign;
}

int TReadRange::VerticalAlignment() const
{
    return m_sheet->Book().Styles.Xf(m_cell ? m_cell->Xf : 0).VAlign;
}

bool TReadRange::WrapText() const
{
    return m_sheet->Book().Styles.Xf(m_cell ? m_cell->Xf : 0).Wrap;
}

bool TReadRange::ShrinkToFit() const
{
    return m_sheet->Book().Styles.Xf(m_cell ? m_cell->Xf : 0).Shrink;
}

TReadFont TReadRange::Font() const
{
    const TReadStyles &styles = m_sheet->Book().Styles;
    return styles.Font(styles.Xf(m_cell ? m_cell->Xf : 0).Font);
}

TReadInterior TReadRange::Interior() const
{
    const TReadStyles &styles = m_sheet->Book().Styles;
    const TReadFill &fill = styles.Fill(styles.Xf(m_cell ? m_cell->Xf : 0).Fill);
    return TReadInterior{fill.Filled ? fill.Color : clWhite, fill.Filled ? fill.ColorIndex : xl::ColorIndexNone};
}

TReadBorder TReadRange::Borders(int index) const
{
    const int side = SideOfEdge(index);
    if (side < 0)
        return TReadBorder{xl::LineStyleNone, xl::Thin, clBlack};
    const TReadStyles &styles = m_sheet->Book().Styles;
    return styles.BordersOf(styles.Xf(m_cell ? m_cell->Xf : 0).Border).Side[side];
}

// --- the workbook

TReadBookData::TReadBookData() = default;
TReadBookData::~TReadBookData() = default;

TReadWorkbook::TReadWorkbook() : m_book(std::make_unique<TReadBookData>()) {}

TReadWorkbook::~TReadWorkbook() = default;

std::unique_ptr<TReadWorkbook> TReadWorkbook::Open(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EReadError(QStringLiteral("Cannot open file \"%1\"").arg(fileName));
    if (file.size() > MaxFileBytes)
        throw EReadError(QStringLiteral("The file \"%1\" is too large to read").arg(fileName));
    const QByteArray head = file.peek(8);
    static const char compoundFile[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    if (head == QByteArray(compoundFile, 8)) {
        file.close();
        std::unique_ptr<TReadWorkbook> workbook(new TReadWorkbook());
        ReadXlsBook(fileName, *workbook->m_book);
        workbook->m_sheets.resize(workbook->m_book->SheetRefs.size());
        return workbook;
    }
    return OpenXlsx(file.readAll());
}

std::unique_ptr<TReadWorkbook> TReadWorkbook::OpenXlsx(const QByteArray &bytes, qint64 inflateBudget)
{
    if (bytes.size() > MaxFileBytes)
        throw EReadError(QStringLiteral("The workbook is too large to read"));
    std::unique_ptr<TReadWorkbook> workbook(new TReadWorkbook());
    workbook->m_book->Package = std::make_unique<TXlsxPackage>(bytes, inflateBudget);
    ReadXlsxBook(*workbook->m_book);
    workbook->m_sheets.resize(workbook->m_book->SheetRefs.size());
    return workbook;
}

int TReadWorkbook::SheetCount() const
{
    return int(m_book->SheetRefs.size());
}

TReadWorksheet *TReadWorkbook::Sheets(int index)
{
    if (index < 1 || index > SheetCount())
        return nullptr;
    std::unique_ptr<TReadWorksheet> &sheet = m_sheets[size_t(index - 1)];
    if (!sheet) {
        std::unique_ptr<TReadSheetData> data;
        if (m_book->Package) {
            data = ReadXlsxSheet(*m_book, m_book->SheetRefs[size_t(index - 1)]);
        } else if (size_t(index - 1) < m_book->LegacySheets.size() && m_book->LegacySheets[size_t(index - 1)]) {
            data = std::move(m_book->LegacySheets[size_t(index - 1)]);
        } else {
            data = std::make_unique<TReadSheetData>();
        }
        sheet = std::make_unique<TReadWorksheet>(*m_book, std::move(data));
    }
    return sheet.get();
}

bool TReadWorkbook::Damaged() const
{
    if (m_book->Damaged)
        return true;
    for (const std::unique_ptr<TReadWorksheet> &sheet : m_sheets)
        if (sheet && sheet->Damaged())
            return true;
    return false;
}
