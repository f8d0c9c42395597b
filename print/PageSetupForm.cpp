/*
 * Shows a dialog for printer, paper, source, orientation and margins, and carries the choice back
 * to a print object. RunFor is the whole round: it loads the object's settings into the dialog,
 * runs it and, on OK, stores the values and invalidates the pages. Inside the dialog a change of
 * printer refills the paper and source lists but tries to keep what was chosen, and a change of
 * paper fills or frees the size boxes. The entry for a typed-in size is always the last paper,
 * which SetPaper relies on.
 */
#include "print/PageSetupForm.h"

#include "platform/fonts/DialogFont.h"
#include "platform/print/PrintDevice.h"
#include "platform/Prompts.h"
#include "platform/print/UnitConversions.h"
#include "print/PrinterChoice.h"
#include "print/VorPrint.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QPageSize>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include <cmath>

namespace {
constexpr int MaxPaperMM = 3000;
constexpr double MaxMarginMM = 500;
// The size of a printer's paper (millimetres, portrait) beside its code; a
// paper typed in has none.
constexpr int PaperSizeRole = Qt::UserRole + 1;

QString PaperText(const QString &name, const QSizeF &mm)
{
    return QStringLiteral("%1 (%2 x %3 毫米)").arg(name).arg(qRound(mm.width())).arg(qRound(mm.height()));
}

// QPageSize::id takes the Windows paper code and answers Custom for one it has no size for. The
// code for a paper of one's own names no size either.
bool KnownPaper(int code)
{
    return code != DMPAPER_USER && QPageSize::id(code) != QPageSize::Custom;
}

QDoubleSpinBox *MarginBox(QWidget *parent, int x, int y)
{
    auto *box = new QDoubleSpinBox(parent);
    box->setGeometry(x, y, 80, 24);
    box->setDecimals(2);
    box->setRange(0, MaxMarginMM);
    box->setSingleStep(1);
    return box;
}
} // namespace

TfrmPageSetup::TfrmPageSetup(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("页面设置"));
    setFixedSize(400, 360);

    auto *grpPrinter = new QGroupBox(QStringLiteral("打印机"), this);
    grpPrinter->setGeometry(8, 6, 384, 56);
    auto *lblPrinter = new QLabel(QStringLiteral("名称"), grpPrinter);
    lblPrinter->setGeometry(12, 26, 40, 16);
    cbPrinter = new QComboBox(grpPrinter);
    cbPrinter->setGeometry(56, 22, 316, 24);
    lblPrinter->setBuddy(cbPrinter);

    auto *grpPaper = new QGroupBox(QStringLiteral("纸张"), this);
    grpPaper->setGeometry(8, 68, 384, 118);
    auto *lblPaper = new QLabel(QStringLiteral("大小"), grpPaper);
    lblPaper->setGeometry(12, 26, 40, 16);
    cbPaper = new QComboBox(grpPaper);
    cbPaper->setGeometry(56, 22, 316, 24);
    lblPaper->setBuddy(cbPaper);
    auto *lblWidth = new QLabel(QStringLiteral("宽度(毫米)"), grpPaper);
    lblWidth->setGeometry(12, 58, 70, 16);
    edPaperWidth = new QSpinBox(grpPaper);
    edPaperWidth->setGeometry(84, 54, 80, 24);
    edPaperWidth->setRange(1, MaxPaperMM);
    auto *lblHeight = new QLabel(QStringLiteral("高度(毫米)"), grpPaper);
    lblHeight->setGeometry(194, 58, 70, 16);
    edPaperHeight = new QSpinBox(grpPaper);
    edPaperHeight->setGeometry(266, 54, 80, 24);
    edPaperHeight->setRange(1, MaxPaperMM);
    auto *lblSource = new QLabel(QStringLiteral("来源"), grpPaper);
    lblSource->setGeometry(12, 90, 40, 16);
    cbSource = new QComboBox(grpPaper);
    cbSource->setGeometry(56, 86, 316, 24);
    lblSource->setBuddy(cbSource);
    // Connected while the list is still empty; the filling in FollowPrinter blocks the signal.
    connect(cbPaper, &QComboBox::currentIndexChanged, this, &TfrmPageSetup::FollowPaper);

    auto *grpOrientation = new QGroupBox(QStringLiteral("方向"), this);
    grpOrientation->setGeometry(8, 192, 120, 118);
    rbPortrait = new QRadioButton(QStringLiteral("纵向"), grpOrientation);
    rbPortrait->setGeometry(14, 30, 90, 20);
    rbPortrait->setChecked(true);
    rbLandscape = new QRadioButton(QStringLiteral("横向"), grpOrientation);
    rbLandscape->setGeometry(14, 64, 90, 20);

    auto *grpMargins = new QGroupBox(QStringLiteral("页边距(毫米)"), this);
    grpMargins->setGeometry(136, 192, 256, 118);
    const auto label = [grpMargins](const char *text, int x, int y) {
        auto *l = new QLabel(QString::fromUtf8(text), grpMargins);
        l->setGeometry(x, y, 30, 16);
        return l;
    };
    label("左：", 12, 34)->setBuddy(edLeft = MarginBox(grpMargins, 40, 30));
    label("右：", 130, 34)->setBuddy(edRight = MarginBox(grpMargins, 158, 30));
    label("上：", 12, 74)->setBuddy(edTop = MarginBox(grpMargins, 40, 70));
    label("下：", 130, 74)->setBuddy(edBottom = MarginBox(grpMargins, 158, 70));

    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setGeometry(232, 322, 75, 26);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setGeometry(316, 322, 75, 26);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    m_printers = std::make_unique<TPrinterChoice>(*cbPrinter);
    // Called by hand once, since the signal is connected only afterwards. It needs m_printers, and
    // SetPaper below needs the lists it fills.
    FollowPrinter();
    connect(cbPrinter, &QComboBox::currentIndexChanged, this, &TfrmPageSetup::FollowPrinter);
    SetPaper(DMPAPER_A4);
    // Hundredths of a millimetre: 1500 is 15.00 mm.
    SetMargins(1500, 1500, 1500, 1500);
    ApplyDialogFont(*this, DialogFont(QStringLiteral("宋体"), QStringLiteral("9")));
}

