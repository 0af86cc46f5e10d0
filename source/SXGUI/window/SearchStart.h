// Starts the main window's searches: the one search of the window (what the search
// button, Return and Enter, the relays, the local JSON-RPC service and the command
// line all end in), the searches given from outside (a folder, all options, an
// appended or excluded word) and searches in a new window.
//
// A search reads the four input boxes and the type, cleans the pattern for its
// type (CSearchPattern; the user is told what was removed or why nothing runs),
// skips a search that only repeats the one on screen (same pattern, folder, name,
// extensions, type, library and inverse option, while the index is not being
// updated and has not changed), cancels and clears the shown one and hands the new
// one to the search manager; rows and the end come back through IUiCallBack.
//
// The window's search state lives in the window (its m_qstrLast* and flags); this
// class is its friend and works on it. Main thread.
#pragma once

#include <QString>

class CSXGUI;
struct SearchRequest;

class CSearchStart {
public:
    explicit CSearchStart(CSXGUI& window) : m_window(window) {}

    // The window's search; re-entry (from a message box's event loop) does nothing.
    void Search();
    void InFolder(const QString& path);
    void WithOptions(const QString& pattern, const QString& dir, const QString& name,
                     const QString& exts, int searchType);
    void Append(const QString& word);
    void AppendExclude(const QString& word);
    void SearchNew(const QString& pattern);
    void AppendNew(const QString& word);

    // The window's title while a pattern is on screen: pattern, then program title.
    static QString Title(const QString& pattern, const QString& programTitle);

private:
    void Run();
    // Reads and cleans the inputs; false when nothing is to be searched.
    bool ReadRequest(SearchRequest& request);
    bool IsRepeat(const SearchRequest& request) const;
    void Dispatch(const SearchRequest& request);
    void AfterDispatch(const SearchRequest& request);
    void ShowFilterPanel();
    // Brings the window up and reports where the search came from.
    void Finish(const char* from);

    CSXGUI& m_window;
};
