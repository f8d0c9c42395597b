/*
 * Draws and lays out a flat, editable combo box in fixed pixel positions instead of leaving that
 * to the Qt style. Hover, focus and the open list decide whether it looks active; the event
 * handlers update that state and ask for a repaint, and paintEvent reads it. The edit field is put
 * back in its place whenever Qt may have moved it, and an event filter watches the edit, the list
 * and the list's container. Two derived boxes add a read-only switch and a list of fonts that
 * rebuilds itself when the font database changes.
 */
#include "print/VorFlatCombo.h"

#include "platform/Color.h"
#include "platform/canvas/Edges.h"
#include "platform/fonts/FontMapper.h"
#include "print/PrintGlyphs.h"
#include "print/VorFlatEdit.h"

#include <QApplication>
#include <QFrame>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {
// The frame and the list's raised edge: two pixels on each side of the rows.
constexpr int ListFrame = 2;
} // namespace

// List rows of one height, drawn as plain text.
class TVorFlatCustomComboBox::TItemDelegate : public QStyledItemDelegate
{
public:
    explicit TItemDelegate(TVorFlatCustomComboBox &box) : QStyledItemDelegate(&box), m_box(box) {}

    // Rows take their height from the box, the same number showPopup multiplies to size the list;
    // a different height here would cut rows off or leave a gap.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), m_box.ItemHeight());
    }

private:
    TVorFlatCustomComboBox &m_box;
};

// --- the flat combo box

TVorFlatCustomComboBox::TVorFlatCustomComboBox(QWidget *parent) : QComboBox(parent)
{
    // Has to come first: the box has no line edit until it is editable, and the code below uses
    // it.
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setAttribute(Qt::WA_Hover, true);
    auto *list = new QListView(this);
    list->setUniformItemSizes(true);
    list->setFrameShape(QFrame::NoFrame);
    setView(list);
    list->installEventFilter(this);
    setItemDelegate(new TItemDelegate(*this));
    // The list's parent is the popup frame. It is watched for hiding, and its line width must
    // equal ListFrame, which showPopup adds above and below the rows.
    if (auto *container = qobject_cast<QFrame *>(view()->parentWidget())) {
        container->setFrameStyle(QFrame::Panel | QFrame::Raised);
        container->setLineWidth(ListFrame);
        container->installEventFilter(this);
    }
    lineEdit()->installEventFilter(this);
    SetItemHeight(ItemHeightForFont());
    resize(100, sizeHint().height());
}

TVorFlatCustomComboBox::~TVorFlatCustomComboBox() = default;

void TVorFlatCustomComboBox::SetButtonWidth(int value)
{
    m_buttonWidth = qMax(0, value);
    PlaceEdit();
    update();
}

void TVorFlatCustomComboBox::SetEditInset(int value)
{
    m_editInset = qMax(0, value);
    PlaceEdit();
    update();
}

void TVorFlatCustomComboBox::SetItemHeight(int value)
{
    // At least one pixel, so rows and the heights derived from them cannot vanish.
    m_itemHeight = qMax(1, value);
    updateGeometry();
}

int TVorFlatCustomComboBox::ItemHeightForFont() const
{
    return FontMapper::MetricsOf(font()).Height();
}

bool TVorFlatCustomComboBox::IsActive() const
{
    // The edit is asked separately because it is a widget of its own and can hold the focus
    // itself.
    return m_droppedDown || hasFocus() || lineEdit()->hasFocus() || m_hot;
}

// The Windows rectangle (width - button width - 2, 2, width - 2, height - 2),
// right and bottom excluded.
QRect TVorFlatCustomComboBox::ButtonRect() const
{
    // A box 100 wide and 20 high with a button width of 16 gives x 82 to 97 and y 2 to 17, which
    // leaves two pixels free at the right, top and bottom.
    return QRect(width() - m_buttonWidth - 2, 2, m_buttonWidth, height() - 4);
}

QRect TVorFlatCustomComboBox::EditRect() const
{
    // With width 100, button width 16 and no inset the edit covers x 3 to 79. Column 81 stays free
    // for the line PaintButton draws just left of the button at 82.
    return QRect(3 + m_editInset, 3, width() - m_buttonWidth - m_editInset - 7, height() - 6);
}

void TVorFlatCustomComboBox::PlaceEdit()
{
    // The comparison also ends a loop: setGeometry sends Move and Resize to the edit, and the
    // event filter answers those by calling this method again.
    if (QLineEdit *edit = lineEdit(); edit && edit->geometry() != EditRect())
        edit->setGeometry(EditRect());
}

