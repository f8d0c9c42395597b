/*
 * Shows named values as a two-column list and lets the user change them in one line edit that
 * moves to the selected row. Names, captions and row data sit in three lists that share an index.
 * Typed text is applied when the selection changes or Commit runs: it is checked, stored in the
 * row and announced through OnChange, during which the host may rebuild the rows, and then the
 * selection is set again. Flags and an update count stop that path from entering itself or running
 * while the lists are out of step.
 */
#include "designer/inspector/Inspector.h"

#include "designer/inspector/Glyphs.h"
#include "designer/inspector/PopupListBox.h"
#include "platform/Dpi.h"
#include "platform/FontMapper.h"

#include <QPalette>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>

// Rows are being rebuilt: hiding the edit must not commit it, and painting
// waits until the lists agree again.
struct TInspector::RebuildScope
{
    // The former flag is kept and put back, so an inner scope that ends does not lift the guard of
    // an outer one.
    explicit RebuildScope(TInspector &inspector) : Inspector(inspector), Previous(inspector.FRebuilding)
    {
        Inspector.FRebuilding = true;
    }
    ~RebuildScope() { Inspector.FRebuilding = Previous; }
    TInspector &Inspector;
    bool Previous;
};

namespace {

constexpr int ButtonWidth = 14;
// Kinds whose text can be typed. A row with pkEditor and none of these is read-only in Select;
// pkEditor with pkString stays editable.
constexpr TPropKinds TypedKinds = pkString | pkInteger | pkFloat | pkBoolean | pkColor;

QToolButton *MakeRowButton(QWidget *parent, const QImage &glyph)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    // Without a focus policy of its own the button leaves the focus, and the text being typed, in
    // the edit.
    button->setFocusPolicy(Qt::NoFocus);
    button->setIcon(QIcon(QPixmap::fromImage(Glyphs::Masked(glyph, QPoint(0, 0)))));
    button->setIconSize(glyph.size());
    button->hide();
    return button;
}

} // namespace

TInspector::TInspector(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    resize(200, FCreatedHeight);

    FEdit = new TEditex(this, viewport());
    FEdit->setFrame(false);
    FEdit->setTextMargins(0, 0, 0, 0);
    FEdit->hide();
    FEditorButton = MakeRowButton(viewport(), Glyphs::Dot());
    FListButton = MakeRowButton(viewport(), Glyphs::DropDownArrow());
    connect(FEditorButton, &QToolButton::clicked, this, [this] { EditorAction(); });
    // Pressed rather than clicked: the list drops as the mouse button goes down.
    connect(FListButton, &QToolButton::pressed, this, [this] { DropDown(); });

    FPopup = std::make_unique<TPopupListBox>(this);
    FPopup->SetOwnControls(FEdit, FListButton);
    FPopup->OnPick = [this](int item) { PickFromList(item); };

    FExpandGlyph = Glyphs::Masked(Glyphs::Expand(), QPoint(0, 0));
    FCloseGlyph = Glyphs::Masked(Glyphs::Close(), QPoint(0, 0));
    FLineGlyph = Glyphs::Line();

    FFont.Name = QStringLiteral("Tahoma");
    FFont.Size = 8;
    // Sets the font on the edit and the drop list too, so both must exist by now.
    SetFontData(FFont);
}

// The edit goes first: losing the focus as it goes must not reach a control
// that is half destroyed. The drop list is a window of its own and points to
// the rows, which still exist here.
TInspector::~TInspector()
{
    delete FEdit;
    FEdit = nullptr;
    FPopup.reset();
}

TProp TInspector::MakeProp(const QVariant &value, TPropKinds kind, const QStringList &names,
                           const std::optional<QVariantList> &values, std::function<void()> editorMethod,
                           const QVariant &defaultValue, bool collapsed) const
{
    TProp prop;
    prop.Kind = kind;
    prop.Names = names;
    prop.Values = values;
    prop.EditorMethod = std::move(editorMethod);
    prop.DefaultValue = defaultValue;
    prop.Collapsed = collapsed;
    // The conversion is handed the row as well as the value, so it comes last, when kind, names
    // and values are set.
    prop.Text = InspectorValues::TextFromValue(prop, value);
    return prop;
}

void TInspector::AddProperty(const QString &name, const QVariant &value, TPropKinds kind, const QStringList &names,
                             const std::optional<QVariantList> &values, std::function<void()> editorMethod,
                             const QVariant &defaultValue, bool collapsed, const QString &caption)
{
    TProp prop = MakeProp(value, kind, names, values, std::move(editorMethod), defaultValue, collapsed);
    // Text still in the edit is applied while the selected index fits the lists. Between
    // BeginUpdate and EndUpdate this does nothing.
    Commit();
    {
        RebuildScope rebuild(*this);
        FCaptions.append(caption);
        FPropNames.append(name);
        FProps.push_back(std::make_unique<TProp>(std::move(prop)));
    }
    if (FUpdateCount == 0) {
        UpdateScrollRange();
        viewport()->update();
    }
}

