// The entry point of the search history: the main window makes one with itself as
// the parent, calls AddRecord whenever a file has been opened in the preview and
// ShowHistory for its history action, and opens a preview on msgShowFile. The
// controller owns the history store (CDatabaseOperator) and the quick-history
// window (CQuickHistoryView, a child of the parent widget). All records are read
// once, on the first AddRecord or ShowHistory; later records reach the window one
// at a time. User-interface thread; signals are direct.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>
#include <memory>

#include "MyTrack/DatabaseOperator.h"

class CQuickHistoryView;
class QWidget;

class CHistoryController : public QObject {
    Q_OBJECT
public:
    explicit CHistoryController(QWidget* parent);
    ~CHistoryController() override;

    // Shows the quick-history window (in front, in its previous state).
    void ShowHistory();
    // Records a preview of the file name in folder path under searchWords; an equal
    // record of today makes way for it once the new one is stored. False when it
    // could not be stored or read back.
    bool AddRecord(const QString& searchWords, const QString& name, const QString& path);

    CQuickHistoryView* View() const;

signals:
    // The user asked to preview qstrFilePath again under qstrPattern; only ever a
    // file that exists.
    void msgShowFile(QString qstrFilePath, QString qstrPattern);

public slots:
    void delHistory(int iHistoryId);
    void delHistory(QVector<int> ids);

private:
    // Reads every record into the window once; true when they are in.
    bool LoadAll();

    QPointer<CQuickHistoryView> m_view;
    std::unique_ptr<CDatabaseOperator> m_db;
    HistoryRows m_rows;
    bool m_loaded = false;
};
