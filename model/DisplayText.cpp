// Display text of cells by value type, and the text of any position as it is
// measured for fitting.

#include "model/SheetModel.h"

#include <utility>

#include <QDate>

#include "model/BoundText.h"
#include "model/CapitalAmounts.h"
#include "model/CellRefs.h"
#include "platform/text/AnsiText.h"
#include "platform/text/NumberText.h"
#include "platform/ParallelFor.h"

namespace {

// Digits, months and days written with Chinese numerals; index = the number.
const char16_t *const ChineseDateNumerals[32] = {
    u"○",      u"一",     u"二",     u"三",     u"四",     u"五",     u"六",     u"七",
    u"八",     u"九",     u"十",     u"十一",   u"十二",   u"十三",   u"十四",   u"十五",
    u"十六",   u"十七",   u"十八",   u"十九",   u"二十",   u"二十一", u"二十二", u"二十三",
    u"二十四", u"二十五", u"二十六", u"二十七", u"二十八", u"二十九", u"三十",   u"三十一"};

QString Numeral(int n)
{
    return n >= 0 && n < 32 ? QString::fromUtf16(ChineseDateNumerals[n]) : QString::number(n);
}

// The number formats carry at most 18 decimals.
int DecimalsOf(int digits)
{
    return qBound(0, digits, 18);
}

// Drops trailing zeros of a fraction, and the point with them when nothing
// else is left after it. Text without "." stays.
void TrimZeros(QString &text)
{
    const int point = text.indexOf(QLatin1Char('.'));
    if (point < 0)
        return;
    int last = text.size() - 1;
    while (last > point && text.at(last) == QLatin1Char('0'))
        --last;
    text.truncate(last == point ? point : last + 1);
}

void CutAtPoint(QString &text)
{
    const int point = text.indexOf(QLatin1Char('.'));
    if (point >= 0)
        text.truncate(point);
}

double ReadFloat(const QString &text)
{
    return StrToFloatDef(text, 0);
}

QString ChineseDateText(const QString &text)
{
    double day = 0;
    if (!TryStrToDate(text, day))
        day = 0;
    QDate date = DayNumberToDate(day);
    if (!date.isValid())
        date = DayNumberToDate(0);
    QString result;
    const QString year = QString::asprintf("%.4d", date.year());
    for (const QChar ch : year)
        result += ch.isDigit() ? Numeral(ch.digitValue()) : QString(ch);
    result += u"年" + Numeral(date.month()) + u"月" + Numeral(date.day()) + u"日";
    return result;
}

// The attributes a display text depends on, already resolved (override
// record first, then the cell or column).
struct TDisplayAttrs
{
    TValueType ValueType = vtString;
    int Digits = 2;
    bool ThousandSept = false;
    bool TrimZero = false;
};

void ApplyOverrides(const TCellData &data, TDisplayAttrs &attrs)
{
    if (data.AssignedAttrs == 0)
        return;
    if (data.IsAssigned(cdDigits))
        attrs.Digits = data.Digits;
    if (data.IsAssigned(cdThousandSept))
        attrs.ThousandSept = data.ThousandSept;
    if (data.IsAssigned(cdTrimZero))
        attrs.TrimZero = data.TrimZero;
}

void FormatUncached(const TDisplayAttrs &attrs, QString &text)
{
    const TValueType type = attrs.ValueType;
    if (type == vtChineseLongCurr || type == vtChineseShortCurr) {
        const Currency amount = StrToCurrDefault(ToAnsi(text), Currency::FromUnits(0));
        text = type == vtChineseLongCurr ? CurrencyToChineseLong(amount) : CurrencyToChineseShort(amount);
        return;
    }
    if (type == vtChineseDate) {
        text = ChineseDateText(text);
        return;
    }
    const int decimals = DecimalsOf(attrs.Digits);
    const int percentDecimals = DecimalsOf(attrs.Digits - 2);
    // Grouped formats with thousands separators on, plain fixed ones without;
    // whole-number types change only in the grouped form.
    const bool grouped = attrs.ThousandSept;
    const auto format = grouped ? FormatNumber : FormatFixed;
    switch (type) {
    case vtWord:
        if (grouped) {
            text = FormatNumber(quint16(StrToIntDef(text, 0)), 2);
            CutAtPoint(text);
        }
        break;
    case vtInteger:
    case vtNegInt:
        if (grouped) {
            text = FormatNumber(ReadFloat(text), 2);
            CutAtPoint(text);
        }
        break;
    case vtFloat:
    case vtPosFloat:
    case vtNegFloat:
    case vtCurrency:
        text = format(ReadFloat(text), decimals);
        if (attrs.TrimZero)
            TrimZeros(text);
        break;
    case vtPercent:
        text = format(ReadFloat(text) * 100, percentDecimals);
        if (attrs.TrimZero)
            TrimZeros(text);
        text += QLatin1Char('%');
        break;
    default:
        break;
    }
}

// Display texts already made, by their text and attributes: painting asks
// for the same few thousand texts on every frame, and number and date
// formatting is the costly part. Two generations: a full one becomes the old
// one, whose entries move back when asked for again.
struct TDisplayKey
{
    QString Text;
    TDisplayAttrs Attrs;
    bool operator==(const TDisplayKey &other) const
    {
        return Text == other.Text && Attrs.ValueType == other.Attrs.ValueType && Attrs.Digits == other.Attrs.Digits &&
               Attrs.ThousandSept == other.Attrs.ThousandSept && Attrs.TrimZero == other.Attrs.TrimZero;
    }
};

size_t qHash(const TDisplayKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.Text, int(key.Attrs.ValueType), key.Attrs.Digits, key.Attrs.ThousandSept,
                      key.Attrs.TrimZero);
}