void TInspector::InsertProperty(int index, const QString &name, const QVariant &value, TPropKinds kind,
                                const QStringList &names, const std::optional<QVariantList> &values,
                                std::function<void()> editorMethod, const QVariant &defaultValue, bool collapsed,
                                const QString &caption)
{
    if (index < 0)
        return;
    TProp prop = MakeProp(value, kind, names, values, std::move(editorMethod), defaultValue, collapsed);
    const int selected = FSelectedIndex;
    // The selected row moves down when the new one lands at or above it. With row 3 selected and
    // an insert at 1, the selection is dropped, which applies typed text to the old row, and then
    // set on row 4.
    const bool moves = selected >= 0 && selected >= index;
    if (moves)
        SelectRow(-1);
    Commit();
    // Limited after Commit, since the host may have changed the number of rows there. An index
    // past the end appends.
    index = std::min(index, Count());
    {
        RebuildScope rebuild(*this);
        FCaptions.insert(index, caption);
        FPropNames.insert(index, name);
        FProps.insert(FProps.begin() + index, std::make_unique<TProp>(std::move(prop)));
    }
    if (FUpdateCount == 0) {
        UpdateScrollRange();
        viewport()->update();
    }
    if (moves)
        SelectRow(selected + 1);
}

void TInspector::DeleteProperty(int index)
{
    if (index < 0 || index >= Count())
        return;
    const int selected = FSelectedIndex;
    // Rows from the deleted one on shift up. With row 4 selected, deleting row 2 selects 3;
    // deleting row 4 itself selects the row that followed it, or the last one if there was none.
    const bool deselected = selected >= 0 && selected >= index;
    if (deselected)
        SelectRow(-1);
    {
        RebuildScope rebuild(*this);
        // The drop list points to rows, so it lets go of them before one is destroyed.
        FPopup->Forget();
        FProps.erase(FProps.begin() + index);
        FPropNames.removeAt(index);
        FCaptions.removeAt(index);
    }
    UpdateScrollRange();
    viewport()->update();
    // The row that takes the selection is not remembered as the last one
    // selected: a refresh then falls back to row 0 when the deleted row was it.
    if (deselected)
        Select(selected > index ? selected - 1 : index, false);
}

void TInspector::Clear()
{
    {
        RebuildScope rebuild(*this);
        FPopup->Forget();
        HideEditor();
        FProps.clear();
        FPropNames.clear();
        FCaptions.clear();
    }
    // Typed text is dropped, not applied: Select and Commit take the edit's text only for a valid
    // selected index. The last selected name survives, so a refilled list can find that row again.
    FSelectedIndex = -1;
    UpdateScrollRange();
    if (FUpdateCount == 0)
        viewport()->update();
}

void TInspector::BeginUpdate()
{
    ++FUpdateCount;
}

void TInspector::EndUpdate()
{
    // Calls nest, and the outermost one refreshes. A surplus call keeps the count at zero but
    // still refreshes.
    if (FUpdateCount > 0)
        --FUpdateCount;
    if (FUpdateCount == 0) {
        UpdateScrollRange();
        // Selecting the same row again reloads the edit from it, after applying text typed in the
        // meantime.
        SelectRow(FSelectedIndex);
        viewport()->update();
    }
}

void TInspector::SetValueByName(const QString &name, const QVariant &value)
{
    const QString key = name.trimmed();
    for (int i = 0; i < Count(); ++i) {
        // Names match without regard to case or outer blanks, and the first match wins. An unknown
        // name changes nothing, and OnChange is not called.
        if (FPropNames[i].trimmed().compare(key, Qt::CaseInsensitive) != 0)
            continue;
        TProp &prop = *FProps[i];
        prop.Text = InspectorValues::TextFromValue(prop, value);
        if (i == FSelectedIndex && !FEdit->isHidden())
            FEdit->setText(prop.Text);
        return;
    }
}

QVariant TInspector::GetValue(int index) const
{
    const TProp *prop = GetProp(index);
    return prop ? InspectorValues::TypedValue(*prop) : QVariant();
}

QString TInspector::GetValueText(int index) const
{
    const TProp *prop = GetProp(index);
    return prop ? prop->Text : QString();
}

const TProp *TInspector::GetProp(int index) const
{
    return index >= 0 && index < Count() ? FProps[index].get() : nullptr;
}

QString TInspector::GetCaption(int index) const
{
    if (index < 0 || index >= Count())
        return QString();
    return FCaptions[index].isEmpty() ? FPropNames[index] : FCaptions[index];
}

