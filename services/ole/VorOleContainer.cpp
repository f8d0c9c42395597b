/*
 * Loads an object's block, keeps its bytes and paints what can be shown of it in a Qt widget.
 * Loading checks the header, then stores header and storage as one array and passes the storage to
 * ReadOlePresentation for the picture and class name that painting uses. Screen painting goes
 * through the same DrawOn that other canvases use, at scale 1. The sheet variant stores no
 * position of its own: it reaches its grid through its Qt parent and its anchor through the grid's
 * list, so its answers depend on being parented and listed there.
 */
#include "services/ole/VorOleContainer.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "platform/ByteStream.h"
#include "platform/canvas/Canvas.h"
#include "platform/Dpi.h"
#include "platform/picture/Picture.h"
#include "sheet/AnchoredControls.h"
#include "sheet/VorGrids.h"

namespace {

const QByteArray BlockSignature = QByteArrayLiteral("BDOC");
// Signature, aspect and size, four bytes each.
constexpr int BlockHeaderBytes = 12;

// Where the presentation goes inside the control by the size mode.
QRectF PresentationRect(const QRectF &area, QSizeF natural, TSizeMode mode)
{
    // A natural size without width or height has no proportions to keep, so it fills the area as
    // smStretch does.
    if (natural.isEmpty() || mode == smStretch)
        return area;
    switch (mode) {
    case smScale: {
        // The tighter side decides: 50 x 50 in an area of 200 x 100 becomes 100 x 100, starting 50
        // from the left edge.
        const QSizeF fitted = natural.scaled(area.size(), Qt::KeepAspectRatio);
        return QRectF(area.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
    }
    case smCenter:
        return QRectF(area.center() - QPointF(natural.width() / 2, natural.height() / 2), natural);
    // smClip and smAutoSize both end here; whatever reaches past the area is cut by the clip
    // DrawOn sets.
    default:
        return QRectF(area.topLeft(), natural);
    }
}

} // namespace

TCustomOleContainer::TCustomOleContainer(QWidget *parent) : QWidget(parent)
{
    // Qt need not erase the background first, because DrawOn fills the whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    resize(121, 121);
}

TCustomOleContainer::~TCustomOleContainer() = default;

int TCustomOleContainer::GetState() const
{
    return HasObject() ? 1 : 0;
}

bool TCustomOleContainer::InsertObjectDialog()
{
    return false;
}

void TCustomOleContainer::SaveToStream(ByteStream &stream) const
{
    if (!HasObject())
        throw EOleError(QStringLiteral("Operation not allowed on an empty OLE container"));
    stream.WriteBytes(m_block);
}

void TCustomOleContainer::LoadFromStream(ByteStream &stream)
{
    const qint64 start = stream.Position();
    if (!stream.CanRead(BlockHeaderBytes))
        throw EReadError();
    const QByteArray signature = stream.ReadBytes(4);
    const qint32 aspect = stream.ReadInt32();
    const qint32 size = stream.ReadInt32();
    // With OldStreamFormat set, any four bytes pass as the signature. A refusal here or below puts
    // the stream back at the block's start.
    if (!OldStreamFormat && signature != BlockSignature) {
        stream.SetPosition(start);
        throw EOleError(QStringLiteral("Invalid stream format"));
    }
    // A negative size must be refused before it is used as a byte count.
    if (size < 0 || !stream.CanRead(size)) {
        stream.SetPosition(start);
        throw EReadError();
    }
    const QByteArray storage = stream.ReadBytes(size);
    // Rewinds to take header and storage as one run: a size of 100 keeps 112 bytes. The sum is 64
    // bits, since a size near 2^31 plus the header would overflow 32.
    stream.SetPosition(start);
    m_block = stream.ReadBytes(BlockHeaderBytes + qint64(size));
    m_aspect = aspect;
    m_presentation = ReadOlePresentation(storage, aspect);
    update();
}

void TCustomOleContainer::LoadFromBlock(const QByteArray &block)
{
    MemoryStream stream(block);
    LoadFromStream(stream);
    // LoadFromStream kept only the header and the counted storage; this puts back the bytes after
    // them. It is not reached when loading throws, so the former block then stays.
    m_block = block;
}

void TCustomOleContainer::DrawOn(Canvas &canvas, const QRect &dest, double scaleX, double scaleY) const
{
    if (dest.isEmpty())
        return;
    // The test is written so that NaN fails it too, as do zero, negative and infinite scales.
    if (!(std::isfinite(scaleX) && scaleX > 0))
        scaleX = 1;
    if (!(std::isfinite(scaleY) && scaleY > 0))
        scaleY = 1;
    const Canvas::ClipState saved = canvas.SaveClip();
    canvas.IntersectClipRect(dest);
    const std::shared_ptr<const Picture> &picture = m_presentation.Presentation;
    CanvasBrush brush;
    brush.Color = picture || !HasObject() ? clWindow : clBtnFace;
    canvas.SetBrush(brush);
    canvas.FillRect(dest);
    if (picture) {
        // The presentation's own size, hundredths of a millimetre, shown at
        // the screen's resolution and then scaled like everything else. A
        // stored size may be anything up to 2^31: the product is 64 bits.
        QSizeF natural = QSizeF(picture->Size());
        // 2540 hundredths of a millimetre are one inch, so a stored width of 5080 at 96 dpi gives
        // 192 pixels before scaling.
        if (!m_presentation.SizeHundredthsMm.isEmpty())
            natural = QSizeF(double(qint64(m_presentation.SizeHundredthsMm.width()) * ScreenDpi::X()) / 2540.0,
                             double(qint64(m_presentation.SizeHundredthsMm.height()) * ScreenDpi::Y()) / 2540.0);
        // A stored size beyond any page is damage: held to a million pixels.
        natural = QSizeF(natural.width() * scaleX, natural.height() * scaleY).boundedTo(QSizeF(1e6, 1e6));
        canvas.DrawPicture(PresentationRect(QRectF(dest), natural, SizeMode).toRect(), *picture);
    } else if (HasObject()) {
        FontData font;
        font.Color = clBtnText;
        canvas.SetFont(font);
        brush.Style = bsClear;
        canvas.SetBrush(brush);
        QRect text = dest.adjusted(4, 4, -4, -4);
        canvas.DrawText(m_presentation.ClassName(), text, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL);
    }
    if (BorderStyleSingle) {
        brush.Color = clWindowFrame;
        brush.Style = bsSolid;
        canvas.SetBrush(brush);
        // The frame grows with the smaller scale but is at least one pixel wide. The loop ends
        // before the inset rectangles turn inside out: a side of 3 pixels allows two at most.
        const int width = std::max(1, int(std::lround(std::min(scaleX, scaleY))));
        for (int i = 0; i < width && 2 * i < std::min(dest.width(), dest.height()); ++i)
            canvas.FrameRect(dest.adjusted(i, i, -i, -i));
    }
    canvas.RestoreClip(saved);
}

void TCustomOleContainer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QPainterCanvas canvas(painter);
    DrawOn(canvas, rect(), 1, 1);
}

