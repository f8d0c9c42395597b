/*
 * Builds the report template designer's window in code and ties the sheet, the print component,
 * the menus and tool bars, and the property inspector to one another. The constructor's order
 * matters: the sheet comes first, its empty state is saved as bytes, then the print component
 * binds to it, and the inspector's pages are built over both. Menu, tool bar and popup commands go
 * through RunCommand, and the actions are kept by object name so that other steps can find them.
 * Changes reported by the sheet's events end in m_modified, which the first show clears. Start-up
 * is in two parts: showEvent does what can be done at once, and WMAfterShow does the rest from the
 * event loop.
 */
#include "designer/DesignForm.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QIcon>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QShowEvent>
#include <QStandardPaths>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "designer/DesignGrid.h"
#include "designer/DesignTexts.h"
#include "designer/pages/InspectorPages.h"
#include "inspector/DropDownButton.h"
#include "inspector/Glyphs.h"
#include "inspector/InspForm.h"
#include "platform/fonts/DialogFont.h"
#include "platform/Exception.h"
#include "platform/Prompts.h"
#include "print/VorFlatCombo.h"
#include "print/VorFlatEdit.h"
#include "print/VorPrint.h"
#include "services/clipboard/GridClipboard.h"
#include "sheet/GridEditing.h"
#include "stream/Template.h"

// --- the designer's sheet

TDesignGrid::TDesignGrid(QWidget *parent) : TVorGrid(parent) {}

bool TDesignGrid::CopyToClipboard()
{
    return TGridClipboard(*this).CopyToClipboard();
}

// The paste is packed as a closure so that the BulkChange hook can run it between its own opening
// and closing steps. Without a hook the same closure runs directly, so a sheet used outside the
// designer window still pastes.
void TDesignGrid::PasteFromClipboard(bool valuesOnly)
{
    const auto paste = [this, valuesOnly] { TGridClipboard(*this).PasteFromClipboard(valuesOnly); };
    if (BulkChange)
        BulkChange(paste);
    else
        paste();
}

void TDesignGrid::paintEvent(QPaintEvent *event)
{
    // A depth rather than a flag: should one paint run inside another, the inner one's end brings
    // the count from 2 to 1 and the sheet still counts as painting.
    ++m_painting;
    // The count is lowered by a destructor, so it also drops when the base class's paint throws. A
    // plain decrement after the call would be skipped then, and the sheet would count as painting
    // from there on.
    struct TDone
    {
        int &depth;
        ~TDone() { --depth; }
    } done{m_painting};
    TVorGrid::paintEvent(event);
}

void TDesignGrid::keyPressEvent(QKeyEvent *event)
{
    // The base class decides what a key does, so a change of lines is found by comparing the
    // counts before and after it. With 24 rows before and 25 after, the hook is called once; a key
    // that leaves both counts alone does not call it.
    const int rows = GetRows();
    const int cols = GetCols();
    TVorGrid::keyPressEvent(event);
    if ((GetRows() != rows || GetCols() != cols) && OnKeyChangedLines)
        OnKeyChangedLines();
}

// --- the window

TDesignForm::TDesignForm(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("DesignForm"));
    setWindowTitle(QStringLiteral("报告模板编辑"));
    // The window font comes from the string table.
    ApplyDialogFont(*this, DialogFont(DesignText(65155), DesignText(65156)));

    // Has to come first: the saved defaults, the print component and the inspector's context below
    // all take VorGrid1.
    CreateSheet();
    // Taken before the print component binds: restoring the sheet leaves
    // the print settings to ResetPrintSettings.
    m_sheetDefaults = VorGrid1->SaveToBytes(false);
    ReportPrint = std::make_unique<TVorPrint>();
    ReportPrint->SetVorGrid(VorGrid1);
    ResetPrintSettings();

    // The menus and bars register their actions by name, and SetToolIcons finds them by those
    // names, so it follows all three of these calls. CloneEditMenu comes last of the building
    // steps because it copies the icons and the hidden state as they stand at that moment.
    CreateMenus();
    CreateToolBars();
    CreateFormatBar();
    SetToolIcons();
    FillNameLists();
    CreateInspector();
    CloneEditMenu();
    // Whatever long command of the program holds the input, this window's
    // commands wait for it greyed.
    connect(&TInputHold::Instance(), &TInputHold::Changed, this, [this](bool held) { HoldCommands(held); });
    resize(1024, 720);
}

TDesignForm::~TDesignForm()
{
    // The pages go first (they hold the sheet and the print component), then
    // the print component, before the sheet it reads.
    m_pages.reset();
    ReportPrint.reset();
}

