#pragma once

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "designer/pages/DesignContext.h"
#include "model/GridTypes.h"
#include "platform/Color.h"
#include "platform/InputHold.h"
#include "platform/WorkProgress.h"

class QAction;
class QIcon;
class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QToolBar;
class QToolButton;
class TColorButton;
class TCustomVorGrid;
class TDesignGrid;
class TVorFlatComboBox;
class TVorFlatEdit;
class TVorFlatFontComboBox;
class TVorGrid;
class TVorPrint;
class TCellInfo;
class TfrmInspForm;
class TInspectorPages;
struct TRichSizeSnapshot;

// The template designer window: menus and two tool bars, one sheet filling
// the window, one print component bound to the sheet for the window's whole
// life, and the property inspector tool window.
//
// Every message box and file or modal dialog goes through the prompts object
// (platform/Prompts.h). Commands never let an exception out to the event
// loop: a failed read or write is shown under the program's title and the
// steps after it do not run.
//
// Files: DesignForm.cpp (construction, state, life), DesignForm_File.cpp
// (file, print and view commands), DesignForm_Toolbar.cpp (formatting tool
// bar), DesignForm_Editing.cpp (sheet-editing commands), DesignForm_PageSetup.cpp.
class TDesignForm : public QMainWindow
{
    Q_OBJECT
public:
    explicit TDesignForm(QWidget *parent = nullptr);
    ~TDesignForm() override;

    // --- state
    TVorGrid *VorGrid1 = nullptr;           // owned as a child widget
    std::unique_ptr<TVorPrint> ReportPrint; // bound to VorGrid1
    TfrmInspForm *InspectorWindow = nullptr; // owned as a child window

private:
    // What the inspector pages share with the window: the sheet, the print
    // component, the guards and the modified flag.
    TDesignContext m_context;

public:
    // The guards and the flag live in the context the pages read.
    bool &InspectorLoading = m_context.InspectorLoading;
    bool &SizeBoxUpdating = m_context.SizeBoxUpdating;
    bool &ApplyingChange = m_context.ApplyingChange;

    bool GetModified() const { return m_context.Modified; }
    void SetModified(bool value) { m_context.Modified = value; }
    // The four inspector pages.
    TInspectorPages &Pages() { return *m_pages; }
    QString GetFileName() const { return m_fileName; }
    // The caption follows every change of the name.
    void SetFileName(const QString &name);
    // Sets Modified when the sheet has a current cell.
    void MarkModified();

    // A command that works for a while (a workbook import or export,
    // opening a template, a paste, the several-lines commands, the wizard's
    // generation) holds one of these for its run. While any is held, or any
    // other long command of the program runs (a print job, a pagination),
    // the sheet belongs to that command: the window's commands are greyed
    // and refused, the close box is ignored, and clicks and keys on every
    // window that was open (this one, its inspector, a preview, the find
    // window, the wizard) go nowhere, also those queued while the command let
    // no events through, so that nothing saves, closes, replaces, prints or
    // changes a sheet half built (platform/InputHold.h). Scopes nest; the
    // last to close gives the windows back.
    //
    // Work that counts its steps (platform/WorkProgress.h) shows its progress
    // on the tool bar's progress bar once it has gone on for a tenth of a
    // second, under the busy cursor, and lets the window system's events
    // through a few times a second: the windows stay painted and answer the
    // window manager, while input still goes nowhere. Every command of the
    // window's menus, buttons and boxes runs inside a scope that holds
    // nothing until its work turns out to take that long (OnceLong).
    class TLongCommand : private TWorkProgress::IListener
    {
    public:
        enum class THold { AtOnce, OnceLong };
        explicit TLongCommand(TDesignForm &form, THold hold = THold::AtOnce);
        ~TLongCommand() override;
        TLongCommand(const TLongCommand &) = delete;
        TLongCommand &operator=(const TLongCommand &) = delete;

    private:
        void WorkProgress(qint64 done, qint64 total) override;

