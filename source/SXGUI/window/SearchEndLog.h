// One log line at the end of every window search: its row count and elapsed time
// as the search manager counted them ("Search ended with N hits in T ms."), so a
// log shows what each search found without the pattern a user typed. The window's
// status 0 marks the end (every search ends with it, also a failed one; the end of
// a search a newer one replaced is not logged). Main
// thread: the window's queued status signal reaches it there.
#pragma once

#include <QObject>

class CSearchMgr;
class CSXGUI;

class CSearchEndLog : public QObject {
    Q_OBJECT
public:
    // Follows window's status signal; owned by the window.
    CSearchEndLog(CSXGUI* window, CSearchMgr* searchMgr);

private slots:
    void onSetStatus(const quint32& status);

private:
    CSearchMgr* m_pSearchMgr;
};
