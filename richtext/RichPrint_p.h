#pragma once

#include "richtext/RichPrint.h"

#include <memory>

class QTextDocument;
class TRichFlow;

// A control's text laid out at one width, in screen pixels, for formatting
// ranges of it onto other devices: laid out with layouts of its own, so that
// the control keeps its own, and only as far as the ranges asked for reach.
// It belongs to one revision of the text.
class TRichLayout
{
public:
    TRichLayout(const QTextDocument &source, double width);
    ~TRichLayout();

    bool Fits(const QTextDocument &source, double width) const;
    // Formats and, with a painter, draws; answers the first character that
    // did not fit.
    int Format(const TFormatRange &range);
    // The height the whole text takes.
    double Height();

private:
    std::unique_ptr<TRichFlow> m_flow;
    int m_revision;
    double m_width;
    const QTextDocument *m_source;
};
