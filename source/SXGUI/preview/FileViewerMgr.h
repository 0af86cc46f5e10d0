// The preview area: a tab for each opened search result (a CFileViewer each) and
// the welcome tab while none is open. Re-selects a tab that already shows the same
// result, keeps one tab in single-viewer mode, hands the preview settings to the
// current tab, answers the window's questions about it, and offers the tab bar's
// menu, middle-click closing and Ctrl+wheel zoom.
//
// Closing a tab whose viewer still loads removes the tab at once and stops the
// viewer; the viewer stays a hidden child of this manager until its load has
// ended and then deletes itself (CFileViewer::DeleteWhenLoaded), so nothing is
// deleted under a running load. No thread is involved. When the manager goes
// first, its still-loading viewers are let go (no parent) and end the same way.
//
// User-interface thread.
#pragma once

#include <QMetaType>
#include <QString>
#include <QTabWidget>
#include <memory>

class CFileViewer;
class CMsgLoop;
class ITextSource;
class QMenu;

class CFileViewerMgr : public QTabWidget {
    Q_OBJECT

public:
    // What an open tab shows; viewer serves as an identity only.
    struct ViewerInfo {
        QWidget* viewer = nullptr;
        bool cua = false;
        int searchType = 0;
        QString pattern;
        qint64 fileId = 0;
        QString file;
        uint remoteLibraryId = 0;
    };

    CFileViewerMgr(QWidget* parent, CMsgLoop* msgLoop);
    ~CFileViewerMgr() override;

    // Tests hand in their own text source; the search manager otherwise.
    void SetTextSource(std::shared_ptr<ITextSource> source);

    void OpenFile(qint64 fileId, const QString& file, const QString& pattern, int searchType,
                  bool cua, uint remoteLibraryId);
    ViewerInfo GetViewerInfo();
    bool ShowViewer(QWidget* viewer, int position);
    int GetCursorPosition();
    void SetCursorPosition(int position);
    QString GetSelectedText();
    void SetTheme(int style);
    void SetShowLineNumbers(bool show);
    void SetWordWrap(int mode);
    void SetShowTextSnippet(bool show);
    void SetSingleViewer(bool single);
    bool Zoom(int step);
    void safeRemove(int index);

    // The tab bar's menu for the tab at index (the caller owns it); null for none.
    QMenu* TabMenu(int index);

public Q_SLOTS:
    void onCloseViewer(int index);
    void onCursorPosChanged() {}
    void onShowTabbarContextMenu(const QPoint& point);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    CFileViewer* ViewerAt(int index) const;
    CFileViewer* CurrentFileViewer() const;
    int FindTab(qint64 fileId, const QString& pattern, int searchType, bool cua,
                uint remoteLibraryId) const;
    CFileViewer* NewViewer(qint64 fileId, const QString& file, const QString& pattern,
                           int searchType, bool cua, uint remoteLibraryId);
    void ApplySettings(int index);
    void ShowWelcome();
    void RemoveAllBut(QWidget* kept);
    void CloseAll();
    void AddFileEntries(QMenu* menu, const QString& path);

    int stretchPercent = 68;
    int zoom = 0;
    int theme = -1;
    int wordWrap = -1;
    bool showLineNumbers = false;
    // Before the window's saved state arrives: the lower pane shows, tabs are many.
    bool showTextSnippet = true;
    bool singleViewer = false;
    CMsgLoop* msgLoop = nullptr;
    CFileViewer* welcome = nullptr;
    std::shared_ptr<ITextSource> source;
};

Q_DECLARE_METATYPE(CFileViewerMgr::ViewerInfo)