class TDisplayCache
{
public:
    bool Find(const TDisplayKey &key, QString &text)
    {
        if (auto it = m_current.constFind(key); it != m_current.constEnd()) {
            text = it.value();
            return true;
        }
        auto old = m_old.constFind(key);
        if (old == m_old.constEnd())
            return false;
        text = old.value();
        Insert(key, text);
        return true;
    }
    void Insert(const TDisplayKey &key, const QString &text)
    {
        if (m_current.size() >= GenerationSize) {
            m_old = std::move(m_current);
            m_current = QHash<TDisplayKey, QString>();
        }
        m_current.insert(key, text);
    }

private:
    static constexpr qsizetype GenerationSize = 8192;
    QHash<TDisplayKey, QString> m_current;
    QHash<TDisplayKey, QString> m_old;
};

// Threads that paint parts of a view at once keep caches of their own.
TDisplayCache &DisplayCache()
{
    static TDisplayCache shared;
    return PerWorker(shared);
}

void FormatByValueType(const TDisplayAttrs &attrs, QString &text)
{
    const TValueType type = attrs.ValueType;
    if (type == vtChineseCurrency || text.isEmpty())
        return;
    if (type == vtString)
        return; // shown as it is
    TDisplayCache &cache = DisplayCache();
    TDisplayKey key{text, attrs};
    if (cache.Find(key, text))
        return;
    FormatUncached(attrs, text);
    cache.Insert(key, text);
}

QChar AnsiChar(quint8 ch)
{
    if (ch < 0x80)
        return QChar(ch);
    const QString wide = FromAnsi(QByteArray(1, char(ch)));
    return wide.isEmpty() ? QChar(u'?') : wide.at(0);
}

} // namespace

void TSheetModel::FormatCellText(const TCellInfo *cell, QString &text, const TCellData &data) const
{
    if (!cell)
        return;
    TDisplayAttrs attrs;
    attrs.ValueType = cell->GetValueType();
    attrs.Digits = cell->GetDigits();
    attrs.ThousandSept = cell->GetThousandSept();
    attrs.TrimZero = cell->GetTrimZero();
    ApplyOverrides(data, attrs);
    FormatByValueType(attrs, text);
}

void TSheetModel::FormatCellText(const TCellInfo *cell, QString &text, const TCellData *data)
{
    if (!cell)
        return;
    if (!data) {
        TCellData &scratch = m_paintCellData;
        scratch.Clear();
        if (m_events.OnGetCellData)
            m_events.OnGetCellData(m_sender, cell->GetRow(), cell->GetCol(), scratch);
        data = &scratch;
    }
    std::as_const(*this).FormatCellText(cell, text, *data);
}

void TSheetModel::FormatListCellText(int row, int col, const TCellData &data, QString &text,
                                     const TVorColumn *column) const
{
    if (!column)
        column = GetColumn(col);
    if (!column)
        return;
    TDisplayAttrs attrs;
    attrs.ValueType = column->GetValueType();
    attrs.Digits = column->GetDigits();
    attrs.ThousandSept = column->GetThousandSept();
    attrs.TrimZero = column->GetTrimZero();
    ApplyOverrides(data, attrs);
    FormatByValueType(attrs, text);
}

void TSheetModel::FormatListCellText(int row, int col, const TCellData *data, QString &text, const TVorColumn *column)
{
    if (!column)
        column = GetColumn(col);
    if (!column)
        return;
    if (!data) {
        TCellData &scratch = m_paintCellData;
        scratch.Clear();
        if (m_events.OnGetCellData)
            m_events.OnGetCellData(m_sender, row, col, scratch);
        data = &scratch;
    }
    std::as_const(*this).FormatListCellText(row, col, *data, text, column);
}

