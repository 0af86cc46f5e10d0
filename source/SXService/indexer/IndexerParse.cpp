// Parsing a document: its text is obtained through CDocFile and it travels on as
// an index work item, weighed by its text size estimate so that the index queue's
// room bounds the parsed text held in memory. A PDF whose extraction gave at most
// one character goes to the OCR queue once.
//
// Threads: ParseDocItem on the document queues' OpenMP team and pool threads,
// OcrDocItem on the OCR queue's thread, ParseAndIndex on the caller's (which holds
// the indexer's mutex). The queue callbacks never take the indexer's mutex.
#include "DocFile.h"
#include "indexer/AsyncDeque.h"
#include "indexer/BusyScope.h"
#include "indexer/Indexer.h"
#include "log/Logger.h"

namespace {

// A PDF not yet recognised whose extraction gave at most one character.
bool NeedsPdfOcr(const CDocFile& doc) {
    QString suffix = doc.GetSuffix().toLower();
    if (suffix.startsWith('.')) {
        suffix.remove(0, 1);
    }
    return suffix == QLatin1String("pdf") && !doc.IsOcrDone() && doc.GetText().length() <= 1;
}

void WarnShortText(const CDocFile& doc) {
    if (doc.GetTextSizeEstimate() < 2) {
        SX_LOG(QStringLiteral("Warning file %3[%1] texts length (%2).")
                   .arg(doc.GetFilePath(), QString::number(doc.GetText().length()),
                        QString::number(doc.GetFileId())));
    }
}

}  // namespace

bool CIndexer::ParseDocItem(_tag_SX_DOCFILE_DATA& item, void* indexer) {
    auto* self = static_cast<CIndexer*>(indexer);
    if (self->m_bStop || !item.document) {
        DropDocItem(item, self);  // not parsed, so not recorded as indexed
        return true;
    }
    CBusyScope busy(self->m_nDocBusy);
    CDocFile& doc = *item.document;
    doc.ExtractText(false);
    item.weight = doc.GetTextSizeEstimate();
    if (NeedsPdfOcr(doc)) {
        item.weight = kDefaultItemWeight;
        self->m_pOcrQueue->PushBack(item, false);
        SX_LOG(QStringLiteral("Post PDF to OCR, file: %1.").arg(doc.GetFilePath()));
        return true;
    }
    // Waiting for room throttles extraction to the index writer's pace.
    self->m_pIndexQueue->PushBack(item, true);
    WarnShortText(doc);
    return true;
}

bool CIndexer::OcrDocItem(_tag_SX_DOCFILE_DATA& item, void* indexer) {
    auto* self = static_cast<CIndexer*>(indexer);
    if (self->m_bStop || !item.document) {
        DropDocItem(item, self);
        return true;
    }
    CBusyScope busy(self->m_nOcrBusy);
    CDocFile& doc = *item.document;
    doc.ExtractTextByOcr();
    item.weight = doc.GetTextSizeEstimate();
    self->m_pIndexQueue->PushBack(item, false);
    WarnShortText(doc);
    return true;
}

bool CIndexer::ParseAndIndex(int type, const boost::shared_ptr<CDocFile>& doc) {
    if (m_bStop || !doc) {
        return false;  // nothing was written
    }
    doc->ExtractText(true);
    _tag_SX_DOCFILE_DATA item;
    item.indexKey = doc->GetVolumeRoot();
    item.type = type;
    item.document = doc;
    item.wait = true;
    return IndexWorkItem(item, this);
}
