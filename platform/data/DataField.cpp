/*
 * Converts a field's value between the form records store, the text a user reads or types, and the
 * plain types callers ask for. A field holds no value itself: reads go through the data set's
 * ReadField and writes through WriteField, so the result depends on the active record. FormatValue
 * turns a value into text, and ParseText turns typed text into a value, throwing EConvertError on
 * bad input. Normalized converts values that arrive as variants and answers null instead of
 * throwing. A change to how one type is handled usually touches all three.
 */
#include "platform/data/DataSet.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cmath>

#include "platform/text/AnsiText.h"
#include "platform/text/NumberText.h"

// The field: its texts, its conversions, and the way to the record it reads.

namespace {

bool IsIntegerType(TFieldType type)
{
    return type == ftSmallint || type == ftInteger || type == ftWord || type == ftAutoInc || type == ftLargeint;
}

bool IsFloatType(TFieldType type)
{
    // BCD fields are handled as doubles like the other two, so their values carry double precision
    // and no more.
    return type == ftFloat || type == ftCurrency || type == ftBCD;
}

const QString TimeFormat = QStringLiteral("HH:mm:ss");

QString DateText(const QDate &date)
{
    return DateToText(date);
}

QDate DateOf(const QString &text)
{
    double day = 0;
    if (!TryStrToDate(text, day))
        return QDate();
    return DayNumberToDate(day);
}

QTime TimeOf(const QString &text)
{
    // Seconds are tried first and then the short form, so "08:30" becomes 08:30:00. Unreadable
    // text gives an invalid QTime, which the caller has to check.
    QTime time = QTime::fromString(text, TimeFormat);
    if (!time.isValid())
        time = QTime::fromString(text, QStringLiteral("HH:mm"));
    return time;
}

QDateTime DateTimeOf(const QString &text)
{
    // Splits at the first blank into a date and a time. Without a blank the time is midnight,
    // matching how FormatValue writes a midnight stamp.
    const QString trimmed = text.trimmed();
    const qsizetype blank = trimmed.indexOf(u' ');
    const QDate date = DateOf(blank < 0 ? trimmed : trimmed.left(blank));
    if (!date.isValid())
        return QDateTime();
    if (blank < 0)
        return QDateTime(date, QTime(0, 0));
    const QTime time = TimeOf(trimmed.mid(blank + 1).trimmed());
    // A bad time spoils the whole value; it does not fall back to midnight.
    return time.isValid() ? QDateTime(date, time) : QDateTime();
}

// The range a small integer or a word can hold.
bool FitsType(TFieldType type, qint64 value)
{
    switch (type) {
    case ftSmallint:
        return value >= -32768 && value <= 32767;
    case ftWord:
        return value >= 0 && value <= 65535;
    case ftInteger:
    case ftAutoInc:
        return value >= INT_MIN && value <= INT_MAX;
    default:
        return true;
    }
}

[[noreturn]] void InvalidValue(const QString &text, const QString &kind)
{
    throw EConvertError(QStringLiteral("“%1”不是有效的%2").arg(text, kind));
}

} // namespace

QDate TField::IsoDate(const QString &text)
{
    // Read for every record of a table with a date column: the characters
    // are taken straight from the string.
    if (text.size() < 10)
        return QDate();
    // Only the first ten characters count, laid out as yyyy-MM-dd. "2024-03-05T10:00" gives 5
    // March 2024, since what follows is not looked at.
    const QChar *c = text.constData();
    if (c[4] != u'-' || c[7] != u'-')
        return QDate();
    const auto digits = [c](int from, int count, int &value) {
        value = 0;
        for (int i = from; i < from + count; ++i) {
            const char16_t digit = c[i].unicode();
            if (digit < u'0' || digit > u'9')
                return false;
            // Builds the number from the left: "2024" runs through 2, 20, 202 and 2024.
            value = value * 10 + (digit - u'0');
        }
        return true;
    };
    int year = 0, month = 0, day = 0;
    if (!digits(0, 4, year) || !digits(5, 2, month) || !digits(8, 2, day))
        return QDate();
    // An impossible date such as month 13 makes an invalid QDate, so callers need a single isValid
    // check for bad layout and bad date alike.
    return QDate(year, month, day);
}

EAbort::EAbort() : Exception(QStringLiteral("Operation aborted")) {}

