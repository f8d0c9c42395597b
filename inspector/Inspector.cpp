#include "inspector/Inspector.h"

#include "inspector/Glyphs.h"
#include "inspector/PopupListBox.h"
#include "platform/Dpi.h"
#include "platform/fonts/FontMapper.h"

#include <QPalette>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>

// Rows are being rebuilt: hiding the edit must not commit it, and painting
// waits until the lists agree again.
struct TInspector::RebuildScope
{
    explicit RebuildScope(TInspector &inspector) : Inspector(inspector), Previous(inspector.m_rebuilding)
    {
        Inspector.m_rebuilding = true;
    }
    ~RebuildScope() { Inspector.m_rebuilding = Previous; }
    TInspector &Inspector;
    bool Previous;
};

namespace {

constexpr int ButtonWidth = 14;
constexpr TPropKinds TypedKinds = pkString | pkInteger | pkFloat | pkBoolean | pkColor;

QToolButton *MakeRowButton(QWidget *parent, const QImage &glyph)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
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
    resize(200, m_createdHeight);

    m_edit = new TEditex(this, viewport());
    m_edit->setFrame(false);
    m_edit->setTextMargins(0, 0, 0, 0);
    m_edit->hide();
    m_editorButton = MakeRowButton(viewport(), Glyphs::Dot());
    m_listButton = MakeRowButton(viewport(), Glyphs::DropDownArrow());
    connect(m_editorButton, &QToolButton::clicked, this, [this] { EditorAction(); });
    connect(m_listButton, &QToolButton::pressed, this, [this] { DropDown(); });

    m_popup = std::make_unique<TPopupListBox>(this);
    m_popup->SetOwnControls(m_edit, m_listButton);
    m_popup->OnPick = [this](int item) { PickFromList(item); };

    m_expandGlyph = Glyphs::Masked(Glyphs::Expand(), QPoint(0, 0));
    m_closeGlyph = Glyphs::Masked(Glyphs::Close(), QPoint(0, 0));
    m_lineGlyph = Glyphs::Line();

    m_font.Name = QStringLiteral("Tahoma");
    m_font.Size = 8;
    SetFontData(m_font);
}

// The edit goes first: losing the focus as it goes must not reach a control
// that is half destroyed. The drop list is a window of its own and points to
// the rows, which still exist here.
TInspector::~TInspector()
{
    delete m_edit;
    m_edit = nullptr;
    m_popup.reset();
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
    prop.Text = InspectorValues::TextFromValue(prop, value);
    return prop;
}

