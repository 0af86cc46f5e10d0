// The command-line help box (see CommandLineHelp.h).
#include "CommandLineHelp.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QIcon>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "filetypes/LanguageSetup.h"
#include "filetypes/ListTexts.h"

namespace {}  // namespace

// Builds the help as plain text from numbered texts in the current language and shows it in a box
// that blocks its caller until it is closed. Nothing is cached: the text is put together at each
// call, so the language has to be set up before the first lookup, which ShowCommandLineHelp does
// ahead of the title and the body.
QString CommandLineHelpText() {
    return ListText(1129) + QStringLiteral("\n\t") + ListText(1130) + QStringLiteral("\n\n") +
           QStringLiteral("\t/? ") + ListText(1131) + QStringLiteral("\n") +
           QStringLiteral("\t/s ") + ListText(1132) + QStringLiteral("\n") +
           QStringLiteral("\t/d ") + ListText(1133) + QStringLiteral("\n") +
           QStringLiteral("\t/e ") + ListText(1134) + QStringLiteral("\n\n") + ListText(1135) +
           QStringLiteral("\n") + QStringLiteral("\t1 sxgui /s keywords\n") +
           QStringLiteral("\t2 sxgui /s keywords /d D:\n") +
           QStringLiteral("\t3 sxgui /s keywords /d D: /e docx\n");
}

void ShowCommandLineHelp() {
    SetupLanguage();
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("CommandLineHelp"));
    dialog.setWindowTitle(ListText(1136));
    dialog.setWindowIcon(QIcon(QStringLiteral(":/ICO/Resources/cmd.png")));
    dialog.resize(600, 400);
    // Layout, browser and buttons get the dialog as parent, so its destructor frees them.
    auto* layout = new QVBoxLayout(&dialog);
    auto* browser = new QTextBrowser(&dialog);
    // Plain text keeps the tabs and line breaks that rich text would collapse.
    browser->setPlainText(CommandLineHelpText());
    layout->addWidget(browser);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    // Ends exec below when Ok is pressed.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    dialog.exec();
}
