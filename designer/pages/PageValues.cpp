#include "designer/pages/PageValues.h"

#include "inspector/ColorNames.h"
#include "platform/text/AnsiText.h"
#include "platform/Exception.h"
#include "platform/text/NumberText.h"
#include "sheet/VorGrids.h"

#include <algorithm>
#include <cmath>

namespace PageValues {

const QStringList &HorAlignNames()
{
    static const QStringList names{QStringLiteral("taLeftJustify"), QStringLiteral("taRightJustify"),
                                   QStringLiteral("taCenter")};
    return names;
}

const QStringList &VerAlignNames()
{
    static const QStringList names{QStringLiteral("vtaTop"), QStringLiteral("vtaBottom"), QStringLiteral("vtaCenter")};
    return names;
}

const QStringList &CellTypeNames()
{
    static const QStringList names{
        QStringLiteral("ctEdit"),     QStringLiteral("ctCombo"),         QStringLiteral("ctButton"),
        QStringLiteral("ctCheckBox"), QStringLiteral("ctDate"),          QStringLiteral("ctRichEdit"),
        QStringLiteral("ctRadioButton"), QStringLiteral("ctSpinEdit"),   QStringLiteral("ctHyperLink"),
        QStringLiteral("ctMemo")};
    return names;
}

const QStringList &BiasDirectionNames()
{
    static const QStringList names{QStringLiteral("bdDown"), QStringLiteral("bdUp")};
    return names;
}

const QStringList &PenStyleNames()
{
    static const QStringList names{QStringLiteral("psSolid"),      QStringLiteral("psDash"),
                                   QStringLiteral("psDot"),        QStringLiteral("psDashDot"),
                                   QStringLiteral("psDashDotDot"), QStringLiteral("psClear"),
                                   QStringLiteral("psInsideFrame")};
    return names;
}

const QStringList &BrushStyleNames()
{
    static const QStringList names{QStringLiteral("bsSolid"),     QStringLiteral("bsClear"),
                                   QStringLiteral("bsHorizontal"), QStringLiteral("bsVertical"),
                                   QStringLiteral("bsFDiagonal"), QStringLiteral("bsBDiagonal"),
                                   QStringLiteral("bsCross"),     QStringLiteral("bsDiagCross")};
    return names;
}

const QStringList &FormulaTypeNames()
{
    static const QStringList names{QStringLiteral("ftNone"), QStringLiteral("ftSum"), QStringLiteral("ftCount"),
                                   QStringLiteral("ftMin"),  QStringLiteral("ftMax"), QStringLiteral("ftAvg")};
    return names;
}

const QStringList &ValueTypeNames()
{
    static const QStringList names{
        QStringLiteral("vtString"),          QStringLiteral("vtWord"),            QStringLiteral("vtInteger"),
        QStringLiteral("vtFloat"),           QStringLiteral("vtNegInt"),          QStringLiteral("vtPosFloat"),
        QStringLiteral("vtNegFloat"),        QStringLiteral("vtCurrency"),        QStringLiteral("vtPercent"),
        QStringLiteral("vtChineseCurrency"), QStringLiteral("vtChineseLongCurr"), QStringLiteral("vtChineseShortCurr"),
        QStringLiteral("vtChineseDate")};
    return names;
}

const QStringList &BorderStyleNames()
{
    static const QStringList names{QStringLiteral("bsSingle"), QStringLiteral("bsNone")};
    return names;
}

const QStringList &CursorNames()
{
    static const QStringList names{
        QStringLiteral("crDefault"),   QStringLiteral("crNone"),     QStringLiteral("crArrow"),
        QStringLiteral("crCross"),     QStringLiteral("crIBeam"),    QStringLiteral("crSize"),
        QStringLiteral("crSizeNESW"),  QStringLiteral("crSizeNS"),   QStringLiteral("crSizeNWSE"),
        QStringLiteral("crSizeWE"),    QStringLiteral("crUpArrow"),  QStringLiteral("crHourGlass"),
        QStringLiteral("crDrag"),      QStringLiteral("crNoDrop"),   QStringLiteral("crHSplit"),
        QStringLiteral("crVSplit"),    QStringLiteral("crMultiDrag"), QStringLiteral("crSQLWait"),
        QStringLiteral("crNo"),        QStringLiteral("crAppStart"), QStringLiteral("crHelp"),
        QStringLiteral("crHandPoint"), QStringLiteral("crSizeAll")};
    return names;
}

const QVariantList &CursorValues()
{
    // crSize shares -22 with crSizeAll, as the platform numbers them.
    static const QVariantList values{0,   -1,  -2,  -3,  -4,  -22, -6,  -7,  -8,  -9,  -10, -11,
                                     -12, -13, -14, -15, -16, -17, -18, -19, -20, -21, -22};
    return values;
}

QVariantList Ordinals(int count)
{
    QVariantList values;
    values.reserve(count);
    for (int i = 0; i < count; ++i)
        values.append(i);
    return values;
}

int ToInt(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? -1 : 0;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return value.toInt();
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong: {
        const qint64 v = value.toLongLong();
        if (v < INT32_MIN || v > INT32_MAX)
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(v));
        return int(v);
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (!std::isfinite(d) || d < INT32_MIN || d > INT32_MAX)
            throw EConvertError(QStringLiteral("Invalid variant type conversion"));
        // Variant conversion rounds to the nearest integer, ties to even.
        return int(std::nearbyint(d));
    }
    case QMetaType::QString:
        return ReadInteger(value.toString());
    default:
        throw EConvertError(QStringLiteral("Invalid variant type conversion"));
    }
}

