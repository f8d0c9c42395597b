#pragma once

class QImage;

// The small pictures of the title bars and the drop-down editors, drawn once
// in code. Pixels left out by a transparent colour are
// transparent.
enum class TTitleGlyph : unsigned char {
    FilterUp,     // a column's filter button
    FilterDown,   // ... held down
    FilteredUp,   // the button of a column that filters
    FilteredDown, // ... held down
    SortUp,       // the sort indicator, ascending
    SortDown,     // ... descending
    ArrowDown,    // the drop place marker of the column-title bar
    ArrowRight,   // ... of the row-title bar
    DownArrow,    // the drop-down button's arrow (7 x 4)
};

const QImage &TitleGlyph(TTitleGlyph glyph);
