/*
 * Shows message boxes, dialogs and file and colour choosers through one replaceable object, and
 * answers them from queues when a script stands in for the user. Callers reach the object through
 * CurrentPrompts, which falls back to a built-in one that opens Qt's dialogs. ButtonsOf turns the
 * type bits of the flags into an ordered button list, which both the real and the scripted message
 * box use. ScriptedPrompts puts itself in force when constructed, records what it is asked and
 * hands back the earlier object when destroyed.
 */
#include "platform/Prompts.h"

#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include "platform/WorkProgress.h"

namespace {
Prompts g_defaultPrompts;
// Borrowed, not owned; null means that g_defaultPrompts answers.
Prompts *g_prompts = nullptr;

struct ButtonSpec
{
    int Id;
    const char *Text; // UTF-8; the captions a Chinese desktop shows
    QMessageBox::ButtonRole Role;
};

// The order of each list matters: the default-button bits index into it, EscapeAnswer looks at its
// last entry, and an unscripted box answers its first. An unknown type gives a plain OK box.
QList<ButtonSpec> ButtonsOf(int flags)
{
    static const ButtonSpec ok{IDOK, "确定", QMessageBox::AcceptRole};
    static const ButtonSpec cancel{IDCANCEL, "取消", QMessageBox::RejectRole};
    static const ButtonSpec yes{IDYES, "是(&Y)", QMessageBox::YesRole};
    static const ButtonSpec no{IDNO, "否(&N)", QMessageBox::NoRole};
    static const ButtonSpec abort{IDABORT, "中止(&A)", QMessageBox::RejectRole};
    static const ButtonSpec retry{IDRETRY, "重试(&R)", QMessageBox::AcceptRole};
    static const ButtonSpec ignore{IDIGNORE, "忽略(&I)", QMessageBox::AcceptRole};
    switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {ok, cancel};
    case MB_ABORTRETRYIGNORE:
        return {abort, retry, ignore};
    case MB_YESNOCANCEL:
        return {yes, no, cancel};
    case MB_YESNO:
        return {yes, no};
    case MB_RETRYCANCEL:
        return {retry, cancel};
    default:
        return {ok};
    }
}

// The answer when the box is closed without a button (Escape, the title bar).
int EscapeAnswer(const QList<ButtonSpec> &buttons)
{
    for (const ButtonSpec &b : buttons)
        if (b.Id == IDCANCEL)
            return IDCANCEL;
    if (buttons.size() == 1)
        return buttons.first().Id;
    // Without a Cancel button, Yes/No closes as No and Abort/Retry/Ignore, whose last button is
    // Ignore, as Abort.
    return buttons.last().Id == IDNO ? IDNO : IDABORT;
}

QMessageBox::Icon IconOf(int flags)
{
    switch (flags & MB_ICONMASK) {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}
} // namespace

int Prompts::MessageBox(QWidget *owner, const QString &text, const QString &caption, int flags)
{
    QMessageBox box(IconOf(flags), caption, text, QMessageBox::NoButton, owner);
    const QList<ButtonSpec> specs = ButtonsOf(flags);
    QList<QPushButton *> buttons;
    for (const ButtonSpec &button : specs)
        buttons.append(box.addButton(QString::fromUtf8(button.Text), button.Role));
    // The default button is stored as an index in bits 8 to 11: MB_DEFBUTTON2, 0x0100, gives 1,
    // the second button. An index past the end, such as MB_DEFBUTTON3 on a Yes/No box, leaves the
    // choice to Qt.
    const int defaultIndex = (flags & MB_DEFMASK) >> 8;
    if (defaultIndex < buttons.size())
        box.setDefaultButton(buttons[defaultIndex]);
    const int escape = EscapeAnswer(specs);
    for (int i = 0; i < specs.size(); ++i)
        if (specs[i].Id == escape)
            box.setEscapeButton(buttons[i]);
    box.exec();
    // With custom buttons the result of exec() is no usable id, so the clicked button is looked
    // up. buttons and specs run in parallel, which makes the index valid for both.
    for (int i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i])
            return specs[i].Id;
    return escape;
}

int Prompts::ExecDialog(QDialog &dialog)
{
    // A named local, so that it lives until exec() returns; a temporary would be gone before the
    // dialog opened.
    TWorkProgress::TQuiet dialogsOwnWork;
    return dialog.exec();
}

QString Prompts::GetOpenFileName(QWidget *owner, const QString &title, const QString &filter)
{
    return QFileDialog::getOpenFileName(owner, title, QString(), filter);
}