void TInspector::SelectRow(int index)
{
    Select(index, true);
}

void TInspector::Select(int index, bool rememberName)
{
    // FSelecting is set while ApplyValue calls the host, so selections made from there are
    // ignored.
    if (FSelecting || FProps.empty())
        return;
    // -1 means no selection, and an index past the end takes the last row: with 5 rows, 9 becomes
    // 4.
    index = std::clamp(index, -1, Count() - 1);
    if (FSelectedIndex >= 0 && FSelectedIndex < Count() && FEdit->isModified()) {
        RestoreEmptyEdit();
        ApplyValue(FEdit->text());
        if (FProps.empty())
            return;
        // The host may have removed rows while the text was applied, so the index is limited once
        // more.
        index = std::clamp(index, -1, Count() - 1);
    }

    const int old = FSelectedIndex;
    FSelectedIndex = index;
    if (index < 0) {
        FPopup->hide();
        HideEditor();
        RepaintRowBand(old);
        return;
    }

    FPopup->hide();
    const TProp &prop = *FProps[index];
    // Works from FSelectedIndex and the row's kind, so the new index must be stored first.
    PlaceEditor();
    FEdit->setText(prop.Text);
    FEdit->EntryText = prop.Text;
    const bool group = prop.Has(pkGroup);
    FEdit->setReadOnly(group || (prop.Has(pkEditor) && !prop.Has(TypedKinds)));
    QPalette palette = FEdit->palette();
    palette.setColor(QPalette::Base, ToQColor(group ? clBtnFace : clWindow));
    FEdit->setPalette(palette);
    FEdit->selectAll();
    FEdit->setModified(false);
    FEdit->show();
    FEditorButton->setVisible(bool(prop.EditorMethod));
    FListButton->setVisible(prop.Has(pkBoolean | pkColor | pkList));
    // Kept by name, not index, so that RefreshRows finds the row again after the host has rebuilt
    // the list in another order.
    if (rememberName)
        FLastSelectedName = FPropNames[index];

    RepaintRowBand(old);
    RepaintRowBand(index);
    ScrollIntoView(index);
}

void TInspector::RestoreEmptyEdit()
{
    const TProp *prop = GetProp(FSelectedIndex);
    // An empty text counts as a value for string rows alone. An integer row that showed 12 and was
    // emptied goes back to 12 before it is applied.
    if (prop && FEdit->text().isEmpty() && !prop->Has(pkString))
        FEdit->setText(FEdit->EntryText);
}

void TInspector::ApplyValue(const QString &typed)
{
    if (FCommitting)
        return;
    const int selected = FSelectedIndex;
    if (selected < 0 || selected >= Count())
        return;
    TProp &prop = *FProps[selected];
    QString text = typed;
    if (!InspectorValues::AcceptTypedText(prop, text)) {
        // Not one of the row's choices: the setter never sees it.
        FEdit->setText(prop.Text);
        FEdit->setModified(false);
        FEdit->selectAll();
        return;
    }
    FCommitting = true;
    const QString old = prop.Text;
    prop.Text = text;
    FSelecting = true;
    // The host may clear or rebuild the rows inside OnChange, which destroys prop. The handler
    // therefore checks that the same row still stands at this index before it writes the old text
    // back.
    try {
        if (OnChange)
            OnChange(selected);
    } catch (...) {
        // The host refused the value; the row keeps what it showed.
        if (selected < Count() && FProps[selected].get() == &prop)
            prop.Text = old;
    }
    // FSelecting is still set, so the SelectRow inside returns at once; what counts here is that
    // the selected index becomes -1. The SelectRow below then finds no row to apply the edit's
    // text to, and the value is not sent twice.
    RefreshRows();
    FSelecting = false;
    FCommitting = false;
    SelectRow(selected < Count() ? selected : 0);
}

void TInspector::Commit()
{
    if (FRebuilding || FUpdateCount > 0)
        return;
    FPopup->hide();
    if (FSelectedIndex >= 0 && FSelectedIndex < Count() && FEdit->isModified()) {
        RestoreEmptyEdit();
        ApplyValue(FEdit->text());
    }
}

void TInspector::RefreshRows()
{
    // Reset first, so that Select does not apply leftover text to whichever row now has the old
    // index.
    FSelectedIndex = -1;
    UpdateScrollRange();
    const int last = FPropNames.indexOf(FLastSelectedName);
    SelectRow(last >= 0 ? last : 0);
    viewport()->update();
}

void TInspector::Restore()
{
    // A viewport under 20 pixels high cannot show the list usefully, so the control returns to its
    // created height and reloads the selection.
    if (viewport()->height() < 20) {
        resize(width(), FCreatedHeight);
        RefreshRows();
        FEdit->setModified(false);
    }
}

