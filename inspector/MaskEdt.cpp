/*
 * Keeps an input mask in step across its controls: the mask text holds everything, while the check
 * box and the blank character mirror its tail. Typing a mask runs InputChanged, which reads the
 * tail into those two; changing either of them runs RebuildTail, which writes the tail back into
 * the text. Choosing a sample sets all three. Each path ends by giving the mask to edtTest, and
 * m_loading is raised around the dialog's own writes so that their change signals do not start
 * another round.
 */
#include "inspector/MaskEdt.h"

#include "platform/canvas/Canvas.h"
#include "platform/text/EditMask.h"
#include "platform/text/MaskEdit.h"
#include "platform/Prompts.h"

#include <QAbstractItemDelegate>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>

namespace {

constexpr int SampleItemHeight = 16;
constexpr int SampleDivider = 150;

// Each sample is its name, its sample text and its mask, " | " between.
const char *const SampleTable[][3] = {
    {"Phone", "075512345678", "!\\(9999\\)000-00000;1;_"},
    {"Mobile Phone", "13512345678", "00000000000;1;_"},
    {"Extension", "15450", "!99999;1;_"},
    {"Social Security", "555555555", "000\\-00\\-0000;1;_"},
    {"Short Zip Code", "90504", "00000;1;_"},
    {"Long Zip Code", "905040000", "00000\\-9999;1;_"},
    {"Date", "20050526", "!9999/99/00;1;_"},
    {"Long Time", "090515PM", "!90:00:00>LL;1;_"},
    {"Number", "1345", "9999;0;_"},
};

// Lets the list draw its rows with DrawSample: it wraps Qt's painter in a canvas and carries over
// the family and size of the list's font.
class SampleDelegate : public QAbstractItemDelegate
{
public:
    using QAbstractItemDelegate::QAbstractItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QPainterCanvas canvas(*painter);
        FontData font;
        font.Name = option.font.family();
        // Qt reports -1 points for a font sized in pixels; 8 is used then.
        font.Size = option.font.pointSize() > 0 ? option.font.pointSize() : 8;
        canvas.SetFont(font);
        TfrmMasks::DrawSample(canvas, option.rect, index.data().toString(), option.state & QStyle::State_Selected);
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return QSize(option.rect.width(), SampleItemHeight);
    }
};

QLabel *Label(QWidget *parent, const QString &text, QWidget *buddy, const QPoint &at)
{
    auto *label = new QLabel(text, parent);
    // The buddy takes the focus when the shortcut marked by & in the label is pressed.
    label->setBuddy(buddy);
    label->move(at);
    label->adjustSize();
    return label;
}

} // namespace

