#pragma once

#include <QSizeF>

class QTextDocument;

// A pause of a document's layout while a large change goes in: while a pause
// lives the document has no page to lay out on, so that the change costs its
// layout nothing; when it ends the document gets its page back and is laid
// out as far as it is shown.
class TLayoutPause
{
public:
    explicit TLayoutPause(QTextDocument &document);
    ~TLayoutPause();
    TLayoutPause(const TLayoutPause &) = delete;
    TLayoutPause &operator=(const TLayoutPause &) = delete;

private:
    QTextDocument &m_document;
    const QSizeF m_pageSize;
};
