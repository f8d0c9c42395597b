/*
 * Builds the design form's formatting tool bar and carries values both ways between its controls
 * and the sheet. SyncToolbar and ShowSizeBoxes fill the controls with InspectorLoading or
 * SizeBoxUpdating raised, so that the change handlers ignore what is written. In the other
 * direction a handler marks the report modified and writes to the open rich-text editor, to the
 * cells, or to both. Font sizes take effect while they are being typed, so m_sizeTyping keeps the
 * earlier sizes for RefuseTypedFontSize to put back. The colour handlers work on the editor that
 * CaptureRichAttributes noted before.
 */
#include "designer/DesignForm.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolBar>
#include <QWidget>

#include "designer/DesignTexts.h"
#include "inspector/DropDownButton.h"
#include "inspector/Glyphs.h"
#include "model/UnitRoutines.h"
#include "platform/Prompts.h"
#include "platform/WorkProgress.h"
#include "platform/fonts/FontData.h"
#include "platform/text/NumberText.h"
#include "print/VorFlatCombo.h"
#include "print/VorFlatEdit.h"
#include "richtext/TextAttributes.h"
#include "sheet/InplaceEditor.h"
#include "sheet/InplaceRichEdit.h"
#include "sheet/VorGrids.h"

namespace {

// The open rich-text editor of the sheet, nil without one.
TInplaceRichEdit *OpenRichEditor(TCustomVorGrid &grid)
{
    // An active editor of another class also gives null, because the cast fails, so callers need
    // just one test.
    IInplaceEditor *editor = grid.ActiveRichEditor();
    return editor ? dynamic_cast<TInplaceRichEdit *>(editor) : nullptr;
}

// Writes into a tool-bar control without its change handler applying it.
struct Guard
{
    // The former value is restored rather than false, so guards may nest: when the flag is already
    // true, an inner guard leaves it true and the outer one alone lowers it.
    explicit Guard(bool &flag) : m_flag(flag), m_was(flag) { m_flag = true; }
    ~Guard() { m_flag = m_was; }
    bool &m_flag;
    bool m_was;
};

// Tells when the focus leaves the font-size box for another control of its
// window. A window losing the activation (to a message box, to another
// window) keeps the box's focus, and its typing.
class TSizeBoxWatch : public QObject
{
public:
    explicit TSizeBoxWatch(std::function<void()> left) : m_left(std::move(left)) {}

protected:
    // Runs for events of the object it is installed on, which CreateFormatBar makes FontSizeBox.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            // Opening a pop-up, such as a context menu, takes the focus for a moment only, so it
            // does not end the typing either.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                m_left();
        }
        // The event is passed on and not swallowed, so the box still handles its own loss of
        // focus.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_left;
};

} // namespace

// The formats of the characters that a change of size reached in a rich
// editor, to put back after changes of format alone: the runs of equal
// format of its selection (paragraph breaks included), or, without a
// selection or in plain text, the one size it had.
struct TRichSizeSnapshot
{
    // A half-open range of document positions: Start 3 and End 5 cover the characters at 3 and 4.
    struct TRun
    {
        int Start = 0;
        int End = 0; // exclusive
        QTextCharFormat Format;
    };
    // Becomes null when the editor is destroyed, which PutBack takes as nothing left to restore.
    QPointer<TInplaceRichEdit> Editor;
    double Size = 0; // points, without runs
    QList<TRun> Runs;
    // PutBack compares this with the document's present count; after an insertion or deletion the
    // run positions would point at other characters.
    int Characters = 0; // the document's, when taken

    explicit TRichSizeSnapshot(TInplaceRichEdit &rich) : Editor(&rich)
    {
        // Read before the early return below, since it is all that PutBack has when no runs are
        // collected.
        Size = rich.SelectionTextAttributes().GetPointSize();
        const QTextCursor cursor = rich.textCursor();
        if (rich.GetPlainText() || !cursor.hasSelection())
            return;
        QTextDocument &document = *rich.document();
        Characters = document.characterCount();
        QTextCursor at(&document);
        // Goes character by character and extends the last run while the format stays equal. A
        // selection from 3 to 6 with bold at 3 and 4 and plain text at 5 gives the runs 3 to 5 and
        // 5 to 6.
        for (int position = cursor.selectionStart(); position < cursor.selectionEnd(); ++position) {
            // The format of a character is the cursor's just behind it.
            at.setPosition(position + 1);
            const QTextCharFormat format = at.charFormat();
            if (!Runs.isEmpty() && Runs.last().End == position && Runs.last().Format == format)
                Runs.last().End = position + 1;
            else
                Runs.append({position, position + 1, format});
        }
    }

