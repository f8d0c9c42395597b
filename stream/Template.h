#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

#include "stream/StreamStrings.h"

class ByteStream;
class TByteSink;
class TCellInfo;
class TDirectCellReader;
class TSheetModel;

// The template stream: ".vrd" files and the "GridCells" form property.
//
// Body: int32 format version (12 when written), "VGRD", the header block (the
// sheet's size, its row records, its column records and every sheet-level
// setting), then chunks to the end, each int32 index, int32 length and a
// payload of that length beginning with a four-byte tag: "PrnD" (print
// settings, index 0), "Cell"/"Cel_" (a cell record, index Row x Cols + Col),
// "OleD" and "ChtD" (index: the object's ordinal). Readers dispatch by tag and
// skip chunks of other tags by their length. Transport: compressed (int32
// size, zlib data, "Encrypt") or plain (the body, "Decrypt"); see
// TemplateCodec.h.

// The frame of an "OleD" or "ChtD" payload around the object's own block:
// tag, int32 block size, block, NativeHitTest byte, int32 OffsetX and OffsetY,
// int32 name length and the ANSI name, then int32 Width, Height, AnchorRow and
// AnchorCol (pixels; the anchor cell's row and column), which older writers
// may have left out one by one from the end.
struct TAnchoredObjectChunk
{
    QByteArray Block;
    bool NativeHitTest = false;
    qint32 OffsetX = 0; // from the anchor cell's left edge, pixels
    qint32 OffsetY = 0; // from its top edge
    QString Name;
    std::optional<qint32> Width;
    std::optional<qint32> Height;
    std::optional<qint32> AnchorRow;
    std::optional<qint32> AnchorCol;

    // Every field written; missing optional values as 0.
    QByteArray ToPayload(const QByteArray &tag) const;
    // Reads from the payload's position 0 (the tag is skipped). False when
    // the payload ends before the name is whole; the optional values are set
    // only when present.
    static bool FromPayload(ByteStream &payload, TAnchoredObjectChunk &chunk);
};

// Writes a sheet as a template of the current format version.
class TTemplateWriter
{
public:
    explicit TTemplateWriter(TSheetModel &sheet) : m_sheet(sheet) {}

    int Version() const { return CurrentFormatVersion; }
    // The template as bytes: int32 uncompressed size, zlib data and "Encrypt"
    // when compressed, else the body and "Decrypt". Without body rows only the
    // title and footer rows are kept.
    QByteArray SaveToBytes(bool compress = true, bool withBodyRows = true);
    // Writes SaveToBytes from position 0 of target; a memory target is cut
    // behind the last byte written.
    void SaveToStream(ByteStream &target, bool compress = true, bool withBodyRows = true);
    // Saves compressed through a temporary file in the same folder, which
    // replaces fileName only once it is complete: a failed save leaves the old
    // file as it was. Throws EWriteError.
    void SaveToFile(const QString &fileName, bool withBodyRows = true);
    // The "GridCells" form property: compressed, without the body rows while
    // a dataset with records feeds the sheet.
    QByteArray WriteGridCells();

    // Whether a cell slot (cell nil for a slot without a cell object) gets a
    // cell chunk.
    static bool CellNeedsSaving(const TSheetModel &sheet, TCellInfo *cell, int row, int col);

private:
    void WriteHeader(ByteStream &out, bool withBodyRows);
    void WriteCellChunks(TByteSink &out, bool withBodyRows);

    TSheetModel &m_sheet;
};

// Replaces a sheet's content by a template of any format version from 1 on.
class TTemplateReader
{
public:
    explicit TTemplateReader(TSheetModel &sheet) : m_sheet(sheet) {}

    // The format version of the template being (or last) read.
    int Version() const { return m_version; }
    // Answers true when the whole template was read. A template that cannot
    // be one (trailer, compressed data, version, tag or header sizes wrong) is
    // refused with a message before anything changes, and while a dataset with
    // records feeds the sheet nothing is loaded either (unless
    // refuseWhileBound is off); both answer false. Damage further in stops the
    // reading there and answers false, keeping what was read.
    bool LoadFromBytes(const QByteArray &data, bool refuseWhileBound = true);
    bool LoadFromStream(ByteStream &source);
    // A missing file loads nothing and answers false; one that cannot be read
    // throws EFOpenError.
    bool LoadFromFile(const QString &fileName);

    // Cell records of the common kind go straight into their new cells
    // (stream/CellRecord_p.h); off, every record goes through the cell's
    // setters, as the direct reading is checked against.
    void SetDirectCells(bool on) { m_directCells = on; }

private:
    // Reads the header, the stream at its first byte; false when a count in
    // it was damaged (a block that simply ends, as older versions' blocks do,
    // is no damage).
    bool ReadHeader(ByteStream &in);
    bool ReadHeaderSettings(ByteStream &block);
    // The chunks from `position` of the body on.
    void ReadChunks(const QByteArray &body, qint64 position, bool &whole);
    void ReadCellChunk(int index, const char *payload, qint32 length, TDirectCellReader *direct);

    TSheetModel &m_sheet;
    int m_version = CurrentFormatVersion;
    bool m_directCells = true;
    // The rows that the header gave a height, only while the header is read.
    std::vector<bool> m_rowStored;
};
