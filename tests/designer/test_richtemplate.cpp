// A template whose rich-text cell is far taller than a text layout can take
// (1,800 empty paragraphs at the largest font and paragraph spacing: over 11
// million pixels, in a file of some hundred bytes) opens in the designer,
// shows its text in the Cell page, paints, is edited, printed and previewed,
// each to its end; and so does one whose cell is a line that Qt's layout
// takes minutes over (a paragraph of tabs under a tab stop), edited in the
// editor a double click opens.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScrollBar>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>

#include "CupsScheduler.h"
#include "ToolOutput.h"
#include "designer/FrmMain.h"
#include "inspector/InspForm.h"
#include "inspector/Inspector.h"
#include "model/CellInfo.h"
#include "model/SheetModel.h"
#include "platform/Prompts.h"
#include "platform/print/PrintDevice.h"
#include "print/VorPrint.h"
#include "richtext/CellRichEdit.h"
#include "richtext/RtfReader.h"
#include "sheet/GridEditing.h"
#include "sheet/InplaceRichEdit.h"
#include "sheet/VorGrids.h"
#include "widget_input.h"

namespace {

const bool TestPaths = [] {
    QStandardPaths::setTestModeEnabled(true);
    return true;
}();

constexpr int TallParagraphs = 1800;

QByteArray TallRtf()
{
    QByteArray rtf = "{\\rtf1\\ansi\\fs3276\\sa31680\\sb31680 ";
    for (int i = 0; i < TallParagraphs; ++i)
        rtf += "\\par";
    return rtf + '}';
}

class TallRichTemplate : public ::testing::Test
{
protected:
    TallRichTemplate()
    {
        InstallCellRichEditFactory();
        InstallMultiLineEditors();
        PrintDevice::Select(nullptr);
        PrintDevice::SetPrintersInstalled(true);
        form = std::make_unique<TFrmMain>();
        form->SetSettingsFile(dir.filePath(QStringLiteral("vorlix.ini")));
        form->resize(900, 700);
        form->show();
        QApplication::setActiveWindow(form.get());
        QApplication::processEvents();
    }
    ~TallRichTemplate() override
    {
        form.reset();
        PrintDevice::Select(nullptr);
        PrintDevice::SetPrintersInstalled(false);
        TGridEditing::SetEditorFactory(TEditorClass::Rich, nullptr);
        TGridEditing::SetEditorFactory(TEditorClass::Memo, nullptr);
        TSheetModel::SetCellRichEditFactory(nullptr);
    }

    TVorGrid &Grid() { return *form->VorGrid1; }

    // A click makes the first cell current; a double click's first press
    // and release open its editor over it. Answers where they went.
    QPoint OpenFirstCellEditor();

    // Runs a command whose job is posted to the event loop, until the print
    // component tells the job's end through the event.
    void RunJob(const char *command, std::function<void(TVorPrint *)> &ended)
    {
        bool done = false;
        ended = [&](TVorPrint *) { done = true; };
        form->Action(QString::fromLatin1(command))->trigger();
        QElapsedTimer waited;
        waited.start();
        while (!done && waited.elapsed() < 60000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        QApplication::processEvents();
        ended = nullptr;
        EXPECT_TRUE(done) << command;
    }

    TNoCupsScheduler noScheduler;
    ScriptedPrompts prompts;
    QTemporaryDir dir;
    std::unique_ptr<TFrmMain> form;
};

using CostlyRichTemplate = TallRichTemplate;

// Writes a template of three rows whose first cell is a wrapped rich-text
// cell of the RTF, in a first column and row of the sizes; cell (1, 1)
// holds "Neighbour" when asked.
void WriteRichCell(const QString &path, const QByteArray &rtf, int cols, int width, int height, bool neighbour)
{
    TVorGrid source;
    source.SetRows(3);
    source.SetCols(cols);
    source.SetColWidth(0, width);
    source.SetRowHeight(0, height);
    TCellInfo *rich = source.EnsureCell(0, 0);
    rich->SetCellType(ctRichEdit);
    rich->SetWordWrap(true);
    rich->SetRichTextBytes(rtf);
    if (neighbour)
        source.EnsureCell(1, 1)->SetText(QStringLiteral("Neighbour"));
    source.SaveToFile(path);
}

void Mouse(QWidget *widget, QEvent::Type type, QPoint at, ulong time)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::LeftButton, held, Qt::NoModifier);
    event.setTimestamp(time);
    QApplication::sendEvent(widget, &event);
}

