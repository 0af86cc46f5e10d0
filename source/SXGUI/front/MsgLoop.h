// The main window's relay object: the search manager's loading thread reaches the
// window only through it (message boxes, the question whether to start the index
// service) and takes the window's IUiCallBack from it.
//
// The window is the relay's parent and the receiver of its requests; it offers
// these slots, which the relay connects by signature when it is made:
//   onShowMsgBox(const qint32& textId, const bool& bForce)   queued
//   onCloseMsgBox(const qint32& textId)                      blocking queued
//   onDoTranslate(const QString& text)                       automatic
//   onAskForStartSrv() -> bool                               invoked by name, blocking
// A window without one of them simply does not get that request.
//
// Threads: made on the window's thread; any thread may call in. CloseMsgBox and
// AskForStartSrv block the caller until the window has handled them; called on the
// window's own thread they run directly instead of waiting for themselves.
#pragma once

#include <QObject>
#include <QString>

class IUiCallBack;

class CMsgLoop : public QObject {
    Q_OBJECT

public:
    CMsgLoop(QObject* parent, IUiCallBack* ui);

    IUiCallBack* GetUiCallBack() const { return m_pUiCallBack; }
    void ShowMsgBox(const qint32& textId, const bool& bForce);
    void CloseMsgBox(const qint32& textId);
    void DoTranslate(const QString& text);
    // The window's answer; false when it has no such slot.
    bool AskForStartSrv();

signals:
    void msgASearchFinish();
    void msgRowCount(const qint32& rowCount);
    void msgCloseMsgBox(const qint32& textId);
    void msgShowMsgBox(const qint32& textId, const bool& bForce);
    void msgDoTranslate(const QString& text);

private:
    void ConnectWindow();
    bool OnWindowThread() const;

    IUiCallBack* m_pUiCallBack;
};
