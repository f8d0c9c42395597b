#include "richtext/RichDocumentLayout.h"

#include "richtext/RichFlow_p.h"

#include <QFontMetrics>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextObjectInterface>
#include <QTimer>

TRichDocumentLayout::TRichDocumentLayout(QTextDocument *document)
    : QAbstractTextDocumentLayout(document),
      m_flow(std::make_unique<TRichFlow>(*document, TRichFlow::TLines::OfBlocks))
{
}

TRichDocumentLayout::~TRichDocumentLayout() = default;

TRichDocumentLayout *TRichDocumentLayout::Install(QTextDocument &document)
{
    if (auto *own = dynamic_cast<TRichDocumentLayout *>(document.documentLayout()))
        return own;
    auto *layout = new TRichDocumentLayout(&document);
    document.setDocumentLayout(layout);
    return layout;
}

bool TRichDocumentLayout::SyncPage() const
{
    const QTextDocument &document = *this->document();
    const QSizeF pageSize = document.pageSize();
    if (pageSize.isNull())
        return false;
    const QTextFrameFormat frame = document.rootFrame()->frameFormat();
    const double edge = frame.border() + frame.padding();
    TRichFlow::TPage page;
    page.Width = pageSize.width();
    page.Left = frame.leftMargin() + edge;
    page.Right = frame.rightMargin() + edge;
    page.Top = frame.topMargin() + edge;
    page.Bottom = frame.bottomMargin() + edge;
    m_flow->SetPage(page);
    return true;
}

void TRichDocumentLayout::SizeMayHaveChanged() const
{
    if (m_sizeCheckPending)
        return;
    m_sizeCheckPending = true;
    // Not from inside a paint or a query: the text edit answers a new size
    // by laying its scroll bars out, which may ask again.
    QTimer::singleShot(0, const_cast<TRichDocumentLayout *>(this), [this] {
        m_sizeCheckPending = false;
        const QSizeF size = documentSize();
        if (size != m_reportedSize) {
            m_reportedSize = size;
            Q_EMIT const_cast<TRichDocumentLayout *>(this)->documentSizeChanged(size);
        }
    });
}

void TRichDocumentLayout::documentChanged(int from, int charsRemoved, int charsAdded)
{
    const QTextDocument &document = *this->document();
    // The whole text told again with nothing removed: a new page or default
    // font for the same paragraphs.
    if (from == 0 && charsAdded >= document.characterCount())
        m_flow->Reset(charsRemoved == 0);
    else
        m_flow->Changed(from, charsRemoved, charsAdded);
    if (!SyncPage())
        return;
    // What is shown is laid out as it is drawn; only the paragraph where the
    // change ends, where a caret typing goes, is laid out now, so that the
    // size told before the text edit scrolls to its caret holds it. The
    // rest keeps the heights it had: were the size to count the paragraph
    // typed into (or all, at a new width) as a line, a text edit would take
    // its scroll bar away (and give it back at the next query, narrowing
    // the page again), and could not scroll to the caret below.
    if (m_view && m_view->isVisible() && charsAdded < document.characterCount())
        m_flow->PlaceThrough(document.findBlock(qMin(from + charsAdded, document.characterCount() - 1)));
    const QSizeF size = documentSize();
    Q_EMIT update();
    if (size != m_reportedSize) {
        m_reportedSize = size;
        Q_EMIT documentSizeChanged(size);
    }
}

void TRichDocumentLayout::draw(QPainter *painter, const PaintContext &context)
{
    if (!SyncPage())
        return;
    m_flow->Draw(painter, context, qMax(1, property("cursorWidth").toInt()));
    SizeMayHaveChanged();
}

int TRichDocumentLayout::hitTest(const QPointF &point, Qt::HitTestAccuracy accuracy) const
{
    if (!SyncPage())
        return accuracy == Qt::ExactHit ? -1 : 0;
    const int position = m_flow->HitTest(point, accuracy);
    SizeMayHaveChanged();
    return position;
}

int TRichDocumentLayout::pageCount() const
{
    return 1;
}

QSizeF TRichDocumentLayout::documentSize() const
{
    if (!SyncPage())
        return QSizeF(0, 0);
    return m_flow->Size();
}

QRectF TRichDocumentLayout::frameBoundingRect(QTextFrame *frame) const
{
    if (frame != document()->rootFrame())
        return QRectF();
    return QRectF(QPointF(0, 0), documentSize());
}

QRectF TRichDocumentLayout::blockBoundingRect(const QTextBlock &block) const
{
    // A hidden control asked for the place of its caret lays out nothing for
    // it: nobody sees the caret.
    if (!SyncPage() || (m_view && !m_view->isVisible()))
        return QRectF();
    const QRectF rect = m_flow->BlockRect(block);
    SizeMayHaveChanged();
    return rect;
}

void TRichDocumentLayout::LayOutAll()
{
    if (SyncPage())
        m_flow->LayOutAll();
}

void TRichDocumentLayout::LayOutBlock(const QTextBlock &block)
{
    if (SyncPage())
        m_flow->LayOutBlock(block);
}

void TRichDocumentLayout::resizeInlineObject(QTextInlineObject item, int posInDocument, const QTextFormat &format)
{
    // As Qt's document layout sizes an object: its handler's size, on the
    // baseline, or centred on the middle of a lower-case letter.
    const QTextCharFormat charFormat = format.toCharFormat();
    QTextObjectInterface *handler = handlerForObject(charFormat.objectType());
    if (!handler)
        return;
    const QSizeF size = handler->intrinsicSize(document(), posInDocument, format);
    item.setWidth(size.width());
    if (charFormat.verticalAlignment() == QTextCharFormat::AlignMiddle) {
        const double halfX = QFontMetrics(charFormat.font()).xHeight() / 2.;
        item.setAscent((size.height() + halfX) / 2);
        item.setDescent((size.height() - halfX) / 2);
    } else {
        item.setDescent(0);
        item.setAscent(size.height());
    }
}
