// The folder scan of the file-type manager: walks a folder (files only, no
// symbolic links, hidden entries left out), proposes every type not listed of
// which a file yields text, and widens the rules of listed types so that the
// folder is indexed. Folders are compared on whole path components: a type-1
// rule listing the folder or an ancestor already covers it; a type-2 rule loses
// the folder itself from its exclusions, and when an ancestor still excludes it
// the type is reported for the user to edit (one rule cannot let a folder in
// below an excluded one). A file of an unknown type without text over 512 bytes
// marks its type unreadable; a smaller one gives no verdict.
//
// Run() works on its own copies of the manager's maps, taken at construction,
// and reports every change through the signals below, in the order made. It runs
// on a worker thread; the signals reach the manager queued. Stop() may be called
// from any thread; the scan then ends before its next file.
#pragma once

#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>

class CIndexRule;

class CFolderTypeScan : public QObject {
    Q_OBJECT
public:
    CFolderTypeScan(const QString& folder, const QMap<QString, int>& states,
                    const QMap<QString, QString>& rules, const QStringList& unparsable);

    void Run();
    void Stop() { m_bStop.store(true); }
    // Whether the scan proposed or changed anything (valid once Run returned).
    bool ChangedAnything() const { return m_bChanged; }

signals:
    // A new type; count is the number of types proposed so far.
    void proposed(const QString& ext, const QString& folder, int count);
    void stateSet(const QString& ext, int state);
    void ruleReplaced(const QString& ext, const QString& rule);
    void unparsableFound(const QString& ext);
    // A listed type whose rule still keeps the folder out.
    void stillExcluded(const QString& ext);

private:
    void ScanFile(const QString& path, qint64 size, const QString& ext);
    void WidenListedType(const QString& ext);
    void TryNewType(const QString& path, qint64 size, const QString& ext);
    void ReportIfExcluded(const CIndexRule& rule, const QString& ext);
    bool Skipped(const QString& ext) const;

    const QString m_qstrFolder;
    QHash<QString, bool> m_discovered;
    QMap<QString, int> m_states;
    QMap<QString, QString> m_rules;
    QStringList m_qslUnparsable;
    QSet<QString> m_proposed;
    QSet<QString> m_reported;
    int m_nProposals = 0;
    bool m_bChanged = false;
    std::atomic<bool> m_bStop{false};
};