QPoint TallRichTemplate::OpenFirstCellEditor()
{
    const QPoint at = Grid().CellSpanRect(0, 0).center();
    Mouse(&Grid(), QEvent::MouseButtonPress, at, 1000);
    Mouse(&Grid(), QEvent::MouseButtonRelease, at, 1001);
    QApplication::processEvents();
    Mouse(&Grid(), QEvent::MouseButtonPress, at, 5000);
    Mouse(&Grid(), QEvent::MouseButtonRelease, at, 5001);
    return at;
}

} // namespace

TEST_F(TallRichTemplate, OpensPaintsEditsPrintsAndPreviews)
{
    const QString path = dir.filePath(QStringLiteral("tall.vrd"));
    {
        TVorGrid source;
        source.SetRows(3);
        source.SetCols(2);
        TCellInfo *rich = source.EnsureCell(0, 0);
        rich->SetCellType(ctRichEdit);
        rich->SetRichTextBytes(TallRtf());
        source.EnsureCell(1, 1)->SetText(QStringLiteral("Neighbour"));
        source.SaveToFile(path);
    }
    EXPECT_LT(QFileInfo(path).size(), 1024) << "a template of some hundred bytes";

    // Opening loads the Cell page with the current cell's text.
    ASSERT_TRUE(form->OpenTemplateFile(path));
    EXPECT_EQ(prompts.CallCount(), 0);
    TInspector &cellPage = *form->InspectorWindow->CellInspector;
    const int textRow = cellPage.PropNames().indexOf(QStringLiteral("Text"));
    ASSERT_GE(textRow, 0);
    EXPECT_EQ(cellPage.GetValue(textRow).toString(), QString(QStringLiteral("\r\n")).repeated(TallParagraphs - 1));

    Grid().repaint();

    // Edited in place (a click opens the editor): what is typed joins all
    // the paragraphs.
    Grid().SetCurrentCell(0, 0);
    Input::Click(&Grid(), Grid().CellSpanRect(0, 0).center());
    QApplication::processEvents();
    ASSERT_TRUE(Grid().GetEditorMode());
    auto *editor = dynamic_cast<TInplaceRichEdit *>(Grid().ActiveRichEditor());
    ASSERT_NE(editor, nullptr);
    Input::Key(editor, Qt::Key_X, QStringLiteral("x"));
    Grid().repaint();
    Grid().HideEditor();
    EXPECT_FALSE(Grid().GetEditorMode());
    const QString text = Grid().GetCell(0, 0)->GetText();
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), TallParagraphs - 1);
    EXPECT_EQ(text.count(u'x'), 1);

    // Printed to a PDF file (without the progress window the template asks
    // for), and previewed.
    form->ReportPrint->SetShowProgress(false);
    const QString pdf = dir.filePath(QStringLiteral("tall.pdf"));
    prompts.AnswerFileName(pdf);
    RunJob("menPrint", form->ReportPrint->OnAfterPrint);
    EXPECT_EQ(form->ReportPrint->GetJobResult(), TPrintJobResult::Printed);
    EXPECT_TRUE(ToolOutput(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).contains(QStringLiteral("Neighbour")));
    int previews = 0;
    prompts.AnswerDialog([&](QDialog &preview) {
        ++previews;
        preview.grab();
        return int(QDialog::Rejected);
    });
    RunJob("btnPrint", form->ReportPrint->OnPrintFinish);
    EXPECT_EQ(previews, 1);
}