TField::TField(TDataSet &dataSet, const QString &fieldName, TFieldType dataType, int size, TFieldKind kind)
    : m_dataSet(dataSet), m_fieldName(fieldName), m_dataType(dataType), m_size(size), m_kind(kind)
{
}

void TField::SetDisplayLabel(const QString &label)
{
    if (label == m_displayLabel)
        return;
    m_displayLabel = label;
    m_dataSet.DataEvent(TDataEvent::deLayoutChange, this);
}

void TField::SetVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    m_dataSet.DataEvent(TDataEvent::deLayoutChange, this);
}

bool TField::IsStringLike() const
{
    return m_dataType == ftString || m_dataType == ftMemo || m_dataType == ftFmtMemo || m_dataType == ftFixedChar ||
           m_dataType == ftWideString;
}

bool TField::CanModify() const
{
    if (m_readOnly || m_kind == TFieldKind::fkCalculated || !m_dataSet.CanModify())
        return false;
    if (m_kind != TFieldKind::fkLookup)
        return true;
    // A lookup field is written by writing its key fields (TDataSet::WriteField). It can be
    // changed only if there is a lookup data set and every key field exists and can itself be
    // changed.
    const QStringList keys = m_keyFields.split(u';', Qt::SkipEmptyParts);
    if (keys.isEmpty() || !m_lookupDataSet)
        return false;
    for (const QString &name : keys) {
        const TField *key = m_dataSet.FindField(name.trimmed());
        if (!key || !key->CanModify())
            return false;
    }
    return true;
}

QVariant TField::Value() const
{
    return m_dataSet.ReadField(*this);
}

void TField::SetValue(const QVariant &value)
{
    m_dataSet.WriteField(*this, value);
}

QString TField::AsString() const
{
    const QVariant value = Value();
    if (!value.isValid())
        return QString();
    // FormatValue gives no contents for binary types, so their bytes are turned into text before
    // it is reached.
    if (m_dataType == ftBlob || m_dataType == ftGraphic || m_dataType == ftTypedBinary ||
        m_dataType == ftParadoxOle || m_dataType == ftDBaseOle || m_dataType == ftBytes || m_dataType == ftVarBytes)
        return FromAnsi(value.toByteArray());
    return FormatValue(value, false);
}

void TField::SetAsString(const QString &text)
{
    // Binary blobs take the text as ANSI bytes, the mirror of AsString, and an empty text clears
    // them to null. Other types are parsed, so a text that does not fit throws before anything is
    // written.
    if (IsBlob() && !IsMemo())
        SetValue(text.isEmpty() ? QVariant() : QVariant(QByteArray(ToAnsi(text))));
    else
        SetValue(ParseText(text));
}

qint64 TField::AsInteger() const
{
    const QVariant value = Value();
    if (!value.isValid())
        return 0;
    // Rounds to the nearest whole number, halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    if (IsFloatType(m_dataType))
        return qint64(std::llround(value.toDouble()));
    return value.toLongLong();
}

double TField::AsFloat() const
{
    const QVariant value = Value();
    if (!value.isValid())
        return 0;
    switch (m_dataType) {
    case ftDate:
        return DateToDayNumber(value.toDate());
    case ftDateTime:
        return DateTimeToDayNumber(value.toDateTime());
    case ftTime:
        // A time is a fraction of a day: 06:00 is 21600000 of 86400000 milliseconds, so 0.25.
        return value.toTime().msecsSinceStartOfDay() / 86400000.0;
    default:
        return value.toDouble();
    }
}

bool TField::AsBoolean() const
{
    const QVariant value = Value();
    // Null reads as false; a caller that must tell the two apart has to look at Value().
    return value.isValid() && value.toBool();
}

QDateTime TField::AsDateTime() const
{
    const QVariant value = Value();
    switch (m_dataType) {
    case ftDate:
        return value.isValid() ? QDateTime(value.toDate(), QTime(0, 0)) : QDateTime();
    case ftTime:
        // A bare time needs some date to make a QDateTime; 30 December 1899 is day zero of OLE
        // Automation dates.
        return value.isValid() ? QDateTime(QDate(1899, 12, 30), value.toTime()) : QDateTime();
    default:
        return value.toDateTime();
    }
}

QByteArray TField::AsBytes() const
{
    const QVariant value = Value();
    if (!value.isValid())
        return QByteArray();
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray();
    // Values not held as bytes come out as the UTF-8 of their string form. SetAsBytes reads UTF-8
    // back for memo and string fields, so the two agree there.
    return value.toString().toUtf8();
}