void TSheetModel::StripThousandSeparators(TCellInfo *cell, QString &text)
{
    if (!cell || cell->GetValueType() == vtString || text.isEmpty() || !cell->GetThousandSept())
        return;
    text.remove(QLatin1Char(','));
}

void TSheetModel::MaskText(quint8 passwordChar, QString &text)
{
    text = QString(text.size(), AnsiChar(passwordChar));
}

void TSheetModel::MaskPasswordText(const TVorColumn *column, QString &text)
{
    if (column && column->GetPasswordChar() != 0)
        MaskText(column->GetPasswordChar(), text);
}

bool TSheetModel::IsFormulaText(const QString &text)
{
    return text.size() > 1 && text.startsWith(QLatin1Char('=')) && !text.startsWith(QLatin1String("=="));
}

bool TSheetModel::GroupingHidesText(int row, int col) const
{
    const TVorColumn *column = GetColumn(col);
    const TRowInfo *rowRecord = GetRowInfo(row);
    if (!column || !rowRecord)
        return false;
    // Grouped columns show their value only in the group headers, and footers
    // leave the columns left of their level blank.
    if (rowRecord->Kind == 2 && col < rowRecord->Level)
        return true;
    int groupFirst = -1;
    int groupLast = -1;
    return rowRecord->Kind == 0 && column->GetGrouped() && GetGrouped() &&
           m_dataBinding->GroupedRowRange(groupFirst, groupLast) && row >= groupFirst && row <= groupLast;
}

void TSheetModel::CutNumericResult(QString &text, int digits)
{
    // Only a plain decimal number is cut: "1.5E-7" cut after its point would
    // read as a number of another magnitude, and a percent or an amount in
    // words has no decimals to cut.
    const int point = text.indexOf(QLatin1Char('.'));
    if (point < 0 || digits < 0 || digits >= text.size() - point - 1)
        return;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool sign = i == 0 && (c == QLatin1Char('-') || c == QLatin1Char('+'));
        if (!sign && i != point && !(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && c != QLatin1Char(','))
            return;
    }
    // The point stays when no decimal is kept: 3.14159 with 0 digits shows "3.".
    text.truncate(point + 1 + digits);
}

void TSheetModel::GetCellTextAt(int row, int col, QString &text)
{
    text.clear();
    const TVorColumn *column = GetColumn(col);
    const TRowInfo *rowRecord = GetRowInfo(row);
    if (!column || !rowRecord || GroupingHidesText(row, col))
        return;

    TCellInfo *cell = GetCell(row, col);
    if (!cell) {
        GetListCellSourceText(row, col, text);
        if (!text.isEmpty() && column->GetValueType() != vtCurrency) {
            FormatListCellText(row, col, nullptr, text, column);
            MaskPasswordText(column, text);
        }
        return;
    }

    text = cell->GetText();
    if (IsFormulaText(text))
        text = cell->GetCellValue().AsWide();
    else
        text = StripLiteralQuote(text);
    if (m_events.OnGetText)
        m_events.OnGetText(m_sender, row, col, text);
    FormatCellText(cell, text);
    if (cell->GetNumericResult())
        CutNumericResult(text, cell->GetDigits());
    if (cell->GetPasswordChar() != 0)
        MaskText(cell->GetPasswordChar(), text);
}

QString TSheetModel::GetCellText(int row, int col)
{
    if (TCellInfo *cell = GetCell(row, col))
        return cell->GetText();
    return BoundPositionText(DataBinding(), row, col);
}

void TSheetModel::GetListCellSourceText(int row, int col, QString &text) const
{
    text.clear();
    const TVorColumn *column = GetColumn(col);
    if (!column || !GetRowInfo(row) || GroupingHidesText(row, col))
        return;
    // A Boolean detail field shows a check mark instead of text.
    const bool checkMark =
        m_dataBinding->IsDetailDataCell(row, col) && (m_dataBinding->ColumnFieldKind(col) == TDataFieldKind::Boolean ||
                                                      column->GetValueChecked() != column->GetValueUnChecked());
    if (checkMark)
        return;
    if (!m_dataBinding->MasterFieldText(row, col, text)) {
        text.clear();
        if (m_dataBinding->RecordIndexOfRow(row, col) == -1 || !m_dataBinding->DetailFieldText(row, col, text))
            text.clear();
    }
    if (m_events.OnGetText)
        m_events.OnGetText(m_sender, row, col, text);
}