QSize TVorFlatCustomComboBox::sizeHint() const
{
    // EditRect takes six of the eight extra pixels, so the edit is two pixels higher than a list
    // row.
    return QSize(100, m_itemHeight + 8);
}

QSize TVorFlatCustomComboBox::minimumSizeHint() const
{
    return QSize(m_buttonWidth + 16, m_itemHeight + 8);
}

void TVorFlatCustomComboBox::showPopup()
{
    // The base class opens and places the list first; the geometry set below then overrides its
    // placement.
    QComboBox::showPopup();
    m_droppedDown = true;
    // The list is as wide as the box less one pixel, exactly as high as its
    // rows (one row when it has none), and opens above the box when it would
    // leave the screen below it.
    QWidget *popup = view()->window();
    const int rows = qMin(maxVisibleItems(), count());
    // Three entries of height 14 give 14 * 3 + 4 = 46 pixels, an empty list 14 + 4 = 18.
    const int height = (rows > 0 ? m_itemHeight * rows : m_itemHeight) + 2 * ListFrame;
    QRect geometry(mapToGlobal(QPoint(0, this->height())), QSize(width() - 1, height));
    m_dropsUpward = false;
    if (const QScreen *where = screen()) {
        const QRect available = where->availableGeometry();
        if (geometry.bottom() > available.bottom()) {
            // The bottom of a QRect is its last pixel row, so a box whose top is at screen row 700
            // gets a list ending at 699, without overlap.
            geometry.moveBottom(mapToGlobal(QPoint(0, 0)).y() - 1);
            m_dropsUpward = true;
        }
    }
    popup->setGeometry(geometry);
    // An entry on the first page is visible from the top anyway; for a later one the scroll
    // position is left as the base class set it.
    if (currentIndex() >= 0 && currentIndex() < maxVisibleItems())
        view()->scrollToTop();
    update();
}

void TVorFlatCustomComboBox::hidePopup()
{
    QComboBox::hidePopup();
    m_droppedDown = false;
    update();
}

void TVorFlatCustomComboBox::PaintArrow(QPainter &p, QPoint shift, const QColor &color) const
{
    // With width 100 and button width 16, x is 84 + 8 - 4 = 88. The three lines then cover columns
    // 88 to 92, 89 to 91 and 90, a triangle pointing down. The shift moves it with a pressed
    // button.
    const int x = width() - m_buttonWidth + m_buttonWidth / 2 - 4 + shift.x();
    const int y = (height() - 4) / 2 + 1 + shift.y();
    p.setPen(color);
    for (int i = 0; i < 3; ++i)
        p.drawLine(x + i, y + i, x - i + 4, y + i);
}

void TVorFlatCustomComboBox::PaintButton(QPainter &p, bool active) const
{
    QRect button = ButtonRect();
    const QColor face = ToQColor(clBtnFace);
    p.fillRect(button, face);
    // The column left of the button separates it from the edit: window colour while the box is
    // flat, button colour while it is active.
    const int x = button.left() - 1;
    if (!active) {
        p.setPen(ToQColor(clWindow));
        p.setBrush(Qt::NoBrush);
        // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so it is
        // shrunk to stay within the button.
        p.drawRect(button.adjusted(0, 0, -1, -1));
        p.drawLine(x, button.top(), x, button.bottom());
        PaintArrow(p, QPoint(), Qt::black);
    } else if (m_droppedDown) {
        DrawEdge(p, button, BDR_SUNKENOUTER, BF_RECT);
        p.setPen(face);
        p.drawLine(x, button.top(), x, button.bottom());
        PaintArrow(p, QPoint(1, 1), Qt::black);
    } else {
        // Active but closed, by hover or focus: the button is raised. With the list open, the
        // branch above sinks it and moves the arrow by one pixel.
        DrawEdge(p, button, BDR_RAISEDINNER, BF_RECT);
        p.setPen(face);
        p.drawLine(x, button.top(), x, button.bottom());
        PaintArrow(p, QPoint(), Qt::black);
    }
}

void TVorFlatCustomComboBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect all = rect();
    const QColor face = ToQColor(clBtnFace);
    const QColor window = ToQColor(clWindow);
    if (!isEnabled()) {
        // A disabled box gets no button face or edge, only an inner outline and a grey arrow, and
        // returns before the active state is looked at.
        p.fillRect(all, face);
        p.setPen(window);
        p.setBrush(Qt::NoBrush);
        p.drawRect(all.adjusted(2, 2, -3, -3));
        PaintArrow(p, QPoint(), ToQColor(clBtnShadow));
        return;
    }
    // The outermost pixel is left out, as the sunken edge or the flat outline below paints it.
    p.fillRect(all.adjusted(1, 1, -1, -1), window);
    const bool active = IsActive();
    if (active) {
        QRect frame = all;
        DrawEdge(p, frame, BDR_SUNKENOUTER, BF_RECT);
    } else {
        p.setPen(face);
        p.setBrush(Qt::NoBrush);
        p.drawRect(all.adjusted(0, 0, -1, -1));
    }
    PaintButton(p, active);
}

void TVorFlatCustomComboBox::resizeEvent(QResizeEvent *event)
{
    QComboBox::resizeEvent(event);
    // After the base class, which lays out the edit by the style; the other way round its position
    // would win. The same order holds in showEvent and changeEvent.
    PlaceEdit();
}

void TVorFlatCustomComboBox::showEvent(QShowEvent *event)
{
    QComboBox::showEvent(event);
    PlaceEdit();
}

void TVorFlatCustomComboBox::changeEvent(QEvent *event)
{
    QComboBox::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        SetItemHeight(ItemHeightForFont());
        // The row height must be set before this, because sizeHint is derived from it. The width
        // is kept.
        resize(width(), sizeHint().height());
    }
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
        event->type() == QEvent::EnabledChange)
        PlaceEdit();
    if (event->type() == QEvent::EnabledChange)
        update();
}

void TVorFlatCustomComboBox::enterEvent(QEnterEvent *event)
{
    QComboBox::enterEvent(event);
    m_hot = true;
    update();
}

void TVorFlatCustomComboBox::leaveEvent(QEvent *event)
{
    QComboBox::leaveEvent(event);
    m_hot = false;
    update();
}

void TVorFlatCustomComboBox::mousePressEvent(QMouseEvent *event)
{
    // Only the button area is handled here, and a press there toggles the list. Presses elsewhere,
    // including the narrow border around the button, go to the base class.
    if (event->button() == Qt::LeftButton && ButtonRect().contains(event->position().toPoint())) {
        if (m_droppedDown)
            hidePopup();
        else
            showPopup();
        event->accept();
        return;
    }
    QComboBox::mousePressEvent(event);
}

void TVorFlatCustomComboBox::keyPressEvent(QKeyEvent *event)
{
    // A key the filter refuses never reaches the base class, so it neither types nor changes the
    // choice.
    if (PassKeyFilter(*event, OnKeyPress))
        QComboBox::keyPressEvent(event);
}

void TVorFlatCustomComboBox::focusInEvent(QFocusEvent *event)
{
    QComboBox::focusInEvent(event);
    update();
}

void TVorFlatCustomComboBox::focusOutEvent(QFocusEvent *event)
{
    QComboBox::focusOutEvent(event);
    update();
}

bool TVorFlatCustomComboBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lineEdit()) {
        switch (event->type()) {
        case QEvent::KeyPress:
            // Keys delivered to the edit pass the same OnKeyPress filter as those of the box;
            // returning true withholds a refused key from the edit.
            if (!PassKeyFilter(*static_cast<QKeyEvent *>(event), OnKeyPress))
                return true;
            break;
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            update();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            // The combo box places its edit by the style; ours sits 3
            // pixels inside the frame, left of the button.
            PlaceEdit();
            break;
        default:
            break;
        }
    } else if (watched == view() &&
               (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) &&
               view()->selectionModel() && !view()->selectionModel()->hasSelection()) {
        // Enter on a list that opened on no entry (the text is none of them)
        // and where none was pointed at since closes it and chooses nothing.
        // (The list's focus makes its first row current, unselected.)
        auto *key = static_cast<QKeyEvent *>(event);
        // Both the main and the keypad Enter count. Qt may announce a key with ShortcutOverride
        // before KeyPress, so whichever arrives first closes the list.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            key->accept();
            hidePopup();
            return true;
        }
    } else if (view() && watched == view()->parentWidget() && event->type() == QEvent::Hide) {
        // The list closed without hidePopup (a click elsewhere).
        m_droppedDown = false;
        // Without this repaint the button would stay sunken. After a regular hidePopup the state
        // is merely cleared a second time.
        update();
    }
    return QComboBox::eventFilter(watched, event);
}

// --- the flat combo box with a read-only edit

TVorFlatComboBox::TVorFlatComboBox(QWidget *parent) : TVorFlatCustomComboBox(parent) {}

TVorFlatComboBox::~TVorFlatComboBox() = default;

