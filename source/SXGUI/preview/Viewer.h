// The interface through which a file viewer drives its text viewer. All
// operations run on the user-interface thread except Stop, which any thread may call.
#pragma once

#include <QList>
#include <QString>

#include "preview/FileElementInfo.h"

class QLabel;

class IViewer {
public:
    virtual ~IViewer() = default;
    virtual bool ShowFile(qint64 fileId, const QString& file, uint remoteLibraryId) = 0;
    virtual int Search(QList<CFileElementInfo::Hit>* hits, const QString& pattern,
                       int searchType) = 0;
    virtual int FindText(QList<CFileElementInfo::Hit>* hits, const QString& text, bool wholeWord,
                         bool caseSensitive, bool regex) = 0;
    virtual const QString& GetText() = 0;
    virtual void Clear() = 0;
    virtual void ClearFindMarks() = 0;
    virtual int GetCursorPosition() = 0;
    virtual QString GetSelectedText() = 0;
    virtual void SetCursorPosition(int position, int length) = 0;
    virtual QString GetTextAround(int position, int length) = 0;
    virtual void SetTheme(int style) = 0;
    virtual void SetShowLineNumbers(bool show) = 0;
    virtual bool Zoom(int step) = 0;
    virtual void SetWordWrap(int mode) = 0;
    virtual void PrevHit(QLabel* counter) = 0;
    virtual void NextHit(QLabel* counter) = 0;
    virtual void Stop() = 0;
};

#define IViewer_iid "IViewer"
Q_DECLARE_INTERFACE(IViewer, IViewer_iid)
