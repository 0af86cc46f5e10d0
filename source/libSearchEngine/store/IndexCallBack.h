// The interface through which a volume's index may ask its owner (the indexer of
// the index service) about the search program: whether it can be reached, and
// the merge hand-shake that makes it release an index file and take it back.
// The indexer implements it and hands itself to every index; the writer uses the
// hand-shake only around deleting and recreating an index file, so that no
// search-program connection is left on the files it removes. Any thread.
#pragma once

#include <QString>

class IIndexCallBack {
public:
    // Whether the search program's local service can be reached.
    virtual bool IsGuiReady() = 0;
    // Asks the search program to close the named index (the drive key); true when
    // it did or when no search program runs.
    virtual bool TryMergeIdx(const QString& index) = 0;
    // Tells the search program that the named index may be opened again (also
    // after a refused TryMergeIdx: the file was replaced all the same); true.
    virtual bool FinishMergeIdx(const QString& index) = 0;

protected:
    // Owners are never deleted through this interface.
    ~IIndexCallBack() = default;
};