void TDesignForm::CreateSheet()
{
    auto *grid = new TDesignGrid(this);
    VorGrid1 = grid;
    // Runs a large change, such as a paste, as one long command with the inspector's pages in a
    // bulk scope. m_pages is read when the hook runs, not when it is set, which is why it can be
    // set here before CreateInspector has made the pages; no paste may come in between. If the
    // change throws, End is not reached and just the destructors of the two scopes run.
    grid->BulkChange = [this](const std::function<void()> &change) {
        TLongCommand busy(*this);
        TInspectorPages::TBulkScope bulk(*m_pages);
        change();
        bulk.End();
    };
    // Sets the flag directly instead of calling MarkModified, which does nothing without a current
    // cell; a change in the number of lines counts in either case.
    grid->OnKeyChangedLines = [this] {
        m_modified = true;
        SheetSizeChanged();
    };
    VorGrid1->setObjectName(QStringLiteral("VorGrid1"));
    // Nothing is hooked into cell painting from other threads here.
    VorGrid1->SetParallelPaint(true);
    setCentralWidget(VorGrid1);
    VorGrid1->OnAfterEnterCell = [this](TObject *, int row, int col) { VorGrid1AfterSelectCell(row, col); };
    // While ApplyingChange is set, the handler does not load the cell again, so a change being
    // written to the sheet is not answered by a reload in the middle of it. The change is still
    // recorded as a modification.
    VorGrid1->OnUpdateData = [this](TObject *, int row, int col) {
        if (!ApplyingChange)
            VorGrid1AfterSelectCell(row, col);
        MarkModified();
    };
    VorGrid1->OnRichEditSelectionChange = [this](TObject *) { RichEditSelectionChange(); };
    // One handler for the six column and row events below. It drops the line index, since
    // SheetSizeChanged takes no argument.
    const auto sizeChanged = [this](TObject *, int) { SheetSizeChanged(); };
    // The rows moved under the current cell: the Cell page shows what
    // stands there now.
    VorGrid1->OnSorted = [this](TObject *, int) {
        SheetSizeChanged();
        VorGrid1AfterSelectCell(VorGrid1->GetRow(), VorGrid1->GetCol());
    };
    VorGrid1->OnColVisibleChanged = sizeChanged;
    VorGrid1->OnColWidthChanged = sizeChanged;
    VorGrid1->OnColMoved = sizeChanged;
    VorGrid1->OnRowVisibleChanged = sizeChanged;
    VorGrid1->OnRowHeightChanged = sizeChanged;
    VorGrid1->OnRowMoved = sizeChanged;
    // A filter marks the template changed without going through SheetSizeChanged, and like the
    // line changes it does not depend on a current cell.
    VorGrid1->OnFiltered = [this](TObject *) { m_modified = true; };
    // These four values are the designer's new sheet: 24 by 24 cells, 28 high and 28 wide by
    // default. The constructor saves the sheet right after this method, so whatever is set here is
    // also what RestoreSheetDefaults brings back.
    VorGrid1->SetDefaultRowHeight(28);
    VorGrid1->SetDefaultColWidth(28);
    VorGrid1->SetCols(24);
    VorGrid1->SetRows(24);
}

// The name serves twice, as the Qt object name and as the key in m_actions. It has to be unique in
// the window: a second action under the same name would take the first one's place in lookups.
// This is why the drop-down items are called menInsertOneRow where the Edit menu has
// menInsertARow.
QAction *TDesignForm::NewAction(const QString &name, const QString &text)
{
    auto *action = new QAction(text, this);
    action->setObjectName(name);
    m_actions.insert(name, action);
    return action;
}

