// Shared set-up of the preview tests: the test language pack as the process's
// language (texts show as their ids), a text source that a test fills and can
// hold.
#pragma once

#include <QString>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "preview/TextSource.h"

namespace sxtest {

// Creates the language instance on the test pack once; switches to language.
void UseTestLanguage(const QString& language = QStringLiteral("English"));

// A text source with one text for every file; Hold makes GetFileText wait (at
// most a minute) until Release.
class FakeTextSource : public ITextSource {
public:
    explicit FakeTextSource(QString text = QString()) : text(std::move(text)) {}

    bool GetFileText(qint64 fileId, QString& out, uint remoteLibraryId) override;
    bool IsInContainer(qint64, uint) override { return inContainer; }
    QString RootContainerPath(qint64) override { return rootPath; }

    void Hold();
    void Release();

    QString text;
    bool inContainer = false;
    QString rootPath;
    std::atomic<bool> entered{false};

private:
    std::mutex mutex;
    std::condition_variable released;
    bool held = false;
};

}  // namespace sxtest
