#pragma once

#include <QDialog>

#include <utility>

#include "platform/print/PrintDevice.h"

class QComboBox;
class QPushButton;

// A printer's property dialog: one list per choice the printer offers (its
// papers and paper sources, two-sided printing, quality, colour mode and
// resolution as the CUPS queue reports them; paper and orientation for the
// PDF printer), each showing the value of the device record it edits.
class TfrmPrinterProperties : public QDialog
{
    Q_OBJECT
public:
    TfrmPrinterProperties(const PrintDevice &device, const TDeviceMode &mode, QWidget *parent = nullptr);

    // The list of a choice; nil when the printer does not offer it.
    QComboBox *Choice(const QByteArray &name) const;
    QList<QByteArray> ChoiceNames() const;
    // The record with the values chosen written in.
    TDeviceMode Result() const;

    // Edits mode for device in the dialog (run through the prompts object):
    // true after OK with mode changed; cancelling leaves it as it was.
    static bool Edit(const PrintDevice &device, TDeviceMode &mode, QWidget *parent = nullptr);

    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    const PrintDevice &m_device;
    TDeviceMode m_mode;
    QList<std::pair<QByteArray, QComboBox *>> m_choices;
};
