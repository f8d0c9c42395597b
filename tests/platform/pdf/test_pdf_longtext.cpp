// A page of the PDF writer holds what shows of a long line of text, not the
// whole line.

#include <gtest/gtest.h>

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "ToolOutput.h"
#include "platform/Dpi.h"
#include "platform/canvas/Canvas.h"
#include "platform/pdf/PdfDocument.h"

namespace {

FontData CellFont()
{
    FontData font; // 宋体
    font.Size = 11;
    return font;
}

// A page with a long line placed left, one placed right and one cut with an
// ellipsis, written as PDF: its size, and its text as pdftotext reads it.
struct TLongLinePage
{
    qint64 Size = 0;
    QStringList Lines;
};

TLongLinePage WriteLongLinePage(const QString &pdf, const QString &text)
{
    TLongLinePage page;
    const QSize pixels(600, 200);
    QFile file(pdf);
    if (!file.open(QIODevice::WriteOnly))
        return page;
    {
        PdfDocument document(file, QSizeF(pixels.width() * 0.75, pixels.height() * 0.75), pixels, 96);
        if (!document.Begin(QStringLiteral("Long"), QStringLiteral("Test")))
            return page;
        Canvas &c = document.PageCanvas();
        c.SetBrush({clWhite, bsClear});
        c.SetFont(CellFont());
        const QRect left(20, 20, 300, 24);
        c.TextRect(left, left.left(), left.top(), text);
        const QRect right(20, 80, 300, 24);
        c.TextRect(right, RightEdge(right) - c.TextWidth(text), right.top(), text);
        QRect ellipsis(20, 140, 300, 24);
        c.DrawText(text, ellipsis, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
        if (!document.End())
            return page;
    }
    file.close();
    page.Size = file.size();
    page.Lines = ToolOutput(QStringLiteral("pdftotext"), {QStringLiteral("-nopgbrk"), pdf, QStringLiteral("-")})
                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return page;
}

// A page holds what shows of a long line, not the whole line: it is hardly
// larger than a page of a line of a few hundred characters, and reads as
// the start of the line placed left, the end of the one placed right and
// the ellipsised start.
TEST(LongText, APageHoldsWhatShowsOfALongLine)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "poppler-utils not installed";
    ScreenDpi::SetOverride(96, 96);
    QString text;
    for (int i = 0; text.size() < 100000; ++i)
        text += QStringLiteral("第%1行 ").arg(i);
    QTemporaryDir dir;
    const TLongLinePage shortLine = WriteLongLinePage(dir.filePath(QStringLiteral("short.pdf")), text.left(400));
    const TLongLinePage longLine = WriteLongLinePage(dir.filePath(QStringLiteral("long.pdf")), text);
    ASSERT_GT(shortLine.Size, 0);
    EXPECT_LT(longLine.Size, shortLine.Size + 4096);
    ASSERT_EQ(longLine.Lines.size(), 3);
    EXPECT_TRUE(longLine.Lines[0].startsWith(QStringLiteral("第0行 第1行 第2行")));
    EXPECT_TRUE(text.trimmed().endsWith(longLine.Lines[1].trimmed().right(20)));
    EXPECT_TRUE(longLine.Lines[2].startsWith(QStringLiteral("第0行 第1行")));
    EXPECT_TRUE(longLine.Lines[2].trimmed().endsWith(QStringLiteral("...")));
}

} // namespace
