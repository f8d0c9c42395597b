/*
 * Builds the print dialog in code and carries a component's job options through it. RunFor is the
 * whole trip: it copies the options into the widgets, runs the dialog modally, and after OK writes
 * them back before it requests the print. The widgets themselves hold the options, so the getters
 * read them directly. The printer and its device record sit in m_printers, which works on the
 * combo box CB1; accept applies them, and only then does the dialog close.
 */
#include "print/PrintSetting.h"

#include "platform/Color.h"
#include "platform/fonts/DialogFont.h"
#include "platform/print/PrintDevice.h"
#include "platform/Prompts.h"
#include "print/PrintGlyphs.h"
#include "print/PrinterChoice.h"
#include "print/PrinterProperties.h"
#include "print/VorPrint.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

// The collated or uncollated pages beside the collate check box.
class TfrmPrintSetting::TCollatePicture : public QWidget
{
public:
    TCollatePicture(TfrmPrintSetting &dialog, QWidget *parent) : QWidget(parent), m_dialog(dialog) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), ToQColor(clBtnFace));
        // The check box is read at paint time, so the picture can be constructed before CollateCB
        // exists.
        if (m_dialog.Collate())
            p.drawImage(8, 0, PrintGlyphs::Collate());
        else
            p.drawImage(0, 8, PrintGlyphs::NonCollate());
    }

private:
    TfrmPrintSetting &m_dialog;
};

TfrmPrintSetting::TfrmPrintSetting(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("打印"));
    setFixedSize(430, 292);

    grpPrinter = new QGroupBox(QStringLiteral("打印机"), this);
    grpPrinter->setGeometry(8, 6, 414, 58);
    auto *lblName = new QLabel(QStringLiteral("名称"), grpPrinter);
    lblName->setGeometry(12, 26, 36, 16);
    CB1 = new QComboBox(grpPrinter);
    CB1->setGeometry(52, 22, 262, 24);
    lblName->setBuddy(CB1);
    PropButton = new QPushButton(QStringLiteral("属性..."), grpPrinter);
    PropButton->setGeometry(324, 21, 80, 26);
    connect(PropButton, &QPushButton::clicked, this, &TfrmPrintSetting::PropertiesClick);

    auto *grpRange = new QGroupBox(QStringLiteral("页范围"), this);
    grpRange->setGeometry(8, 70, 206, 160);
    RB1 = new QRadioButton(QStringLiteral("全部"), grpRange);
    RB1->setGeometry(12, 22, 120, 20);
    RB1->setChecked(true);
    RB2 = new QRadioButton(QStringLiteral("当前页"), grpRange);
    RB2->setGeometry(12, 46, 120, 20);
    RB3 = new QRadioButton(QStringLiteral("范围："), grpRange);
    RB3->setGeometry(12, 70, 66, 20);
    E2 = new QLineEdit(grpRange);
    E2->setGeometry(80, 69, 114, 22);
    // Lets eventFilter select the range button as soon as the field gets the focus.
    E2->installEventFilter(this);
    auto *note = new QLabel(QStringLiteral("输入页号或页范围, 逗号分隔.例如:1,3,5-12"), grpRange);
    note->setGeometry(12, 98, 184, 50);
    note->setWordWrap(true);

    auto *grpCopies = new QGroupBox(QStringLiteral("打印份数"), this);
    grpCopies->setGeometry(222, 70, 200, 160);
    auto *lblCopies = new QLabel(QStringLiteral("打印份数："), grpCopies);
    lblCopies->setGeometry(12, 26, 72, 16);
    E1 = new QSpinBox(grpCopies);
    E1->setGeometry(88, 22, 64, 24);
    E1->setRange(1, 9999);
    E1->setValue(1);
    lblCopies->setBuddy(E1);
    PB1 = new TCollatePicture(*this, grpCopies);
    PB1->setGeometry(8, 60, 92, 56);
    CollateCB = new QCheckBox(QStringLiteral("整理"), grpCopies);
    CollateCB->setGeometry(110, 90, 80, 20);
    CollateCB->setChecked(true);
    // The picture keeps no state of its own, so each toggle has to trigger a repaint; qOverload<>
    // picks the update() without parameters.
    connect(CollateCB, &QCheckBox::toggled, PB1, qOverload<>(&QWidget::update));

    Label5 = new QLabel(QStringLiteral("打印"), this);
    Label5->setGeometry(12, 246, 30, 16);
    CB2 = new QComboBox(this);
    CB2->addItems({QStringLiteral("全部页"), QStringLiteral("奇数页"), QStringLiteral("偶数页")});
    CB2->setCurrentIndex(0);
    CB2->setGeometry(Label5->x() + Label5->width() + 11, 242, 100, 24);

    Button1 = new QPushButton(QStringLiteral("确定"), this);
    Button1->setGeometry(262, 254, 75, 26);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("取消"), this);
    Button2->setGeometry(346, 254, 75, 26);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    // clicked is not emitted by setChecked, so SetPageRange and eventFilter can select the button
    // without moving the focus. m_creating holds this back until ShowModal.
    connect(RB3, &QRadioButton::clicked, this, [this] {
        if (!m_creating)
            E2->setFocus();
    });

    // The signal is connected after m_printers is set because FollowPrinter dereferences it.
    // Changes to CB1 before that are not followed, hence the direct call below.
    m_printers = std::make_unique<TPrinterChoice>(*CB1);
    connect(CB1, &QComboBox::currentIndexChanged, this, &TfrmPrintSetting::FollowPrinter);
    FollowPrinter();
    ApplyDialogFont(*this, DialogFont(QStringLiteral("宋体"), QStringLiteral("9")));
}