void TField::SetAsBytes(const QByteArray &bytes)
{
    if (IsMemo() || IsStringLike())
        SetValue(QString::fromUtf8(bytes));
    else
        SetValue(bytes);
}

QString TField::GetText(bool displayText) const
{
    // The handler replaces the formatting altogether. The text starts out empty, so a handler that
    // leaves it alone shows nothing.
    if (OnGetText) {
        QString text;
        OnGetText(const_cast<TField &>(*this), text, displayText);
        return text;
    }
    return FormatValue(Value(), displayText);
}

void TField::SetText(const QString &text)
{
    // With a handler in place nothing is written here; the handler has to set the value itself.
    if (OnSetText) {
        OnSetText(*this, text);
        return;
    }
    SetAsString(text);
}

void TField::FocusControl()
{
    m_dataSet.DataEvent(TDataEvent::deFocusControl, this);
}

QString TField::FormatValue(const QVariant &value, bool displayText) const
{
    if (!value.isValid())
        return QString();
    switch (m_dataType) {
    case ftBoolean: {
        const QStringList texts = m_displayValues.split(u';');
        // The true text comes first, then the false text. With "Yes;No" false picks index 1, "No";
        // with "Yes" alone false has no text and shows as empty.
        const int index = value.toBool() ? 0 : 1;
        return index < texts.size() ? texts.at(index) : QString();
    }
    case ftFloat:
    case ftBCD:
        return FloatToStrG(value.toDouble());
    case ftCurrency:
        // Amounts show grouped with two decimals; their edit text is plain.
        return displayText ? FormatNumber(value.toDouble(), 2) : FormatFixed(value.toDouble(), 2);
    case ftDate:
        return DateText(value.toDate());
    case ftTime:
        return value.toTime().toString(TimeFormat);
    case ftDateTime: {
        const QDateTime stamp = value.toDateTime();
        if (!stamp.isValid())
            return QString();
        const QString date = DateText(stamp.date());
        // A midnight stamp shows as the date alone, which DateTimeOf reads back as midnight.
        return stamp.time() == QTime(0, 0) ? date : date + u' ' + stamp.time().toString(TimeFormat);
    }
    case ftBlob:
    case ftTypedBinary:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftBytes:
    case ftVarBytes:
        // The placeholder is for showing only. As edit text it could be stored back as the
        // contents of the field.
        return displayText ? QStringLiteral("(BLOB)") : QString();
    case ftGraphic:
        return displayText ? QStringLiteral("(GRAPHIC)") : QString();
    default:
        if (IsIntegerType(m_dataType))
            return QString::number(value.toLongLong());
        return value.toString();
    }
}

QVariant TField::ParseText(const QString &text) const
{
    // Strings are kept as typed, surrounding blanks included, and an empty one stays a string. For
    // the other types blank input means null.
    if (IsStringLike())
        return text;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QVariant();
    if (IsIntegerType(m_dataType)) {
        bool ok = false;
        const qint64 number = trimmed.toLongLong(&ok);
        // The range check comes before the narrowing to int below: 70000 is refused for an ftWord
        // field.
        if (!ok || !FitsType(m_dataType, number))
            InvalidValue(trimmed, QStringLiteral("整数"));
        return m_dataType == ftLargeint ? QVariant(number) : QVariant(int(number));
    }
    if (IsFloatType(m_dataType)) {
        // The grouping commas of a display text are accepted back.
        QString plain = trimmed;
        // Commas are dropped wherever they stand, so "1,234.50" is read as 1234.50. The error
        // message still quotes the text with its commas.
        plain.remove(u',');
        double number = 0;
        if (!TryStrToFloat(plain, number))
            InvalidValue(trimmed, QStringLiteral("数值"));
        return number;
    }
    switch (m_dataType) {
    case ftBoolean: {
        // The field's own texts win over the common words. With "0;1" as display values the input
        // "1" matches the second text and gives false, although the word list below would make it
        // true.
        const QStringList texts = m_displayValues.split(u';');
        for (int i = 0; i < 2 && i < texts.size(); ++i) {
            if (!texts.at(i).isEmpty() && trimmed.compare(texts.at(i), Qt::CaseInsensitive) == 0)
                return i == 0;
        }
        // The usual Boolean words are understood whatever the field shows.
        for (const char *yes : {"true", "t", "yes", "y", "1"}) {
            if (trimmed.compare(QLatin1String(yes), Qt::CaseInsensitive) == 0)
                return true;
        }
        for (const char *no : {"false", "f", "no", "n", "0"}) {
            if (trimmed.compare(QLatin1String(no), Qt::CaseInsensitive) == 0)
                return false;
        }
        throw EConvertError(QStringLiteral("“%1”不是字段“%2”的有效逻辑值").arg(trimmed, m_fieldName));
    }
    case ftDate: {
        const QDate date = DateOf(trimmed);
        if (!date.isValid())
            InvalidValue(trimmed, QStringLiteral("日期"));
        return date;
    }
    case ftTime: {
        const QTime time = TimeOf(trimmed);
        if (!time.isValid())
            InvalidValue(trimmed, QStringLiteral("时间"));
        return time;
    }
    case ftDateTime: {
        const QDateTime stamp = DateTimeOf(trimmed);
        if (!stamp.isValid())
            InvalidValue(trimmed, QStringLiteral("日期时间"));
        return stamp;
    }
    default:
        // Binary types take the untrimmed text, since blanks may be part of the data.
        return QByteArray(ToAnsi(text));
    }
}