    // Restores the formats without touching the text. It can be called when the editor is gone or
    // its text has changed length; it then does nothing.
    void PutBack() const
    {
        TInplaceRichEdit *rich = Editor;
        if (!rich)
            return;
        // No runs means plain text or no selection at the time of the snapshot, so the single size
        // goes back through the same attributes that changed it.
        if (Runs.isEmpty()) {
            rich->SelectionTextAttributes().SetPointSize(Size);
            return;
        }
        // Only formats changed since: the text is the one the runs count.
        if (rich->document()->characterCount() != Characters)
            return;
        TVorCustomRichEdit::TInternalChange internal(*rich);
        QTextCursor cursor(rich->document());
        // The edit block joins the format changes of all runs into one undo step.
        cursor.beginEditBlock();
        for (const TRun &run : Runs) {
            cursor.setPosition(run.Start);
            cursor.setPosition(run.End, QTextCursor::KeepAnchor);
            // setCharFormat replaces the whole format instead of merging into it, so properties
            // added since the snapshot disappear as well.
            cursor.setCharFormat(run.Format);
        }
        cursor.endEditBlock();
    }
};

// Creates the controls, gives them their first values and connects them. The font boxes are filled
// before their signals are connected, so the starting values do not run the change handlers.
// VorGrid1 and ToolBar1 must exist already.
void TDesignForm::CreateFormatBar()
{
    auto *panel3 = new QWidget(this);
    panel3->setObjectName(QStringLiteral("Panel3"));
    auto *layout3 = new QHBoxLayout(panel3);
    layout3->setContentsMargins(3, 0, 3, 0);
    layout3->setSpacing(3);
    FontNameBox = new TVorFlatFontComboBox(panel3);
    FontNameBox->setObjectName(QStringLiteral("FontNameBox"));
    FontNameBox->setFixedWidth(133);
    FontNameBox->SetFontName(VorGrid1->Model().GetFont().Name);
    layout3->addWidget(FontNameBox);
    FontSizeBox = new TVorFlatComboBox(panel3);
    FontSizeBox->setObjectName(QStringLiteral("FontSizeBox"));
    FontSizeBox->setEditable(true);
    FontSizeBox->setFixedWidth(45);
    for (int size : {6, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        FontSizeBox->addItem(QString::number(size));
    // The box is editable, so a size missing from the list, such as 7, can be shown too.
    FontSizeBox->setCurrentText(QString::number(VorGrid1->Model().GetFont().Size));
    // The box applies what is typed: a size it would complete to ("1" to
    // "10") is not what the user typed.
    FontSizeBox->setCompleter(nullptr);
    layout3->addWidget(FontSizeBox);
    panel3->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    ToolBar1->addWidget(panel3);

    // Makes a checkable button whose caption is drawn in the style it stands for: 0 is bold, 1
    // italic, 2 underlined.
    const auto styleButton = [this](const QString &name, const QString &caption, int hintless) {
        QAction *action = NewAction(name, caption);
        action->setCheckable(true);
        QFont font = action->font();
        font.setBold(hintless == 0);
        font.setItalic(hintless == 1);
        font.setUnderline(hintless == 2);
        action->setFont(font);
        ToolBar1->addAction(action);
        return action;
    };
    btnBold = styleButton(QStringLiteral("btnBold"), QStringLiteral("B"), 0);
    btnItalic = styleButton(QStringLiteral("btnItalic"), QStringLiteral("I"), 1);
    btnUnderLine = styleButton(QStringLiteral("btnUnderLine"), QStringLiteral("U"), 2);
    // The words of the cell-format dialog's font page.
    btnBold->setToolTip(QStringLiteral("加粗"));
    btnItalic->setToolTip(QStringLiteral("倾斜"));
    btnUnderLine->setToolTip(QStringLiteral("下划线"));
    // triggered is emitted for a user's click but not for setChecked, so SyncToolbar can set these
    // buttons without running a command.
    connect(btnBold, &QAction::triggered, this, [this] { RunCommand([this] { btnBoldClick(); }); });
    connect(btnItalic, &QAction::triggered, this, [this] { RunCommand([this] { btnItalicClick(); }); });
    connect(btnUnderLine, &QAction::triggered, this, [this] { RunCommand([this] { btnUnderLineClick(); }); });
    ToolBar1->addSeparator();
    // At most one alignment is down; a click on the down one leaves it down.
    auto *alignments = new QActionGroup(this);
    alignments->setExclusive(true);
    const auto alignButton = [&](const QString &name, const QString &caption, int tag) {
        QAction *action = NewAction(name, caption);
        action->setCheckable(true);
        action->setData(tag);
        alignments->addAction(action);
        ToolBar1->addAction(action);
        connect(action, &QAction::triggered, this,
                [this, tag] { RunCommand([this, tag] { btnLeftJustifyClick(tag); }); });
        return action;
    };
    // btnLeftJustifyClick casts the tag to TAlignment, so the numbers must follow that enumeration
    // and not the order on the bar: the middle button has 2 and the right one 1.
    btnLeftJustify = alignButton(QStringLiteral("btnLeftJustify"), QStringLiteral("左"), 0);
    btnCenter = alignButton(QStringLiteral("btnCenter"), QStringLiteral("中"), 2);
    btnRightJustify = alignButton(QStringLiteral("btnRightJustify"), QStringLiteral("右"), 1);
    btnLeftJustify->setToolTip(QStringLiteral("靠左"));
    btnCenter->setToolTip(QStringLiteral("居中"));
    btnRightJustify->setToolTip(QStringLiteral("靠右"));
    ToolBar1->addSeparator();

    FillColorButton = new TColorButton(this);
    FillColorButton->setObjectName(QStringLiteral("FillColorButton"));
    FillColorButton->setFixedSize(36, 24);
    FillColorButton->SetDefaultColor(clWhite);
    FillColorButton->SetSelected(clWhite);
    FillColorButton->setToolTip(DesignText(65056));
    // The button keys its picture on pixel (0, 0) itself: a picture keyed
    // already would lose its black strokes to the transparent key.
    FillColorButton->SetGraphic(Glyphs::Brush());
    // FillColorSet later goes by the editor noted here and does not ask the grid again.
    FillColorButton->OnInitData = [this](TDropDownButton *) { CaptureRichAttributes(); };
    FillColorButton->OnSetColor = [this](TDropDownButton *) { RunCommand([this] { FillColorSet(); }); };
    ToolBar1->addWidget(FillColorButton);
    FontColorButton = new TColorButton(this);
    FontColorButton->setObjectName(QStringLiteral("FontColorButton"));
    FontColorButton->setFixedSize(36, 24);
    FontColorButton->setToolTip(DesignText(65057));
    QImage letter(16, 16, QImage::Format_RGB32);
    letter.fill(QColor(255, 0, 255)); // the key colour the button leaves out
    {
        // The inner block destroys the painter before the image is handed to the button, so that
        // painting on it has ended by then.
        QPainter painter(&letter);
        // Smoothed edges would mix the letter's colour with the key colour. Such pixels no longer
        // equal the key and would stay visible as a coloured fringe.
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        QFont font = this->font();
        font.setBold(true);
        font.setPixelSize(13);
        font.setStyleStrategy(QFont::NoAntialias);
        painter.setFont(font);
        painter.drawText(QRect(0, 0, 16, 14), Qt::AlignCenter, QStringLiteral("A"));
    }
    FontColorButton->SetGraphic(letter);
    FontColorButton->OnInitData = [this](TDropDownButton *) { CaptureRichAttributes(); };
    FontColorButton->OnSetColor = [this](TDropDownButton *) { RunCommand([this] { FontColorSet(); }); };
    ToolBar1->addWidget(FontColorButton);
    ToolBar1->addSeparator();

    auto *panel2 = new QWidget(this);
    panel2->setObjectName(QStringLiteral("Panel2"));
    auto *layout2 = new QHBoxLayout(panel2);
    layout2->setContentsMargins(3, 0, 3, 0);
    layout2->setSpacing(3);
    lblRowHeight = new QLabel(DesignText(65058), panel2);
    RowHeightBox = new TVorFlatEdit(panel2);
    RowHeightBox->setObjectName(QStringLiteral("RowHeightBox"));
    RowHeightBox->setFixedWidth(50);
    lblColWidth = new QLabel(DesignText(65059), panel2);
    ColWidthBox = new TVorFlatEdit(panel2);
    ColWidthBox->setObjectName(QStringLiteral("ColWidthBox"));
    ColWidthBox->setFixedWidth(50);
    layout2->addWidget(lblRowHeight);
    layout2->addWidget(RowHeightBox);
    layout2->addSpacing(10);
    layout2->addWidget(lblColWidth);
    layout2->addWidget(ColWidthBox);
    panel2->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    ToolBar1->addWidget(panel2);
    // Heights and widths are applied on leaving the box or on Enter, not with each key, so the "1"
    // and "12" on the way to "120" never reach the grid.
    RowHeightBox->OnExit = [this] { RunCommand([this] { ApplyRowHeightBox(); }); };
    ColWidthBox->OnExit = [this] { RunCommand([this] { ApplyColWidthBox(); }); };
    RowHeightBox->OnKeyPress = [this](QChar &key) { RowHeightBoxKeyPress(key); };
    ColWidthBox->OnKeyPress = [this](QChar &key) { ColWidthBoxKeyPress(key); };
    connect(RowHeightBox, &QLineEdit::returnPressed, this, [this] { RunCommand([this] { ApplyRowHeightBox(); }); });
    connect(ColWidthBox, &QLineEdit::returnPressed, this, [this] { RunCommand([this] { ApplyColWidthBox(); }); });

    auto *panel4 = new QWidget(this);
    panel4->setObjectName(QStringLiteral("Panel4"));
    auto *layout4 = new QHBoxLayout(panel4);
    layout4->setContentsMargins(3, 0, 3, 0);
    layout4->addWidget(new QLabel(QStringLiteral("报告字段"), panel4));
    cbbFieldTitle = new QComboBox(panel4);
    cbbFieldTitle->setObjectName(QStringLiteral("cbbFieldTitle"));
    cbbFieldTitle->setMinimumWidth(103);
    cbbFieldTitle->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    layout4->addWidget(cbbFieldTitle);
    cbbFieldName = new QComboBox(panel4);
    cbbFieldName->setObjectName(QStringLiteral("cbbFieldName"));
    // Stays hidden; the user chooses by title in cbbFieldTitle.
    cbbFieldName->setVisible(false);
    panel4->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    ToolBar1->addWidget(panel4);
    // Only a choice of the user binds a field; the lists following the
    // current cell do not.
    connect(cbbFieldTitle, &QComboBox::activated, this,
            [this](int index) { RunCommand([this, index] { cbbFieldTitleChange(index); }); });

    // currentTextChanged is also emitted when the program sets the text, unlike activated, so both
    // handlers have to test InspectorLoading themselves.
    connect(FontNameBox, &QComboBox::currentTextChanged, this,
            [this] { RunCommand([this] { FontNameBoxChange(); }); });
    connect(FontSizeBox, &QComboBox::currentTextChanged, this,
            [this] { RunCommand([this] { FontSizeBoxChange(); }); });
    FontSizeBox->OnKeyPress = [this](QChar &key) { FontSizeBoxKeyPress(key); };
    // The watch receives the box's signals too: a window being destroyed
    // takes the focus from the box, which then chooses from its list, while
    // the typing is already gone.
    m_sizeBoxWatch = std::make_unique<TSizeBoxWatch>([this] { RunCommand([this] { FontSizeBoxExit(); }); });
    // The filter sits on the combo box and not on its line edit, because an editable combo box is
    // the focus proxy of its line edit and receives the focus events.
    FontSizeBox->installEventFilter(m_sizeBoxWatch.get());
    connect(FontSizeBox->lineEdit(), &QLineEdit::returnPressed, m_sizeBoxWatch.get(),
            [this] { RunCommand([this] { ApplyFontSizeBox(); }); });
    // A size chosen from the list is taken whole: a size typed after it
    // starts a typing of its own.
    connect(FontSizeBox, &QComboBox::activated, m_sizeBoxWatch.get(), [this] { m_sizeTyping = TSizeTyping(); });
}

// Shows the format of the given cell. While a rich editor is open, font name, size and style come
// from its selection instead, but the alignment still comes from the cell.
void TDesignForm::SyncToolbar(TCellInfo *cell)
{
    if (!cell)
        return;
    // Without this, writing the name or size into a box would run its change handler and apply the
    // value to the whole selection.
    Guard loading(InspectorLoading);
    if (TInplaceRichEdit *rich = OpenRichEditor(*VorGrid1)) {
        TVorTextAttributes &attributes = rich->SelectionTextAttributes();
        const QString name = attributes.GetName();
        // A name beginning with a question mark is not shown; the box keeps the name it had.
        if (!name.startsWith(QLatin1Char('?')))
            FontNameBox->SetFontName(name);
        FontSizeBox->setCurrentText(FontSizeText(attributes.GetPointSize()));
        const TFontStyles style = attributes.GetStyle();
        btnBold->setChecked(style & fsBold);
        btnItalic->setChecked(style & fsItalic);
        btnUnderLine->setChecked(style & fsUnderline);
    } else {
        const FontData &font = cell->GetFont();
        FontNameBox->SetFontName(font.Name);
        FontSizeBox->setCurrentText(QString::number(font.Size));
        btnBold->setChecked(font.IsBold());
        btnItalic->setChecked(font.IsItalic());
        btnUnderLine->setChecked(font.IsUnderline());
    }
    // The buttons share an exclusive group, so checking one releases the one that was down.
    switch (cell->GetHorAlignment()) {
    case taLeftJustify: btnLeftJustify->setChecked(true); break;
    case taCenter: btnCenter->setChecked(true); break;
    case taRightJustify: btnRightJustify->setChecked(true); break;
    }
}

// Refreshes the bar from the grid's current position and does nothing while row or column is
// negative.
void TDesignForm::SyncToolbarToCurrent()
{
    const int row = VorGrid1->GetRow();
    const int col = VorGrid1->GetCol();
    if (row < 0 || col < 0)
        return;
    // A position without a cell object shows its column's format; looking
    // makes no cell.
    std::unique_ptr<TCellInfo> temporary;
    TCellInfo *cell = VorGrid1->GetCell(row, col);
    if (!cell) {
        // Lives until the end of this method, so SyncToolbar must not keep the pointer it is
        // given.
        temporary = std::make_unique<TCellInfo>(&VorGrid1->Model(), row, col);
        cell = temporary.get();
    }
    SyncToolbar(cell);
}

// Writes the current row's height and column's width in the unit the grid uses, the same unit in
// which the apply methods read the boxes back.
void TDesignForm::ShowSizeBoxes()
{
    const int row = VorGrid1->GetRow();
    const int col = VorGrid1->GetCol();
    if (row < 0 || col < 0)
        return;
    // ApplyRowHeightBox and ApplyColWidthBox return at once while this is set, so the numbers
    // shown are not applied as if they had been typed.
    Guard updating(SizeBoxUpdating);
    if (VorGrid1->GetUnitType() == utPixel) {
        RowHeightBox->setText(QString::number(VorGrid1->RowHeight(row)));
        ColWidthBox->setText(QString::number(VorGrid1->ColWidth(col)));
    } else {
        RowHeightBox->setText(QString::asprintf("%.2f", VorGrid1->RowHeightUnits(row)));
        ColWidthBox->setText(QString::asprintf("%.2f", VorGrid1->ColWidthUnits(col)));
    }
}

void TDesignForm::RichEditSelectionChange()
{
    // Without a current cell the pointer is null and SyncToolbar leaves the bar as it is.
    SyncToolbar(VorGrid1->CurrentCell());
}

void TDesignForm::CaptureRichAttributes()
{
    // With no editor open this clears both the pointer and the flag, so a colour chosen afterwards
    // does not go to an editor noted earlier.
    TInplaceRichEdit *rich = OpenRichEditor(*VorGrid1);
    m_richAttributes = rich;
    m_richAttributesSet = rich != nullptr;
}

namespace {

// The box's text as the value type's key filter sees it.
void FilterSizeKey(QLineEdit &box, QChar &key, bool pixels)
{
    FilterKeyForValueType(box.text(), box.cursorPosition(), box.selectedText().size(), key,
                          pixels ? vtWord : vtPosFloat, pixels ? 2 : 3);
}

} // namespace

void TDesignForm::RowHeightBoxKeyPress(QChar &key)
{
    FilterSizeKey(*RowHeightBox, key, VorGrid1->GetUnitType() == utPixel);
    // A key that is null after the filter was refused and changes nothing. Any other marks the
    // report at once, before the value itself is applied.
    if (!key.isNull())
        MarkModified();
}

void TDesignForm::ColWidthBoxKeyPress(QChar &key)
{
    FilterSizeKey(*ColWidthBox, key, VorGrid1->GetUnitType() == utPixel);
    if (!key.isNull())
        MarkModified();
}

// Sets the typed height on the current row and on the selected rows. Empty text, a box being
// filled by ShowSizeBoxes or a missing current cell leaves everything unchanged.
void TDesignForm::ApplyRowHeightBox()
{
    const QString text = RowHeightBox->text().trimmed();
    if (SizeBoxUpdating || text.isEmpty() || !HasCurrentCell())
        return;
    MarkModified();
    const bool pixels = VorGrid1->GetUnitType() == utPixel;
    const auto apply = [&](int row) {
        bool ok = false;
        if (pixels) {
            const int value = text.toInt(&ok);
            // Text that is no number writes the row's present height back. In pixels "12.5" fails
            // in toInt, so the row keeps its height.
            VorGrid1->SetRowHeight(row, ok ? value : VorGrid1->RowHeight(row));
        } else {
            const double value = text.toDouble(&ok);
            VorGrid1->SetRowHeightInUnits(row, ok ? value : VorGrid1->RowHeightUnits(row));
        }
    };
    const TGridRange selection = VorGrid1->GetSelection();
    if (selection.IsEmpty()) {
        apply(VorGrid1->GetRow());
        return;
    }
    // The bracket makes one update of many row changes. EndUpdate has to run on the exception path
    // too, or the grid would stay in its updating state.
    VorGrid1->BeginUpdate();
    try {
        // The current row is set on its own because nothing here ensures that it lies inside the
        // selection. If it does, the loop just sets the same height again.
        apply(VorGrid1->GetRow());
        for (int row = selection.Top; row <= selection.Bottom; ++row)
            apply(row);
    } catch (...) {
        VorGrid1->EndUpdate();
        throw;
    }
    VorGrid1->EndUpdate();
}

// The counterpart of ApplyRowHeightBox for columns, with the same early returns and the same
// fallback to the present width.
void TDesignForm::ApplyColWidthBox()
{
    const QString text = ColWidthBox->text().trimmed();
    if (SizeBoxUpdating || text.isEmpty() || !HasCurrentCell())
        return;
    MarkModified();
    const bool pixels = VorGrid1->GetUnitType() == utPixel;
    const auto apply = [&](int col) {
        bool ok = false;
        if (pixels) {
            const int value = text.toInt(&ok);
            VorGrid1->SetColWidth(col, ok ? value : VorGrid1->ColWidth(col));
        } else {
            const double value = text.toDouble(&ok);
            VorGrid1->SetColWidthInUnits(col, ok ? value : VorGrid1->ColWidthUnits(col));
        }
    };
    const TGridRange selection = VorGrid1->GetSelection();
    if (selection.IsEmpty()) {
        apply(VorGrid1->GetCol());
        return;
    }
    VorGrid1->BeginUpdate();
    try {
        apply(VorGrid1->GetCol());
        // Both ends are included: Left 2 and Right 4 set the columns 2, 3 and 4.
        for (int col = selection.Left; col <= selection.Right; ++col)
            apply(col);
    } catch (...) {
        VorGrid1->EndUpdate();
        throw;
    }
    VorGrid1->EndUpdate();
}

namespace {

// The current cell, then (with a selection, inside one update bracket)
// every selected cell.
void ApplyToCells(TCustomVorGrid &grid, const std::function<void(TCellInfo *)> &fn)
{
    // EnsureCell is used so that positions without a cell object can take a format as well. When
    // the current cell lies in the selection, fn runs on it twice, so fn must give the same result
    // when repeated: it may set a value but not add to one.
    TCellInfo *current = grid.EnsureCell(grid.GetRow(), grid.GetCol());
    const TGridRange selection = grid.GetSelection();
    if (selection.IsEmpty()) {
        if (current)
            fn(current);
        return;
    }
    grid.BeginUpdate();
    try {
        if (current)
            fn(current);
        // One step per row, matching the Step call after each row: Top 2 and Bottom 5 make 4.
        // Widening to qint64 first keeps the subtraction from overflowing an int.
        TWorkProgress::TWork work(qint64(selection.Bottom) - selection.Top + 1);
        for (int row = selection.Top; row <= selection.Bottom; ++row) {
            for (int col = selection.Left; col <= selection.Right; ++col)
                if (TCellInfo *cell = grid.EnsureCell(row, col))
                    fn(cell);
            work.Step();
        }
    } catch (...) {
        grid.EndUpdate();
        throw;
    }
    grid.EndUpdate();
}

// Changes a copy of the cell's font and hands it back through SetFont, so the attributes that
// change does not touch keep their values.
void ChangeFont(TCellInfo *cell, const std::function<void(FontData &)> &change)
{
    FontData font = cell->GetFont();
    change(font);
    cell->SetFont(font);
}

} // namespace

void TDesignForm::FontNameBoxChange()
{
    // InspectorLoading means that SyncToolbar wrote the name, so there is nothing to apply.
    if (!HasCurrentCell() || InspectorLoading)
        return;
    MarkModified();
    const QString name = FontNameBox->currentText();
    if (TInplaceRichEdit *rich = OpenRichEditor(*VorGrid1))
        rich->SelectionTextAttributes().SetName(name);
    // The cells receive the name even while a rich editor is open, so the cell's own font follows
    // the change made in the editor.
    ApplyToCells(*VorGrid1, [&](TCellInfo *cell) { ChangeFont(cell, [&](FontData &font) { font.Name = name; }); });
}

// Runs on every change of the box's text, so typing "12" applies 1 and then 12. The sizes from
// before the first of these are kept in m_sizeTyping in case a later character makes the text
// unusable.
void TDesignForm::FontSizeBoxChange()
{
    const QString text = FontSizeBox->currentText();
    if (!HasCurrentCell() || InspectorLoading || m_refusingSize || text.trimmed().isEmpty())
        return;
    const std::optional<int> size = TypedFontSize(text);
    if (!size) {
        // A size on its way ("0" before "0.5") changes nothing yet; a text
        // that typing on cannot make a size (pasted letters, "1639") is
        // refused at once.
        if (!FontSizeMayFollow(text))
            RefuseTypedFontSize(text);
        return;
    }
    TCellInfo *current = VorGrid1->EnsureCell(VorGrid1->GetRow(), VorGrid1->GetCol());
    // Typing for another cell or selection starts afresh.
    TSizeTyping &typing = m_sizeTyping;
    if (!typing.Active || typing.Row != current->GetRow() || typing.Col != current->GetCol() ||
        typing.Selection != VorGrid1->GetSelection()) {
        typing = TSizeTyping();
        typing.Active = true;
        typing.Row = current->GetRow();
        typing.Col = current->GetCol();
        typing.Selection = VorGrid1->GetSelection();
    }
    MarkModified();
    // Rich text keeps a size to the half point; a cell's font whole points.
    if (TInplaceRichEdit *rich = OpenRichEditor(*VorGrid1)) {
        // The snapshot must be taken before SetPointSize below and just once per typing and
        // editor. Taken again at the next key, it would hold a size already changed.
        if (!typing.Rich || typing.Rich->Editor != rich)
            typing.Rich = std::make_shared<TRichSizeSnapshot>(*rich);
        rich->SelectionTextAttributes().SetPointSize(*TypedHalfPointSize(text));
    }
    ApplyToCells(*VorGrid1, [&](TCellInfo *cell) {
        ChangeFont(cell, [&](FontData &font) {
            const QPair<int, int> at(cell->GetRow(), cell->GetCol());
            // Only the first size met is stored. A cell of 9 points that goes to 1 and then 12
            // keeps 9 here, also when ApplyToCells visits it twice.
            if (!typing.CellSizes.contains(at))
                typing.CellSizes.insert(at, font.Size);
            font.Size = *size;
        });
    });
}

// Enter in the size box. A text that is no size is refused with a message; otherwise the typing is
// closed and the box shows what the cell now has. Empty text takes the second way, so the current
// size reappears.
void TDesignForm::ApplyFontSizeBox()
{
    const QString text = FontSizeBox->currentText();
    if (InspectorLoading || m_refusingSize)
        return;
    if (HasCurrentCell() && !text.trimmed().isEmpty() && !TypedFontSize(text)) {
        RefuseTypedFontSize(text);
        return;
    }
    // Dropping the record makes the applied sizes final: a text refused later goes back to these
    // and not to the ones before.
    m_sizeTyping = TSizeTyping();
    SyncToolbarToCurrent();
}

void TDesignForm::FontSizeBoxExit()
{
    // A refusal in progress resets the typing and the box itself, so focus changes during its
    // message are ignored.
    if (m_refusingSize)
        return;
    // What was typed and is no size changed nothing: the box shows what the
    // cell has.
    m_sizeTyping = TSizeTyping();
    SyncToolbarToCurrent();
}

// Undoes what the current typing has applied so far, tells the user why the text was refused and
// returns to the box. If 9 became 16 and then 163 while typing "1639", the cell gets its 9 back.
void TDesignForm::RefuseTypedFontSize(const QString &text)
{
    if (m_refusingSize)
        return;
    // Stays raised to the end of the method, so the change, Enter and exit handlers of the box all
    // return early while sizes are restored and the message is open.
    Guard refusing(m_refusingSize);
    // Takes the record out and leaves an empty one in the same step, so the next typing starts
    // fresh and the restoring below works on its own copy.
    const TSizeTyping typing = std::exchange(m_sizeTyping, TSizeTyping());
    if (typing.Rich)
        typing.Rich->PutBack();
    if (!typing.CellSizes.isEmpty()) {
        VorGrid1->BeginUpdate();
        try {
            // GetCell is used and not EnsureCell: a cell that no longer exists is passed over
            // instead of being created again. Each cell gets its own former size, as these may
            // differ within a selection.
            for (auto it = typing.CellSizes.cbegin(); it != typing.CellSizes.cend(); ++it)
                if (TCellInfo *cell = VorGrid1->GetCell(it.key().first, it.key().second))
                    ChangeFont(cell, [&](FontData &font) { font.Size = it.value(); });
        } catch (...) {
            VorGrid1->EndUpdate();
            throw;
        }
        VorGrid1->EndUpdate();
    }
    // Comes before the message, so the box already shows the restored size while the user reads
    // it.
    SyncToolbarToCurrent();
    CurrentPrompts().MessageBox(this, FontSizeRefusal(text), PromptCaption(), MB_OK | MB_ICONINFORMATION);
    // The keys typed next are for the box, not for the sheet or its editor.
    if (QLineEdit *edit = FontSizeBox->lineEdit()) {
        edit->setFocus(Qt::OtherFocusReason);
        // With everything selected, the next key replaces the old number instead of adding to it.
        edit->selectAll();
    }
}

void TDesignForm::FontSizeBoxKeyPress(QChar &key)
{
    QLineEdit *edit = FontSizeBox->lineEdit();
    if (!edit)
        return;
    // Whole sizes and halves ("7.5"): one decimal.
    FilterKeyForValueType(edit->text(), edit->cursorPosition(), edit->selectedText().size(), key, vtPosFloat, 1);
    if (!key.isNull())
        MarkModified();
}

namespace {

// Sets or clears one style bit without disturbing the others: with bit 4, a style of 5 becomes 1
// when off and stays 5 when on. The value comes from the button and not from each cell, so a mixed
// selection ends up uniform.
void ToggleStyle(TCustomVorGrid &grid, int bit, bool on)
{
    if (auto *rich = dynamic_cast<TInplaceRichEdit *>(grid.ActiveRichEditor())) {
        TVorTextAttributes &attributes = rich->SelectionTextAttributes();
        const TFontStyles style = attributes.GetStyle();
        attributes.SetStyle(on ? (style | bit) : (style & ~bit));
    }
    ApplyToCells(grid, [&](TCellInfo *cell) {
        ChangeFont(cell, [&](FontData &font) { font.Style = on ? (font.Style | bit) : (font.Style & ~bit); });
    });
}

} // namespace

void TDesignForm::btnBoldClick()
{
    if (!HasCurrentCell())
        return;
    MarkModified();
    // The action has already changed its checked state when triggered arrives, so isChecked gives
    // the state the user wants.
    ToggleStyle(*VorGrid1, fsBold, btnBold->isChecked());
}

void TDesignForm::btnItalicClick()
{
    if (!HasCurrentCell())
        return;
    MarkModified();
    ToggleStyle(*VorGrid1, fsItalic, btnItalic->isChecked());
}

void TDesignForm::btnUnderLineClick()
{
    if (!HasCurrentCell())
        return;
    MarkModified();
    ToggleStyle(*VorGrid1, fsUnderline, btnUnderLine->isChecked());
}

// Serves all three alignment buttons, which differ only in the tag set in CreateFormatBar.
void TDesignForm::btnLeftJustifyClick(int tag)
{
    if (!HasCurrentCell())
        return;
    MarkModified();
    if (tag >= 0 && tag <= 2) {
        // An open editor has the alignment of its paragraphs changed, and the cells below get it
        // as well.
        if (TInplaceRichEdit *rich = OpenRichEditor(*VorGrid1))
            rich->ParagraphAttributes().SetAlignment(TAlignment(tag));
    }
    ApplyToCells(*VorGrid1, [&](TCellInfo *cell) { cell->SetHorAlignment(TAlignment(tag)); });
}

// Colours the background of the text when a rich editor was noted by CaptureRichAttributes, and
// otherwise that of the cells.
void TDesignForm::FillColorSet()
{
    const TColor color = FillColorButton->GetSelected();
    auto *rich = dynamic_cast<TVorRichEdit *>(m_richAttributes.data());
    const bool richText = m_richAttributesSet && rich;
    if (HasSelection() || HasCurrentCell()) {
        MarkModified();
        if (richText) {
            rich->SelectionTextAttributes().SetBackColor(color);
            // Returns before the cells are coloured and before the focus moves to the sheet.
            return;
        }
        ApplyToCells(*VorGrid1, [&](TCellInfo *cell) { cell->SetBackColor(color); });
    }
    activateWindow();
    FocusSheet();
}

// Unlike FillColorSet, this colours the text in the noted editor and also the fonts of the cells,
// and it gives the focus to the sheet in either case.
void TDesignForm::FontColorSet()
{
    const TColor color = FontColorButton->GetSelected();
    if (HasSelection() || HasCurrentCell()) {
        MarkModified();
        // A cast from a null pointer gives null, so an editor that was never noted is simply
        // passed over.
        if (auto *rich = dynamic_cast<TVorRichEdit *>(m_richAttributes.data()); rich && m_richAttributesSet)
            rich->SelectionTextAttributes().SetColor(color);
        ApplyToCells(*VorGrid1, [&](TCellInfo *cell) { ChangeFont(cell, [&](FontData &font) { font.Color = color; }); });
    }
    FocusSheet();
}
