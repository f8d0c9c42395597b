/*
 * Takes a document's page size away for an object's lifetime, then restores it.
 */
#include "richtext/LayoutBound.h"

#include <QTextDocument>

TLayoutPause::TLayoutPause(QTextDocument &document) : m_document(document), m_pageSize(document.pageSize())
{
    m_document.setPageSize(QSizeF(0, 0));
}

TLayoutPause::~TLayoutPause()
{
    m_document.setPageSize(m_pageSize);
}
