// Binary PowerPoint record walker (format in PowerPointBinaryReader.h). One call, one thread.
#include "PowerPointBinaryReader.h"

#include <cstdint>
#include <map>
#include <set>
#include <string_view>
#include <vector>

#include "Charset.h"
#include "LittleEndian.h"
#include "Ole2Storage.h"
#include "TextBuilder.h"

using namespace officetext;

namespace {

// Extracts slide and notes text from a stream of nested binary records. The main path follows the
// edit chain from the newest edit backwards into a map of persist ids to offsets, finds the
// document record through it, reads the slide lists, and writes each slide followed by its notes.
// When that path fails, a fresh walker gathers the text atoms of the whole stream in stored order.
// Atoms are views into the stream until they are written, so the stream must outlive the walker.
// One byte budget and one set of visited containers bound the work for a whole walk.
enum : uint16_t {
    kDocument = 0x03E8,
    kSlide = 0x03EE,
    kSlideAtom = 0x03EF,
    kNotes = 0x03F0,
    kSlidePersist = 0x03F3,
    kMainMaster = 0x03F8,
    kOutlineTextRef = 0x0F9E,
    kTextHeader = 0x0F9F,
    kTextChars = 0x0FA0,
    kTextBytes = 0x0FA8,
    kSlideList = 0x0FF0,
    kUserEdit = 0x0FF5,
    kPersistDirectory = 0x1772,
};
constexpr uint16_t kSlidesInstance = 0;
constexpr uint16_t kNotesInstance = 2;
constexpr size_t kMaxEdits = 4096;  // a longer edit chain is a loop in a damaged file

// A decoded record header. After a successful ReadHeader the data range from dataAt over length
// bytes lies inside the stream, which the substr calls rely on.
struct Header {
    uint16_t instance = 0;
    uint16_t type = 0;
    bool container = false;
    size_t dataAt = 0;
    size_t length = 0;
};

// Fails unless the whole record fits the stream, not just its eight header bytes. A first word of
// 0x002F splits into version 0xF, a container, and instance 2. On failure the type may already be
// overwritten, so the header must not be used.
bool ReadHeader(std::string_view stream, size_t at, Header& header) {
    uint16_t verInstance = 0;
    uint32_t length = 0;
    if (!ReadU16(stream, at, verInstance) || !ReadU16(stream, at + 2, header.type) ||
        !ReadU32(stream, at + 4, length) || !InBounds(stream.size(), at + 8, length)) {
        return false;
    }
    header.instance = verInstance >> 4;
    header.container = (verInstance & 0x0F) == 0x0F;
    header.dataAt = at + 8;
    header.length = length;
    return true;
}

// One run of text, not copied: data points into the stream. wide means two bytes per UTF-16 unit,
// otherwise one byte per character.
struct TextAtom {
    bool wide;
    std::string_view data;
    bool bulleted;  // body text: its paragraphs show bullets
};

// TextHeaderAtom types of body placeholders (body, half body, quarter body), whose
// paragraphs the masters show with bullets.
bool IsBulletedType(uint32_t textType) {
    return textType == 1 || textType == 7 || textType == 8;
}

// One page from a slide list. persistId leads to its container, slideId is what a slide's notes id
// is matched with, and outline keeps list order because references pick from it by index.
struct SlideEntry {
    uint32_t persistId = 0;
    uint32_t slideId = 0;
    std::vector<TextAtom> outline;
};

class CPresentationWalker {
public:
    // Twice the stream size covers one full read of the directories plus one full read of the
    // atoms; only repeated reading can use up more.
    CPresentationWalker(std::string_view stream, const OfficeTextOptions& options)
        : m_stream(stream), m_options(options), m_out(options), m_budget(2 * stream.size()) {}

    // Slides in order through the newest edit; false when the chain cannot be followed.
    bool WalkSlides(uint32_t currentEdit);
    // Every text atom outside the masters, in stream order.
    void WalkAll();
    std::string Take() { return m_out.Take(); }

private:
    bool ReadPersistDirectories(uint32_t currentEdit, uint32_t& documentRef);
    void ReadPersistDirectory(const Header& header);
    void ReadSlideList(const Header& list, std::vector<SlideEntry>& entries);
    bool RecordOf(uint32_t persistId, uint16_t type, Header& header) const;
    void Collect(const Header& parent, int depth, const std::vector<TextAtom>& outline,
                 std::vector<TextAtom>& found) const;
    uint32_t NotesIdOf(const Header& slide) const;
    uint32_t EmitContainer(const SlideEntry& entry, uint16_t type);
    void Emit(const std::vector<TextAtom>& atoms);
    void EmitAtom(const TextAtom& atom);

