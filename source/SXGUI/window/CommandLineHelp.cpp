// The command-line help box (see CommandLineHelp.h).
#include "CommandLineHelp.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QIcon>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "filetypes/Language.h"
#include "filetypes/LanguageSetup.h"

namespace {

QString Text(int id) {
    CLanguage* language = CLanguage::Instance();
    return language ? language->GetText(QString::number(id)) : QString();
}

}  // namespace

QString CommandLineHelpText() {
    return Text(1129) + QStringLiteral("\n\t") + Text(1130) + QStringLiteral("\n\n") +
           QStringLiteral("\t/? ") + Text(1131) + QStringLiteral("\n") + QStringLiteral("\t/s ") +
           Text(1132) + QStringLiteral("\n") + QStringLiteral("\t/d ") + Text(1133) +
           QStringLiteral("\n") + QStringLiteral("\t/e ") + Text(1134) + QStringLiteral("\n\n") +
           Text(1135) + QStringLiteral("\n") + QStringLiteral("\t1 sxgui /s keywords\n") +
           QStringLiteral("\t2 sxgui /s keywords /d D:\n") +
           QStringLiteral("\t3 sxgui /s keywords /d D: /e docx\n");
}

void ShowCommandLineHelp() {
    SetupLanguage();
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("CommandLineHelp"));
    dialog.setWindowTitle(Text(1136));
    dialog.setWindowIcon(QIcon(QStringLiteral(":/ICO/Resources/cmd.png")));
    dialog.resize(600, 400);
    auto* layout = new QVBoxLayout(&dialog);
    auto* browser = new QTextBrowser(&dialog);
    browser->setPlainText(CommandLineHelpText());
    layout->addWidget(browser);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    dialog.exec();
}
