#pragma once

#include "platform/Color.h"

#include <QList>
#include <QString>

#include <functional>

class QDialog;
class QWidget;

// Flags and answers of the message box, with fixed values that callers
// are written against, so that code can keep combining them with "|".
enum : int {
    MB_OK = 0x0000,
    MB_OKCANCEL = 0x0001,
    MB_ABORTRETRYIGNORE = 0x0002,
    MB_YESNOCANCEL = 0x0003,
    MB_YESNO = 0x0004,
    MB_RETRYCANCEL = 0x0005,
    MB_TYPEMASK = 0x000F,

    MB_ICONERROR = 0x0010,
    MB_ICONQUESTION = 0x0020,
    MB_ICONWARNING = 0x0030,
    MB_ICONINFORMATION = 0x0040,
    MB_ICONMASK = 0x00F0,

    MB_DEFBUTTON1 = 0x0000,
    MB_DEFBUTTON2 = 0x0100,
    MB_DEFBUTTON3 = 0x0200,
    MB_DEFMASK = 0x0F00,
};

enum : int {
    IDOK = 1,
    IDCANCEL = 2,
    IDABORT = 3,
    IDRETRY = 4,
    IDIGNORE = 5,
    IDYES = 6,
    IDNO = 7,
};

// Every message box and modal question of the program goes through the
// current prompts object, so that tests can script the answers and read what
// the user would have been shown.
class Prompts
{
public:
    virtual ~Prompts() = default;

    // Shows a modal message box; answers one of the ID* values. Closing the
    // box without a button answers IDCANCEL where there is a Cancel button,
    // else IDNO for Yes/No boxes and IDOK for an OK box.
    virtual int MessageBox(QWidget *owner, const QString &text, const QString &caption, int flags);

    // Runs a prepared dialog modally; answers its result (QDialog::Accepted,
    // QDialog::Rejected or what the dialog's buttons set).
    virtual int ExecDialog(QDialog &dialog);

    // File choosers; filter is in Qt's form ("Text files (*.txt);;All files (*)").
    // An empty answer means the user cancelled. A caller that asks about
    // replacing an existing file itself turns the chooser's own question
    // off (confirmOverwrite).
    virtual QString GetOpenFileName(QWidget *owner, const QString &title, const QString &filter);
    virtual QString GetSaveFileName(QWidget *owner, const QString &title, const QString &filter,
                                    const QString &initialPath, bool confirmOverwrite = true);

    // The colour chooser, opened on color; false when cancelled.
    virtual bool ChooseColor(QWidget *owner, TColor &color);
};

// The prompts object in force; a QMessageBox-backed one unless replaced.
Prompts &CurrentPrompts();
// Replaces the prompts object (not owned); nullptr restores the default.
void SetPrompts(Prompts *prompts);

// Asks before an existing file is replaced, naming it: true when there is no
// such file or the user agrees. For callers that may add an extension to the
// chosen name, whose chooser therefore does not ask itself.
bool ConfirmReplaceFile(QWidget *owner, const QString &path);

// Test double: answers from a queue (then a default) and records every call.
class ScriptedPrompts : public Prompts
{
public:
    struct Call
    {
        QString Text;
        QString Caption;
        int Flags = 0;
    };

    // Installs itself as the current prompts for its lifetime.
    ScriptedPrompts();
    ~ScriptedPrompts() override;

    int MessageBox(QWidget *owner, const QString &text, const QString &caption, int flags) override;
    // Unscripted dialogs are never shown and answer QDialog::Rejected;
    // unscripted file and colour choosers answer "cancelled".
    int ExecDialog(QDialog &dialog) override;
    QString GetOpenFileName(QWidget *owner, const QString &title, const QString &filter) override;
    QString GetSaveFileName(QWidget *owner, const QString &title, const QString &filter,
                            const QString &initialPath, bool confirmOverwrite = true) override;
    bool ChooseColor(QWidget *owner, TColor &color) override;

    // A dialog script runs while the dialog shows (not modally): it may drive
    // the dialog's controls and answers the dialog's result.
    using DialogScript = std::function<int(QDialog &)>;
    void AnswerDialog(DialogScript script) { m_dialogScripts.append(std::move(script)); }
    // Queues the chosen file name; an empty name answers "cancelled".
    void AnswerFileName(const QString &path) { m_fileNames.append(path); }
    void AnswerColor(TColor color) { m_colors.append(color); }

    struct ChooserCall
    {
        QString Title;
        QString Filter;
        QString InitialPath;
        bool Save = false;
        // A save chooser asks itself before it names an existing file.
        bool ConfirmOverwrite = false;
    };
    const QList<ChooserCall> &FileCalls() const { return m_fileCalls; }
    // Window titles of the dialogs run, in order.
    const QList<QString> &DialogTitles() const { return m_dialogTitles; }
    // The colours the colour chooser was opened on.
    const QList<TColor> &ColorCalls() const { return m_colorCalls; }

    // Queues the answer for the next unanswered message box.
    void Answer(int id) { m_answers.append(id); }
    // Answer once the queue is empty; 0 means "the box's first button" (IDOK,
    // IDYES, IDABORT or IDRETRY by its button set).
    void SetDefaultAnswer(int id) { m_defaultAnswer = id; }

    const QList<Call> &Calls() const { return m_calls; }
    int CallCount() const { return int(m_calls.size()); }
    const Call &LastCall() const { return m_calls.last(); }
    int PendingAnswers() const { return int(m_answers.size()); }
    void Reset();

private:
    QList<int> m_answers;
    QList<Call> m_calls;
    QList<DialogScript> m_dialogScripts;
    QList<QString> m_dialogTitles;
    QList<QString> m_fileNames;
    QList<ChooserCall> m_fileCalls;
    QList<TColor> m_colors;
    QList<TColor> m_colorCalls;
    int m_defaultAnswer = 0;
    Prompts *m_previous = nullptr;
};
