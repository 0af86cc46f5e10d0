// The index service's writer for benchmarks (see BenchIndexWriter.h).
#include "BenchIndexWriter.h"

#include "DocFile.h"
#include "store/Index.h"

namespace {

// Opening creates the schema; a slow disk under load may take a while.
constexpr int kHostCallMs = 120000;
constexpr qint64 kModifyTime = 1700000000;

}  // namespace

CBenchIndexWriter::CBenchIndexWriter(const QString& volume, const QString& indexDir) {
    CIndex::InitToken();
    // The caller's strings are captured by value. When Open fails the CIndex still exists with
    // m_bOpen false, and the destructor deletes it all the same.
    m_host.Invoke(
        [this, volume, indexDir] {
            m_pIndex = new CIndex(volume, indexDir, nullptr);
            m_bOpen = m_pIndex->Open();
        },
        kHostCallMs);
}

CBenchIndexWriter::~CBenchIndexWriter() {
    CIndex* index = m_pIndex;
    // m_host is a member, so it is destroyed only after this body and can still run the deletion.
    m_host.Invoke([index] { delete index; }, kHostCallMs);
}

bool CBenchIndexWriter::Add(const boost::shared_ptr<CDocFile>& doc) {
    // The second call, with waiting, is made only when the first returned false.
    return m_pIndex->AddFile(doc, false) || m_pIndex->AddFile(doc, true);
}

void CBenchIndexWriter::Finish() {
    m_pIndex->FlushAndSync();
}

boost::shared_ptr<CDocFile> CBenchIndexWriter::TextDocument(const QString& path,
                                                            const QString& text) {
    CDocFile::Fields fields;
    fields.path = path;
    fields.text = text;
    fields.modifyTime = kModifyTime;
    // Counted in UTF-8 bytes: "é" gives 2, though text.size() is 1.
    fields.size = text.toUtf8().size();
    return boost::shared_ptr<CDocFile>(new CDocFile(fields));
}
