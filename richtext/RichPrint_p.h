#pragma once

#include "richtext/RichPrint.h"

#include <memory>

class QTextDocument;

// A copy of a control's text laid out at one width, in screen pixels, for
// formatting ranges of it onto other devices. It belongs to one revision of
// the text.
class TRichLayout
{
public:
    TRichLayout(const QTextDocument &source, double width);
    ~TRichLayout();

    bool Fits(const QTextDocument &source, double width) const;
    // Formats and, with a painter, draws; answers the first character that
    // did not fit.
    int Format(const TFormatRange &range);
    double Height() const;

private:
    std::unique_ptr<QTextDocument> m_document;
    int m_revision;
    double m_width;
    const QTextDocument *m_source;
};
