// The OCR helper's JSON-RPC service "SXRpcServer.OCR" on the local socket of that
// name in the data root's "rpc" folder: IsInited, GetTextFromFile (pages of a PDF
// or one image, keyed "1", "2", ...) and Exit. Requests are served one at a time;
// the helper quits once it has been idle long enough with no client connected.
//
// Idle exit: every check interval (120 s) the helper quits when no recognition
// runs, no client is connected and more than the idle limit (900 s) has passed
// since the last recognition ended, or since the process started when none has
// ended yet. Test seams, read once per process (unset or not a positive number:
// the default): SX_OCR_IDLE_CHECK_MS, SX_OCR_IDLE_LIMIT_MS.
//
// What one PDF may cost (OcrLimits.h): a page cap, a time budget per page, and a
// bound on opening it (with its page count) and on rendering each page. Test
// seams, read once per process the same way: SX_OCR_MAX_PAGES,
// SX_OCR_PAGE_BUDGET_MS, SX_OCR_PDF_CALL_MS.
//
// Thread: the main thread only (the event loop, the server's sockets, the slots
// and the idle timer); a recognition runs inside the request that asked for it.
#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QTimer>
#include <QVariantMap>
#include <memory>

#include "QJsonRpcService.h"

class QJsonRpcLocalServer;

class CRpcServer : public QJsonRpcService {
    Q_OBJECT
    Q_CLASSINFO("serviceName", "SXRpcServer.OCR")
public:
    explicit CRpcServer(QObject* app);
    ~CRpcServer() override;

    // Listens on the service's socket (user-only). False, logged, when a live
    // helper already serves it or listening fails.
    bool startServer();

public Q_SLOTS:
    // True as soon as the service answers; the engine comes with the first image.
    bool IsInited();
    // Page number -> recognised text; empty when the file cannot be read.
    QVariantMap GetTextFromFile(const QString& filePath);
    // Leaves the event loop; the process ends with status 0.
    void Exit();

protected Q_SLOTS:
    // The idle check.
    void onFreeMemery();
    void autoSetTimeout(bool bIsPDF);
    // Recognises one encoded image under the request mutex.
    QString getTextFromData(const QByteArray& imageData);

private:
    // Quits the event loop, with a forced exit(0) should it still run 6 s later.
    void Quit();

    bool m_bBusy = false;
    QMutex m_requestMutex;
    qint64 m_nLastRecognized;     // ms since the epoch; the process start until one ends
    int m_nTimeout = 2147483647;  // ms; read by the PDF page loop
    QTimer* m_pIdleTimer;
    std::unique_ptr<QJsonRpcLocalServer> m_pLocalServer;
};