// Brings a variant to the type the field stores, so that values can be compared with ==. What
// cannot be converted becomes null; a caller that needs to tell this from a real null has to look
// at its input, as WriteField does.
QVariant TField::Normalized(const QVariant &value) const
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    const int type = value.typeId();
    if (IsStringLike())
        return type == QMetaType::QByteArray ? QString::fromUtf8(value.toByteArray()) : value.toString();
    if (IsBlob() || m_dataType == ftBytes || m_dataType == ftVarBytes)
        return type == QMetaType::QString ? value.toString().toUtf8() : value.toByteArray();
    if (IsIntegerType(m_dataType)) {
        bool ok = false;
        // Doubles are rounded as in AsInteger. Only toLongLong sets ok, so the failure check below
        // has to leave doubles out.
        const qint64 number =
            type == QMetaType::Double ? qint64(std::llround(value.toDouble())) : value.toLongLong(&ok);
        if (type != QMetaType::Double && !ok)
            return QVariant();
        return m_dataType == ftLargeint ? QVariant(number) : QVariant(int(number));
    }
    if (IsFloatType(m_dataType)) {
        bool ok = false;
        const double number = value.toDouble(&ok);
        return ok ? QVariant(number) : QVariant();
    }
    switch (m_dataType) {
    case ftBoolean:
        if (type == QMetaType::QString) {
            // Uses the same words as typed input, but a failure becomes null, because this method
            // reports through its result and not by exception.
            try {
                return ParseText(value.toString());
            } catch (const EConvertError &) {
                return QVariant();
            }
        }
        return value.toBool();
    case ftDate:
        if (type == QMetaType::QString) {
            // Databases without a date type keep dates as ISO text.
            const QDate date = IsoDate(value.toString());
            return date.isValid() ? QVariant(date) : QVariant();
        }
        // The time of day is dropped, so a stamp of 5 March 10:00 equals 5 March in a date field.
        return type == QMetaType::QDateTime ? QVariant(value.toDateTime().date()) : QVariant(value.toDate());
    case ftTime:
        if (type == QMetaType::QString) {
            const QTime time = QTime::fromString(value.toString(), Qt::ISODateWithMs);
            return time.isValid() ? QVariant(time) : QVariant();
        }
        return type == QMetaType::QDateTime ? QVariant(value.toDateTime().time()) : QVariant(value.toTime());
    case ftDateTime:
        if (type == QMetaType::QString) {
            QString text = value.toString();
            // The ISO form has a T between date and time where databases often write a blank.
            text.replace(u' ', u'T');
            QDateTime stamp = QDateTime::fromString(text, Qt::ISODateWithMs);
            if (!stamp.isValid()) {
                // When the time cannot be read, the date is kept at midnight: "2024-03-05 xx"
                // gives 5 March 00:00. DateTimeOf is stricter with typed text and refuses it.
                const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
                if (date.isValid())
                    stamp = QDateTime(date, QTime(0, 0));
            }
            return stamp.isValid() ? QVariant(stamp) : QVariant();
        }
        if (type == QMetaType::QDate)
            return QDateTime(value.toDate(), QTime(0, 0));
        return value.toDateTime();
    default:
        return value;
    }
}
