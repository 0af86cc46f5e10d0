// Files for the window tests that open results in the preview: each is written to
// a folder of the test's own and opened in the preview tabs from a fake text
// source, and the test waits until its tab has loaded. Test thread only.
#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

class CFileViewerMgr;

namespace sxtest {

class FakeTextSource;

class PreviewFiles {
public:
    // The preview reads every text from a fake source from now on.
    explicit PreviewFiles(CFileViewerMgr* preview);

    QString Path(const QString& name) const { return m_folder.filePath(name); }
    // Opens name (pattern "alpha", type 2) and waits until its tab has loaded.
    bool Open(const QString& name);
    // Whether the current tab shows name.
    bool Shows(const QString& name) const;

private:
    CFileViewerMgr* m_preview;
    QTemporaryDir m_folder;
    std::shared_ptr<FakeTextSource> m_source;
};

}  // namespace sxtest
