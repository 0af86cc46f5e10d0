// Shared set-up of the window's widget tests (see WindowTestSetup.h).
#include "WindowTestSetup.h"

#include "TestEnvironment.h"
#include "TestLanguagePack.h"
#include "filetypes/Language.h"

namespace sxtest {

bool UseTestLanguagePack() {
    if (CLanguage::Instance() != nullptr) {
        return true;
    }
    const QString folder = MakeTempDir(QStringLiteral("language"));
    if (!WriteTestLanguagePack(folder)) {
        return false;
    }
    return CLanguage::CreateInstance(nullptr, QStringLiteral("English"), folder) &&
           CLanguage::Instance()->GetText("1166") == PackText(1166);
}

}  // namespace sxtest
