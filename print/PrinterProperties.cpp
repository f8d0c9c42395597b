/*
 * Builds a dialog from the options a print device reports for a device record, one combo box per
 * option, and turns the selections back into a record. The option names and boxes are kept as
 * pairs in the order reported, and each row carries its raw value as item data beside the visible
 * text. Result reads those values and lets the device merge them into the dialog's own copy of the
 * record. Edit wraps the whole round for callers.
 */
#include "print/PrinterProperties.h"

#include "platform/fonts/DialogFont.h"
#include "platform/Prompts.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The device is held by reference and must outlive the dialog, since Result calls it again. The
// record is copied, so the caller's stays untouched while the user chooses.
TfrmPrinterProperties::TfrmPrinterProperties(const PrintDevice &device, const TDeviceMode &mode, QWidget *parent)
    : QDialog(parent), m_device(device), m_mode(mode)
{
    setWindowTitle(QStringLiteral("%1 属性").arg(device.Name()));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    layout->addLayout(form);
    for (const TPrinterOption &option : device.Options(mode)) {
        auto *box = new QComboBox(this);
        box->setMinimumWidth(220);
        for (const auto &[value, text] : option.Choices)
            box->addItem(text, value);
        // A value the printer no longer lists shows nothing, and stays.
        int current = -1;
        for (int i = 0; i < option.Choices.size(); ++i) {
            if (option.Choices[i].first == option.Current)
                current = i;
        }
        // Set even when it is -1: Qt selects the first row by itself once an empty box gets
        // entries, which would pass for a choice of the user.
        box->setCurrentIndex(current);
        form->addRow(option.Text + QStringLiteral("："), box);
        m_choices.append({option.Name, box});
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    ApplyDialogFont(*this, DialogFont(QStringLiteral("宋体"), QStringLiteral("9")));
}

QComboBox *TfrmPrinterProperties::Choice(const QByteArray &name) const
{
    for (const auto &[option, box] : m_choices) {
        if (option == name)
            return box;
    }
    return nullptr;
}

QList<QByteArray> TfrmPrinterProperties::ChoiceNames() const
{
    QList<QByteArray> names;
    for (const auto &choice : m_choices)
        names.append(choice.first);
    return names;
}

TDeviceMode TfrmPrinterProperties::Result() const
{
    QList<std::pair<QByteArray, QByteArray>> answers;
    for (const auto &[option, box] : m_choices) {
        // A box without a selection gives no answer, so an unlisted value is not overwritten with
        // an empty one.
        if (box->currentIndex() >= 0)
            answers.append({option, box->currentData().toByteArray()});
    }
    return m_device.WithOptions(m_mode, answers);
}

bool TfrmPrinterProperties::Edit(const PrintDevice &device, TDeviceMode &mode, QWidget *parent)
{
    TfrmPrinterProperties dialog(device, mode, parent);
    if (CurrentPrompts().ExecDialog(dialog) != QDialog::Accepted)
        return false;
    // The caller's record is replaced only here, after OK; the early return above leaves it alone.
    mode = dialog.Result();
    return true;
}
