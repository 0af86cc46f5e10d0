// A named POSIX shared-memory segment through which a program hands one job to a
// helper program: the creating side (document text access, the directory chooser
// call) makes, sizes, maps and zero-fills a new segment and removes its name again;
// the opening side (the helper programs) maps an existing one and never removes it.
//
// Safety: a segment is created 0600 with O_EXCL|O_NOFOLLOW under a name nobody
// else uses ("SXSM", the creator's pid in 7 digits, a per-process counter in 8
// digits), so two programs extracting the same file at once never share or remove
// each other's segment. A name is removed only by the object that created it, and
// by RemoveStaleSegments, which removes what a crashed creator of this user left.
// An opener accepts only a regular, non-empty segment owned by our own user.
//
// Segment layout of a document's text (DocSegmentHeader), machine byte order:
//   offset 0, int32: 0 from the creator; n, the answer's byte count, from the helper
//   offset 4, int32: 1 from the creator; overwritten by the answer
//   offset 4, n bytes: the answer, UTF-8 text without a terminator
//   the rest: zero, as the creator left it
// An answer is taken when 0 < n <= segment size - 4.
//
// One object belongs to one thread; the two sides take turns by their protocol.
#pragma once

#include <QString>
#include <QtGlobal>
#include <cstddef>
#include <string>

struct DocSegmentHeader {
    qint32 length;    // n, the answer's byte count; 0 from the creator
    qint32 reserved;  // 1 from the creator; the answer starts here
};
static_assert(sizeof(DocSegmentHeader) == 8, "the header is two 32-bit numbers");

class CShareMemMgr {
public:
    // How many fresh names CreateUnique tries before it gives up.
    static constexpr int kUniqueNameTries = 16;

    CShareMemMgr();
    virtual ~CShareMemMgr();
    CShareMemMgr(const CShareMemMgr&) = delete;
    CShareMemMgr& operator=(const CShareMemMgr&) = delete;

    // Creates a new segment of exactly size bytes (0600, never an existing one) and
    // maps it; it reads as zero, as the kernel gives a new object, so no byte is
    // written. On an object already opened it only zero-fills the region.
    // With removeOnDestroy the destructor removes the name. False on any failure.
    bool Create(const char* name, size_t size, bool removeOnDestroy);
    // Create under a fresh unique name (GetName tells which); removes the name on
    // destruction. The first call of a process sweeps stale segments first.
    bool CreateUnique(size_t size);
    // Opens an existing segment read-write and maps it whole; a name with or without
    // a leading "/" names the same segment. True at once when already opened.
    bool open(const char* name);
    bool openByName(const QString& name);

    bool IsOpened() const { return m_bOpened; }
    // The mapping: the segment's first byte and its size; null and 0 when not mapped.
    char* GetAddress() const { return m_pAddress; }
    size_t GetSize() const { return m_nSize; }
    // The name as given (without a "/" added).
    const std::string& GetName() const { return m_strName; }

    // "SXSM" + pid (7 digits) + counter (8 digits): unique within this boot while
    // the pid runs.
    static QString MakeUniqueName();
    // Removes segments named by MakeUniqueName's scheme that belong to this user
    // and whose creating process no longer runs; returns how many were removed.
    static int RemoveStaleSegments();

private:
    bool MapWhole(int fd, size_t size);
    void Unmap();

    bool m_bOpened = false;
    bool m_bRemoved = false;
    bool m_bCreatedByThis = false;
    bool m_bRemoveOnDestroy = true;
    char* m_pAddress = nullptr;
    size_t m_nSize = 0;
    std::string m_strName;
};

// Removes a segment's name ("/" put in front when missing); true when it was removed.
bool RemoveSegment(const char* name);