bool ToBool(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::QString: {
        const QString text = value.toString().trimmed();
        if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return false;
        double d = 0;
        if (TryStrToFloat(text, d))
            return d != 0;
        throw EConvertError(QStringLiteral("Could not convert variant of type (String) into type (Boolean)"));
    }
    default:
        if (value.canConvert<double>() && value.isValid())
            return value.toDouble() != 0;
        throw EConvertError(QStringLiteral("Invalid variant type conversion"));
    }
}

double ToFloat(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? -1 : 0;
    case QMetaType::QString:
        return StrToFloat(value.toString().trimmed());
    default:
        if (value.isValid() && value.canConvert<double>())
            return value.toDouble();
        throw EConvertError(QStringLiteral("Invalid variant type conversion"));
    }
}

QString ToText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        return FloatToStrG(value.toDouble());
    default:
        return value.toString();
    }
}

int ToOrdinal(const QVariant &value, int count)
{
    const int v = ToInt(value);
    if (v < 0 || v >= count)
        throw EConvertError(QStringLiteral("%1 is not a value of the list (0..%2)").arg(v).arg(count - 1));
    return v;
}

int ToCursor(const QVariant &value)
{
    const int v = ToInt(value);
    if (!CursorValues().contains(QVariant(v)))
        throw EConvertError(QStringLiteral("%1 is not a cursor").arg(v));
    return v;
}

quint8 ToPasswordChar(const QString &text)
{
    if (text.isEmpty() || text == QLatin1String("#0"))
        return 0;
    const AnsiString bytes = ToAnsi(text);
    return bytes.isEmpty() ? 0 : quint8(bytes.at(0));
}

QString PasswordCharText(quint8 ch)
{
    if (ch == 0)
        return QStringLiteral("#0");
    return FromAnsi(QByteArray(1, char(ch)));
}

int MostRows(int cols)
{
    return int(std::min<qint64>(TVorGrid::MaxRows, TVorGrid::MaxCells / std::max(cols, 1)));
}

int MostCols(int rows)
{
    return int(std::min<qint64>(TVorGrid::MaxCols, TVorGrid::MaxCells / std::max(rows, 1)));
}

} // namespace PageValues