void TCustomOleContainer::mouseDoubleClickEvent(QMouseEvent *event)
{
    // An object would open in its server, an empty container would ask for
    // one: neither exists here.
    if (!HasObject())
        InsertObjectDialog();
    // An accepted event does not travel on to the parent widget, so the grid gets no double click
    // from here.
    event->accept();
}

// --- the sheet's objects

TVorOleContainer::TVorOleContainer(QWidget *parent) : TCustomOleContainer(parent)
{
    AllowInPlace = false;
    AllowActiveDoc = false;
}

TCustomVorGrid *TVorOleContainer::Grid() const
{
    return dynamic_cast<TCustomVorGrid *>(parentWidget());
}

TInnerControl *TVorOleContainer::Anchor() const
{
    TCustomVorGrid *grid = Grid();
    if (!grid)
        return nullptr;
    TAnchoredControls &anchored = grid->Anchored();
    // The index is looked up on every call, not stored, so changes to the grid's list cannot leave
    // an outdated one behind.
    return anchored.OleAnchor(anchored.OleObjectIndex(this));
}

int TVorOleContainer::AnchorRow() const
{
    const TInnerControl *anchor = Anchor();
    // Without an anchor, row and column answer -1, which no cell has, while the offsets answer 0,
    // which a real anchor may have too.
    return anchor ? anchor->AnchorRow() : -1;
}

int TVorOleContainer::AnchorCol() const
{
    const TInnerControl *anchor = Anchor();
    return anchor ? anchor->AnchorCol() : -1;
}

int TVorOleContainer::OffsetX() const
{
    const TInnerControl *anchor = Anchor();
    return anchor ? anchor->OffsetX() : 0;
}

int TVorOleContainer::OffsetY() const
{
    const TInnerControl *anchor = Anchor();
    return anchor ? anchor->OffsetY() : 0;
}

void TVorOleContainer::Reanchor()
{
    if (TInnerControl *anchor = Anchor())
        anchor->Reposition();
}

QWidget *MakeOleContainer(TCustomVorGrid &grid, bool showDialog)
{
    // The grid becomes the Qt parent, which owns the control and is where Grid() looks for it.
    auto *container = new TVorOleContainer(&grid);
    if (showDialog && !container->InsertObjectDialog()) {
        delete container;
        return nullptr;
    }
    return container;
}