void TDesignForm::CreateMenus()
{
    // The bool-returning commands are wrapped so that their answer is dropped.
    const auto cmd = [this](const QString &name, int id, auto handler) {
        // The handler is a pointer to a member function, so one lambda serves void and bool
        // commands alike. It is called inside RunCommand, not connected directly, which gives the
        // menu items and the tool buttons the same way in.
        QAction *action = NewAction(name, DesignText(id));
        connect(action, &QAction::triggered, this,
                [this, handler] { RunCommand([this, handler] { (this->*handler)(); }); });
        return action;
    };
    // Returns the action it was given, so that a shortcut or the hidden state can be set in the
    // same statement.
    const auto Add = [](QMenu *menu, QAction *action) {
        menu->addAction(action);
        return action;
    };
    QMenuBar *bar = menuBar();
    // The menus are registered by name as the actions are, but in a map of their own.
    // CloneEditMenu relies on finding menEdit there.
    const auto menu = [&](const QString &name, int id) {
        QMenu *m = bar->addMenu(DesignText(id));
        m->setObjectName(name);
        m_menus.insert(name, m);
        return m;
    };

    QMenu *file = menu(QStringLiteral("menFile"), 65167);
    Add(file, cmd(QStringLiteral("menFileNew"), 65166, &TDesignForm::menFileNewClick));
    Add(file, cmd(QStringLiteral("menOpen"), 65136, &TDesignForm::btnOpenClick))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    Add(file, cmd(QStringLiteral("menImport"), 65137, &TDesignForm::btnImportClick))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    file->addSeparator();
    Add(file, cmd(QStringLiteral("menSave"), 65138, &TDesignForm::btnSaveClick))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    Add(file, cmd(QStringLiteral("menSaveAS"), 65139, &TDesignForm::menSaveASClick));
    Add(file, cmd(QStringLiteral("menExport"), 65140, &TDesignForm::btnExportClick))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    file->addSeparator();
    Add(file, cmd(QStringLiteral("menPrintSetting"), 65141, &TDesignForm::menPrintSettingClick));
    Add(file, cmd(QStringLiteral("menPrint"), 65142, &TDesignForm::menPrintClick));
    Add(file, cmd(QStringLiteral("menPreview"), 65143, &TDesignForm::btnPrintClick));
    file->addSeparator();
    Add(file, cmd(QStringLiteral("menOK"), 65144, &TDesignForm::btnOKClick))->setVisible(false);
    // Hidden together with the OK item above it. If it showed, two separators would stand one
    // after the other before Cancel. The hidden separators of the Edit menu go with their hidden
    // items in the same way.
    file->addSeparator()->setVisible(false);
    Add(file, cmd(QStringLiteral("menCancel"), 65145, &TDesignForm::btnCancelClick));

    QMenu *edit = menu(QStringLiteral("menEdit"), 65146);
    Add(edit, cmd(QStringLiteral("menCopy"), 65147, &TDesignForm::btnCopyClick))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    Add(edit, cmd(QStringLiteral("menPaste"), 65149, &TDesignForm::btnPasteClick))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    Add(edit, cmd(QStringLiteral("menDeleteOle"), 65148, &TDesignForm::menDeleteOleClick))->setVisible(false);
    edit->addSeparator();
    Add(edit, cmd(QStringLiteral("menMerge"), 65150, &TDesignForm::btnMergeClick))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    Add(edit, cmd(QStringLiteral("menUnMerge"), 65151, &TDesignForm::menUnMergeClick));
    edit->addSeparator();
    // Adds a submenu of two commands to the Edit menu: one that works on a single line and one for
    // several. CloneEditMenu copies submenus one level deep, so a further menu nested inside these
    // would not be carried over.
    const auto sub = [&](const QString &name, int id, const QString &one, int oneId, auto oneHandler,
                         const QString &more, int moreId, auto moreHandler) {
        QMenu *m = edit->addMenu(DesignText(id));
        m->setObjectName(name);
        m_menus.insert(name, m);
        Add(m, cmd(one, oneId, oneHandler));
        Add(m, cmd(more, moreId, moreHandler));
    };
    sub(QStringLiteral("menInsertRow"), 65120, QStringLiteral("menInsertARow"), 65121, &TDesignForm::btnInsertRowClick,
        QStringLiteral("menInsertMoreRow"), 65122, &TDesignForm::menInsertRowsClick);
    sub(QStringLiteral("menAppendRow"), 65123, QStringLiteral("menAddARow"), 65124, &TDesignForm::btnAppendRowClick,
        QStringLiteral("menAddMoreRow"), 65125, &TDesignForm::menAddRowsClick);
    sub(QStringLiteral("menInsertCol"), 65126, QStringLiteral("menInsertACol"), 65127, &TDesignForm::btnInsertColClick,
        QStringLiteral("menInsertMoreCol"), 65128, &TDesignForm::menInsertColsClick);
    sub(QStringLiteral("menAppendCol"), 65129, QStringLiteral("menAddACol"), 65130, &TDesignForm::btnAppendColClick,
        QStringLiteral("menAddMoreCol"), 65131, &TDesignForm::menAddColsClick);
    edit->addSeparator();
    Add(edit, cmd(QStringLiteral("menDeleteRow"), 65132, &TDesignForm::btnDelRowClick));
    Add(edit, cmd(QStringLiteral("menDeleteCol"), 65133, &TDesignForm::btnDelColClick));
    edit->addSeparator();
    Add(edit, cmd(QStringLiteral("menAllFrame"), 65134, &TDesignForm::btnAllFrameClick));
    Add(edit, cmd(QStringLiteral("menOutFrame"), 65135, &TDesignForm::btnFrameClick));
    Add(edit, cmd(QStringLiteral("menNonFrame"), 65104, &TDesignForm::btnNoFrameClick));
    edit->addSeparator();
    Add(edit, cmd(QStringLiteral("menCellStyle"), 65064, &TDesignForm::menCellStyleClick));
    edit->addSeparator()->setVisible(false);
    Add(edit, cmd(QStringLiteral("menColumnStyle"), 65065, &TDesignForm::menColumnStyleClick))->setVisible(false);
    edit->addSeparator()->setVisible(false);
    Add(edit, cmd(QStringLiteral("menGetSizeFromPrinter"), 65066, &TDesignForm::menGetSizeFromPrinterClick))
        ->setVisible(false);

    QMenu *view = menu(QStringLiteral("menView"), 65105);
    // The two check items have turned their check when triggered.
    QAction *inspector = NewAction(QStringLiteral("menInspector"), DesignText(65106));
    // Connected to triggered, not toggled. Qt emits triggered for the user's choice but not for
    // setChecked, so code that merely brings the check into line, as WMAfterShow does, does not
    // run the command again.
    connect(inspector, &QAction::triggered, this, [this] { RunCommand([this] { InspectorChecked(); }); });
    inspector->setCheckable(true);
    inspector->setShortcut(QKeySequence(Qt::Key_F11));
    view->addAction(inspector);
    view->addSeparator();
    QAction *pageLine = NewAction(QStringLiteral("menPageLine"), DesignText(65061));
    connect(pageLine, &QAction::triggered, this, [this] { RunCommand([this] { PageLineChecked(); }); });
    pageLine->setCheckable(true);
    view->addAction(pageLine);

    QMenu *insert = menu(QStringLiteral("menInsert"), 65107);
    Add(insert, cmd(QStringLiteral("menInsertGraphic"), 65108, &TDesignForm::menInsertGraphicClick))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    Add(insert, cmd(QStringLiteral("menInsertOle"), 65109, &TDesignForm::menInsertOleClick))->setVisible(false);

    QMenu *help = menu(QStringLiteral("menHelp"), 65062);
    Add(help, cmd(QStringLiteral("menAbout"), 65063, &TDesignForm::menAboutClick));
    // A menu's place in the menu bar is governed by its menuAction; hiding the QMenu itself would
    // just close its popup.
    help->menuAction()->setVisible(false);
}

