// sxsudo_probe: runs one command line through CSudo the way the main window does,
// as whichever user starts it (the tests start it as an unprivileged user), and
// plays the user at the password dialog.
//   sxsudo_probe ANSWERS COMMAND...
// ANSWERS is a comma-separated list, one entry per password dialog in order:
// "pw=<password>" types it and presses OK, "cancel" presses Cancel, and
// "slow=<ms>:<entry>" waits that long first. Message boxes are accepted.
// Reports on standard output, beside CSudo's own log lines:
//   PROBE-DIALOG <label>         each password dialog's label
//   PROBE-BOX <title>|<text>     each message box
//   PROBE-RESULT <0|1>           what Exec returned
// The log file goes to $XDG_DATA_HOME/log/. The catalogue is "English" from
// $SX_LANGUAGE_DIR. Main thread.
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

#include "desktop/SudoLinux.h"
#include "filetypes/Language.h"
#include "log/Logger.h"

namespace {

void Report(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// Plays one entry of ANSWERS on the open password dialog.
void Answer(QDialog* dialog, QString entry) {
    if (entry.startsWith(QLatin1String("slow="))) {
        const int colon = entry.indexOf(QLatin1Char(':'));
        const int delay = entry.mid(5, colon - 5).toInt();
        const QString rest = entry.mid(colon + 1);
        QTimer::singleShot(delay, dialog, [dialog, rest] { Answer(dialog, rest); });
        return;
    }
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    if (entry.startsWith(QLatin1String("pw="))) {
        dialog->findChild<QLineEdit*>()->setText(entry.mid(3));
        buttons->button(QDialogButtonBox::Ok)->click();
    } else {
        buttons->button(QDialogButtonBox::Cancel)->click();
    }
}

class CPlayer : public QObject {
public:
    explicit CPlayer(const QStringList& answers) : m_answers(answers) {
        connect(&m_timer, &QTimer::timeout, this, [this] { Look(); });
        m_timer.start(10);
    }

private:
    void Look() {
        // A new box may reuse the address of the last one: mark what was answered.
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal->property("probeAnswered").toBool()) {
            return;
        }
        modal->setProperty("probeAnswered", true);
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            Report(QStringLiteral("PROBE-BOX %1|%2").arg(box->windowTitle(), box->text()));
            box->accept();
        } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            Report(QStringLiteral("PROBE-DIALOG ") + dialog->findChild<QLabel*>()->text());
            Answer(dialog, m_answers.isEmpty() ? QStringLiteral("cancel") : m_answers.takeFirst());
        }
    }

    QStringList m_answers;
    QTimer m_timer;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() < 3) {
        std::fputs("usage: sxsudo_probe ANSWERS COMMAND...\n", stderr);
        return 2;
    }
    InitLogger((qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/log/")).toStdString());
    CLanguage::CreateInstance(&application, QStringLiteral("English"),
                              qEnvironmentVariable("SX_LANGUAGE_DIR"));
    CPlayer player(arguments.at(1).split(QLatin1Char(','), Qt::SkipEmptyParts));
    CSudo sudo;
    const bool result = sudo.Exec(arguments.mid(2));
    Report(QStringLiteral("PROBE-RESULT %1").arg(result ? 1 : 0));
    return 0;
}
