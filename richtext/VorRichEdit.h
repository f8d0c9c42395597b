#pragma once

#include "model/CellRec.h"
#include "model/GridTypes.h"
#include "platform/Color.h"
#include "platform/fonts/FontData.h"
#include "richtext/RichEditTypes.h"
#include "richtext/RichFormat.h"
#include "richtext/RichPrint.h"
#include "richtext/UrlDetect.h"

#include <QPointer>
#include <QTextEdit>

#include <functional>
#include <memory>

class QMimeData;
class TFindDialog;
class TPopupRichMenu;
class TRichEditStrings;
class TRichLayout;
class TVorCustomRichEdit;
class TVorParaAttributes;
class TVorTextAttributes;

using TRichNotifyEvent = std::function<void(TVorCustomRichEdit *sender)>;
using TRichProtectChangeEvent =
    std::function<void(TVorCustomRichEdit *sender, int startPos, int endPos, bool &allowChange)>;
using TRichProtectChangeExEvent =
    std::function<void(TVorCustomRichEdit *sender, TProtectCause cause, int startPos, int endPos, bool &allowChange)>;
using TRichResizeEvent = std::function<void(TVorCustomRichEdit *sender, const QRect &rect)>;
using TRichSaveClipboardEvent =
    std::function<void(TVorCustomRichEdit *sender, int numObjects, int numChars, bool &saveClipboard)>;
using TRichFindEvent = std::function<void(TVorCustomRichEdit *sender, const QString &findText)>;
using TRichFindCloseEvent = std::function<void(TVorCustomRichEdit *sender, TFindDialog &dialog)>;
using TRichURLClickEvent =
    std::function<void(TVorCustomRichEdit *sender, const QString &urlText, Qt::MouseButton button)>;

// The rich-text control of the program, over QTextEdit: RTF or plain text
// through Lines, character and paragraph attribute objects, protected text,
// link detection with click events, a built-in context menu, embedded objects
// kept as they were read, and printing page by page.
//
// Character positions count every character of the text and one for each
// paragraph break, as the format-range, selection and line requests take
// them.
class TVorCustomRichEdit : public QTextEdit
{
public:
    explicit TVorCustomRichEdit(QWidget *parent = nullptr);
    ~TVorCustomRichEdit() override;

    // --- attribute objects and lines
    TVorTextAttributes &DefaultTextAttributes() { return *m_defaultAttributes; }
    TVorTextAttributes &SelectionTextAttributes() { return *m_selectionAttributes; }
    TVorTextAttributes &WordTextAttributes() { return *m_wordAttributes; }
    TVorParaAttributes &ParagraphAttributes() { return *m_paragraph; }
    TRichEditStrings &Lines() { return *m_lines; }
    const TRichEditStrings &Lines() const { return *m_lines; }
    TPopupRichMenu &PopupRichMenu() { return *m_popup; }

