// Runs one command line with administrator rights: through "sudo -k -S -p <prompt>"
// (found on PATH) for a user in the group "sudo" or "wheel", directly when the
// program already runs as root. Whenever sudo asks for the password, a dialog of
// our own asks the user (at most m_nMaxTryCount times; the next prompt ends the
// command) and the answer goes to sudo's standard input.
//
// Only sudo's own prompt is answered: the prompt is the marker "sx.UserPasswd"
// followed by a random word of this run, which the command cannot know, and it is
// looked for only while sudo runs between us and the command and the command has
// printed nothing before any prompt (sudo set up without a password). The password
// lives in local strings only and is never logged, stored or shown; the log gets
// "cmd input: " with the caller's command line and the command's output.
//
// Exec is true only when the command ran to its end with exit code 0 within 30 s
// of its own run time (the time the user spends in the dialog does not count).
// Cancel, an empty password, a sixth prompt, a kill and a non-zero exit are false.
// One object serves one command. User-interface thread: the waits serve events,
// so the dialog runs nested in them.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

class QEventLoop;

class CSudo : public QObject {
    Q_OBJECT
public:
    explicit CSudo(QObject* parent = nullptr);
    // Ends a command that still runs.
    ~CSudo() override;
    CSudo(const CSudo&) = delete;
    CSudo& operator=(const CSudo&) = delete;

    // Runs cmdline (program first) with administrator rights; see above.
    bool Exec(const QStringList& cmdline);
    // Whether the user belongs to the group "sudo" or "wheel" (exact names, from the
    // process's group list and the group database).
    static bool IsUserInSudoGroup();

protected slots:
    // The password dialog; true when it was accepted with a password.
    bool getSudoPasswd(QString& qstrPasswd);
    // Hands the password to sudo (UTF-8 and a line feed).
    void providePassword(QString password);

private:
    void onOutput();
    void onStateChanged(QProcess::ProcessState state);
    void AnswerPrompt();
    bool WaitForEnd();
    void Stop();

    int m_nTryCount = 0;
    int m_nMaxTryCount = 5;
    QProcess* m_pProcess;
    QString m_qstrPrompt;          // the marker and this run's random word
    bool m_bThroughSudo = false;   // sudo stands between us and the command
    bool m_bCommandSpoke = false;  // the command printed before any prompt
    bool m_bStopped = false;       // we ended the command (cancel, limit, sixth prompt)
    QByteArray m_pending;          // output since the last prompt, to find a split one
    QTimer m_runLimit;             // the command's own run time
    QEventLoop* m_pLoop = nullptr;
};
