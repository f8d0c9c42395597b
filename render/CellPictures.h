#pragma once

#include <memory>

class Picture;
class QByteArray;
class TSheetModel;

// Which picture a cell or a position without a cell object shows, for every
// painter of cells (screen and print alike), and the pictures of database
// fields.

// The picture chosen for one drawing.
struct TCellPictureChoice
{
    TCellPictureChoice();
    ~TCellPictureChoice();
    TCellPictureChoice(TCellPictureChoice &&) noexcept;
    TCellPictureChoice &operator=(TCellPictureChoice &&) noexcept;

    // What to draw; nil when no source has anything.
    const Picture *Shown = nullptr;
    // The picture came from the bound database field: the cell's text is not
    // drawn over it.
    bool FromField = false;
    // A picture made for this drawing (the field's, or the image's bitmap);
    // Shown points into it then.
    std::unique_ptr<Picture> Made;
};

// The sources in order: picture, the cell's own or its column's (nil or
// empty: none); else, with the sheet's AutoShowBlobField, the picture of the
// field bound to (row, col); else image imageIndex of the sheet's image list
// when it has one and the index lies in it. A source counts only with a
// non-zero width and height. The image becomes a bitmap of the list's size
// on white, which is then placed, stretched and tiled as any picture.
// Exceptions of the data services while the field is read propagate.
TCellPictureChoice ChooseCellPicture(const TSheetModel &sheet, const Picture *picture, int row, int col,
                                     int imageIndex);

// The picture held by the bytes of a database picture field; nil when they
// hold none this program reads. Bytes in the database's graphic-field form
// (an 8-byte header whose size matches the bytes that follow) carry a
// bitmap; other bytes are tried as JPEG, GIF, enhanced or placeable
// metafile, then bitmap, by their leading bytes, each failure falling through.
// The pictures of recently seen bytes are kept (and bytes that hold none
// remembered), so that repainting a field's picture reads nothing again;
// pictures of equal bytes share one, and the forms the picture cache makes.
std::unique_ptr<Picture> BlobFieldPicture(const QByteArray &bytes);

// The picture of the database field behind (row, col), read through the
// sheet's data seam; nil unless AutoShowBlobField is on and the seam gives
// bytes that hold a picture. Exceptions of the seam propagate.
std::unique_ptr<Picture> CellBlobPicture(const TSheetModel &sheet, int row, int col);