QString Prompts::GetSaveFileName(QWidget *owner, const QString &title, const QString &filter,
                                 const QString &initialPath, bool confirmOverwrite)
{
    return QFileDialog::getSaveFileName(owner, title, initialPath, filter, nullptr,
                                        confirmOverwrite ? QFileDialog::Options() : QFileDialog::DontConfirmOverwrite);
}

bool Prompts::ChooseColor(QWidget *owner, TColor &color)
{
    const QColor chosen = QColorDialog::getColor(ToQColor(color), owner);
    // A cancelled chooser answers an invalid colour; the caller's colour then stays as it was.
    if (!chosen.isValid())
        return false;
    color = FromQColor(chosen);
    return true;
}

Prompts &CurrentPrompts()
{
    return g_prompts ? *g_prompts : g_defaultPrompts;
}

void SetPrompts(Prompts *prompts)
{
    g_prompts = prompts;
}

// Asks through CurrentPrompts, so a script can answer here too. Closing the box counts as No and
// keeps the file.
bool ConfirmReplaceFile(QWidget *owner, const QString &path)
{
    if (!QFileInfo::exists(path))
        return true;
    return CurrentPrompts().MessageBox(owner, QStringLiteral("文件 “%1”已经存在，是否要覆盖它？").arg(path),
                                       QStringLiteral("提示"), MB_YESNO | MB_ICONWARNING) == IDYES;
}

// The previous object is remembered before this one is installed, so nested instances unwind in
// turn when destroyed in reverse order.
ScriptedPrompts::ScriptedPrompts() : m_previous(g_prompts)
{
    SetPrompts(this);
}

ScriptedPrompts::~ScriptedPrompts()
{
    // If something else has been installed since, it stays in force.
    if (g_prompts == this)
        SetPrompts(m_previous);
}

// Takes the next queued answer, then a nonzero default, then the first button: with nothing
// scripted a Yes/No box answers IDYES. Answers are not checked against the buttons of the box.
int ScriptedPrompts::MessageBox(QWidget *, const QString &text, const QString &caption, int flags)
{
    m_calls.append({text, caption, flags});
    if (!m_answers.isEmpty())
        return m_answers.takeFirst();
    if (m_defaultAnswer != 0)
        return m_defaultAnswer;
    return ButtonsOf(flags).first().Id;
}

int ScriptedPrompts::ExecDialog(QDialog &dialog)
{
    m_dialogTitles.append(dialog.windowTitle());
    if (m_dialogScripts.isEmpty())
        return QDialog::Rejected;
    // Taken off the queue before it runs, so a dialog opened from within the script gets the next
    // one.
    const DialogScript script = m_dialogScripts.takeFirst();
    TWorkProgress::TQuiet dialogsOwnWork;
    // Clears a result left from earlier use, so that a script reading dialog.result() sees what
    // its own actions caused. The answer is the script's return value, not the dialog's result.
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    const int result = script(dialog);
    dialog.hide();
    return result;
}

QString ScriptedPrompts::GetOpenFileName(QWidget *, const QString &title, const QString &filter)
{
    m_fileCalls.append({title, filter, QString(), false});
    // Open and save choosers draw from the same queue, so names must be queued in the order the
    // choosers will appear.
    return m_fileNames.isEmpty() ? QString() : m_fileNames.takeFirst();
}

QString ScriptedPrompts::GetSaveFileName(QWidget *, const QString &title, const QString &filter,
                                         const QString &initialPath, bool confirmOverwrite)
{
    m_fileCalls.append({title, filter, initialPath, true, confirmOverwrite});
    return m_fileNames.isEmpty() ? QString() : m_fileNames.takeFirst();
}

bool ScriptedPrompts::ChooseColor(QWidget *, TColor &color)
{
    // Records the colour the chooser was opened on, before the answer overwrites it.
    m_colorCalls.append(color);
    if (m_colors.isEmpty())
        return false;
    color = m_colors.takeFirst();
    return true;
}

// Empties queues and records but leaves m_previous alone: the object stays installed and can still
// restore its predecessor.
void ScriptedPrompts::Reset()
{
    m_answers.clear();
    m_calls.clear();
    m_defaultAnswer = 0;
    m_dialogScripts.clear();
    m_dialogTitles.clear();
    m_fileNames.clear();
    m_fileCalls.clear();
    m_colors.clear();
    m_colorCalls.clear();
}
