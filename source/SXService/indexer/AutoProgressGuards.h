// The queue observers that turn work pushed onto a queue and work done into
// progress counts (IndexProgress.h), one per kind of queue:
//   CAutoProgressScan      folder queue, a stage: 1 per folder;
//   CAutoProgressIndex     index queue, a stage: the document's size in bytes;
//   CAutoProgressParseDoc  document and OCR queues, a parse kind: size and 1 file;
//   CAutoProgressParseArc  archive queue, a parse kind: kind 0 the archive's size,
//                          kind 1 its document's size; 1 file each.
// Items without a document count nothing. Dropped items are not done work and are
// not reported done. Any thread; they keep nothing but their number.
#pragma once

#include <boost/shared_ptr.hpp>

#include "DocFile.h"
#include "indexer/IndexProgress.h"
#include "indexer/SyncDequeCallBack.h"

template <class T>
class CAutoProgressScan : public CSyncDequeCallBack<T> {
public:
    explicit CAutoProgressScan(int stage) : m_nStage(stage) {}
    void OnPushed(const T&) override { CIndexProgress::Instance()->AddTotal(m_nStage, 1); }
    void OnDone(const T&) override { CIndexProgress::Instance()->AddDone(m_nStage, 1); }

private:
    qint32 m_nStage;
};

template <class T>
class CAutoProgressIndex : public CSyncDequeCallBack<T> {
public:
    explicit CAutoProgressIndex(int stage) : m_nStage(stage) {}
    void OnPushed(const T& item) override {
        if (item.document) {
            CIndexProgress::Instance()->AddTotal(m_nStage, item.document->GetSize());
        }
    }
    void OnDone(const T& item) override {
        if (item.document) {
            CIndexProgress::Instance()->AddDone(m_nStage, item.document->GetSize());
        }
    }

private:
    qint32 m_nStage;
};

template <class T>
class CAutoProgressParseDoc : public CSyncDequeCallBack<T> {
public:
    explicit CAutoProgressParseDoc(int kind) : m_nKind(kind) {}
    void OnPushed(const T& item) override {
        if (item.document) {
            CIndexProgress::Instance()->AddParseTotal(m_nKind, item.document->GetSize(), 1);
        }
    }
    void OnDone(const T& item) override {
        if (item.document) {
            CIndexProgress::Instance()->AddParseDone(m_nKind, item.document->GetSize(), 1);
        }
    }

private:
    qint32 m_nKind;
};

template <class T>
class CAutoProgressParseArc : public CSyncDequeCallBack<T> {
public:
    explicit CAutoProgressParseArc(int kind) : m_nKind(kind) {}
    void OnPushed(const T& item) override {
        qint64 size = 0;
        if (SizeOf(item, size)) {
            CIndexProgress::Instance()->AddParseTotal(m_nKind, size, 1);
        }
    }
    void OnDone(const T& item) override {
        qint64 size = 0;
        if (SizeOf(item, size)) {
            CIndexProgress::Instance()->AddParseDone(m_nKind, size, 1);
        }
    }

private:
    // Kind 0: an archive file; kind 1: a document with sub-items; others count nothing.
    static bool SizeOf(const T& item, qint64& size) {
        if (item.kind == 0) {
            size = item.size;
            return true;
        }
        if (item.kind == 1 && item.document) {
            size = item.document->GetSize();
            return true;
        }
        return false;
    }

    qint32 m_nKind;
};