// A rich-text cell of one paragraph: a tab stop beyond the cell's width and
// thousands of tabs (the user's template is some 1,600 bytes for 100,000 of
// them), a line each. A click makes it current and a double click opens its
// editor, which shows the paragraph; its text is all there, is selected,
// typed into and stored whole; the template prints and previews.
TEST_F(CostlyRichTemplate, ALineOfTabsOpensInTheEditorADoubleClickOpensAndPrints)
{
    for (const int tabs : {2500, 100000}) {
        SCOPED_TRACE(tabs);
        const QString path = dir.filePath(QStringLiteral("tabs%1.vrd").arg(tabs));
        QByteArray rtf = "{\\rtf1\\ansi\\pard\\tx31680 ";
        for (int i = 0; i < tabs; ++i)
            rtf += "\\tab";
        WriteRichCell(path, rtf + "\\par}", 3, 400, 100, true);
        EXPECT_LT(QFileInfo(path).size(), 4096);
        ASSERT_TRUE(form->OpenTemplateFile(path));
        Grid().repaint();

        // The double click's second press, a double click, goes to the
        // editor its first press and release opened.
        const QPoint at = OpenFirstCellEditor();
        ASSERT_TRUE(Grid().GetEditorMode());
        auto *editor = dynamic_cast<TInplaceRichEdit *>(Grid().ActiveRichEditor());
        ASSERT_NE(editor, nullptr);
        QWidget *under = Grid().childAt(at);
        ASSERT_TRUE(under == editor->viewport());
        const QPoint there = under->mapFrom(&Grid(), at);
        Mouse(under, QEvent::MouseButtonDblClick, there, 5100);
        Mouse(under, QEvent::MouseButtonRelease, there, 5101);
        QApplication::processEvents();
        Grid().repaint();
        editor->repaint();

        const QTextDocument &document = *editor->document();
        ASSERT_EQ(editor->TextLength(), tabs);
        EXPECT_TRUE(document.firstBlock().isVisible());
        EXPECT_GT(document.firstBlock().layout()->lineCount(), 0) << "the paragraph is shown";

        Input::Key(editor, Qt::Key_A, QStringLiteral("a"), Qt::ControlModifier);
        EXPECT_EQ(editor->GetSelLength(), tabs);
        editor->repaint();
        Input::Key(editor, Qt::Key_End, QString(), Qt::ControlModifier);
        Input::Key(editor, Qt::Key_X, QStringLiteral("x"));
        Grid().HideEditor();
        EXPECT_EQ(Grid().GetCell(0, 0)->GetText(), QString(tabs, u'\t') + u'x');
    }

    form->ReportPrint->SetShowProgress(false);
    const QString pdf = dir.filePath(QStringLiteral("tabs.pdf"));
    prompts.AnswerFileName(pdf);
    RunJob("menPrint", form->ReportPrint->OnAfterPrint);
    EXPECT_EQ(form->ReportPrint->GetJobResult(), TPrintJobResult::Printed);
    EXPECT_TRUE(ToolOutput(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).contains(QStringLiteral("Neighbour")));
    int previews = 0;
    prompts.AnswerDialog([&](QDialog &preview) {
        ++previews;
        preview.grab();
        return int(QDialog::Rejected);
    });
    RunJob("btnPrint", form->ReportPrint->OnPrintFinish);
    EXPECT_EQ(previews, 1);
}

namespace {

// The lines Qt's own document layout makes of a text at a width (paragraphs
// from y 0): each line's top and bottom.
QList<QPair<double, double>> LinesOf(const QByteArray &rtf, double width)
{
    QTextDocument document;
    EXPECT_TRUE(ReadRtf(rtf, document));
    document.setDocumentMargin(0);
    document.setTextWidth(width);
    document.documentLayout()->documentSize();
    QList<QPair<double, double>> lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout &layout = *block.layout();
        for (int i = 0; i < layout.lineCount(); ++i) {
            const double top = layout.position().y() + layout.lineAt(i).y();
            lines.append({top, top + layout.lineAt(i).height()});
        }
    }
    return lines;
}

// Whether a band of an image holds dark pixels.
bool Inked(const QImage &image, const QRect &band)
{
    for (int y = qMax(0, band.top()); y <= qMin(image.height() - 1, band.bottom()); ++y)
        for (int x = qMax(0, band.left()); x <= qMin(image.width() - 1, band.right()); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                return true;
    return false;
}

// Whether a caret is within the text edit's view.
bool InView(const QTextEdit &editor, const QRect &caret)
{
    return caret.top() >= 0 && caret.bottom() < editor.viewport()->height() && caret.left() >= 0 &&
           caret.left() < editor.viewport()->width();
}

} // namespace

// A cell of three paragraphs, the middle one of 650 letters bold and plain
// by turns: each of its lines shows on the sheet, and the printed PDF holds
// all of its text.
TEST_F(TallRichTemplate, EveryParagraphOfACellShowsOnTheSheetAndInThePdf)
{
    QByteArray letters;
    for (int i = 0; i < 650; ++i)
        letters += "{\\b a}b";
    const QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Sans;}}\\pard BEFORE-MARK\\par " + letters +
                           "\\par AFTER-MARK\\par}";
    const QString path = dir.filePath(QStringLiteral("marks.vrd"));
    WriteRichCell(path, rtf, 2, 600, 500, false);
    ASSERT_TRUE(form->OpenTemplateFile(path));
    Grid().PaintBackBuffer();
    const QImage &sheet = Grid().BackBuffer();
    const TCellInfo &cell = *Grid().GetCell(0, 0);
    const QRect span = Grid().CellSpanRect(0, 0);
    const QRect box = span.adjusted(cell.GetTextLMargin(), cell.GetTextTMargin(), -cell.GetTextRMargin(),
                                    -cell.GetTextBMargin());
    const auto lines = LinesOf(rtf, box.width());
    ASSERT_GT(lines.size(), 6);
    ASSERT_LT(lines.last().second, box.height()) << "the text fits the cell";
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QRect band(box.left(), box.top() + int(lines[i].first) + 2, box.width(),
                         int(lines[i].second - lines[i].first) - 4);
        EXPECT_TRUE(Inked(sheet, band)) << "line " << i << " of " << lines.size();
    }

    form->ReportPrint->SetShowProgress(false);
    const QString pdf = dir.filePath(QStringLiteral("marks.pdf"));
    prompts.AnswerFileName(pdf);
    RunJob("menPrint", form->ReportPrint->OnAfterPrint);
    ASSERT_EQ(form->ReportPrint->GetJobResult(), TPrintJobResult::Printed);
    QString text = ToolOutput(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("BEFORE-MARK")));
    EXPECT_TRUE(text.contains(QStringLiteral("AFTER-MARK")));
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    EXPECT_TRUE(text.contains(QStringLiteral("ab").repeated(650))) << text.toStdString();
}