TfrmMasks::TfrmMasks(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Input Mask Editor"));
    setFixedSize(488, 210);

    edtInput = new QLineEdit(this);
    edtInput->setGeometry(8, 24, 221, 21);
    Label(this, QStringLiteral("&Input Mask:"), edtInput, QPoint(8, 8));
    edtChrBlank = new QLineEdit(this);
    edtChrBlank->setGeometry(136, 52, 21, 21);
    edtChrBlank->setMaxLength(1);
    edtChrBlank->setText(QStringLiteral("_"));
    Label(this, QStringLiteral("Character For &Blanks:"), edtChrBlank, QPoint(8, 55));
    chkSave = new QCheckBox(QStringLiteral("Save &Literal Characters"), this);
    chkSave->setGeometry(8, 80, 221, 17);
    auto *group = new QGroupBox(this);
    group->setGeometry(8, 104, 221, 57);
    edtTest = new TMaskEdit(group);
    edtTest->setGeometry(8, 28, 205, 21);
    Label(group, QStringLiteral("&Test Input:"), edtTest, QPoint(8, 12));

    lsbSample = new QListWidget(this);
    lsbSample->setGeometry(240, 24, 240, 137);
    lsbSample->setItemDelegate(new SampleDelegate(lsbSample));
    lsbSample->setUniformItemSizes(true);
    Label(this, QStringLiteral("&Sample Masks:"), lsbSample, QPoint(240, 8));

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setGeometry(324, 176, 75, 25);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setGeometry(405, 176, 75, 25);

    // The list is filled before its signal is connected, so opening the dialog picks no sample and
    // the mask starts out empty.
    lsbSample->clear();
    lsbSample->addItems(Samples());

    connect(lsbSample, &QListWidget::currentRowChanged, this, [this](int row) { SampleChosen(row); });
    connect(edtInput, &QLineEdit::textChanged, this, [this] { InputChanged(); });
    connect(edtChrBlank, &QLineEdit::textChanged, this, [this] { BlankChanged(); });
    // clicked is not sent by setChecked, so this runs when the box is operated and not when the
    // dialog sets it to match a mask.
    connect(chkSave, &QCheckBox::clicked, this, [this] {
        if (!m_loading)
            RebuildTail(true);
    });
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmMasks::~TfrmMasks() = default;

int TfrmMasks::ShowModal()
{
    return CurrentPrompts().ExecDialog(*this);
}

QStringList TfrmMasks::Samples()
{
    QStringList samples;
    for (const auto &sample : SampleTable)
        samples.append(QStringLiteral("%1 | %2 | %3")
                           .arg(QLatin1String(sample[0]), QLatin1String(sample[1]), QLatin1String(sample[2])));
    return samples;
}

void TfrmMasks::DrawSample(Canvas &canvas, const QRect &rect, const QString &item, bool selected)
{
    // value() gives an empty string for a part that is missing, so an item with fewer bars still
    // draws. The name's height places both texts, which keeps them on one line.
    const QStringList parts = item.split(u'|');
    const QString name = parts.value(0).trimmed();
    const QString sample = parts.value(1).trimmed();
    canvas.SetBrush({selected ? clHighlight : clWindow, bsSolid});
    canvas.FillRect(rect);
    FontData font = canvas.GetFont();
    font.Color = selected ? clHighlightText : clWindowText;
    canvas.SetFont(font);
    canvas.SetBrushStyle(bsClear);
    const int textY = rect.top() + (rect.height() - canvas.TextHeight(name)) / 2;
    canvas.TextOut(rect.left() + 2, textY, name);
    canvas.SetPen({clBlack, 1, psSolid, pmCopy});
    canvas.MoveTo(rect.left() + SampleDivider, rect.top());
    canvas.LineTo(rect.left() + SampleDivider, rect.top() + rect.height());
    canvas.TextOut(rect.left() + SampleDivider + 2, textY, sample);
}

void TfrmMasks::SampleChosen(int row)
{
    // Row -1, sent when no row is current, has no item, and the mask stays as it is.
    const QListWidgetItem *item = lsbSample->item(row);
    if (!item)
        return;
    const QString text = item->text();
    // All that follows the second bar is the mask, so a bar inside the mask would survive. In
    // "Number | 1345 | 9999;0;_" the bars are at 7 and 14, which leaves "9999;0;_" after trimming.
    const int second = text.indexOf(u'|', text.indexOf(u'|') + 1);
    const QString mask = text.mid(second + 1).trimmed();
    // Both setText calls below would otherwise start InputChanged and BlankChanged, and the latter
    // would rewrite the mask while the controls are only half updated.
    m_loading = true;
    edtTest->SetEditMask(mask);
    edtInput->setText(mask);
    chkSave->setChecked(EditMask::SavesLiterals(mask));
    edtChrBlank->setText(QString(EditMask::Blank(mask)));
    m_loading = false;
}

void TfrmMasks::InputChanged()
{
    if (m_loading)
        return;
    const QString mask = edtInput->text();
    // Without the guard, a new blank character would lead through BlankChanged to RebuildTail,
    // which would replace the text under the user's cursor in the middle of typing.
    m_loading = true;
    chkSave->setChecked(EditMask::SavesLiterals(mask));
    edtChrBlank->setText(QString(EditMask::Blank(mask)));
    m_loading = false;
    edtTest->SetEditMask(mask);
}

void TfrmMasks::BlankChanged()
{
    if (m_loading)
        return;
    if (!edtChrBlank->text().isEmpty()) {
        RebuildTail(false);
        return;
    }
    // An emptied blank character comes back as "_" only where the mask has
    // no blank field of its own to fall back on.
    if (!EditMask::HasBlankField(edtInput->text())) {
        // Guarded because this setText would enter BlankChanged again; the mask is then rebuilt
        // once, by the call below.
        m_loading = true;
        edtChrBlank->setText(QString(EditMask::DefaultBlank));
        m_loading = false;
        RebuildTail(false);
    }
}

void TfrmMasks::RebuildTail(bool fromCheckBox)
{
    const QString mask = edtInput->text();
    // The position where the flag starts, or -1 when the mask has no tail yet. The part before it
    // is kept as typed, including the separator that precedes the flag.
    const int tail = EditMask::TailStart(mask);
    const QString flag = chkSave->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    QString blank = edtChrBlank->text().left(1);
    // Only the check box can arrive with an empty blank: BlankChanged calls in with a character
    // present or just restored. The default then goes into the box as well, so that it matches the
    // mask.
    if (blank.isEmpty()) {
        blank = QString(EditMask::DefaultBlank);
        if (fromCheckBox) {
            m_loading = true;
            edtChrBlank->setText(blank);
            m_loading = false;
        }
    }
    // With ";" as the separator, "0000" and a checked box give "0000;1;_". For "00000;1;_" with
    // its tail at 6, clearing the box gives "00000;0;_". InputChanged is held off meanwhile, so
    // edtTest has to be given the new mask here.
    m_loading = true;
    if (tail == -1)
        edtInput->setText(mask + EditMask::FieldSeparator + flag + EditMask::FieldSeparator + blank);
    else
        edtInput->setText(mask.left(tail) + flag + EditMask::FieldSeparator + blank);
    m_loading = false;
    edtTest->SetEditMask(edtInput->text());
}
