#pragma once

// Template bodies of the older format versions, written by hand field by
// field, for the readers' tests.

#include <QByteArray>
#include <QList>
#include <QString>

#include <tuple>

#include "model/GridTypes.h"

// A legacy 16-byte row or column record (versions 1-5 rows, 1-4 columns).
QByteArray LegacyRecord(qint32 size, qint32 stored, bool visible);

// A column block that ends after StoredWidth, with every string empty (the
// same bytes in the wide and the ANSI string forms), framed with its length.
QByteArray ShortColumnRecord(qint32 width, const QByteArray &tag = "_Col");

// Settings after `LastItem` (numbered as the header block numbers its items,
// 5 to 55) are left out, as the versions that did not have them did.
struct OldTemplateWriter
{
    int Version = 11;
    int Rows = 3;
    int Cols = 2;
    int LastItem = 55;
    TGridType GridType = gtInvoice;
    // Row index -> (height, stored height, visible): RowD entries (version 5
    // and later) or the legacy records (before 5; rows not named get 18).
    QList<std::tuple<int, int, int, bool>> RowEntries;
    QList<int> ColumnWidths{60, 60};
    TVorGridOptions Options = 0x0000C1FC;
    QString ColumnTitles;
    QString FontName = QStringLiteral("MS Sans Serif");
    qint32 TitleRows = 1;
    qint32 SortIndicatorCol = -1;
    qint32 DefaultRowHeight = 18;
    QByteArray BackGround;
    QString CurrencySymbol = QStringLiteral("¥");
    quint8 UnitType = utPixel;
    double UnitMargins[4] = {1, 2, 3, 4}; // left, right, top, bottom
    qint32 Margins[4] = {21, 22, 23, 24}; // left, top, right, bottom pixels
    QByteArray Chunks;

    // The header's settings block.
    QByteArray Settings() const;
    // Version, tag, header and the chunks; no transport trailer.
    QByteArray Body() const;
};
