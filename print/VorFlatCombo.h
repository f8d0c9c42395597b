#pragma once

#include "platform/fonts/FontNames.h"

#include <QComboBox>
#include <QImage>

#include <functional>

// Combo boxes with a flat frame and drop button that turn three-dimensional
// while the box is active: dropped down, its edit focused, or the mouse over
// it. Always an edit with a list of items of one height (the font's text
// height). The preview's zoom box, the designer's font and size boxes and the
// wizard's font boxes are made of them.
//
// Events are QComboBox's signals: editTextChanged fires for every change of
// the text, typed or chosen from the list; activated for a choice from the
// list. OnKeyPress filters the characters typed into the edit.
class TVorFlatCustomComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TVorFlatCustomComboBox(QWidget *parent = nullptr);
    ~TVorFlatCustomComboBox() override;

    int GetButtonWidth() const { return m_buttonWidth; }
    void SetButtonWidth(int value);
    // Pixels between the frame and the edit's left.
    int GetEditInset() const { return m_editInset; }
    void SetEditInset(int value);
    int ItemHeight() const { return m_itemHeight; }
    int GetDropDownCount() const { return maxVisibleItems(); }
    void SetDropDownCount(int value) { setMaxVisibleItems(value); }

    bool Hot() const { return m_hot; }
    bool DroppedDown() const { return m_droppedDown; }
    // The last list shown opened above the box (no room below it).
    bool DropsUpward() const { return m_dropsUpward; }
    // The three-dimensional look.
    bool IsActive() const;
    // Client coordinates.
    QRect ButtonRect() const;
    QRect EditRect() const;

    // A character typed into the edit; setting key to QChar() keeps it out.
    std::function<void(QChar &key)> OnKeyPress;

    void showPopup() override;
    void hidePopup() override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The height of one list item for the current font.
    virtual int ItemHeightForFont() const;
    void SetItemHeight(int value);

private:
    class TItemDelegate;
    void PlaceEdit();
    void PaintButton(QPainter &p, bool active) const;
    void PaintArrow(QPainter &p, QPoint shift, const QColor &color) const;

    int m_buttonWidth = 11;
    int m_editInset = 0;
    int m_itemHeight = 13;
    bool m_hot = false;
    bool m_droppedDown = false;
    bool m_dropsUpward = false;
};

// The flat combo box with a read-only switch for its edit.
class TVorFlatComboBox : public TVorFlatCustomComboBox
{
    Q_OBJECT
public:
    explicit TVorFlatComboBox(QWidget *parent = nullptr);
    ~TVorFlatComboBox() override;

    bool GetReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value);

private:
    bool m_readOnly = false;
};

// A read-only flat combo box of the faces the font choosers offer
// (FontNames::Offered: this machine's families and the faces templates name,
// sorted, each once), TrueType faces marked with a glyph. Twelve rows drop
// down.
class TVorFlatFontComboBox : public TVorFlatCustomComboBox
{
    Q_OBJECT
public:
    explicit TVorFlatFontComboBox(QWidget *parent = nullptr);
    ~TVorFlatFontComboBox() override;

    // Refills the list, keeping the text when it is listed and choosing the
    // first item otherwise; no signal fires meanwhile.
    virtual void RebuildFontList();
    bool Rebuilding() const { return m_rebuilding; }
    // The font type bits of item index (TRUETYPE_FONTTYPE).
    int FontType(int index) const;
    const QImage &Glyph() const { return m_glyph; }
    // Selects the item of that family (exact name; case-insensitive when
    // none matches exactly); a name none matches is shown as it is, with no
    // item chosen.
    void SetFontName(const QString &name);

    // A family chosen from the list by the user (never while rebuilding).
    std::function<void(TVorFlatFontComboBox *sender)> OnClick;

protected:
    int ItemHeightForFont() const override;

private:
    class TFontDelegate;

    QImage m_glyph;
    bool m_rebuilding = false;
    int m_separatorIndex = -1;
};
