// The process-wide relay object: any component reaches the main window by emitting
// one of these signals on CSingleton<CMsgLoopGlobal>::Instance(); the window
// connects to each once while it builds its user interface, with itself as the
// context object so that emissions from other threads arrive queued. It holds no
// data. Made without a parent on first use; any thread may emit.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include "core/Singleton.h"

class CMsgLoopGlobal : public QObject, public CSingleton<CMsgLoopGlobal> {
    Q_OBJECT

public:
    CMsgLoopGlobal() = default;

signals:
    void msgSearch(const QString& text);
    void msgSearchNew(const QString& text);
    void msgSearchAppend(const QString& text);
    void msgSearchAppendNew(const QString& text);
    void msgSearchAppendExclude(const QString& text);
    void msgFilterByDir(const QString& folder);
    void msgReloadExts();
    void msgIndexChanged();
    void msgThemeChanged();
    // A message box: text nLangId with its placeholders filled from qslArg.
    void msgShowMsgBox(int nLangId, const QStringList& qslArg);
};
