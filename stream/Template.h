#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

#include "platform/CutCells.h"
#include "platform/Exception.h"
#include "stream/StreamStrings.h"

class ByteStream;
class TBodyReader;
class TByteSink;
class TCellInfo;
class TDirectCellReader;
class TFieldReader;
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

// The longest chunk payload a template holds, in bytes: room for a cell of
// the longest texts with the largest picture the sheet draws and rich text
// beside it. A save that would write a longer chunk fails (EWriteError) and
// writes nothing; a reader passes one over as damage without holding it.
constexpr qint64 MaxTemplateChunkBytes = qint64(256) << 20;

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
    // Writes SaveToBytes from position 0 of target and cuts it behind the
    // last byte written. Throws EWriteError when the target cannot be cut
    // and would keep bytes of what it held before.
    void SaveToStream(ByteStream &target, bool compress = true, bool withBodyRows = true);
    // Saves compressed through a temporary file in the same folder, which
    // replaces fileName only once it is complete and on the disk: a failed
    // save leaves the old file as it was. Throws EFileSaveError
    // (platform/FileSave.h). Answers the cells that the template holds only
    // in part (Cut).
    TCutCells SaveToFile(const QString &fileName, bool withBodyRows = true);
    // The "GridCells" form property: compressed, without the body rows while
    // a dataset with records feeds the sheet.
    QByteArray WriteGridCells();

    // Whether a cell slot (cell nil for a slot without a cell object) gets a
    // cell chunk.
    static bool CellNeedsSaving(const TSheetModel &sheet, TCellInfo *cell, int row, int col);

    // The cells of the last save with a text longer than a stream string
    // holds (MaxStreamTextLength units), by what of the cell it was (its
    // text, hint, tag, pick list ...): the template keeps its first units;
    // and those with a formula that long, whose record holds the cell's
    // value instead.
    const TCutCells &Cut() const { return m_cut; }

private:
    // Throws EWriteError, naming what the chunk holds, for a payload longer
    // than MaxTemplateChunkBytes.
    static void CheckChunkLength(qint64 length, const QString &what);
    void WriteHeader(ByteStream &out, bool withBodyRows);
    void WriteCellChunks(TByteSink &out, bool withBodyRows);

    TSheetModel &m_sheet;
    TCutCells m_cut;
};

// What damaged a template.
enum class TTemplateDamage {
    None,
    HeaderSettings, // a sheet setting in the header cut in two, or a count beyond the header
    RowEntry,       // a row record for a row outside the sheet, or cut short
    ColumnRecord,   // a column record longer than the header, or damaged inside
    CellRecord,     // a cell record damaged inside (a text longer than a stream string holds among them)
    CellIndex,      // a cell chunk for a position outside the sheet
    ChunkLength,    // a chunk longer than the rest of the body
    BodyEnd,        // the body ends inside a chunk's index and length
    Compressed,     // the compressed data is damaged, or does not end at its stated size with its check value
    ChunkSize,      // a chunk longer than MaxTemplateChunkBytes, passed over
    PrintSettings,  // print settings their reader could not take
    OleObject,      // an OLE object chunk its reader could not take
    Chart,          // a chart chunk its reader could not take
};

// How a template load ended. Nothing is shown to the user: the caller does
// that (RefusalText, DamageText).
struct TTemplateLoadResult
{
    enum class TStatus {
        Whole,        // everything was read
        Damaged,      // damage was found; what was read stays in the sheet
        NotATemplate, // refused before anything changed
        BoundToData,  // refused: a dataset with records feeds the sheet
        NoFile,       // the file does not exist; nothing changed
    };
    TStatus Status = TStatus::Whole;
    // The damage that ended the reading, else the first one stepped over;
    // where it lies (byte offset in the body); how many damaged places were
    // found; whether the reading ended at damage (else it stepped over every
    // one and read the rest).
    TTemplateDamage Damage = TTemplateDamage::None;
    qint64 DamageOffset = -1;
    int DamageCount = 0;
    bool Stopped = false;
    // What the sheet holds from the template: its size and the cells that
    // cell chunks made.
    int Rows = 0;
    int Cols = 0;
    int CellsRead = 0;
    // Of those, the cells whose records were stored without the setters (the
    // common records on a sheet whose binding binds no field).
    int CellsReadDirectly = 0;