// Defined here, where TPrinterChoice is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
TfrmPrintSetting::~TfrmPrintSetting() = default;

int TfrmPrintSetting::PrinterIndex() const
{
    return CB1->currentIndex();
}

void TfrmPrintSetting::SetCopies(int copies)
{
    // Zero and negative counts become 1; the spin box's own range caps the count at 9999.
    E1->setValue(qMax(1, copies));
}

int TfrmPrintSetting::Copies() const
{
    return E1->value();
}

void TfrmPrintSetting::SetCollate(bool collate)
{
    CollateCB->setChecked(collate);
}

bool TfrmPrintSetting::Collate() const
{
    return CollateCB->isChecked();
}

void TfrmPrintSetting::SetPageSet(int pageSet)
{
    // Values outside the list are clamped: -1 selects entry 0 and 7 selects entry 2.
    CB2->setCurrentIndex(qBound(0, pageSet, 2));
}

int TfrmPrintSetting::PageSet() const
{
    // A combo box without a selection answers -1, which is reported as 0, all pages.
    return qMax(0, CB2->currentIndex());
}

void TfrmPrintSetting::SetPageRange(const QString &range)
{
    // An empty range leaves the buttons as they are, in a new dialog on RB1 as the constructor set
    // it.
    if (range.isEmpty())
        return;
    RB3->setChecked(true);
    E2->setText(range);
}

TfrmPrintSetting::TPageRangeKind TfrmPrintSetting::PageRangeKind() const
{
    return RB2->isChecked() ? prCurrentPage : RB3->isChecked() ? prRange : prAll;
}

QString TfrmPrintSetting::PageRangeText() const
{
    // The raw text, unchecked and returned whichever button is selected; callers look at
    // PageRangeKind first.
    return E2->text();
}

int TfrmPrintSetting::ShowModal()
{
    m_creating = false;
    return CurrentPrompts().ExecDialog(*this);
}

bool TfrmPrintSetting::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only observed: it goes on to the base class, so the field still takes the
    // focus.
    if (watched == E2 && event->type() == QEvent::FocusIn)
        RB3->setChecked(true);
    return QDialog::eventFilter(watched, event);
}

// A printer that offers nothing to choose has no property dialog.
void TfrmPrintSetting::FollowPrinter()
{
    const PrintDevice *device = m_printers->Device();
    PropButton->setEnabled(device && !device->Options(m_printers->Mode()).isEmpty());
}

void TfrmPrintSetting::PropertiesClick()
{
    const PrintDevice *device = m_printers->Device();
    if (!device)
        return;
    // Edit works on a copy, so cancelling the property dialog leaves the chosen mode untouched.
    TDeviceMode mode = m_printers->Mode();
    if (TfrmPrinterProperties::Edit(*device, mode, this))
        m_printers->SetMode(mode);
}

void TfrmPrintSetting::accept()
{
    const PrintDevice *device = m_printers->Device();
    // Read before Apply, which may change the device's record; afterwards there would be nothing
    // to compare with. Without a device a default record stands in.
    const TDeviceMode before = device ? device->DeviceMode() : TDeviceMode();
    const TDeviceMode chosen = m_printers->Mode();
    // When Apply fails, QDialog::accept is not reached and the dialog stays open with
    // m_paperChosen unchanged.
    if (!m_printers->Apply(this))
        return;
    // Only paper size, measures, orientation and source count. Turning the page alone sets the
    // flag; a change to another field of the record does not.
    m_paperChosen = chosen.PaperSize != before.PaperSize || chosen.PaperWidth != before.PaperWidth ||
                    chosen.PaperLength != before.PaperLength || chosen.Orientation != before.Orientation ||
                    chosen.DefaultSource != before.DefaultSource;
    QDialog::accept();
}

bool TfrmPrintSetting::RunFor(TVorPrint &print, int currentPage, QWidget *parent)
{
    TfrmPrintSetting dialog(parent);
    dialog.SetCopies(print.Copies);
    dialog.SetCollate(print.Collate);
    dialog.SetPageSet(print.PageSet);
    dialog.SetPageRange(print.PageRange);
    if (dialog.ShowModal() != QDialog::Accepted)
        return false;
    print.Collate = dialog.Collate();
    print.Copies = dialog.Copies();
    print.PageSet = quint8(dialog.PageSet());
    switch (dialog.PageRangeKind()) {
    case prAll:
        print.PageRange.clear();
        break;
    case prCurrentPage:
        // The current page is stored as an ordinary range, so page 4 becomes the text "4".
        print.PageRange = QString::number(currentPage);
        break;
    case prRange:
        print.PageRange = dialog.PageRangeText();
        break;
    }
    // The paper the printer's property dialog chose is the job's: the
    // component prints on it from now on. Another printer measures the page
    // anew.
    if (dialog.PaperChosen())
        print.ReadPrinterSettings();
    if (dialog.PrinterChanged())
        print.InvalidatePages();
    // Comes last because the options, paper and page invalidation above must be in place for the
    // job. The result true means that OK was pressed and says nothing about the printed pages.
    print.Print();
    return true;
}

bool TfrmPrintSetting::PrinterChanged() const
{
    return m_printers->Changed();
}