void TVorFlatComboBox::SetReadOnly(bool value)
{
    m_readOnly = value;
    // This blocks typing only; an entry can still be chosen from the list.
    lineEdit()->setReadOnly(value);
}

// --- the font combo box

// Rows of the font list: the TrueType glyph, then the family name.
class TVorFlatFontComboBox::TFontDelegate : public QStyledItemDelegate
{
public:
    explicit TFontDelegate(TVorFlatFontComboBox &box) : QStyledItemDelegate(&box), m_box(box) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), m_box.ItemHeight());
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const QRect r = option.rect;
        p->fillRect(r, ToQColor(selected ? clHighlight : clWindow));
        int textLeft = r.left() + 15;
        // The font type stored as item data is a set of flags, so the TrueType bit is tested by
        // itself. Rows without it keep a fixed indent of 15 pixels.
        if (index.data(Qt::UserRole).toInt() & TRUETYPE_FONTTYPE) {
            const QImage &glyph = m_box.Glyph();
            p->drawImage(r.left() + 1, r.top() + (r.height() - glyph.height()) / 2, glyph);
            textLeft = r.left() + glyph.width() + 2;
        }
        p->setFont(m_box.font());
        p->setPen(ToQColor(selected ? clHighlightText : clWindowText));
        // The right edge of a QRect is inclusive, hence the + 1: a row from 0 to 99 with text
        // starting at 15 gives a width of 85.
        const QRect text(textLeft, r.top(), r.right() - textLeft + 1, r.height());
        p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, index.data(Qt::DisplayRole).toString());
    }

private:
    TVorFlatFontComboBox &m_box;
};

TVorFlatFontComboBox::TVorFlatFontComboBox(QWidget *parent)
    : TVorFlatCustomComboBox(parent), m_glyph(PrintGlyphs::TrueType())
{
    // Computed again because the base constructor ran before m_glyph existed, and the rows must
    // also have room for the glyph.
    SetItemHeight(ItemHeightForFont());
    SetDropDownCount(12);
    lineEdit()->setReadOnly(true);
    setItemDelegate(new TFontDelegate(*this));
    resize(150, sizeHint().height());
    // Qt sends activated for a choice made by the user, not for setCurrentIndex, so SetFontName
    // does not trigger OnClick.
    connect(this, &QComboBox::activated, this, [this] {
        if (!m_rebuilding && OnClick)
            OnClick(this);
    });
    connect(qApp, &QGuiApplication::fontDatabaseChanged, this, [this] { RebuildFontList(); });
    RebuildFontList();
}

TVorFlatFontComboBox::~TVorFlatFontComboBox() = default;

int TVorFlatFontComboBox::ItemHeightForFont() const
{
    // The taller of text and glyph decides: with text 12 high and a glyph of 13, rows are 14 high.
    return qMax(TVorFlatCustomComboBox::ItemHeightForFont(), m_glyph.height() + 1);
}

int TVorFlatFontComboBox::FontType(int index) const
{
    // An index of -1 has no data and gives 0, that is, no font type flags.
    return itemData(index, Qt::UserRole).toInt();
}

void TVorFlatFontComboBox::RebuildFontList()
{
    m_rebuilding = true;
    // Taken before clear, which empties the text; it is needed to find the same font again in the
    // new list.
    const QString text = currentText();
    {
        // Clearing and refilling moves the current index several times. The blocker hides these
        // steps from listeners, and it ends with the inner block, before the repaint.
        const QSignalBlocker blocker(this);
        clear();
        for (const FontNames::Face &face : FontNames::Offered())
            addItem(face.Name, face.FontType);
        const int index = findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        // A font that is gone from the new list gives way to the first entry; an empty list leaves
        // nothing chosen.
        setCurrentIndex(index >= 0 ? index : (count() > 0 ? 0 : -1));
    }
    m_rebuilding = false;
    update();
}

void TVorFlatFontComboBox::SetFontName(const QString &name)
{
    // The exact spelling goes first, so of two names differing only in case the right one is
    // taken. The second search ignores case: "arial" finds "Arial".
    int index = findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0)
        index = findText(name, Qt::MatchFixedString);
    if (index >= 0) {
        setCurrentIndex(index);
        return;
    }
    // A face the list lacks (a workbook's Calibri) shows as it is, with no
    // entry chosen: the list opens on none, and Enter there takes none.
    setCurrentIndex(-1);
    // Must follow the index change, which clears the edit. A read-only edit refuses typing but
    // still accepts text set by the program.
    setEditText(name);
}