void TInspector::AddProperty(const QString &name, const QVariant &value, TPropKinds kind, const QStringList &names,
                             const std::optional<QVariantList> &values, std::function<void()> editorMethod,
                             const QVariant &defaultValue, bool collapsed, const QString &caption)
{
    TProp prop = MakeProp(value, kind, names, values, std::move(editorMethod), defaultValue, collapsed);
    Commit();
    {
        RebuildScope rebuild(*this);
        m_captions.append(caption);
        m_propNames.append(name);
        m_props.push_back(std::make_unique<TProp>(std::move(prop)));
    }
    if (m_updateCount == 0) {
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
    const int selected = m_selectedIndex;
    const bool moves = selected >= 0 && selected >= index;
    if (moves)
        SelectRow(-1);
    Commit();
    index = std::min(index, Count());
    {
        RebuildScope rebuild(*this);
        m_captions.insert(index, caption);
        m_propNames.insert(index, name);
        m_props.insert(m_props.begin() + index, std::make_unique<TProp>(std::move(prop)));
    }
    if (m_updateCount == 0) {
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
    const int selected = m_selectedIndex;
    const bool deselected = selected >= 0 && selected >= index;
    if (deselected)
        SelectRow(-1);
    {
        RebuildScope rebuild(*this);
        m_popup->Forget();
        m_props.erase(m_props.begin() + index);
        m_propNames.removeAt(index);
        m_captions.removeAt(index);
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
        m_popup->Forget();
        HideEditor();
        m_props.clear();
        m_propNames.clear();
        m_captions.clear();
    }
    m_selectedIndex = -1;
    UpdateScrollRange();
    if (m_updateCount == 0)
        viewport()->update();
}

void TInspector::BeginUpdate()
{
    ++m_updateCount;
}

void TInspector::EndUpdate()
{
    if (m_updateCount > 0)
        --m_updateCount;
    if (m_updateCount == 0) {
        UpdateScrollRange();
        SelectRow(m_selectedIndex);
        viewport()->update();
    }
}

void TInspector::SetValueByName(const QString &name, const QVariant &value)
{
    const QString key = name.trimmed();
    for (int i = 0; i < Count(); ++i) {
        if (m_propNames[i].trimmed().compare(key, Qt::CaseInsensitive) != 0)
            continue;
        TProp &prop = *m_props[i];
        prop.Text = InspectorValues::TextFromValue(prop, value);
        if (i == m_selectedIndex && !m_edit->isHidden())
            m_edit->setText(prop.Text);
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
    return index >= 0 && index < Count() ? m_props[index].get() : nullptr;
}

QString TInspector::GetCaption(int index) const
{
    if (index < 0 || index >= Count())
        return QString();
    return m_captions[index].isEmpty() ? m_propNames[index] : m_captions[index];
}

void TInspector::SelectRow(int index)
{
    Select(index, true);
}

void TInspector::Select(int index, bool rememberName)
{
    if (m_selecting || m_props.empty())
        return;
    index = std::clamp(index, -1, Count() - 1);
    if (m_selectedIndex >= 0 && m_selectedIndex < Count() && m_edit->isModified()) {
        RestoreEmptyEdit();
        ApplyValue(m_edit->text());
        if (m_props.empty())
            return;
        index = std::clamp(index, -1, Count() - 1);
    }

    const int old = m_selectedIndex;
    m_selectedIndex = index;
    if (index < 0) {
        m_popup->hide();
        HideEditor();
        RepaintRowBand(old);
        return;
    }

    m_popup->hide();
    const TProp &prop = *m_props[index];
    PlaceEditor();
    m_edit->setText(prop.Text);
    m_edit->EntryText = prop.Text;
    const bool group = prop.Has(pkGroup);
    m_edit->setReadOnly(group || (prop.Has(pkEditor) && !prop.Has(TypedKinds)));
    QPalette palette = m_edit->palette();
    palette.setColor(QPalette::Base, ToQColor(group ? clBtnFace : clWindow));
    m_edit->setPalette(palette);
    m_edit->selectAll();
    m_edit->setModified(false);
    m_edit->show();
    m_editorButton->setVisible(bool(prop.EditorMethod));
    m_listButton->setVisible(prop.Has(pkBoolean | pkColor | pkList));
    if (rememberName)
        m_lastSelectedName = m_propNames[index];

    RepaintRowBand(old);
    RepaintRowBand(index);
    ScrollIntoView(index);
}

void TInspector::RestoreEmptyEdit()
{
    const TProp *prop = GetProp(m_selectedIndex);
    if (prop && m_edit->text().isEmpty() && !prop->Has(pkString))
        m_edit->setText(m_edit->EntryText);
}

void TInspector::ApplyValue(const QString &typed)
{
    if (m_committing)
        return;
    const int selected = m_selectedIndex;
    if (selected < 0 || selected >= Count())
        return;
    TProp &prop = *m_props[selected];
    QString text = typed;
    if (!InspectorValues::AcceptTypedText(prop, text)) {
        // Not one of the row's choices: the setter never sees it.
        m_edit->setText(prop.Text);
        m_edit->setModified(false);
        m_edit->selectAll();
        return;
    }
    m_committing = true;
    const QString old = prop.Text;
    prop.Text = text;
    m_selecting = true;
    try {
        if (OnChange)
            OnChange(selected);
    } catch (...) {
        // The host refused the value; the row keeps what it showed.
        if (selected < Count() && m_props[selected].get() == &prop)
            prop.Text = old;
    }
    RefreshRows();
    m_selecting = false;
    m_committing = false;
    SelectRow(selected < Count() ? selected : 0);
}

void TInspector::Commit()
{
    if (m_rebuilding || m_updateCount > 0)
        return;
    m_popup->hide();
    if (m_selectedIndex >= 0 && m_selectedIndex < Count() && m_edit->isModified()) {
        RestoreEmptyEdit();
        ApplyValue(m_edit->text());
    }
}

void TInspector::RefreshRows()
{
    m_selectedIndex = -1;
    UpdateScrollRange();
    const int last = m_propNames.indexOf(m_lastSelectedName);
    SelectRow(last >= 0 ? last : 0);
    viewport()->update();
}

void TInspector::Restore()
{
    if (viewport()->height() < 20) {
        resize(width(), m_createdHeight);
        RefreshRows();
        m_edit->setModified(false);
    }
}

void TInspector::SetNameColumnWidth(int width)
{
    m_nameColumnWidth = width;
    PlaceEditor();
    viewport()->update();
}

void TInspector::SetFontData(const FontData &font)
{
    m_font = font;
    const QFont qfont = FontMapper::ToQFont(font, ScreenDpi::Y());
    m_edit->setFont(qfont);
    m_popup->setFont(qfont);
    viewport()->update();
}

void TInspector::PlaceEditor()
{
    const TProp *prop = GetProp(m_selectedIndex);
    if (!prop)
        return;
    const int clientWidth = viewport()->width();
    const int y = m_scrollTop + m_selectedIndex * m_rowHeight;
    int editWidth = clientWidth - m_nameColumnWidth - 2;
    const QRect buttonRect(clientWidth - ButtonWidth, y + 1, ButtonWidth, m_rowHeight - 2);
    if (prop->EditorMethod) {
        m_editorButton->setGeometry(buttonRect);
        editWidth -= ButtonWidth + 1;
    }
    if (prop->Has(pkBoolean | pkColor | pkList)) {
        m_listButton->setGeometry(buttonRect);
        editWidth -= ButtonWidth + 1;
    }
    m_edit->setGeometry(m_nameColumnWidth + 2, y + 1, editWidth, m_rowHeight - 2);
}

void TInspector::HideEditor()
{
    m_edit->hide();
    m_editorButton->hide();
    m_listButton->hide();
}

void TInspector::ScrollIntoView(int index)
{
    const int y = m_scrollTop + index * m_rowHeight;
    const int clientHeight = viewport()->height();
    QScrollBar *bar = verticalScrollBar();
    if (y >= 0 && y + 1 + m_rowHeight >= clientHeight)
        bar->setValue(bar->value() + y + 1 + m_rowHeight - clientHeight);
    else if (y < 0)
        bar->setValue(bar->value() + y + 1);
}

void TInspector::UpdateScrollRange()
{
    if (m_notShown)
        return;
    QScrollBar *bar = verticalScrollBar();
    bar->setRange(0, std::max(0, Count() * m_rowHeight - viewport()->height()));
    bar->setSingleStep(m_rowHeight);
    bar->setPageStep(m_rowHeight < 1 ? 18 : 18 * m_rowHeight);
    // Dragging the thumb over very long lists scrolls only where it is let go.
    bar->setTracking(Count() <= 4999);
    m_scrollTop = -bar->value();
}

void TInspector::ScrollLines(int lines)
{
    QScrollBar *bar = verticalScrollBar();
    bar->setValue(bar->value() + lines * m_rowHeight);
}

void TInspector::scrollContentsBy(int, int)
{
    m_scrollTop = -verticalScrollBar()->value();
    m_popup->hide();
    PlaceEditor();
    viewport()->update();
}

void TInspector::RepaintRowBand(int index)
{
    if (index < 0 || index >= Count())
        return;
    const int y = m_scrollTop + index * m_rowHeight;
    viewport()->update(QRect(0, y - 3, viewport()->width(), m_rowHeight + 6));
}

int TInspector::FirstVisibleRow() const
{
    if (m_props.empty())
        return -1;
    return std::clamp(-m_scrollTop / m_rowHeight, 0, Count() - 1);
}

int TInspector::LastVisibleRow() const
{
    if (m_props.empty())
        return -1;
    return std::clamp((-m_scrollTop + viewport()->height() - 1) / m_rowHeight, 0, Count() - 1);
}

int TInspector::RowAt(int y) const
{
    if (m_props.empty())
        return -1;
    return std::clamp((y - m_scrollTop) / m_rowHeight, 0, Count() - 1);
}