// Defined here, where TPrinterChoice is a complete type, as deleting it through the unique_ptr
// requires.
TfrmPageSetup::~TfrmPageSetup() = default;

void TfrmPageSetup::FollowPrinter()
{
    // False only for the constructor's call, when nothing has been chosen that could be restored.
    // The choice is read before the lists are cleared, because the getters read the widgets
    // themselves.
    const bool filled = cbPaper->count() > 0;
    const int code = PaperCode();
    const int width = PaperWidthMM();
    const int height = PaperHeightMM();
    const int source = PaperSource();
    const PrintDevice *device = m_printers->Device();
    {
        // Clearing and refilling change the current index several times; each change would run
        // FollowPaper and overwrite the size boxes with a paper nobody chose.
        const QSignalBlocker blocker(cbPaper);
        cbPaper->clear();
        if (device) {
            for (const TPrinterPaper &paper : device->Papers()) {
                cbPaper->addItem(PaperText(paper.Name, paper.Millimetres), paper.Code);
                cbPaper->setItemData(cbPaper->count() - 1, paper.Millimetres, PaperSizeRole);
            }
        }
        // Carries no PaperSizeRole, which is how FollowPaper and SetPaper recognise the typed-in
        // size. It is there without a printer too.
        cbPaper->addItem(QStringLiteral("自定义"), DMPAPER_USER);
    }
    cbSource->clear();
    cbSource->addItem(QStringLiteral("打印机默认"), 0);
    if (device) {
        for (const TPaperSource &bin : device->PaperSources())
            cbSource->addItem(bin.Name, int(bin.Code));
    }
    // With the default entry alone there is nothing to choose.
    cbSource->setEnabled(cbSource->count() > 1);
    if (filled) {
        SetPaper(code, width, height);
        SetPaperSource(source);
    }
}

// A paper of the printer's shows its size; only a paper of one's own is
// typed in.
void TfrmPageSetup::FollowPaper()
{
    // The stored size decides, not the code: a printer's own form can carry DMPAPER_USER as well
    // and still has a fixed size.
    const QVariant size = cbPaper->currentData(PaperSizeRole);
    const bool own = !size.isValid();
    edPaperWidth->setEnabled(own);
    edPaperHeight->setEnabled(own);
    if (!own) {
        const QSizeF mm = size.toSizeF();
        edPaperWidth->setValue(qRound(mm.width()));
        edPaperHeight->setValue(qRound(mm.height()));
    }
}

// The printer's paper of that code, or of that size for a paper without a
// code; a known paper the printer does not list is shown all the same.
void TfrmPageSetup::SetPaper(int code, int widthMM, int heightMM)
{
    // The index of the typed-in entry, which is the last one.
    const int typed = cbPaper->count() - 1;
    int index = -1;
    if (code != DMPAPER_USER) {
        index = cbPaper->findData(code);
        // The paper goes in before the typed-in entry to keep that one last: with 5 papers it
        // takes index 5 and the typed-in entry moves to 6. A code that is not known either ends at
        // the typed-in entry with the size passed in.
        if (index < 0 && KnownPaper(code)) {
            const QPageSize size(QPageSize::id(code));
            const QSizeF mm = size.size(QPageSize::Millimeter);
            cbPaper->insertItem(typed, PaperText(size.name(), mm), code);
            cbPaper->setItemData(typed, mm, PaperSizeRole);
            index = typed;
        }
    } else {
        // Sizes are compared in whole millimetres, as the boxes hold them: a form of 241.3 x 279.4
        // is found by 241 x 279. The first match wins.
        for (int i = 0; i < typed && index < 0; ++i) {
            const QVariant size = cbPaper->itemData(i, PaperSizeRole);
            if (cbPaper->itemData(i).toInt() == DMPAPER_USER && size.isValid() &&
                qRound(size.toSizeF().width()) == widthMM && qRound(size.toSizeF().height()) == heightMM)
                index = i;
        }
    }
    if (index < 0)
        index = cbPaper->count() - 1;
    cbPaper->setCurrentIndex(index);
    // Only the typed-in entry takes the size passed in; for a listed paper it is ignored and
    // FollowPaper shows the paper's own.
    if (!cbPaper->currentData(PaperSizeRole).isValid()) {
        edPaperWidth->setValue(widthMM);
        edPaperHeight->setValue(heightMM);
    }
    // Called directly because setCurrentIndex sends no signal when the index is already the
    // current one, as can happen after the blocked refill.
    FollowPaper();
}

