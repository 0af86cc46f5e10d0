// Looks a text up when it is used, so a language switch shows at the next use.
#include "filetypes/ListTexts.h"

#include "filetypes/Language.h"

QString ListText(int id) {
    CLanguage* language = CLanguage::Instance();
    return language ? language->GetText(QString::number(id)) : QString();
}
