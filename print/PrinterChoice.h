#pragma once

#include <QString>

#include <memory>

#include "platform/print/PrintDevice.h"

class QComboBox;
class QWidget;

// The printers a user chooses from in a combo box: the current printer when
// it is none of the others (one the program set up itself), the printers CUPS
// lists (the default one first), and the PDF printer. Without a current
// printer the first entry is chosen. What the dialog shows of a printer
// (papers, sources, properties) is asked of the chosen entry's device; the
// choice, with the device record its property dialog edited, becomes the
// current printer only when applied.
class TPrinterChoice
{
public:
    explicit TPrinterChoice(QComboBox &box);
    ~TPrinterChoice();

    // The text of the PDF printer's entry.
    static QString PdfEntryText();
    // The entry of the printer current when the list was filled; -1 none.
    int InitialIndex() const { return m_initialIndex; }
    // The device of the chosen entry: the current printer for its own entry,
    // else one made for the entry (kept while it stays chosen); nil when it
    // cannot be made (the queue went away) or nothing is chosen.
    PrintDevice *Device();
    // The device record the chosen printer would print with: its own, or
    // what its property dialog made of it.
    TDeviceMode Mode();
    void SetMode(const TDeviceMode &mode);
    // Makes the chosen entry the current printer with that record. False
    // when it cannot (the printer went away, said in a message box); the
    // current printer then stays.
    bool Apply(QWidget *owner);
    // Apply made another printer current or gave it another record.
    bool Changed() const { return m_changed; }

private:
    QComboBox &m_box;
    int m_initialIndex = -1;
    bool m_changed = false;
    // The device made for the chosen entry, and for which entry.
    std::unique_ptr<PrintDevice> m_made;
    int m_madeIndex = -1;
    // The record the property dialog gave, and for which entry.
    std::unique_ptr<TDeviceMode> m_mode;
    int m_modeIndex = -1;
};
