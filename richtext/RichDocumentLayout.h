#pragma once

#include <QAbstractTextDocumentLayout>
#include <QPointer>
#include <QWidget>

#include <memory>

class QTextDocument;
class TRichFlow;

// The layout of the rich-text control's documents: paragraphs placed as Qt's
// own document layout places them, laid out in a time linear in the
// characters they hold whatever they hold (RichFlow_p.h tells how), and only
// as far down as they are drawn, hit or asked for: a document of millions of
// paragraphs shows its first ones at once, and the rest are laid out as they
// are scrolled into view. The size it reports counts what is not laid out yet
// at a line a paragraph.
//
// A document whose page has no size (a control never shown) lays nothing
// out. Documents of this program hold paragraphs only (no tables or frames).
class TRichDocumentLayout : public QAbstractTextDocumentLayout
{
public:
    explicit TRichDocumentLayout(QTextDocument *document);
    ~TRichDocumentLayout() override;

    // Makes the layout the document's, in place of the one it had (whose
    // object handlers go with it).
    static TRichDocumentLayout *Install(QTextDocument &document);

    void draw(QPainter *painter, const PaintContext &context) override;
    int hitTest(const QPointF &point, Qt::HitTestAccuracy accuracy) const override;
    int pageCount() const override;
    QSizeF documentSize() const override;
    QRectF frameBoundingRect(QTextFrame *frame) const override;
    QRectF blockBoundingRect(const QTextBlock &block) const override;

    // The widget that shows the document (a text edit's viewport): while it
    // is hidden, the place of a block lays nothing out (a hidden control that
    // converts or measures text asks for its lines itself, and its caret is
    // seen by nobody).
    void SetView(QWidget *view) { m_view = view; }

    // Lays every paragraph out whole, or those up to the block.
    void LayOutAll();
    void LayOutBlock(const QTextBlock &block);

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;
    void resizeInlineObject(QTextInlineObject item, int posInDocument, const QTextFormat &format) override;

private:
    // Whether the document has a page to lay out on; takes its page to the
    // flow.
    bool SyncPage() const;
    // Tells of a size that laying out further changed, once the caller is
    // done.
    void SizeMayHaveChanged() const;

    std::unique_ptr<TRichFlow> m_flow;
    QPointer<QWidget> m_view;
    mutable QSizeF m_reportedSize;
    mutable bool m_sizeCheckPending = false;
};
