// A small program for the language set-up tests: sets the language up in a
// QApplication (the environment chooses the language) and prints the texts a
// standard button box shows, one "key=value" line each:
//   CANCEL=<Cancel button>   OK=<OK button>   LANGUAGE=<display name>   RTL=0|1
#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <cstdio>

#include "filetypes/Language.h"
#include "filetypes/LanguageSetup.h"
#include "settings/SettingAccess.h"

namespace {

void Print(const char* key, const QString& value) {
    std::printf("%s=%s\n", key, value.toUtf8().constData());
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    InitSettings();
    SetupLanguage();
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    Print("CANCEL", box.button(QDialogButtonBox::Cancel)->text());
    Print("OK", box.button(QDialogButtonBox::Ok)->text());
    QString language;
    CLanguage::Instance()->GetLanguage(language);
    Print("LANGUAGE", language);
    Print("RTL", CLanguage::Instance()->IsRightToLeft() ? "1" : "0");
    std::fflush(stdout);
    ReleaseSettings();
    return 0;
}