void TInspector::SetNameColumnWidth(int width)
{
    FNameColumnWidth = width;
    PlaceEditor();
    viewport()->update();
}

void TInspector::SetFontData(const FontData &font)
{
    FFont = font;
    const QFont qfont = FontMapper::ToQFont(font, ScreenDpi::Y());
    FEdit->setFont(qfont);
    FPopup->setFont(qfont);
    viewport()->update();
}

void TInspector::PlaceEditor()
{
    const TProp *prop = GetProp(FSelectedIndex);
    if (!prop)
        return;
    const int clientWidth = viewport()->width();
    // FScrollTop is zero or negative. Row 3 at height 16, scrolled by 20, starts at -20 + 48 = 28.
    const int y = FScrollTop + FSelectedIndex * FRowHeight;
    // In a viewport 200 wide with a name column of 80, the edit starts at 82 and is 118 wide. A
    // button takes 15 of that, leaving 103 and a gap of one pixel before the button at 186.
    int editWidth = clientWidth - FNameColumnWidth - 2;
    const QRect buttonRect(clientWidth - ButtonWidth, y + 1, ButtonWidth, FRowHeight - 2);
    if (prop->EditorMethod) {
        FEditorButton->setGeometry(buttonRect);
        editWidth -= ButtonWidth + 1;
    }
    if (prop->Has(pkBoolean | pkColor | pkList)) {
        FListButton->setGeometry(buttonRect);
        editWidth -= ButtonWidth + 1;
    }
    FEdit->setGeometry(FNameColumnWidth + 2, y + 1, editWidth, FRowHeight - 2);
}

void TInspector::HideEditor()
{
    FEdit->hide();
    FEditorButton->hide();
    FListButton->hide();
}

void TInspector::ScrollIntoView(int index)
{
    const int y = FScrollTop + index * FRowHeight;
    const int clientHeight = viewport()->height();
    QScrollBar *bar = verticalScrollBar();
    // With rows of 16 in a height of 100, a row at 96 gives 113, so the bar moves on by 13 and the
    // row ends just above the lower edge. Moving the bar runs scrollContentsBy, which brings the
    // edit along.
    if (y >= 0 && y + 1 + FRowHeight >= clientHeight)
        bar->setValue(bar->value() + y + 1 + FRowHeight - clientHeight);
    else if (y < 0)
        bar->setValue(bar->value() + y + 1);
}

void TInspector::UpdateScrollRange()
{
    if (FNotShown)
        return;
    QScrollBar *bar = verticalScrollBar();
    // 40 rows of 16 in a height of 100 give a maximum of 540; a list that fits gives 0 and cannot
    // scroll.
    bar->setRange(0, std::max(0, Count() * FRowHeight - viewport()->height()));
    bar->setSingleStep(FRowHeight);
    bar->setPageStep(FRowHeight < 1 ? 18 : 18 * FRowHeight);
    // Dragging the thumb over very long lists scrolls only where it is let go.
    bar->setTracking(Count() <= 4999);
    // A shorter range can pull the bar's value down, so the offset is read back from it.
    FScrollTop = -bar->value();
}

void TInspector::ScrollLines(int lines)
{
    QScrollBar *bar = verticalScrollBar();
    bar->setValue(bar->value() + lines * FRowHeight);
}

void TInspector::scrollContentsBy(int, int)
{
    // Taken from the bar's position instead of the passed distances, so the offset cannot drift
    // from the bar.
    FScrollTop = -verticalScrollBar()->value();
    FPopup->hide();
    PlaceEditor();
    viewport()->update();
}

void TInspector::RepaintRowBand(int index)
{
    // Select passes -1 when no row was selected before, and that paints nothing.
    if (index < 0 || index >= Count())
        return;
    const int y = FScrollTop + index * FRowHeight;
    viewport()->update(QRect(0, y - 3, viewport()->width(), FRowHeight + 6));
}

int TInspector::FirstVisibleRow() const
{
    if (FProps.empty())
        return -1;
    // A partly visible row counts: scrolled by 20 with rows of 16, this gives row 1.
    return std::clamp(-FScrollTop / FRowHeight, 0, Count() - 1);
}

int TInspector::LastVisibleRow() const
{
    if (FProps.empty())
        return -1;
    // The -1 picks the last visible pixel line: scrolled by 20 in a height of 100, 119 / 16 gives
    // row 7.
    return std::clamp((-FScrollTop + viewport()->height() - 1) / FRowHeight, 0, Count() - 1);
}

int TInspector::RowAt(int y) const
{
    if (FProps.empty())
        return -1;
    // A point below the last row gives the last row, not -1; -1 means the list is empty.
    return std::clamp((y - FScrollTop) / FRowHeight, 0, Count() - 1);
}