        TDesignForm &m_form;
        // Declared before the listening, so that the listening ends before
        // the hold drains the input queued meanwhile.
        std::optional<TInputHold::TScope> m_hold;
        TWorkProgress::TListen m_listen;
        bool m_barShown = false;
        bool m_cursorSet = false;
    };
    // A long command or a print job is under way.
    bool Busy() const;

    // A command that replaces the whole sheet (New, Open, a workbook import,
    // the wizard's 生成模板) holds one while it works, made once the user's
    // unsaved changes are settled. Begin, as the sheet starts to change:
    // from then on the sheet is not the template that FileName names, and
    // the window says so at once (no file name, modified), so that whatever
    // becomes of the command no save writes a sheet half made over that
    // file and closing asks about it. A command that ends well then gives
    // the sheet the name and flag of what it became; one that fails tells
    // the user through Fail.
    class TSheetReplacement
    {
    public:
        explicit TSheetReplacement(TDesignForm &form);
        TSheetReplacement(const TSheetReplacement &) = delete;
        TSheetReplacement &operator=(const TSheetReplacement &) = delete;

        void Begin();
        bool Begun() const { return m_begun; }
        // Tells why the command failed, in a box with the icon given, over
        // owner (the designer window when nil); once the sheet had begun to
        // change, also that the file on disk was not changed and that what
        // the sheet holds is a new template, not yet saved.
        void Fail(const QString &reason, int icon, QWidget *owner = nullptr);

    private:
        TDesignForm &m_form;
        QString m_fileName; // the template's file before the command
        bool m_begun = false;
    };

    // Where the inspector window and this window keep their positions: an
    // ini file (tests), or the user's settings when empty.
    void SetSettingsFile(const QString &iniPath);
    QString SettingsFile() const { return m_settingsFile; }

    // Enumeration names of the inspector's list rows.
    QStringList FormulaTypeNames, HorAlignNames, VerAlignNames, ValueTypeNames, CellTypeNames, PenStyleNames,
        BiasDirectionNames, CursorNames, BrushStyleNames, BorderStyleNames;

    // A message box owned by this window; the focus returns to the sheet.
    // Answers the pressed button (IDYES, IDNO, IDCANCEL, IDOK).
    int ShowMessageBox(const QString &text, const QString &caption, int flags);

    // Menu items and tool buttons by their names (menFileNew, btnSave, ...).
    QAction *Action(const QString &name) const { return m_actions.value(name); }
    QMenu *Menu(const QString &name) const { return m_menus.value(name); }

    // --- formatting tool bar controls
    TVorFlatFontComboBox *FontNameBox = nullptr;
    TVorFlatComboBox *FontSizeBox = nullptr;
    TVorFlatEdit *RowHeightBox = nullptr;
    TVorFlatEdit *ColWidthBox = nullptr;
    TColorButton *FillColorButton = nullptr;
    TColorButton *FontColorButton = nullptr;
    QAction *btnBold = nullptr, *btnItalic = nullptr, *btnUnderLine = nullptr;
    QAction *btnLeftJustify = nullptr, *btnCenter = nullptr, *btnRightJustify = nullptr;
    QLabel *lblRowHeight = nullptr, *lblColWidth = nullptr;
    QComboBox *cbbFieldTitle = nullptr; // the visible "报告字段" list
    QComboBox *cbbFieldName = nullptr;  // hidden; parallel to cbbFieldTitle
    QProgressBar *ProgressBar = nullptr;
    QToolBar *ToolBar2 = nullptr;
    QToolBar *ToolBar1 = nullptr;
    QMenu *GridPopupMenu = nullptr;