// A source this printer does not have leaves the choice to the printer.
void TfrmPageSetup::SetPaperSource(int code)
{
    // findData answers -1 for a missing code, which becomes 0, the default entry.
    cbSource->setCurrentIndex(qMax(0, cbSource->findData(code)));
}

int TfrmPageSetup::PaperSource() const
{
    return cbSource->currentData().toInt();
}

int TfrmPageSetup::PaperCode() const
{
    // Gives 0 on an empty list, as during the constructor's first FollowPrinter.
    return cbPaper->currentData().toInt();
}

int TfrmPageSetup::PaperWidthMM() const
{
    return edPaperWidth->value();
}

int TfrmPageSetup::PaperHeightMM() const
{
    return edPaperHeight->value();
}

void TfrmPageSetup::SetLandscape(bool landscape)
{
    (landscape ? rbLandscape : rbPortrait)->setChecked(true);
}

bool TfrmPageSetup::Landscape() const
{
    return rbLandscape->isChecked();
}

void TfrmPageSetup::SetMargins(int left, int top, int right, int bottom)
{
    edLeft->setValue(left / 100.0);
    edTop->setValue(top / 100.0);
    edRight->setValue(right / 100.0);
    edBottom->setValue(bottom / 100.0);
}

QList<int> TfrmPageSetup::Margins() const
{
    // Rounded because the product can fall just short: 0.29 * 100 is 28.999..., which a plain cast
    // would turn into 28. RunFor depends on the order left, top, right, bottom.
    const auto hundredths = [](const QDoubleSpinBox *box) { return int(std::lround(box->value() * 100)); };
    return {hundredths(edLeft), hundredths(edTop), hundredths(edRight), hundredths(edBottom)};
}

void TfrmPageSetup::LoadFrom(const TVorPrint &print)
{
    SetPaper(print.GetPageSize(), print.GetPageWidth(), print.GetPageHeight());
    SetPaperSource(print.GetPaperSource());
    SetLandscape(print.GetOrientation() == poLandscape);
    const TPageMargins &m = print.GetPageMargins();
    // The print object holds whole millimetres, the dialog hundredths.
    SetMargins(m.Left * 100, m.Top * 100, m.Right * 100, m.Bottom * 100);
}

int TfrmPageSetup::ShowModal()
{
    return CurrentPrompts().ExecDialog(*this);
}

void TfrmPageSetup::accept()
{
    // When the printer choice cannot be applied, the dialog stays open and keeps its values.
    if (!m_printers->Apply(this))
        return;
    QDialog::accept();
}

bool TfrmPageSetup::RunFor(TVorPrint &print, QWidget *parent)
{
    if (!PrintDevice::Current()) {
        CurrentPrompts().MessageBox(parent, QStringLiteral("目前没有安装打印机"), QStringLiteral("提示"),
                                    MB_OK | MB_ICONINFORMATION);
        return false;
    }
    print.ApplyPaperSettings();
    TfrmPageSetup dialog(parent);
    dialog.LoadFrom(print);
    // Cancelling returns before any of the setters below has run.
    if (dialog.ShowModal() != QDialog::Accepted)
        return false;
    const QList<int> margins = dialog.Margins();
    TPageMargins pageMargins;
    // Back to whole millimetres, with halves going to the even number: 12.50 mm arrives as 1250
    // and becomes 12, 13.50 mm becomes 14.
    pageMargins.Left = RoundTiesEvenInt(margins[0] / 100.0);
    pageMargins.Top = RoundTiesEvenInt(margins[1] / 100.0);
    pageMargins.Right = RoundTiesEvenInt(margins[2] / 100.0);
    pageMargins.Bottom = RoundTiesEvenInt(margins[3] / 100.0);
    print.SetPageMargins(pageMargins);
    print.SetOrientation(dialog.Landscape() ? poLandscape : poPortrait);
    print.SetPageSize(dialog.PaperCode());
    // Passed along for every paper; a typed-in one has nothing but these two numbers to describe
    // it.
    print.SetPageWidth(dialog.PaperWidthMM());
    print.SetPageHeight(dialog.PaperHeightMM());
    print.SetPaperSource(qint16(dialog.PaperSource()));
    // Runs after all the setters so that it sees the complete choice. The printer's settings are
    // read next, and the pages are invalidated last, once everything has changed.
    print.ApplyPaperSettings();
    print.ReadPrinterSettings();
    print.InvalidatePages();
    return true;
}