    // --- properties
    TAlignment GetAlignment() const { return m_alignment; }
    // Aligns every paragraph of the text.
    void SetAlignment(TAlignment value);
    bool GetAllowObjects() const { return m_allowObjects; }
    void SetAllowObjects(bool value) { m_allowObjects = value; }
    bool GetAllowInPlace() const { return m_allowInPlace; }
    void SetAllowInPlace(bool value) { m_allowInPlace = value; }
    bool GetAutoURLDetect() const { return m_autoUrlDetect; }
    void SetAutoURLDetect(bool value);
    bool GetAutoVerbMenu() const { return m_autoVerbMenu; }
    void SetAutoVerbMenu(bool value) { m_autoVerbMenu = value; }
    bool GetHideScrollBars() const { return m_hideScrollBars; }
    void SetHideScrollBars(bool value);
    bool GetHideSelection() const { return m_hideSelection; }
    void SetHideSelection(bool value);
    bool GetSelectionBar() const { return m_selectionBar; }
    void SetSelectionBar(bool value) { m_selectionBar = value; }
    TRichLangOptions GetLangOptions() const { return m_langOptions; }
    void SetLangOptions(TRichLangOptions value) { m_langOptions = value; }
    bool GetPlainText() const { return m_plainText; }
    // Plain-text mode: one format for all text. Switching converts the
    // content (switching to plain text keeps only the text).
    virtual void SetPlainText(bool value);
    TRichStreamFormat GetStreamFormat() const;
    void SetStreamFormat(TRichStreamFormat value);
    TRichStreamModes GetStreamMode() const;
    void SetStreamMode(TRichStreamModes value);
    const QString &GetTitle() const { return m_title; }
    void SetTitle(const QString &value) { m_title = value; }
    int GetUndoLimit() const { return m_undoLimit; }
    // 0 switches undo off; any other limit keeps it on.
    void SetUndoLimit(int value);
    bool GetWordSelection() const { return m_wordSelection; }
    void SetWordSelection(bool value) { m_wordSelection = value; }
    bool GetReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool value) { setReadOnly(value); }
    TScrollStyle GetScrollBars() const { return m_scrollBars; }
    void SetScrollBars(TScrollStyle value);
    TBorderStyle GetBorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TBorderStyle value);
    bool GetWantTabs() const { return m_wantTabs; }
    void SetWantTabs(bool value);
    bool GetWantReturns() const { return m_wantReturns; }
    void SetWantReturns(bool value) { m_wantReturns = value; }
    bool GetWordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool value);
    // The most characters the user can enter; 0 means 16,777,215.
    int GetMaxLength() const { return m_maxLength; }
    void SetMaxLength(int value) { m_maxLength = value; }
    TColor GetColor() const { return m_color; }
    void SetColor(TColor value);
    const FontData &GetFont() const { return m_font; }
    // The control's font becomes the default character format.
    void SetFont(const FontData &font);
    bool GetModified() const;
    void SetModified(bool value);
    // In printer pixels; empty: the whole printable page.
    QRect GetPageRect() const { return m_pageRect; }
    void SetPageRect(const QRect &rect) { m_pageRect = rect; }
    // Where the text stands inside the control (client pixels); empty: all
    // of it.
    void SetTextRect(const QRect &rect);

    // --- text and selection
    // Paragraphs separated by CR LF; objects are left out.
    QString GetText() const;
    // Replaces the whole text with plain text in the default format.
    void SetText(const QString &text);
    int TextLength() const;
    void Clear();
    int GetSelStart() const;
    void SetSelStart(int value);
    int GetSelLength() const;
    void SetSelLength(int value);
    // Paragraph breaks as CR.
    QString GetSelText() const;
    // Replaces the selection (undoable); the caret ends after the new text.
    void SetSelText(const QString &text);
    QString GetTextRange(int startPos, int endPos) const;
    TRichSelectionType SelectionType() const;
    void SelectAll();
    bool CanUndo() const;
    void Undo();
    // The editing commands of keys and menu; an editor bound to a sheet may
    // refuse them.
    virtual void CutToClipboard();
    void CopyToClipboard();
    virtual void PasteFromClipboard();
    // Deletes the selection, as the Delete command of the menu.
    virtual void ClearSelection();
    bool CanPaste() const;
    // The display line of a character; -1 asks for the caret's line.
    int LineFromChar(int charIndex) const;
    // The first character of a display line; -1 asks for the caret's line;
    // -1 for a line that does not exist.
    int LineIndex(int line) const;
    // The length of the display line holding the character; -1 asks for the
    // caret's line.
    int LineLength(int charIndex) const;
    // The caret as column and display line.
    QPoint GetCaretPos() const;
    // Searches from the end of the selection and selects the match; reports
    // a miss through DoTextNotFound and answers false.
    bool FindNext(const QString &text, TSearchTypes options);
    // Shows the control's find dialog (made on first use, owned by the
    // control) with searchText to find. Each "find next" searches the text
    // in the dialog's direction and selects the match, a miss going to
    // DoTextNotFound with the dialog's text; closing the dialog calls
    // DoCloseFindDialog.
    TFindDialog &FindDialog(const QString &searchText);

    // --- printing and measuring
    // Formats characters Min to Max into the range's rectangle, drawing them
    // when the range has a painter; answers the first character that did not
    // fit (Max when all did). A line taller than the rectangle still goes on
    // an empty rectangle, cut off, so formatting always moves on while the
    // rectangle has height.
    int FormatRange(const TFormatRange &range);
    // Drops the layout that FormatRange keeps between calls.
    void ClearFormatCache();
    // Prints the whole text page by page: onto the default printer, or onto
    // the target.
    virtual void Print(const QString &caption);
    void Print(const QString &caption, TRichPrintTarget &target);
    // The height in pixels that the text needs at a width in pixels.
    int MeasureHeight(int width) const;

    // --- embedded objects
    // Nothing here can create or edit OLE objects: both answer false.
    bool InsertObjectDialog();
    bool ObjectPropertiesDialog();
    int ObjectCount() const;
    // Objects stay what they were read as; there is nothing to close.
    void CloseObjects() {}

    // --- events
    TRichNotifyEvent OnChange;
    TRichNotifyEvent OnSelectionChange;
    TRichProtectChangeEvent OnProtectChange;
    TRichProtectChangeExEvent OnProtectChangeEx;
    TRichResizeEvent OnResizeRequest;
    TRichSaveClipboardEvent OnSaveClipboard;
    TRichFindEvent OnTextNotFound;
    TRichFindCloseEvent OnCloseFindDialog;
    TRichURLClickEvent OnURLClick;

    // --- for the attribute objects and Lines
    QTextCharFormat CharFormatOf(TAttributeType kind) const;
    void MergeCharFormat(TAttributeType kind, const QTextCharFormat &format);
    QTextBlockFormat CurrentBlockFormat() const;
    TNumberingStyle CurrentNumbering() const;
    // Changes the block format of every paragraph that the selection touches.
    void ChangeParagraphs(const std::function<void(QTextBlockFormat &)> &change);
    void ChangeAllParagraphs(const std::function<void(QTextBlockFormat &)> &change);
    void SetParagraphNumbering(TNumberingStyle style);
    const QTextCharFormat &DefaultCharFormat() const { return m_defaultFormat; }
    // Content changes made by the program itself: no change events, no
    // protection, the caret stays.
    class TInternalChange
    {
    public:
        explicit TInternalChange(TVorCustomRichEdit &edit);
        ~TInternalChange();

    private:
        TVorCustomRichEdit &m_edit;
    };
    bool IsInternalChange() const { return m_internalChanges > 0; }
    // Replaces the content with plain text in the default format.
    void ResetContent(const QString &text);
    // The links found by URL detection, as character ranges.
    const QList<TUrlRange> &Links() const { return m_links; }