    // --- file, print and view commands (DesignForm_File.cpp)
    // New and Open first settle unsaved changes; answer whether they went on.
    virtual bool menFileNewClick();
    virtual bool btnOpenClick();
    // True when the template was written.
    virtual bool btnSaveClick();
    bool menSaveASClick();
    void btnExportClick();
    void btnImportClick();
    void menPrintClick();
    void btnPrintClick();
    void btnPageLineClick();
    void menPageLineClick();
    void menInspectorClick();
    // The two check items' states applied.
    void PageLineChecked();
    void InspectorChecked();
    void btnShowProClick();
    void btnOKClick();
    virtual void btnCancelClick();
    void menAboutClick();
    // Reads a template into the sheet; what cannot be read is told to the
    // user. A file that was not read leaves the sheet, FileName and Modified
    // as they were; a damaged one keeps what was read, as a new template.
    bool OpenTemplateFile(const QString &path);
    // Asks about unsaved changes (Yes / No / Cancel): true when the work
    // may go on (saved, or the user said No). Text typed into an open cell
    // editor is such a change.
    bool QuerySaveChanges();
    // Commits an open cell editor without closing it.
    void SettleEditor();
    // The sheet as the window made it (size aside): its look, options,
    // units and default sizes, empty. New and Import start from it, not
    // from what the template before them (the wizard's, an opened one) set.
    // Throws when it cannot be made: a refusal changed nothing, damage
    // began the replacement.
    void RestoreSheetDefaults(TSheetReplacement &replacement);
    // The print settings of a new report: the print component's defaults
    // with the designer's margins (left 0, top 10, right 6 mm). New, a
    // template without print settings and the start of the window use them.
    void ResetPrintSettings();

    // --- formatting tool bar (DesignForm_Toolbar.cpp)
    void SyncToolbar(TCellInfo *cell);
    // Shows the current row's height and column's width in the size boxes.
    void ShowSizeBoxes();
    void RichEditSelectionChange();
    void CaptureRichAttributes();
    void ApplyRowHeightBox();
    void ApplyColWidthBox();
    void RowHeightBoxKeyPress(QChar &key);
    void ColWidthBoxKeyPress(QChar &key);
    void FontNameBoxChange();
    void FontSizeBoxChange();
    void FontSizeBoxKeyPress(QChar &key);
    // The ends of the size box's typing: Return refuses a text that is no
    // size; leaving the box for another control drops it, as it changed
    // nothing. Either way the box then shows the size taken.
    void ApplyFontSizeBox();
    void FontSizeBoxExit();
    void btnBoldClick();
    void btnItalicClick();
    void btnUnderLineClick();
    void btnLeftJustifyClick(int tag);
    void FillColorSet();
    void FontColorSet();

private:
    // The bar shows the current position's format (its column's where it
    // has no cell object; none is made).
    void SyncToolbarToCurrent();
    // A size the font-size box refuses: the cells and the open rich text go
    // back to the sizes they had before the box was typed into (each rich
    // character its own), the user is told of text and the sizes taken, and
    // the box keeps the focus with the current cell's size selected, to be
    // typed over: keys meant for it never reach the sheet.
    void RefuseTypedFontSize(const QString &text);
    // What the font-size box's typing found before it changed anything. The
    // typing lasts while the box keeps the focus and types for one current
    // cell and one selection.
    struct TSizeTyping
    {
        bool Active = false;
        int Row = -1;
        int Col = -1;
        TGridRange Selection;
        // Each changed cell's size before its first change, by position.
        QHash<QPair<int, int>, int> CellSizes;
        // The open rich text whose selection it changed, with the formats
        // its characters had (DesignForm_Toolbar.cpp).
        std::shared_ptr<TRichSizeSnapshot> Rich;
    };
    TSizeTyping m_sizeTyping;
    bool m_refusingSize = false;
    // Watches the box for the end of its typing and receives its signals.
    // Made after m_sizeTyping and so gone before it: a window being
    // destroyed takes the focus from the box while its members are already
    // gone.
    std::unique_ptr<QObject> m_sizeBoxWatch;

public:

    // --- sheet-editing commands (DesignForm_Editing.cpp)
    void btnCopyClick();
    void btnPasteClick();
    void btnInsertRowClick();
    void btnAppendRowClick();
    void btnDelRowClick();
    void btnInsertColClick();
    void btnAppendColClick();
    void btnDelColClick();
    void menInsertRowsClick();
    void menAddRowsClick();
    void menInsertColsClick();
    void menAddColsClick();
    void btnMergeClick();
    void menUnMergeClick();
    void btnAllFrameClick();
    void btnFrameClick();
    void btnNoFrameClick();
    void menInsertGraphicClick();
    void menInsertOleClick();
    void menDeleteOleClick();
    void menCellStyleClick();
    void menColumnStyleClick();
    void cbbFieldTitleChange(int index);

    // --- page set-up (DesignForm_PageSetup.cpp)
    void menPrintSettingClick();
    void menGetSizeFromPrinterClick();

    // --- the inspector pages
    void LoadGridPage();
    void LoadReportPage();
    // The sheet's OnAfterEnterCell: the Cell and Column pages, the tool bar
    // and the report-field list show the cell at (row, col).
    void VorGrid1AfterSelectCell(int row, int col);
    void SheetSizeChanged();

protected:
    // A tool picture of the breeze icon theme by its name; none when the
    // theme is not installed.
    static QIcon ToolIcon(const QString &name);
    // The window's title for the present file name.
    virtual void UpdateCaption();
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // Finishes the start once the window shows (posted by showEvent).
    void WMAfterShow();
    // Focus back to the sheet.
    void FocusSheet();
    // A sheet that New, Open, an import or the wizard replaced, shown: the
    // Grid and Report pages, and the first cell current (which loads the
    // Cell and Column pages).
    void ShowReplacedSheet();
    // Runs a command; an error it raises is shown, never passed on.
    bool Guarded(const std::function<void()> &command);
    // Runs a command of the window's menus, buttons and boxes: refused
    // while the window is busy, else Guarded.
    void RunCommand(const std::function<void()> &command);
    QAction *NewAction(const QString &name, const QString &text);

    QString m_fileName;
    bool &m_modified = m_context.Modified;
    // The new sheet as a template without print settings.
    QByteArray m_sheetDefaults;
    QString m_settingsFile;
    std::unique_ptr<TInspectorPages> m_pages;

private:
    void CreateSheet();
    void CreateMenus();
    void CreateToolBars();
    void CreateFormatBar();
    void FillNameLists();
    void CreateInspector();
    void CloneEditMenu();
    void SetToolIcons();
    // Writes the template; false (after telling the user) when it failed.
    bool WriteTemplate(const QString &path);
    // Asks before overwriting path; true to write.
    bool ConfirmOverwrite(const QString &path);
    // What the sheet holds at most, for messages that refuse a size:
    // "表格最多 1048576 行、16384 列，共 16777216 个单元格".
    static QString SheetLimitsText();
    // True when the sheet takes one more row (column); else the user is told
    // the sheet's limits.
    bool RoomForOneMore(bool column);
    // The several-rows-or-columns dialog: the count (0 and up), none when
    // cancelled. A count beyond what the sheet takes is refused in the
    // dialog: columns says which lines are counted.
    std::optional<int> AskCount(int labelId, int captionId, bool columns);
    void RefreshGridSizeRows();
    // The cell-format dialog over the current cell or its column.
    void RunCellFormat(bool columnMode);
    // The selected cells row by row (cells created where missing).
    void ForEachSelected(const std::function<void(TCellInfo *)> &fn);
    bool HasCurrentCell() const;
    bool HasSelection() const;

    // Greys the window's commands while the program's input is held; gives
    // them back after it.
    void HoldCommands(bool hold);

    QHash<QString, QAction *> m_actions;
    QHash<QString, QMenu *> m_menus;
    QAction *m_progressItem = nullptr; // shows ProgressBar on ToolBar2
    QPointer<QObject> m_richAttributes; // the rich editor a colour button saw
    bool m_richAttributesSet = false;
    // The commands greyed by HoldCommands, to be given back.
    QList<QPointer<QAction>> m_heldActions;
};
