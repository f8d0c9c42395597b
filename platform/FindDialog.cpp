#include "platform/FindDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFindDialog::TFindDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("查找"));
    setModal(false);
    auto *label = new QLabel(QStringLiteral("查找内容(&N):"), this);
    m_text = new QLineEdit(this);
    label->setBuddy(m_text);
    m_wholeWord = new QCheckBox(QStringLiteral("全字匹配(&W)"), this);
    m_matchCase = new QCheckBox(QStringLiteral("区分大小写(&C)"), this);
    auto *direction = new QGroupBox(QStringLiteral("方向"), this);
    m_up = new QRadioButton(QStringLiteral("向上(&U)"), direction);
    m_down = new QRadioButton(QStringLiteral("向下(&D)"), direction);
    m_down->setChecked(true);
    auto *directionLayout = new QHBoxLayout(direction);
    directionLayout->addWidget(m_up);
    directionLayout->addWidget(m_down);
    m_findNext = new QPushButton(QStringLiteral("查找下一个(&F)"), this);
    m_findNext->setDefault(true);
    m_findNext->setEnabled(false);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);

    auto *layout = new QGridLayout(this);
    layout->addWidget(label, 0, 0);
    layout->addWidget(m_text, 0, 1);
    layout->addWidget(m_findNext, 0, 2);
    auto *options = new QVBoxLayout;
    options->addWidget(m_wholeWord);
    options->addWidget(m_matchCase);
    layout->addLayout(options, 1, 0);
    layout->addWidget(direction, 1, 1);
    layout->addWidget(cancel, 1, 2, Qt::AlignTop);

    QObject::connect(m_text, &QLineEdit::textChanged, this,
                     [this](const QString &text) { m_findNext->setEnabled(!text.isEmpty()); });
    QObject::connect(m_findNext, &QPushButton::clicked, this, [this] { FindNextClicked(); });
    QObject::connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    QObject::connect(this, &QDialog::finished, this, [this] {
        if (OnClose)
            OnClose();
    });
}

TFindDialog::~TFindDialog() = default;

QString TFindDialog::FindText() const
{
    return m_text->text();
}

void TFindDialog::SetFindText(const QString &text)
{
    m_text->setText(text);
}

bool TFindDialog::Down() const
{
    return m_down->isChecked();
}

void TFindDialog::SetDown(bool down)
{
    (down ? m_down : m_up)->setChecked(true);
}

bool TFindDialog::MatchCase() const
{
    return m_matchCase->isChecked();
}

void TFindDialog::SetMatchCase(bool on)
{
    m_matchCase->setChecked(on);
}

bool TFindDialog::WholeWord() const
{
    return m_wholeWord->isChecked();
}

void TFindDialog::SetWholeWord(bool on)
{
    m_wholeWord->setChecked(on);
}

void TFindDialog::Execute()
{
    show();
    raise();
    activateWindow();
    m_text->setFocus(Qt::OtherFocusReason);
    m_text->selectAll();
}

void TFindDialog::FindNextClicked()
{
    if (OnFind)
        OnFind();
}
