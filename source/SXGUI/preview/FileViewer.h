// One tab of the preview area: one opened search result. The text viewer with a
// find bar under it and, below a splitter, the lower-pane tabs (the hits of the
// pattern and of each find, the word density, and for a picture the picture
// first); a hidden attribute pane. Built with the welcome flag it is the welcome
// tab: the text viewer alone.
//
// Lifetime: every load (the manager's ShowFile, a lower pane's first load) is
// counted between BeginLoad and EndLoad; "isLoadFinish" is true while none runs.
// Nothing may delete the viewer while one runs: a load's frames sit in nested
// event loops under which a deletion would pull the object away. The owner asks
// for the deletion with DeleteWhenLoaded, which deletes later at once when no load
// runs, otherwise as soon as the last load has ended. Stop makes running loads end
// early and turns the viewer passive for good.
//
// User-interface thread, except Stop and IsLoadFinished (any thread: the flags
// behind them are atomic) and the panes' loadFinish, which any thread may emit.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <atomic>
#include <memory>

#include "preview/FindHost.h"

class CFileAttribute;
class CFileImageView;
class CFileSearchResults;
class CFileWordDensity;
class CMsgLoop;
class CTextViewer;
class ITextSource;
class IViewer;
class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTabWidget;

// The setting that holds the preview's word-wrap mode (0 none, 1 at the width).
inline constexpr char kSettingWordWrap[] = "PreviewWordWrap";

class CFileViewer : public QWidget, public IFindHost {
    Q_OBJECT

public:
    CFileViewer(QWidget* parent, CMsgLoop* msgLoop, int stretchPercent, bool isWelcome);
    ~CFileViewer() override;

    // Tests hand in their own text source; the search manager otherwise.
    void SetTextSource(std::shared_ptr<ITextSource> source);

    bool ShowFile(qint64 fileId, const QString& file, const QString& pattern, int searchType,
                  bool cua, uint remoteLibraryId, int zoom);
    bool Zoom(int zoom);
    void SetTheme(int style);
    void SetShowLineNumbers(bool show);
    void SetWordWrap(int mode);
    void SetShowTextSnippet(bool show);
    int GetCursorPosition();
    QString GetSelectedText();
    void SetCursorPosition(int position);
    void Stop();
    void FindInFile(const QString& word) override;

    // Load bookkeeping, see the top of the file.
    void BeginLoad();
    void EndLoad();
    bool IsLoadFinished() const { return loads.load() == 0; }
    void DeleteWhenLoaded();

Q_SIGNALS:
    void msgLoadFile(const QString& qstrFile);
    void msgLoadText(const QString& qstrText);
    void msgCursorPosChanged();
    void msgSplitterStretchFactorChanged(int New);

public Q_SLOTS:
    void onFindEditFinish();
    void onTypeFindChange(bool checked);

private Q_SLOTS:
    void onPrev();
    void onNext();
    void onFindMarks();
    void onCursorPosChanged();
    void onMoreInfoChanged(int nTab);
    void onShowCursor(bool bIsRaw, int posStart, int posEnd);

protected:
    // Runs the find bar's search; message asks for a box when nothing is found.
    virtual void RunFind(bool message);

private:
    QWidget* BuildUpperPart(CMsgLoop* msgLoop);
    QWidget* BuildFindBar();
    QAction* AddFindOption(QWidget* bar, const QString& label, int toolTip);
    QWidget* BuildLowerPart();
    void BuildSplitter(QWidget* upper, QWidget* lower, int stretchPercent, bool isWelcome);
    void Connect();
    void ShowPicture(qint64 showFileId, const QString& showFile);
    void MarkPattern();
    void WarnMissing();
    void onSplitterMoved();
    void onPaneLoadFinish();

    int hitCount = 0;
    int searchType = 0;
    uint remoteLibraryId = 0;
    bool cua = false;
    qint64 fileId = 0;
    QString file;
    QString pattern;
    std::atomic<bool> alive{true};
    IViewer* viewer = nullptr;
    CTextViewer* textViewer = nullptr;
    int theme = -1;
    int wordWrap = -1;
    bool showLineNumbers = false;
    bool showTextSnippet = true;
    QPushButton* prevButton = nullptr;
    QPushButton* nextButton = nullptr;
    QLabel* hitCounter = nullptr;
    QAction* matchCase = nullptr;
    QAction* wholeWords = nullptr;
    QAction* regularExpression = nullptr;
    QString findText;
    QWidget* lowerPane = nullptr;
    QTabWidget* lowerTabs = nullptr;
    CFileWordDensity* wordDensity = nullptr;
    CFileSearchResults* searchResults = nullptr;
    CFileAttribute* attribute = nullptr;
    QLineEdit* findEdit = nullptr;
    QSplitter* splitter = nullptr;
    // The picture view while its LoadImage runs, so Stop can reach it.
    QPointer<CFileImageView> loadingPicture;
    // Loads running; see the top of the file.
    std::atomic<int> loads{0};
    std::shared_ptr<ITextSource> source;
    bool deleteWhenLoaded = false;
};
