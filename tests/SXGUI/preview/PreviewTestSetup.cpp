// Shared set-up of the preview tests; see the header.
#include "PreviewTestSetup.h"

#include <QTemporaryDir>
#include <chrono>

#include "TestLanguagePack.h"
#include "filetypes/Language.h"

namespace sxtest {

// Function-local statics are set up once per process, in order: the folder exists before the pack
// is written into it, and lasts until exit.
void UseTestLanguage(const QString& language) {
    static QTemporaryDir folder;
    static const bool written = WriteTestLanguagePack(folder.path());
    if (written && !CLanguage::Instance()) {
        CLanguage::CreateInstance(nullptr, QStringLiteral("English"), folder.path());
    }
    CLanguage::Instance()->SetLanguage(language);
}

bool FakeTextSource::GetFileText(qint64, QString& out, uint) {
    // Set before the lock, so another thread can see that a load has begun while this one still
    // waits.
    entered = true;
    std::unique_lock<std::mutex> lock(mutex);
    // The wait gives up the mutex, so Hold and Release can take it; with held false it returns at
    // once.
    released.wait_for(lock, std::chrono::minutes(1), [this] { return !held; });
    out = text;
    return !text.isEmpty();
}

void FakeTextSource::Hold() {
    std::lock_guard<std::mutex> lock(mutex);
    held = true;
}

void FakeTextSource::Release() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        held = false;
    }
    released.notify_all();
}

}  // namespace sxtest
