// The search program's handle on one volume's index: the search manager makes one
// per indexed volume, loads it, flushes it when the index service reports changes,
// starts and cancels searches on it and closes it before dropping it. Every
// operation forwards to CSearchPrivate (SearchPrivate.h), which the handle shares;
// the private object dies with the last reference.
//
// Threads: see SearchPrivate.h; Init runs on a thread of its own.
#pragma once

#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include "search/SearchCallBack.h"
#include "search/SearchHit.h"

class CSearchPrivate;

class CSearch : public QObject {
public:
    // Nothing is opened; callback receives only OnIndexStatus.
    CSearch(const QString& drive, const QString& indexDir, ISearchCallBack* callback);
    ~CSearch() override;

    // Creates the word segmentation objects in the background so that the first
    // search does not pay for them: the ICU set-up always, the Chinese segmenter
    // under a system locale whose name starts with "zh". Returns true.
    static bool Init();

    // Opens the index database; false when it is missing or cannot be read (then
    // discard the object).
    bool Load();
    // Reopens the main connection so the index service's newest writes are seen.
    bool Flush();
    // Stops every search and closes the main connection.
    void Close();
    QString GetIndexFile() const;
    QString GetDrive() const;

    // Starts this volume's search for one request; callback receives its results
    // (see SearchCallBack.h). folders, names and exts are ";"-separated lists
    // ("*" or "*.*" for everything); invert selects the documents that do not match.
    void Search(const QString& pattern, const QString& folders, const QString& names,
                const QString& exts, int searchType, bool invert, ISearchCallBack* callback);
    // Stops the volume's search of that request; never waits.
    void Cancel(qint64 searchId);
    // Stops every search of the volume and empties the trash of finished ones.
    void CancelAll();

    // The merge hand-shake with the index service (see SearchPrivate.h).
    bool TryMergeIdx();
    bool FinishMergeIdx();

    // What the volume knows of a result file (see FileRecordCache.h). reload lets
    // a getter read the index once more when the id is not cached yet; full asks
    // for the whole path rather than an archive member's path inside its archive.
    bool GetFilePath(const qint64& fileId, QString& path, bool reload, bool full);
    bool GetContainer(const qint64& fileId, qint64& containerId, QString& containerPath,
                      bool reload, bool full);
    bool GetFileSize(const qint64& fileId, qint64& size, bool reload);
    bool GetModifyTime(const qint64& fileId, qint64& time, bool reload);
    bool GetArchiveIndex(const qint64& fileId, int& index);

    // The index's format version, 0 when it cannot be read.
    int GetIndexVersion();
    // The document's stored text without its first line (its base name). Gives up
    // (false) at once while the index is busy.
    bool GetFileText(const qint64& fileId, QString& text);
    // A snippet of the document around the hits of pattern; true when not empty.
    bool GetSnippet(const qint64& fileId, const QString& pattern, int searchType, QString& snippet);

    // The programming interface (see SearchPrivate.h): each waits for its work in a
    // nested event loop on the calling thread, which keeps serving events. status,
    // when given, receives 0 or kSearchSyntaxError (the pattern has no expression).
    int GetSearchResultCountV3(const QString& pattern, const QString& filterDir,
                               const QString& filterExt, const qint64& lastModifyBegin,
                               const qint64& lastModifyEnd, int* status = nullptr);
    int GetSearchResultV3(QVariantList& rows, const QString& pattern, const QString& filterDir,
                          const QString& filterExt, const int& limit, const int& offset,
                          const int& order, const qint64& lastModifyBegin,
                          const qint64& lastModifyEnd, int* status = nullptr);
    void GetSnippetV3(QString& snippet, const qint64& fileId, const QString& pattern,
                      int* status = nullptr);
    void FragmentSearchV3(QStringList& fragments, const qint64& fileId, const QString& pattern,
                          int mode, int maxCount, int* status = nullptr);

    // The shared private object, for the engine's other tasks.
    const QSharedPointer<CSearchPrivate>& Private() const { return m_private; }

private:
    QSharedPointer<CSearchPrivate> m_private;
};
