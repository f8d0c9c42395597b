#pragma once

#include "platform/text/EditMask.h"

#include <QLineEdit>

// A line edit that takes its input through an edit mask: literals stand in
// place, blanks mark the places still to fill, and a typed character goes to
// the next place only when the place's class accepts it. Without a mask it
// is a plain line edit.
class TMaskEdit : public QLineEdit
{
public:
    explicit TMaskEdit(QWidget *parent = nullptr);

    QString GetEditMask() const { return m_mask.Mask(); }
    // Takes a new mask; the text starts over empty.
    void SetEditMask(const QString &mask);
    // The text as stored (blanks as spaces; literals only when the mask keeps them).
    QString GetStoredText() const;
    // Empties the text: only the literals and blanks remain.
    void ClearText();
    // Shows a stored text: laid into the mask when there is one.
    void SetStoredText(const QString &text);
    bool HasMask() const { return !m_mask.IsEmpty(); }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void PutBlank(int index);

    TEditMask m_mask;
};