void TDesignForm::CreateToolBars()
{
    ToolBar2 = addToolBar(QStringLiteral("ToolBar2"));
    ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
    ToolBar2->setMovable(false);
    ToolBar2->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ToolBar2->setIconSize(QSize(16, 16));
    // The bars show icons only, so the caption normally stays unseen and the tool tip from the
    // string table explains the button. The caption becomes the button's face when no icon is
    // found for it.
    const auto button = [this](QToolBar *bar, const QString &name, const QString &caption, int hintId, auto handler) {
        QAction *action = NewAction(name, caption);
        action->setToolTip(DesignText(hintId));
        connect(action, &QAction::triggered, this,
                [this, handler] { RunCommand([this, handler] { (this->*handler)(); }); });
        bar->addAction(action);
        return action;
    };
    // A button with a drop-down menu of the one- and several-lines commands.
    const auto dropButton = [this, &button](const QString &name, const QString &caption, int hintId, auto handler,
                                            const QString &menuName, const QString &oneName, int oneId,
                                            const QString &moreName, int moreId, auto moreHandler) {
        // The button and the first entry of its menu share one handler, so a click on the button
        // equals choosing the single-line command; moreHandler is reached through the menu alone.
        QAction *action = button(ToolBar2, name, caption, hintId, handler);
        auto *dropMenu = new QMenu(this);
        dropMenu->setObjectName(menuName);
        m_menus.insert(menuName, dropMenu);
        QAction *one = NewAction(oneName, DesignText(oneId));
        connect(one, &QAction::triggered, this,
                [this, handler] { RunCommand([this, handler] { (this->*handler)(); }); });
        QAction *more = NewAction(moreName, DesignText(moreId));
        connect(more, &QAction::triggered, this,
                [this, moreHandler] { RunCommand([this, moreHandler] { (this->*moreHandler)(); }); });
        dropMenu->addAction(one);
        dropMenu->addAction(more);
        action->setMenu(dropMenu);
        // MenuButtonPopup splits the button: its face runs the command at once and the arrow
        // beside it opens the menu. In Qt's default mode the menu would appear only after the
        // button is held down. The cast guards against an action that has no QToolButton on the
        // bar.
        if (auto *tool = qobject_cast<QToolButton *>(ToolBar2->widgetForAction(action)))
            tool->setPopupMode(QToolButton::MenuButtonPopup);
    };

    button(ToolBar2, QStringLiteral("btnFileNew"), QStringLiteral("新建"), 65103, &TDesignForm::menFileNewClick);
    button(ToolBar2, QStringLiteral("btnOpen"), QStringLiteral("打开"), 65072, &TDesignForm::btnOpenClick);
    button(ToolBar2, QStringLiteral("btnSave"), QStringLiteral("保存"), 65073, &TDesignForm::btnSaveClick);
    ToolBar2->addSeparator();
    button(ToolBar2, QStringLiteral("btnImport"), QStringLiteral("导入"), 65102, &TDesignForm::btnImportClick);
    button(ToolBar2, QStringLiteral("btnExport"), QStringLiteral("导出"), 65101, &TDesignForm::btnExportClick);
    ToolBar2->addSeparator();
    button(ToolBar2, QStringLiteral("btnCopy"), QStringLiteral("复制"), 65086, &TDesignForm::btnCopyClick);
    button(ToolBar2, QStringLiteral("btnPaste"), QStringLiteral("粘贴"), 65087, &TDesignForm::btnPasteClick);
    ToolBar2->addSeparator();
    dropButton(QStringLiteral("btnInsertRow"), QStringLiteral("插入行"), 65076, &TDesignForm::btnInsertRowClick,
               QStringLiteral("ppmInsertRow"), QStringLiteral("menInsertOneRow"), 65121, QStringLiteral("menInsertRows"),
               65122, &TDesignForm::menInsertRowsClick);
    dropButton(QStringLiteral("btnAppendRow"), QStringLiteral("追加行"), 65077, &TDesignForm::btnAppendRowClick,
               QStringLiteral("ppmAppendRow"), QStringLiteral("menAddOneRow"), 65124, QStringLiteral("menAddRows"), 65125,
               &TDesignForm::menAddRowsClick);
    ToolBar2->addSeparator();
    button(ToolBar2, QStringLiteral("btnDelRow"), QStringLiteral("删除行"), 65078, &TDesignForm::btnDelRowClick);
    ToolBar2->addSeparator();
    dropButton(QStringLiteral("btnInsertCol"), QStringLiteral("插入列"), 65079, &TDesignForm::btnInsertColClick,
               QStringLiteral("ppmInsertCol"), QStringLiteral("menInsertOneCol"), 65127, QStringLiteral("menInsertCols"),
               65128, &TDesignForm::menInsertColsClick);
    dropButton(QStringLiteral("btnAppendCol"), QStringLiteral("追加列"), 65080, &TDesignForm::btnAppendColClick,
               QStringLiteral("ppmAppendCol"), QStringLiteral("menAddOneCol"), 65130, QStringLiteral("menAddCols"), 65131,
               &TDesignForm::menAddColsClick);
    ToolBar2->addSeparator();
    button(ToolBar2, QStringLiteral("btnDelCol"), QStringLiteral("删除列"), 65081, &TDesignForm::btnDelColClick);
    ToolBar2->addSeparator();
    QAction *pageLine =
        button(ToolBar2, QStringLiteral("btnPageLine"), QStringLiteral("分页线"), 65060, &TDesignForm::btnPageLineClick);
    // A click has already turned the check when the handler runs. The View menu has a second check
    // item for the same state, and RestoreSheetDefaults sets both so that they agree.
    pageLine->setCheckable(true);
    ToolBar2->addSeparator();
    button(ToolBar2, QStringLiteral("btnShowPro"), QStringLiteral("属性编辑器"), 65100, &TDesignForm::btnShowProClick);
    ToolBar2->addSeparator();
    button(ToolBar2, QStringLiteral("btnPrint"), QStringLiteral("打印预览"), 65029, &TDesignForm::btnPrintClick);
    button(ToolBar2, QStringLiteral("btnOK"), QStringLiteral("确定"), 65074, &TDesignForm::btnOKClick)->setVisible(false);
    button(ToolBar2, QStringLiteral("btnCancel"), QStringLiteral("取消"), 65075, &TDesignForm::btnCancelClick)
        ->setVisible(false);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setFixedSize(150, 16);
    // A widget on a tool bar is shown and hidden through the action that addWidget returns, not
    // through the widget's own visibility, so that action is the one to keep.
    m_progressItem = ToolBar2->addWidget(ProgressBar);
    m_progressItem->setVisible(false);

    addToolBarBreak();
    ToolBar1 = addToolBar(QStringLiteral("ToolBar1"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ToolBar1->setIconSize(QSize(16, 16));
    button(ToolBar1, QStringLiteral("btnMerge"), QStringLiteral("合并"), 65082, &TDesignForm::btnMergeClick);
    ToolBar1->addSeparator();
    button(ToolBar1, QStringLiteral("btnAllFrame"), QStringLiteral("所有框线"), 65083, &TDesignForm::btnAllFrameClick);
    button(ToolBar1, QStringLiteral("btnFrame"), QStringLiteral("外部框线"), 65084, &TDesignForm::btnFrameClick)
        ->setVisible(false);
    button(ToolBar1, QStringLiteral("btnNoFrame"), QStringLiteral("无框线"), 65085, &TDesignForm::btnNoFrameClick);
    ToolBar1->addSeparator();
    // This button and the next are made by hand because their tool tips are literals, while the
    // button helper takes a string-table number. They still go through RunCommand.
    QAction *cellStyle = NewAction(QStringLiteral("btnCellStyle"), QStringLiteral("单元格格式"));
    cellStyle->setToolTip(QStringLiteral("设置单元格格式"));
    connect(cellStyle, &QAction::triggered, this, [this] { RunCommand([this] { menCellStyleClick(); }); });
    ToolBar1->addAction(cellStyle);
    QAction *columnStyle = NewAction(QStringLiteral("btnColumnStyle"), QStringLiteral("列格式"));
    columnStyle->setToolTip(QStringLiteral("设置列格式"));
    connect(columnStyle, &QAction::triggered, this, [this] { RunCommand([this] { menColumnStyleClick(); }); });
    ToolBar1->addAction(columnStyle);
    columnStyle->setVisible(false);
}

QIcon TDesignForm::ToolIcon(const QString &name)
{
    // The breeze theme's own files, whatever theme the desktop uses, so that
    // every button is drawn alike; without them a button shows its text.
    QIcon icon;
    QStringList roots = QIcon::themeSearchPaths();
    roots += QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                       QStandardPaths::LocateDirectory);
    // The first root that holds the icon in at least one size wins, and the search stops there, so
    // sizes from different roots are not mixed. For document-new and size 16 the file looked for
    // is breeze/actions/16/document-new.svg under the root. With no match the result is a null
    // icon.
    for (const QString &root : roots) {
        for (int size : {16, 22, 32}) {
            const QString file = QStringLiteral("%1/breeze/actions/%2/%3.svg").arg(root).arg(size).arg(name);
            if (QFileInfo::exists(file))
                icon.addFile(file, QSize(size, size));
        }
        if (!icon.isNull())
            break;
    }
    return icon;
}

void TDesignForm::SetToolIcons()
{
    // Each tool button and the menu item of the same command show one
    // picture; the hints stay the string table's texts.
    static const char *const icons[][2] = {
        {"FileNew", "document-new"},
        {"Open", "document-open"},
        {"Save", "document-save"},
        {"Import", "document-import"},
        {"Export", "document-export"},
        {"Copy", "edit-copy"},
        {"Paste", "edit-paste"},
        {"InsertRow", "edit-table-insert-row-above"},
        {"AppendRow", "edit-table-insert-row-below"},
        {"DelRow", "edit-table-delete-row"},
        {"DeleteRow", "edit-table-delete-row"},
        {"InsertCol", "edit-table-insert-column-left"},
        {"AppendCol", "edit-table-insert-column-right"},
        {"DelCol", "edit-table-delete-column"},
        {"DeleteCol", "edit-table-delete-column"},
        {"PageLine", "insert-page-break"},
        {"ShowPro", "document-properties"},
        {"Inspector", "document-properties"},
        {"Print", "document-print-preview"},
        {"Preview", "document-print-preview"},
        {"OK", "dialog-ok-apply"},
        {"Cancel", "application-exit"},
        {"Merge", "edit-table-cell-merge"},
        {"AllFrame", "format-border-set-all"},
        {"Frame", "format-border-set-external"},
        {"OutFrame", "format-border-set-external"},
        {"NoFrame", "format-border-set-none"},
        {"NonFrame", "format-border-set-none"},
        {"CellStyle", "cell_layout"},
        {"ColumnStyle", "cell_layout"},
        {"InsertGraphic", "insert-image"},
        {"Bold", "format-text-bold"},
        {"Italic", "format-text-italic"},
        {"UnderLine", "format-text-underline"},
        {"LeftJustify", "format-justify-left"},
        {"Center", "format-justify-center"},
        {"RightJustify", "format-justify-right"},
    };
    // Each command is tried with both prefixes and a name without an action is passed over. "Open"
    // reaches btnOpen and menOpen. Where the two names differ the table needs two rows: "DelRow"
    // finds btnDelRow, "DeleteRow" finds menDeleteRow, and both have the same picture.
    for (const auto &[command, icon] : icons) {
        const QIcon picture = ToolIcon(QLatin1String(icon));
        for (const char *prefix : {"btn", "men"})
            if (QAction *action = Action(QLatin1String(prefix) + QLatin1String(command)))
                action->setIcon(picture);
    }
}

void TDesignForm::FillNameLists()
{
    FormulaTypeNames = {"ftNone", "ftSum", "ftCount", "ftMin", "ftMax", "ftAvg"};
    SizeBoxUpdating = false;
    HorAlignNames = {"taLeftJustify", "taRightJustify", "taCenter"};
    VerAlignNames = {"vtaTop", "vtaBottom", "vtaCenter"};
    ValueTypeNames = {"vtString",          "vtWord",          "vtInteger",          "vtFloat",
                      "vtNegInt",          "vtPosFloat",      "vtNegFloat",         "vtCurrency",
                      "vtPercent",         "vtChineseCurrency", "vtChineseLongCurr", "vtChineseShortCurr",
                      "vtChineseDate"};
    CellTypeNames = {"ctEdit",        "ctCombo",     "ctButton",    "ctCheckBox",  "ctDate",
                     "ctRichEdit",    "ctRadioButton", "ctSpinEdit", "ctHyperLink", "ctMemo"};
    PenStyleNames = {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear", "psInsideFrame"};
    BiasDirectionNames = {"bdDown", "bdUp"};
    CursorNames = {"crDefault",  "crNone",   "crArrow",    "crCross",     "crIBeam",  "crSize",
                   "crSizeNESW", "crSizeNS", "crSizeNWSE", "crSizeWE",    "crUpArrow", "crHourGlass",
                   "crDrag",     "crNoDrop", "crHSplit",   "crVSplit",    "crMultiDrag", "crSQLWait",
                   "crNo",       "crAppStart", "crHelp",   "crHandPoint", "crSizeAll"};
    BrushStyleNames = {"bsSolid", "bsClear", "bsHorizontal", "bsVertical",
                       "bsFDiagonal", "bsBDiagonal", "bsCross", "bsDiagCross"};
    BorderStyleNames = {"bsSingle", "bsNone"};
}

void TDesignForm::CreateInspector()
{
    InspectorWindow = new TfrmInspForm(this);
    InspectorWindow->setObjectName(QStringLiteral("InspectorWindow"));
    InspectorWindow->resize(235, 370);
    InspectorWindow->setWindowTitle(DesignText(65114));
    // The window can be hidden by its own close box, so the menu's check is taken back from here.
    // The lookup is tested because it may yield no action.
    InspectorWindow->OnHide = [this] {
        if (QAction *item = Action(QStringLiteral("menInspector")))
            item->setChecked(false);
    };

    // The context hands out plain pointers and callbacks into this window and owns nothing. It is
    // filled before the pages are constructed from it, and the grid and the print component must
    // outlive m_pages.
    m_context.Grid = VorGrid1;
    m_context.Print = ReportPrint.get();
    m_context.InspForm = InspectorWindow;
    m_context.Owner = this;
    m_context.SyncToolbar = [this](TCellInfo *cell) { SyncToolbar(cell); };
    m_context.SetSizeBoxes = [this](const QString &rowHeight, const QString &colWidth) {
        RowHeightBox->setText(rowHeight);
        ColWidthBox->setText(colWidth);
    };
    // One index drives both boxes, so the field names and titles must be filled in the same order.
    // An empty name gives -1, and so does a name findText does not know; in both cases the two
    // boxes show no choice.
    m_context.SelectFieldName = [this](const QString &name) {
        const int index = name.isEmpty() ? -1 : cbbFieldName->findText(name);
        cbbFieldName->setCurrentIndex(index);
        cbbFieldTitle->setCurrentIndex(index);
    };
    m_context.FocusGrid = [this] { FocusSheet(); };
    m_pages = std::make_unique<TInspectorPages>(m_context);
    m_pages->Build();
}

void TDesignForm::CloneEditMenu()
{
    // A copy taken once, after the captions are set; the copies run the same
    // handlers as the Edit menu's items.
    GridPopupMenu = new QMenu(this);
    GridPopupMenu->setObjectName(QStringLiteral("GridPopupMenu"));
    const auto copyItem = [](QAction *from, QMenu *into) {
        if (from->isSeparator()) {
            into->addSeparator()->setVisible(from->isVisible());
            return static_cast<QAction *>(nullptr);
        }
        // The text, state, hint and icon are copied, but not the shortcut: the same key on two
        // actions of one window would be ambiguous to Qt and would run neither.
        QAction *copy = into->addAction(from->text());
        copy->setEnabled(from->isEnabled());
        copy->setVisible(from->isVisible());
        copy->setToolTip(from->toolTip());
        copy->setIcon(from->icon());
        // The copy triggers the original instead of holding a handler, so a command keeps a single
        // connection, and rewiring the Edit menu's item changes the popup as well.
        QObject::connect(copy, &QAction::triggered, from, &QAction::trigger);
        return copy;
    };
    for (QAction *item : Menu(QStringLiteral("menEdit"))->actions()) {
        if (QMenu *sub = item->menu()) {
            QMenu *subCopy = GridPopupMenu->addMenu(item->text());
            for (QAction *subItem : sub->actions())
                copyItem(subItem, subCopy);
            continue;
        }
        copyItem(item, GridPopupMenu);
    }
    // With this policy Qt emits customContextMenuRequested in place of the widget's own context
    // menu handling. The signal's point is relative to the sheet, while popup wants screen
    // coordinates.
    VorGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(VorGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { GridPopupMenu->popup(VorGrid1->mapToGlobal(at)); });
}

// Puts the sheet back to the bytes saved by the constructor and tells the replacement, through
// Begin, whether the old content is gone. A refusal throws without Begin, since the old sheet
// still stands. A failed or partly damaged read calls Begin and then throws. A whole read calls
// Begin and goes on to the page-break checks.
void TDesignForm::RestoreSheetDefaults(TSheetReplacement &replacement)
{
    TTemplateLoadResult restored;
    try {
        restored = VorGrid1->ReadTemplateBytes(m_sheetDefaults);
    } catch (...) {
        // The read may have changed the sheet before it failed.
        replacement.Begin();
        throw;
    }
    // A refusal changed nothing.
    if (!restored.Refused())
        replacement.Begin();
    // A refused read is not whole either, so both bad outcomes arrive here and differ in the
    // reason text. The check comes after Begin, so a caller that catches the exception finds the
    // replacement in the right state.
    if (!restored.Whole()) {
        const QString reason = restored.Refused() ? restored.RefusalText() : restored.DamageText();
        throw Exception(QStringLiteral("无法把表格恢复为新表格：%1").arg(reason));
    }
    // The page-break lines' menu item and button show the sheet's state.
    const bool pageLines = VorGrid1->GetShowPagesLine();
    Action(QStringLiteral("menPageLine"))->setChecked(pageLines);
    Action(QStringLiteral("btnPageLine"))->setChecked(pageLines);
}

void TDesignForm::ResetPrintSettings()
{
    // Must precede the reading of the margins: the structure is read, changed in three fields and
    // written back whole, so its bottom margin is the component's default and not one left by the
    // previous template.
    ReportPrint->RestoreDefaultSettings();
    // The designer's page keeps no left margin and a narrow right one; the
    // bottom margin stays the component's.
    TPageMargins margins = ReportPrint->GetPageMargins();
    margins.Left = 0;
    margins.Top = 10;
    margins.Right = 6;
    ReportPrint->SetPageMargins(margins);
}

void TDesignForm::SetSettingsFile(const QString &iniPath)
{
    // The inspector window gets the same path. It takes its kept place from the settings as it
    // shows, so the path has to be set before WMAfterShow for that place to count.
    m_settingsFile = iniPath;
    InspectorWindow->SetSettingsFile(iniPath);
}

void TDesignForm::SetFileName(const QString &name)
{
    m_fileName = name;
    UpdateCaption();
}

void TDesignForm::UpdateCaption()
{
    // The designer window keeps its own caption.
}

bool TDesignForm::HasCurrentCell() const
{
    // Rows and columns count from 0, and a negative index in either means that no cell is current.
    return VorGrid1->GetRow() >= 0 && VorGrid1->GetCol() >= 0;
}

bool TDesignForm::HasSelection() const
{
    // A Top of -1 marks an empty selection; the other edges are not looked at.
    return VorGrid1->GetSelection().Top != -1;
}

void TDesignForm::MarkModified()
{
    // A cell report without a current cell does not count as a change. Handlers for lines and
    // filters set m_modified themselves because they must not depend on this test.
    if (HasCurrentCell())
        m_modified = true;
}

// Asks through the current prompts and then gives the keys back to the sheet, or to its open cell
// editor, before the answer is returned.
int TDesignForm::ShowMessageBox(const QString &text, const QString &caption, int flags)
{
    const int answer = CurrentPrompts().MessageBox(this, text, caption, flags);
    FocusSheet();
    return answer;
}

void TDesignForm::FocusSheet()
{
    // An open cell editor takes the keys again: a key on the sheet itself
    // would begin the edit anew, over what was typed.
    if (IInplaceEditor *editor = VorGrid1->Editing().OpenEditor(); editor && editor->Widget()->isVisible()) {
        editor->Widget()->setFocus();
        return;
    }
    VorGrid1->setFocus();
}

// Runs a command and turns its exception into an error box, returning true only if the command ran
// to its end. What it changed before failing is not undone. Exceptions of types other than these
// two pass through. The box is opened directly, not through ShowMessageBox, so the focus is not
// moved to the sheet.
bool TDesignForm::Guarded(const std::function<void()> &command)
{
    try {
        command();
        return true;
    } catch (const Exception &error) {
        CurrentPrompts().MessageBox(this, error.Message(), QApplication::applicationName(), MB_OK | MB_ICONERROR);
    } catch (const std::exception &error) {
        CurrentPrompts().MessageBox(this, QString::fromUtf8(error.what()), QApplication::applicationName(),
                                    MB_OK | MB_ICONERROR);
    }
    return false;
}

void TDesignForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // A spontaneous show comes from the window system, for example when a minimized window is
    // restored. Going on then would clear m_modified in the middle of the user's work and run the
    // start-up steps again.
    if (event->spontaneous())
        return;
    FocusSheet();
    LoadGridPage();
    // Cleared after the focus and the Cell page are set, so that a mark made by these steps does
    // not pass for a user's change.
    m_modified = false;
    // The inspector window, the paper and the current cell follow once the
    // window shows and has painted.
    QTimer::singleShot(0, this, [this] { Guarded([this] { WMAfterShow(); }); });
}

void TDesignForm::WMAfterShow()
{
    // Near the window's right edge, below the tool bars; a place kept in the
    // settings replaces it as the inspector window shows.
    if (!InspectorWindow->isVisible()) {
        // 235 is the width given to the inspector in CreateInspector, and 50 is the gap to the
        // right edge. In a window 1024 wide the inspector starts at x = 1024 - 235 - 50 = 739 and
        // ends at 974. The height is taken from ToolBar1 because it is the lower of the two bars.
        const QPoint corner = mapToGlobal(QPoint(width() - 235 - 50, ToolBar1->geometry().bottom() + 50));
        InspectorWindow->move(corner);
    }
    // Showing and raising the inspector can take the activation away, so the designer window is
    // activated after both and the user's keys go to it.
    InspectorWindow->show();
    InspectorWindow->raise();
    activateWindow();
    if (QAction *item = Action(QStringLiteral("menInspector")))
        item->setChecked(true);
    ReportPrint->ApplyPaperSettings();
    LoadReportPage();
    // Makes the top left cell current. From then on HasCurrentCell holds and MarkModified records
    // edits.
    VorGrid1->SetCurrentRow(0);
    VorGrid1->SetCurrentCol(0);
}

void TDesignForm::closeEvent(QCloseEvent *event)
{
    // A sheet still being built is neither saved nor left: the close box
    // does nothing until the command ends, as while a print job runs.
    if (Busy()) {
        // An ignored close event leaves the window open. The return also keeps the save question
        // from being asked while a command is still running.
        event->ignore();
        return;
    }
    // Closing with unsaved changes asks first; Cancel, or a save that did
    // not happen, keeps the window open.
    if (!QuerySaveChanges()) {
        event->ignore();
        return;
    }
    if (VorGrid1->GetEditorMode())
        VorGrid1->HideEditor();
    // The inspector is a window of its own, so it is closed along with the designer, and only once
    // the close can no longer be refused by the checks above.
    InspectorWindow->close();
    QMainWindow::closeEvent(event);
}
