#pragma once

#include <QByteArray>
#include <QWidget>

#include <memory>

#include "platform/Exception.h"
#include "services/ole/OlePresentation.h"
#include "sheet/AnchoredControls.h"

class ByteStream;
class Canvas;
class TCustomVorGrid;
class TInnerControl;

// The OLE errors, with the platform's texts.
class EOleError : public Exception
{
public:
    using Exception::Exception;
};

enum TAutoActivate : quint8 { aaManual, aaGetFocus, aaDoubleClick };
enum TSizeMode : quint8 { smClip, smCenter, smScale, smStretch, smAutoSize };

// A control that holds one embedded or linked OLE object. No OLE server runs
// on this platform: the object's block (its draw aspect and the compound
// file of its storage) is kept as the bytes it came in and written back
// unchanged, and the control shows the presentation the storage keeps, or a
// frame with the object's class name. Objects can be neither created nor
// activated here.
class TCustomOleContainer : public QWidget, public IAnchoredDrawing
{
public:
    explicit TCustomOleContainer(QWidget *parent = nullptr);
    ~TCustomOleContainer() override;

    // --- published properties (kept; activation never happens here)
    bool AllowInPlace = true;
    bool AllowActiveDoc = true;
    TAutoActivate AutoActivate = aaDoubleClick;
    bool AutoVerbMenu = true;
    bool BorderStyleSingle = true;
    bool CopyOnSave = true;
    bool OldStreamFormat = false;
    TSizeMode SizeMode = smClip;

    // 0 without an object, else 1 (loaded): no server ever runs.
    int GetState() const;
    bool HasObject() const { return !m_block.isEmpty(); }
    qint32 DrawAspect() const { return m_aspect; }
    bool Iconic() const { return m_aspect == DVASPECT_ICON; }
    const TOlePresentation &Presentation() const { return m_presentation; }
    // The object block as read: written back byte for byte.
    const QByteArray &Block() const { return m_block; }

    // The Insert Object dialog: none exists here, so nothing is inserted.
    bool InsertObjectDialog();

    // The object block: "BDOC", int32 draw aspect, int32 size N, N bytes of
    // the storage's compound file. Saving an empty container raises
    // "Operation not allowed on an empty OLE container"; loading a block
    // without the signature raises "Invalid stream format" and one whose
    // size runs past the stream's end a read error, the container unchanged.
    void SaveToStream(ByteStream &stream) const;
    void LoadFromStream(ByteStream &stream);
    // The same from a whole block as a template chunk frames it; bytes after
    // the storage are kept with it.
    void LoadFromBlock(const QByteArray &block);

    // Draws the object onto any canvas at dest (canvas pixels), as it shows
    // on the screen at dest's size divided by the scale.
    void DrawOn(Canvas &canvas, const QRect &dest, double scaleX, double scaleY) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QByteArray m_block;
    qint32 m_aspect = DVASPECT_CONTENT;
    TOlePresentation m_presentation;
};

// An OLE object floating over a sheet, anchored to a cell (the sheet keeps
// its anchor: TInnerControl). Move and size grips unless NativeHitTest.
class TVorOleContainer : public TCustomOleContainer
{
public:
    explicit TVorOleContainer(QWidget *parent = nullptr);

    TCustomVorGrid *Grid() const;
    // The sheet's anchor record of this object; nil while it is in no sheet.
    TInnerControl *Anchor() const;
    int AnchorRow() const;
    int AnchorCol() const;
    int OffsetX() const;
    int OffsetY() const;
    // Puts the object at its anchor cell plus its offsets.
    void Reanchor();
};

// The control a sheet makes for InsertOleObject: an empty container, or nil
// when the user was to choose the object (no Insert Object dialog here).
QWidget *MakeOleContainer(TCustomVorGrid &grid, bool showDialog);