    bool Whole() const { return Status == TStatus::Whole; }
    bool Refused() const { return Status == TStatus::NotATemplate || Status == TStatus::BoundToData; }
    explicit operator bool() const { return Whole(); }
    // The message a refusal is shown with under "提示"; empty for the others.
    QString RefusalText() const;
    // That damage in words, for the user.
    QString DamageText() const;
};

// A template read only in part: what was read stays in the sheet.
class ETemplateDamaged : public EReadError
{
public:
    explicit ETemplateDamaged(const TTemplateLoadResult &result);
    const TTemplateLoadResult &Result() const { return m_result; }

private:
    TTemplateLoadResult m_result;
};

// Replaces a sheet's content by a template of any format version from 1 on.
// The reader changes the sheet only: it shows no message and leaves the
// view's editor alone (the control closes it before it reads).
class TTemplateReader
{
public:
    explicit TTemplateReader(TSheetModel &sheet) : m_sheet(sheet) {}

    // The format version of the template being (or last) read.
    int Version() const { return m_version; }
    // A template that cannot be one (trailer, compressed size, version, tag
    // or header sizes wrong, or its header not there whole) is refused before
    // anything changes (NotATemplate), and so is any template while a dataset
    // with records feeds the sheet (BoundToData; unless refuseWhileBound is
    // off). Damage further in is Damaged: a cut or a length beyond the body
    // ends the reading there; a row, cell or column record damaged inside or
    // for a position outside the sheet is stepped over, and so are a chunk
    // longer than MaxTemplateChunkBytes and a print, chart or object chunk
    // its reader refuses. What was read stays. A compressed body is inflated
    // while its chunks are read. Errors of the print, chart and object
    // readers pass out as exceptions.
    TTemplateLoadResult LoadFromBytes(const QByteArray &data, bool refuseWhileBound = true);
    TTemplateLoadResult LoadFromStream(ByteStream &source);
    // A missing file answers NoFile; one that cannot be read throws
    // EFOpenError.
    TTemplateLoadResult LoadFromFile(const QString &fileName);

    // Cell records of the common kind go straight into their new cells
    // (stream/CellRecord_p.h); off, every record goes through the cell's
    // setters, as the direct reading is checked against.
    void SetDirectCells(bool on) { m_directCells = on; }

private:
    // Reads the header block (from version 4 the bytes behind its length;
    // before, the sizes and the legacy records); false when damage ended it
    // (a block that simply ends, as older versions' blocks do, is no damage).
    bool ReadHeader(ByteStream &block);
    bool ReadHeaderSettings(ByteStream &block);
    bool ReadHeaderItems(ByteStream &block, TFieldReader &in);
    // The chunks to the body's end.
    void ReadChunks(TBodyReader &body);
    // False when the record was damaged.
    bool ReadCellChunk(int index, const char *payload, qint32 length, TDirectCellReader *direct);
    // Passes over length bytes of the body a piece at a time; false when the
    // compressed data gives out on the way.
    static bool SkipBody(TBodyReader &body, qint64 length);
    // Damage at offset of the body; stops: the reading ends there.
    void NoteDamage(TTemplateDamage damage, qint64 offset, bool stops);

    TSheetModel &m_sheet;
    int m_version = CurrentFormatVersion;
    bool m_directCells = true;
    // The rows that the header gave a height, only while the header is read.
    std::vector<bool> m_rowStored;
    // Body offset of the header block's first byte.
    qint64 m_headerOffset = 0;
    TTemplateLoadResult m_result;
};