    std::string_view m_stream;
    const OfficeTextOptions& m_options;
    CTextBuilder m_out;
    std::map<uint32_t, uint32_t> m_persist;  // persist id -> stream offset
    std::set<size_t> m_walked;               // slide and notes containers already read
    // Directory and atom bytes still to read: a damaged file may point many times
    // at one directory or one atom, which must not make the walk endless.
    size_t m_budget;
};

// Goes from the newest edit to older ones, so entries stored first are the current ones. An edit
// record that cannot be read fails the whole chain, even if some ids are already mapped.
bool CPresentationWalker::ReadPersistDirectories(uint32_t currentEdit, uint32_t& documentRef) {
    std::set<uint32_t> seen;
    // An offset that was visited before fails to insert and ends the loop, so a circular chain
    // stops here.
    for (uint32_t at = currentEdit; seen.size() < kMaxEdits && seen.insert(at).second;) {
        Header edit, directory;
        uint32_t previous = 0, directoryAt = 0, docRef = 0;
        if (!ReadHeader(m_stream, at, edit) || edit.type != kUserEdit ||
            !ReadU32(m_stream, edit.dataAt + 8, previous) ||
            !ReadU32(m_stream, edit.dataAt + 12, directoryAt) ||
            !ReadU32(m_stream, edit.dataAt + 16, docRef)) {
            return false;
        }
        // Only the newest edit names the current document record.
        if (seen.size() == 1) {
            documentRef = docRef;
        }
        // An unreadable directory is passed over and the chain goes on; ids found only there stay
        // unmapped.
        if (ReadHeader(m_stream, directoryAt, directory) && directory.type == kPersistDirectory) {
            ReadPersistDirectory(directory);
        }
        if (previous == 0) {
            return true;
        }
        at = previous;
    }
    // Reached only through a loop or the edit limit; whatever was mapped by then is used.
    return !m_persist.empty();
}

void CPresentationWalker::ReadPersistDirectory(const Header& header) {
    if (header.length > m_budget) {
        return;
    }
    m_budget -= header.length;
    const std::string_view data = m_stream.substr(header.dataAt, header.length);
    for (size_t at = 0; at + 4 <= data.size();) {
        uint32_t entry = 0;
        ReadU32(data, at, entry);
        // A value of 0x00300005 means first id 5 and count 3: the next three offsets belong to ids
        // 5, 6 and 7. A count larger than the data is cut off by the loop condition.
        const uint32_t first = entry & 0xFFFFF;
        const uint32_t count = entry >> 20;
        at += 4;
        for (uint32_t i = 0; i < count && at + 4 <= data.size(); ++i, at += 4) {
            uint32_t offset = 0;
            ReadU32(data, at, offset);
            m_persist.emplace(first + i, offset);  // an older edit never overrides a newer one
        }
    }
}

// Looks the id up and accepts the record only if it is a container of the expected type, since a
// damaged map can point at anything.
bool CPresentationWalker::RecordOf(uint32_t persistId, uint16_t type, Header& header) const {
    const auto it = m_persist.find(persistId);
    return it != m_persist.end() && ReadHeader(m_stream, it->second, header) &&
           header.type == type && header.container;
}

void CPresentationWalker::ReadSlideList(const Header& list, std::vector<SlideEntry>& entries) {
    const size_t end = list.dataAt + list.length;
    Header child;
    uint32_t textType = 0;
    // A record takes at least its eight header bytes, so each step moves forward and even
    // zero-length records cannot stall the loop.
    for (size_t at = list.dataAt; at < end && ReadHeader(m_stream, at, child);
         at = child.dataAt + child.length) {
        if (child.type == kSlidePersist) {
            SlideEntry entry;
            ReadU32(m_stream, child.dataAt, entry.persistId);
            ReadU32(m_stream, child.dataAt + 12, entry.slideId);
            entries.push_back(std::move(entry));
        } else if (child.type == kTextHeader) {
            // The type applies to the text atoms that follow, until the next header record
            // replaces it.
            ReadU32(m_stream, child.dataAt, textType);
        } else if ((child.type == kTextChars || child.type == kTextBytes) && !entries.empty()) {
            // Text belongs to the last page listed before it; text ahead of the first page entry
            // is dropped.
            entries.back().outline.push_back({child.type == kTextChars,
                                              m_stream.substr(child.dataAt, child.length),
                                              IsBulletedType(textType)});
        }
    }
}

// Text atoms below `parent` in order; an outline reference takes the slide's outline text.
void CPresentationWalker::Collect(const Header& parent, int depth,
                                  const std::vector<TextAtom>& outline,
                                  std::vector<TextAtom>& found) const {
    if (depth > m_options.maxDepth) {
        return;
    }
    const size_t end = parent.dataAt + parent.length;
    Header child;
    uint32_t textType = 0;
    for (size_t at = parent.dataAt; at < end && ReadHeader(m_stream, at, child);
         at = child.dataAt + child.length) {
        // A child reaching past its parent means damaged lengths. The rest of this container is
        // given up, while atoms already found are kept and the caller goes on with the next
        // sibling.
        if (child.dataAt + child.length > end) {
            return;
        }
        // Masters hold placeholder prompts and layout text, not slide content.
        if (child.type == kMainMaster) {
            continue;
        }
        if (child.container) {
            // The text type is local to one container, so a header record inside the child does
            // not affect atoms after it here.
            Collect(child, depth + 1, outline, found);
        } else if (child.type == kTextHeader) {
            ReadU32(m_stream, child.dataAt, textType);
        } else if (child.type == kTextChars || child.type == kTextBytes) {
            found.push_back({child.type == kTextChars, m_stream.substr(child.dataAt, child.length),
                             IsBulletedType(textType)});
        } else if (child.type == kOutlineTextRef) {
            uint32_t index = 0;
            // The index counts from zero within this slide's outline: 1 takes the second atom. An
            // index out of range adds nothing, and neither does any reference in WalkAll, which
            // passes an empty outline.
            if (ReadU32(m_stream, child.dataAt, index) && index < outline.size()) {
                found.push_back(outline[index]);
            }
        }
    }
}

// Takes the id from the first slide atom directly below the slide whose field at offset 16 can be
// read.
uint32_t CPresentationWalker::NotesIdOf(const Header& slide) const {
    const size_t end = slide.dataAt + slide.length;
    Header child;
    for (size_t at = slide.dataAt; at < end && ReadHeader(m_stream, at, child);
         at = child.dataAt + child.length) {
        uint32_t notesId = 0;
        if (child.type == kSlideAtom && ReadU32(m_stream, child.dataAt + 16, notesId)) {
            return notesId;
        }
    }
    return 0;
}

bool CPresentationWalker::WalkSlides(uint32_t currentEdit) {
    uint32_t documentRef = 0;
    Header document, child;
    // Both failures come before any text is written, so the caller can start over without
    // duplicating output.
    if (!ReadPersistDirectories(currentEdit, documentRef) ||
        !RecordOf(documentRef, kDocument, document)) {
        return false;
    }
    std::vector<SlideEntry> slides, notes;
    const size_t end = document.dataAt + document.length;
    for (size_t at = document.dataAt; at < end && ReadHeader(m_stream, at, child);
         at = child.dataAt + child.length) {
        if (child.type != kSlideList) {
            continue;
        }
        // Lists with other instance numbers are passed over.
        if (child.instance == kSlidesInstance) {
            ReadSlideList(child, slides);
        }
        if (child.instance == kNotesInstance) {
            ReadSlideList(child, notes);
        }
    }
    std::map<uint32_t, const SlideEntry*> notesBySlideId;
    for (const SlideEntry& entry : notes) {
        // The map points into notes, which must not grow from here on. For a repeated id the first
        // entry stays.
        notesBySlideId.emplace(entry.slideId, &entry);
    }
    for (const SlideEntry& entry : slides) {
        const uint32_t notesId = EmitContainer(entry, kSlide);
        const auto notesEntry = notesBySlideId.find(notesId);
        // Zero means no notes and must not match a notes entry whose own id happens to be zero.
        if (notesId != 0 && notesEntry != notesBySlideId.end()) {
            EmitContainer(*notesEntry->second, kNotes);
        }
    }
    return true;
}

// The text of one slide or notes page; a page listed twice is read once. A slide
// whose drawing holds no text atoms gives its outline text. Returns the slide's
// notes id (0 for none).
uint32_t CPresentationWalker::EmitContainer(const SlideEntry& entry, uint16_t type) {
    Header container;
    // The container is marked only after it was found valid, and by its position, so two ids
    // leading to one container still count as one page. A repeat returns 0, which keeps its notes
    // from being looked up again.
    if (!RecordOf(entry.persistId, type, container) || !m_walked.insert(container.dataAt).second) {
        return 0;
    }
    std::vector<TextAtom> atoms;
    Collect(container, 0, entry.outline, atoms);
    Emit(atoms.empty() && type == kSlide ? entry.outline : atoms);
    return type == kSlide ? NotesIdOf(container) : 0;
}

void CPresentationWalker::WalkAll() {
    // A made-up container spanning the whole stream lets Collect treat the top-level records as
    // children.
    Header top;
    top.container = true;
    top.dataAt = 0;
    top.length = m_stream.size();
    std::vector<TextAtom> atoms;
    Collect(top, 0, {}, atoms);
    Emit(atoms);
}

void CPresentationWalker::Emit(const std::vector<TextAtom>& atoms) {
    for (const TextAtom& atom : atoms) {
        // An atom beyond the remaining budget ends this list. The budget is shared by all pages
        // and is never refilled.
        if (atom.data.size() > m_budget) {
            return;
        }
        m_budget -= atom.data.size();
        EmitAtom(atom);
    }
}

// One text box: 0x0D ends a paragraph, 0x0B breaks a line; the paragraphs of body
// text start with the list prefix, as the masters show them with bullets.
void CPresentationWalker::EmitAtom(const TextAtom& atom) {
    std::string text;
    bool paragraphStart = true;
    const size_t width = atom.wide ? 2 : 1;
    // An odd last byte of a wide atom does not fill a unit and is left out.
    for (size_t i = 0; i + width <= atom.data.size() && !m_out.IsFull(); i += width) {
        const auto* p = reinterpret_cast<const unsigned char*>(atom.data.data() + i);
        // Narrow bytes are Latin-1, where the byte is the code point: 0xE9 is U+00E9. Wide bytes
        // 0x22 0x20 combine to U+2022.
        const char32_t c = atom.wide ? char32_t(p[0] | (p[1] << 8)) : p[0];
        if (c == 0x0D || c == 0x0B) {
            m_out.Append(text);
            text.clear();
            c == 0x0D ? m_out.EndParagraph() : m_out.LineBreak();
            // A line break does not start a new paragraph, so text after it gets no second bullet.
            paragraphStart = paragraphStart || c == 0x0D;
            continue;
        }
        if (c != 0x09 && c < 0x20) {
            continue;
        }
        // The prefix waits for the first visible character, so empty paragraphs show no bullet.
        // The text buffer is still empty at this point, which puts the prefix ahead of the words.
        if (paragraphStart && atom.bulleted) {
            m_out.AppendListPrefix();
        }
        paragraphStart = false;
        if (atom.wide && c >= 0xD800 && c <= 0xDBFF && i + 4 <= atom.data.size()) {
            AppendUtf16Le(atom.data.data() + i, 4, text);  // a surrogate pair
            // Together with the loop's own step of two this passes all four bytes of the pair.
            i += 2;
        } else {
            AppendCodePoint(c, text);
        }
    }
    // The last paragraph usually has no 0x0D of its own, so it is ended here, which also separates
    // this box from the next.
    m_out.Append(text);
    m_out.EndParagraph();
}

}  // namespace

bool PowerPointBinaryToText(const COle2Storage& storage, const OfficeTextOptions& options,
                            std::string& utf8Text) {
    std::string stream, currentUser;
    if (!storage.ReadStream("PowerPoint Document", options.maxMemberBytes, stream)) {
        return false;
    }
    uint32_t currentEdit = 0;
    // A missing or short "Current User" stream is no failure; it only rules out the slide-order
    // walk.
    const bool haveEdit = storage.ReadStream("Current User", options.maxMemberBytes, currentUser) &&
                          ReadU32(currentUser, 16, currentEdit);
    {
        CPresentationWalker walker(stream, options);
        if (haveEdit && walker.WalkSlides(currentEdit)) {
            utf8Text += walker.Take();
            return true;
        }
    }
    // A new walker starts with the full budget and an empty map, whatever the failed attempt used
    // up.
    CPresentationWalker walker(stream, options);
    walker.WalkAll();
    utf8Text += walker.Take();
    return true;
}
