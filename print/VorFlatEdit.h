#pragma once

#include <QLineEdit>

#include <functional>

// A one-line edit with a flat frame that turns sunken while the edit is
// active (focused or under the mouse), or always when Flat is off. The text
// sits 3 pixels inside every side; the frame is painted there. Used for the
// preview's page number and the designer's row-height and column-width boxes.
//
// Qt signals serve as the usual events (textChanged, returnPressed,
// editingFinished); OnKeyPress and OnExit add what those do not give.
class TVorFlatEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TVorFlatEdit(QWidget *parent = nullptr);
    ~TVorFlatEdit() override;

    bool GetFlat() const { return m_flat; }
    void SetFlat(bool value);
    // The mouse is over the edit.
    bool Hot() const { return m_hot; }
    // The sunken look: focused, hot or not flat.
    bool IsActive() const;

    // A character typed (not a control key); setting key to QChar() keeps it
    // out of the edit.
    std::function<void(QChar &key)> OnKeyPress;
    // The edit lost the focus.
    std::function<void()> OnExit;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void FollowEnabled();
    // The text-metric height of the font plus the two 3-pixel insets.
    int FontHeight() const;

    bool m_flat = true;
    bool m_hot = false;
};

// Runs OnKeyPress-style filters for a key event: false when the filter kept
// the character out (the event is then accepted and dropped).
bool PassKeyFilter(QKeyEvent &event, const std::function<void(QChar &)> &filter);