// A paragraph of 600 tabs under a stop, typed into tab by tab past where
// its layout once gave up: the paragraph and the one after it stay laid
// out, the caret stays where the text is, what is typed goes there, and
// Shift+Up selects the line above.
TEST_F(TallRichTemplate, TypingIntoALongLineOfTabsKeepsItAndTheCaretShown)
{
    const QString path = dir.filePath(QStringLiteral("tabs600.vrd"));
    QByteArray rtf = "{\\rtf1\\ansi\\pard\\tx720 ";
    for (int i = 0; i < 600; ++i)
        rtf += "\\tab";
    WriteRichCell(path, rtf + "\\par\\pard after\\par}", 2, 300, 120, false);
    ASSERT_TRUE(form->OpenTemplateFile(path));
    Grid().repaint();
    OpenFirstCellEditor();
    QApplication::processEvents();
    auto *editor = dynamic_cast<TInplaceRichEdit *>(Grid().ActiveRichEditor());
    ASSERT_NE(editor, nullptr);
    editor->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), editor);
    const QTextDocument &document = *editor->document();
    const QTextBlock tabs = document.firstBlock();

    // The caret at the end of the tabs (up from the paragraph after them),
    // then a tab at a time.
    Input::Key(QApplication::focusWidget(), Qt::Key_End, QString(), Qt::ControlModifier);
    Input::Key(QApplication::focusWidget(), Qt::Key_Up);
    Input::Key(QApplication::focusWidget(), Qt::Key_End);
    ASSERT_EQ(editor->GetSelStart(), 600);
    for (int typed = 601; typed <= 640; ++typed) {
        SCOPED_TRACE(typed);
        // (Tab alone goes on to the next cell; with Alt it is typed.)
        Input::Key(QApplication::focusWidget(), Qt::Key_Tab, QStringLiteral("\t"), Qt::AltModifier);
        ASSERT_EQ(editor->GetSelStart(), typed);
        const QRectF block = document.documentLayout()->blockBoundingRect(tabs);
        const QRect caret = editor->cursorRect();
        EXPECT_GT(tabs.layout()->lineCount(), 1) << "the paragraph typed into is laid out";
        EXPECT_GT(tabs.next().layout()->lineCount(), 0) << "so is the one after it";
        EXPECT_GE(caret.height(), 12) << "the caret is a line tall";
        const QRectF shown = block.translated(0, -editor->verticalScrollBar()->value());
        EXPECT_GE(caret.top(), shown.top()) << "the caret is drawn in the paragraph";
        EXPECT_LE(caret.bottom(), shown.bottom());
        EXPECT_TRUE(InView(*editor, caret)) << "and in view: " << caret.x() << "," << caret.y() << " in "
                                            << editor->viewport()->width() << "x" << editor->viewport()->height();
    }
    for (const char c : {'X', 'Y', 'Z'})
        Input::Key(QApplication::focusWidget(), Qt::Key_X + (c - 'X'), QString(QChar(c)));
    EXPECT_EQ(document.firstBlock().text(), QString(640, u'\t') + QStringLiteral("XYZ"));
    EXPECT_TRUE(InView(*editor, editor->cursorRect()));
    Input::Key(QApplication::focusWidget(), Qt::Key_Up, QString(), Qt::ShiftModifier);
    // A line of tabs holds a few: the selection is the caret's way up a line.
    EXPECT_GT(editor->GetSelLength(), 0);
    EXPECT_LT(editor->GetSelLength(), 20);
    EXPECT_TRUE(InView(*editor, editor->cursorRect()));
    Grid().HideEditor();
    EXPECT_EQ(Grid().GetCell(0, 0)->GetText(), QString(640, u'\t') + QStringLiteral("XYZ\r\nafter"));
}
