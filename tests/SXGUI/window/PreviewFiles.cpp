// Files opened in the preview for window tests (see PreviewFiles.h).
#include "PreviewFiles.h"

#include <QVariant>
#include <QWidget>

#include "PreviewTestSetup.h"
#include "TestEnvironment.h"
#include "preview/FileViewerMgr.h"

namespace sxtest {

// Gives the preview a fake text source, then writes files, opens them and waits for their tabs,
// recognising a tab by its widget's "file" property.
PreviewFiles::PreviewFiles(CFileViewerMgr* preview)
    : m_preview(preview), m_source(std::make_shared<FakeTextSource>("alpha beta\ngamma\n")) {
    m_preview->SetTextSource(m_source);
}

bool PreviewFiles::Open(const QString& name) {
    if (!WriteFile(Path(name), "alpha beta\ngamma\n")) {
        return false;
    }
    m_preview->OpenFile(qHash(name), Path(name), QStringLiteral("alpha"), 2, false, 0);
    return WaitUntil([&] {
        // Both conditions are needed: a tab opened earlier may still be current and already
        // finished.
        return Shows(name) && m_preview->currentWidget()->property("isLoadFinish").toBool();
    });
}

bool PreviewFiles::Shows(const QString& name) const {
    return m_preview->currentWidget() != nullptr &&
           m_preview->currentWidget()->property("file").toString() == Path(name);
}

}  // namespace sxtest
