#pragma once

#include <QString>

class QComboBox;
class QWidget;

// The printers a user chooses from in a combo box: the current printer when
// it is none of the others (one the program set up itself), the printers CUPS
// lists (the default one first), and, when asked for, printing into a PDF
// file. Without a current printer the first entry is chosen. The choice
// becomes the current printer only when applied.
class TPrinterChoice
{
public:
    TPrinterChoice(QComboBox &box, bool withPdf);

    // The text of the entry that prints into a PDF file.
    static QString PdfEntryText();
    // The entry of the printer current when the list was filled; -1 none.
    int InitialIndex() const { return m_initialIndex; }
    // Makes the chosen entry the current printer (a PDF entry asks for its
    // file first, offering documentName). False when it cannot: no file was
    // chosen, or the printer went away (said in a message box).
    bool Apply(QWidget *owner, const QString &documentName);
    // Apply made another printer current.
    bool Changed() const { return m_changed; }

private:
    QComboBox &m_box;
    int m_initialIndex = -1;
    bool m_changed = false;
};