protected:
    virtual void DoTextNotFound(const QString &findText);
    virtual void DoResizeRequest(const QRect &rect);
    virtual void DoCloseFindDialog(TFindDialog &dialog);

    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    QMimeData *createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    friend class TRichEditStrings;

    void ApplyDefaultFormat();
    void UpdateScrollBars();
    void UpdateSelectionPalette();
    void ContentsChanged();
    void DetectUrls();
    // Links follow a change of [position, position + removed) to added
    // characters; those of the paragraphs it touched are found again when
    // the change is done.
    void UrlsChanged(int position, int removed, int added);
    void DetectUrlsIn(int from, int to);
    void RequestResize();
    // Protection: whether the user may change the characters [start, end)
    // (an insertion when start == end); asks the protect events.
    bool AllowChange(int start, int end, TProtectCause cause);
    bool IsProtected(int start, int end) const;
    // Room for typed characters under MaxLength.
    int Room() const;
    void TrimToMaxLength(int insertEnd);
    int LinkAt(const QPoint &viewportPos) const;
    // Searches text from the selection, forward from its end or backward
    // from its start; a miss goes to DoTextNotFound.
    bool Search(const QString &text, TSearchTypes options, bool forward);
    void ShowPopupMenu(const QPoint &globalPos);
    void RememberClipboard(const QString &selected);

    std::unique_ptr<TVorTextAttributes> m_defaultAttributes;
    std::unique_ptr<TVorTextAttributes> m_selectionAttributes;
    std::unique_ptr<TVorTextAttributes> m_wordAttributes;
    std::unique_ptr<TVorParaAttributes> m_paragraph;
    std::unique_ptr<TRichEditStrings> m_lines;
    std::unique_ptr<TPopupRichMenu> m_popup;
    std::unique_ptr<TRichLayout> m_formatCache;
    QPointer<TFindDialog> m_findDialog; // a child window: freed with the control

    QTextCharFormat m_defaultFormat;
    FontData m_font;
    TColor m_color = clWindow;
    TAlignment m_alignment = taLeftJustify;
    bool m_allowObjects = true;
    bool m_allowInPlace = true;
    bool m_autoUrlDetect = true;
    bool m_autoVerbMenu = true;
    bool m_hideScrollBars = true;
    bool m_hideSelection = true;
    bool m_selectionBar = true;
    TRichLangOptions m_langOptions = rlAutoFont;
    bool m_plainText = false;
    QString m_title;
    int m_undoLimit = 100;
    bool m_wordSelection = true;
    TScrollStyle m_scrollBars = ssBoth;
    TBorderStyle m_borderStyle = bsSingle;
    bool m_wantTabs = false;
    bool m_wantReturns = true;
    bool m_wordWrap = true;
    int m_maxLength = 0;
    QRect m_pageRect;
    QRect m_textRect;

    int m_internalChanges = 0;
    QList<TUrlRange> m_links;
    // The text changed since links were last found: [from, to), -1 for none.
    int m_urlsFrom = -1, m_urlsTo = -1;
    // The link under a button press, until its release: -1 for none.
    int m_pressedLink = -1;
    Qt::MouseButton m_pressedLinkButton = Qt::NoButton;
    // Where the last content change put text, for MaxLength.
    int m_lastChangeEnd = 0;
    QSize m_requestedSize;
    // The clipboard content this control put there, compared by identity only,
    // and what it held.
    const QMimeData *m_copied = nullptr;
    int m_copiedObjects = 0;
    int m_copiedChars = 0;
};

// The published form of the control.
class TVorRichEdit : public TVorCustomRichEdit
{
public:
    using TVorCustomRichEdit::TVorCustomRichEdit;
};

// A document's text as the control gives it: paragraphs separated by CR LF,
// line separators as CR LF, objects left out.
QString PlainTextOf(const QTextDocument &document);

// Line spacing of the whole text in twips (at least that much per line); 0
// is single spacing.
void SetRichEditLineSpacing(TVorCustomRichEdit &edit, int twips);
