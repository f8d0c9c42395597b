#pragma once

#include <QList>
#include <QString>

class QFont;
class QGlyphRun;
class QRawFont;
class QTextLayout;
struct FontData;

// Turns fonts kept as data into QFonts for drawing. Templates name the fonts of
// the machines they were made on ("宋体", "Tahoma", ...); names this machine
// lacks go through one substitution table to installed families.
namespace FontMapper {

// The installed family that stands for a font name: the name itself when this
// machine has it, else its substitute (a CJK family for unknown names, since
// the program's texts are Chinese). A leading "@" (vertical-writing variant)
// is ignored.
QString FamilyFor(const QString &name);

// A QFont for drawing at dpi dots per inch: pixel size PixelsAt(dpi) (at the
// screen's resolution and without a pixel height that is -Height()), styles
// and pitch from the data. Orientation is not a QFont property; the canvas rotates the text.
QFont ToQFont(const FontData &font, int dpi);

// The same for a face described by a logical-font record (metafiles): the
// height in device units (negative: character height; positive: cell height
// including the internal leading), weight 0-1000.
QFont FromLogicalFont(const QString &faceName, int height, int weight, bool italic, bool underline, bool strikeOut,
                      bool fixedPitch);

// Symbols that Chinese text uses (the circle of a Chinese date's zero,
// circled numbers, arrows, shapes, stars, CJK punctuation, full-width forms):
// the CJK face draws them however a Latin face would.
bool IsCjkSymbol(char16_t c);
// The CJK face that draws those symbols, and the ideographs a Latin face
// lacks, for font: at its size and in its styles. False for a font whose
// face is a CJK one already.
bool CjkCompanion(const QFont &font, QFont &companion);
// Gives the CJK symbols of a layout's text the companion face, the face
// that measures and draws them everywhere else.
void FormatCjkSymbols(QTextLayout &layout, const QFont &companion);

// Characters that no installed face has are left to the Song face when it
// is the font's face, and also when the text engine gives them to it for
// shaping (its legacy morphing table passes for every script's); its box for
// a missing glyph is empty. Those glyphs (glyph 0 of a run in the Song face)
// are drawn as the box of the face the font falls back on, so that they
// show. The face for them, or an invalid one where a run has none.
QRawFont MissingGlyphFace(const QGlyphRun &run, const QFont &font);
// The run as drawn: its glyphs in its own face, then any missing ones in
// that face, as a run of their own.
QList<QGlyphRun> ShowMissingGlyphs(const QGlyphRun &run, const QFont &font);

// The text cell of a font as GDI reports it: the line height of text output
// is Ascent + Descent, and text placed by its top has its baseline Ascent
// below that top. For the faces standing in for the GB2312-era fonts these are
// the GB2312-era faces' own (a cell one em high), not the substitute's taller ones.
struct TextMetrics
{
    int Ascent = 0;
    int Descent = 0;
    int AverageCharWidth = 0;
    int Height() const { return Ascent + Descent; }
};
TextMetrics MetricsOf(const QFont &font);

} // namespace FontMapper
