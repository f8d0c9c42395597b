/*
 * Edits a list of strings as plain text, one string to a line. SetLines joins the strings into the
 * memo and GetLines splits them again; the count label and saving also go through GetLines, so
 * they agree on what a line is. Loading decodes a file's bytes into the memo, whose change signal
 * refreshes the count. Saving runs the other way, choosing an encoding that keeps the text whole,
 * and its chooser starts from the path loaded last.
 */
#include "inspector/ItemsEdit.h"

#include "platform/fonts/DialogFont.h"
#include "platform/text/AnsiText.h"
#include "platform/Exception.h"
#include "platform/Prompts.h"

#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QStringDecoder>

namespace {

// Item lists are short; a larger file is not a list of items.
constexpr qint64 MaxTextFile = 16 * 1024 * 1024;

// Text files of these machines are code page 936; UTF-8 files (with or
// without a byte-order mark) are read as such.
QString DecodeText(const QByteArray &bytes)
{
    // The mark's three bytes are cut off, or they would become the first character of the first
    // line.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    // Bytes that break the rules of UTF-8 raise the decoder's error flag, and only then is the
    // code page used. Plain ASCII passes here unchanged.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return FromAnsi(bytes);
}

// Code page 936 when it holds every character, else UTF-8 with its mark, so
// that no character is lost.
QByteArray EncodeText(const QString &text)
{
    // The round trip is the test: a character that the code page lacks comes back different, so
    // the comparison fails.
    const QByteArray ansi = ToAnsi(text);
    if (FromAnsi(ansi) == text)
        return ansi;
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

void ShowFileError(QWidget *owner, const QString &path)
{
    // The exception is built for its message alone and is not thrown; loading and saving both
    // report through it.
    CurrentPrompts().MessageBox(owner, EFOpenError(path).Message(), QStringLiteral("提示"), MB_OK | MB_ICONERROR);
}

QPushButton *Button(QWidget *parent, const QString &caption, const QRect &geometry)
{
    auto *button = new QPushButton(caption, parent);
    button->setGeometry(geometry);
    return button;
}

} // namespace

TItemEditForm::TItemEditForm(QWidget *parent) : QDialog(parent)
{
    setFixedSize(430, 278);
    auto *bevel = new QFrame(this);
    bevel->setFrameStyle(QFrame::Box | QFrame::Sunken);
    bevel->setGeometry(8, 8, 414, 229);
    LineCount = new QLabel(this);
    LineCount->setGeometry(16, 12, 169, 14);
    LoadBtn = Button(this, QStringLiteral("打开..."), QRect(8, 245, 75, 25));
    SaveBtn = Button(this, QStringLiteral("保存..."), QRect(89, 245, 75, 25));
    OKBtn = Button(this, QStringLiteral("确定"), QRect(185, 245, 75, 25));
    CancelBtn = Button(this, QStringLiteral("取消"), QRect(266, 245, 75, 25));
    HelpBtn = Button(this, QStringLiteral("帮助"), QRect(347, 245, 75, 25));
    OKBtn->setDefault(true);
    m_singleLine = QStringLiteral("行").left(15);
    m_multipleLines = QStringLiteral("行").left(15);

    Memo = new QPlainTextEdit(this);
    Memo->setGeometry(16, 28, 397, 201);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->installEventFilter(this);
    connect(Memo, &QPlainTextEdit::textChanged, this, [this] { UpdateLineCount(); });
    connect(LoadBtn, &QPushButton::clicked, this, [this] { LoadClick(); });
    connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveClick(); });
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // There is no help file to ask; the button stays for the layout's sake.
    HelpBtn->setEnabled(false);

    // The new memo has sent no change signal yet, so the first count, 0, is written here.
    UpdateLineCount();
    ApplyDialogFont(*this, DialogFont(QStringLiteral("Tahoma"), QStringLiteral("8")));
}

TItemEditForm::~TItemEditForm() = default;

QString TItemEditForm::FileFilter()
{
    return QStringLiteral("Text files (*.TXT *.txt);;Config files (*.SYS *.INI *.sys *.ini);;"
                          "Batch files (*.BAT *.bat);;All files (*)");
}

QStringList TItemEditForm::GetLines() const
{
    // Splitting an empty text would give one empty string, so it is answered with an empty list
    // first. Only one final break is dropped: "a\nb\n" gives two lines, while "a\n\n" gives "a"
    // and an empty line.
    QString text = Memo->toPlainText();
    if (text.isEmpty())
        return {};
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text.split(u'\n');
}

void TItemEditForm::SetLines(const QStringList &lines)
{
    Memo->setPlainText(lines.join(u'\n'));
}

int TItemEditForm::ShowModal()
{
    return CurrentPrompts().ExecDialog(*this);
}

void TItemEditForm::UpdateLineCount()
{
    const qsizetype count = GetLines().size();
    LineCount->setText(QStringLiteral("%1 %2").arg(count).arg(count == 1 ? m_singleLine : m_multipleLines));
}

void TItemEditForm::LoadClick()
{
    const QString path = CurrentPrompts().GetOpenFileName(this, LoadBtn->text(), FileFilter());
    if (path.isEmpty())
        return;
    QFile file(path);
    // Exactly 16 MiB still loads. A refusal leaves both the memo and m_lastOpened as they were.
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxTextFile) {
        ShowFileError(this, path);
        return;
    }
    m_lastOpened = path;
    QString text = DecodeText(file.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Memo->setPlainText(text);
}

void TItemEditForm::SaveClick()
{
    // The name may still gain its extension: the editor asks about the name
    // it writes.
    QString path = CurrentPrompts().GetSaveFileName(this, SaveBtn->text(), FileFilter(), m_lastOpened, false);
    if (path.isEmpty())
        return;
    // "list" becomes "list.TXT", while "setup.ini" keeps its name. This comes before the question
    // about replacing, which must name the file really written.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".TXT");
    if (!ConfirmReplaceFile(this, path))
        return;
    // Each line gets its break, the last one included; GetLines drops that final break after a
    // reload. An empty list writes an empty file.
    QString text;
    for (const QString &line : GetLines())
        text += line + QStringLiteral("\r\n");
    const QByteArray bytes = EncodeText(text);
    // QSaveFile puts the new content in place only at commit, and a failed open or short write
    // ends the chain before that, so an existing file keeps its old content.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        ShowFileError(this, path);
}

bool TItemEditForm::eventFilter(QObject *watched, QEvent *event)
{
    // Escape in the memo acts as a click on Cancel. Returning true ends the key there, so neither
    // the memo nor the dialog handles it again.
    if (watched == Memo && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        CancelBtn->click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
