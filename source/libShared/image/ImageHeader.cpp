// Image sizes from headers; the formats are described in ImageHeader.h.
#include "image/ImageHeader.h"

#include <unistd.h>

#include <QByteArray>
#include <QList>
#include <cerrno>
#include <cstring>

#include "system/RegularFile.h"

namespace {

using Found = CImageHeader::Found;
using EFormat = CImageHeader::EFormat;

// Bytes read first: every signature and every size at a fixed place lies in them.
constexpr int kHeadBytes = 64;
// Text headers (PNM, Radiance) are looked at up to here.
constexpr int kTextHeadBytes = 4096;

// Reads at offsets, from memory or from a file, and gives nothing more once
// kMaxReadBytes were asked for: every loop over a hostile header ends there.
class CHeaderSource {
public:
    // The bytes are not copied, so they must outlive the source. m_fd stays -1, which makes Read
    // choose memory.
    CHeaderSource(const char* data, qint64 size) : m_data(data), m_size(size) {}
    // The descriptor is borrowed: whoever opened it closes it, after the last Read.
    explicit CHeaderSource(int fd) : m_fd(fd) {}

    // Up to length bytes at offset (fewer at the end of the data).
    QByteArray Read(qint64 offset, qint64 length) {
        // A request larger than what remains of the budget is shortened, so callers must check the
        // size they got even in the middle of the data.
        length = qMin(length, m_left);
        if (offset < 0 || length <= 0) {
            return QByteArray();
        }
        // The length asked for is charged, not the length obtained, so reads past the end also use
        // up the budget and a loop of them ends.
        m_left -= length;
        return m_fd >= 0 ? ReadFile(offset, int(length)) : ReadMemory(offset, int(length));
    }

private:
    QByteArray ReadMemory(qint64 offset, int length) const {
        if (offset >= m_size) {
            return QByteArray();
        }
        // The offset lies inside the data here, so the difference is positive and the copy stops
        // at the end.
        return QByteArray(m_data + offset, int(qMin<qint64>(length, m_size - offset)));
    }
    QByteArray ReadFile(qint64 offset, int length) const {
        QByteArray bytes(length, '\0');
        ssize_t got;
        do {
            // pread takes its own offset and leaves the descriptor's position alone. A call
            // interrupted by a signal is repeated; any other error ends as empty bytes, just like
            // the end of the file.
            got = ::pread(m_fd, bytes.data(), size_t(length), off_t(offset));
        } while (got < 0 && errno == EINTR);
        bytes.resize(got > 0 ? int(got) : 0);
        return bytes;
    }

    const char* m_data = nullptr;
    qint64 m_size = 0;
    int m_fd = -1;
    qint64 m_left = CImageHeader::kMaxReadBytes;
};

// The unsigned number of width bytes at at; the caller checked the size.
quint64 Number(const QByteArray& bytes, int at, int width, bool littleEndian) {
    quint64 value = 0;
    for (int i = 0; i < width; ++i) {
        // The loop takes the most significant byte first in either order: bytes 01 02 give 258 as
        // big-endian and 513 as little-endian.
        const int index = littleEndian ? at + width - 1 - i : at + i;
        // The cast to quint8 keeps a byte of 0x80 or more from being sign-extended over the higher
        // bits.
        value = (value << 8) | quint8(bytes[index]);
    }
    return value;
}

quint64 Be(const QByteArray& bytes, int at, int width) {
    return Number(bytes, at, width, false);
}

quint64 Le(const QByteArray& bytes, int at, int width) {
    return Number(bytes, at, width, true);
}

bool Has(const QByteArray& bytes, int at, const char* text, int length) {
    // The size test comes first so that memcmp stays inside the array. The length is passed in
    // because some signatures contain NUL bytes, where strlen would stop early.
    return bytes.size() >= at + length && std::memcmp(bytes.constData() + at, text, length) == 0;
}

// --- Binary formats with the size at a fixed place ----------------------------

bool ReadPng(CHeaderSource&, const QByteArray& head, Found& found) {
    // IHDR is the first chunk: 8 signature bytes and a 4-byte length put its type at 12, the width
    // at 16 and the height at 20, ending at byte 24.
    if (!Has(head, 12, "IHDR", 4) || head.size() < 24) {
        return false;
    }
    found.width = qint64(Be(head, 16, 4));
    found.height = qint64(Be(head, 20, 4));
    return true;
}

bool ReadBmp(CHeaderSource&, const QByteArray& head, Found& found) {
    if (head.size() < 22) {
        return false;
    }
    // A header size of 12 marks the old core header with 16-bit sides, for which 22 bytes are
    // enough; the other headers have 32-bit sides and need 26.
    if (Le(head, 14, 4) == 12) {
        found.width = qint64(Le(head, 18, 2));
        found.height = qint64(Le(head, 20, 2));
        return true;
    }
    if (head.size() < 26) {
        return false;
    }
    found.width = qint32(Le(head, 18, 4));
    // A negative height means rows stored top-down. Widening to 64 bits before qAbs keeps the
    // lowest 32-bit value from overflowing. A negative width is kept and makes IsValid false.
    found.height = qAbs(qint64(qint32(Le(head, 22, 4))));
    return true;
}

bool ReadWebp(CHeaderSource&, const QByteArray& head, Found& found) {
    if (Has(head, 12, "VP8 ", 4) && Has(head, 23, "\x9d\x01\x2a", 3) && head.size() >= 30) {
        // Each 16-bit field holds the side in its low 14 bits and a scaling hint in the upper two,
        // which the mask removes.
        found.width = qint64(Le(head, 26, 2) & 0x3fff);
        found.height = qint64(Le(head, 28, 2) & 0x3fff);
        return true;
    }
    if (Has(head, 12, "VP8L", 4) && head.size() >= 25 && quint8(head[20]) == 0x2f) {
        // Both sides are packed into one little-endian word, 14 bits each and stored minus one: a
        // word of 0 means 1x1.
        const quint64 bits = Le(head, 21, 4);
        found.width = qint64(bits & 0x3fff) + 1;
        found.height = qint64((bits >> 14) & 0x3fff) + 1;
        return true;
    }
    if (Has(head, 12, "VP8X", 4) && head.size() >= 30) {
        // The extended header gives the canvas size as 24-bit numbers, again stored minus one.
        found.width = qint64(Le(head, 24, 3)) + 1;
        found.height = qint64(Le(head, 27, 3)) + 1;
        return true;
    }
    return false;
}

bool ReadSunRaster(CHeaderSource&, const QByteArray& head, Found& found) {
    if (head.size() < 12) {
        return false;
    }
    found.width = qint64(Be(head, 4, 4));
    found.height = qint64(Be(head, 8, 4));
    return true;
}

// --- JPEG: a walk over the marker segments --------------------------------------

bool IsStartOfFrame(quint8 marker) {
    // The three values left out lie within the range but define Huffman tables, a reserved
    // extension and arithmetic conditioning, not frames.
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

// Markers without a length: TEM and the restart markers.
bool IsStandalone(quint8 marker) {
    return marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7);
}

// Huffman or arithmetic sequential frames: decoded band by band when single-scan.
bool IsSequentialFrame(quint8 marker) {
    return marker == 0xc0 || marker == 0xc1 || marker == 0xc9;
}

bool ReadJpeg(CHeaderSource& source, const QByteArray&, Found& found) {
    // The walk starts behind the two-byte start-of-image marker. While components is 0 no frame
    // has been seen; once it is set, a cut or damaged rest still returns the size already found.
    qint64 at = 2;
    int components = 0;
    bool sequential = false;
    for (;;) {
        const QByteArray segment = source.Read(at, 4);
        if (segment.size() < 2 || quint8(segment[0]) != 0xff) {
            return components > 0;
        }
        const quint8 marker = quint8(segment[1]);
        if (marker == 0xd8 || marker == 0xd9) {
            return components > 0;  // no frame before the image's end
        }
        if (marker == 0xff || IsStandalone(marker)) {
            // After a fill byte only one byte is skipped, since the next 0xff may begin the real
            // marker: in ff ff c0 the second step reads ff c0.
            at += marker == 0xff ? 1 : 2;  // a fill byte, or a marker alone
            continue;
        }
        // The length includes its own two bytes, so a value below 2 is invalid.
        if (segment.size() < 4 || Be(segment, 2, 2) < 2) {
            return components > 0;
        }
        if (IsStartOfFrame(marker) && components == 0) {
            // The frame header follows the marker and length: one byte of precision, two each of
            // height and width, then the component count. A count of 0 is refused, because it
            // would read as no frame seen.
            const QByteArray frame = source.Read(at + 4, 6);
            if (frame.size() < 6 || quint8(frame[5]) == 0) {
                return false;
            }
            found.height = qint64(Be(frame, 1, 2));
            found.width = qint64(Be(frame, 3, 2));
            components = quint8(frame[5]);
            sequential = IsSequentialFrame(marker);
        } else if (marker == 0xda) {
            // The walk ends here because compressed data follows. A sequential frame of 3
            // components whose first scan also has 3 is marked banded; a first scan with 1 of the
            // 3 means several scans, and a progressive frame never qualifies.
            const QByteArray scan = source.Read(at + 4, 1);
            found.bandedJpeg = sequential && scan.size() == 1 && quint8(scan[0]) == components;
            return components > 0;
        }
        // Two marker bytes plus the length, which counts itself: a length of 16 moves on by 18.
        at += 2 + qint64(Be(segment, 2, 2));
    }
}

// --- TIFF: the first image file directory ---------------------------------------

// One directory entry: ImageWidth or ImageLength as SHORT, LONG or LONG8.
void ReadTiffEntry(const QByteArray& table, int at, bool big, bool little, Found& found) {
    const quint64 tag = Number(table, at, 2, little);
    const quint64 type = Number(table, at + 2, 2, little);
    if ((tag != 256 && tag != 257) || (type != 3 && type != 4 && type != 16)) {
        return;
    }
    const int width = type == 3 ? 2 : (type == 4 ? 4 : 8);
    // The value follows tag, type and count. The count takes 4 bytes in classic TIFF and 8 in
    // BigTIFF, hence 8 or 12. Capping the value keeps a huge LONG8 from turning negative as
    // qint64.
    const quint64 value = Number(table, at + (big ? 12 : 8), width, little);
    (tag == 256 ? found.width : found.height) = qint64(qMin<quint64>(value, 1ULL << 40));
}

bool ReadTiff(CHeaderSource& source, const QByteArray& head, Found& found) {
    const bool little = head[0] == 'I';
    // Reading four bytes of head before the size test below is possible because the format's
    // matcher has already compared them.
    const bool big = Number(head, 2, 2, little) == 43;  // BigTIFF
    const int countBytes = big ? 8 : 2;
    const int entryBytes = big ? 20 : 12;
    if (head.size() < 16) {
        return false;
    }
    const quint64 offset = Number(head, big ? 8 : 4, big ? 8 : 4, little);
    // The cap leaves room to add countBytes without overflow; a read that far out simply gives no
    // data.
    const qint64 directory = qint64(qMin<quint64>(offset, 1ULL << 62));
    const QByteArray count = source.Read(directory, countBytes);
    if (count.size() < countBytes) {
        return false;
    }
    // A BigTIFF count has 64 bits; the cap keeps the multiplication by entryBytes small.
    const quint64 entries = qMin<quint64>(Number(count, 0, countBytes, little), 65535);
    const QByteArray table = source.Read(directory + countBytes, qint64(entries) * entryBytes);
    // The table may be shorter than asked for, so only entries that lie in it completely are read.
    for (int at = 0; at + entryBytes <= table.size(); at += entryBytes) {
        ReadTiffEntry(table, at, big, little, found);
    }
    // True says only that the directory was read; IsValid still requires both sides to be
    // positive.
    return true;
}

// --- JPEG 2000: boxes, or a bare codestream --------------------------------------

// Finds the box of type within [from, to); payload is where its content lies.
bool FindBox(CHeaderSource& source, qint64 from, qint64 to, const char* type, qint64& payload,
             qint64& end) {
    for (qint64 at = from; at + 8 <= to;) {
        // 16 bytes cover the longer box header too; a plain box needs only the first 8.
        const QByteArray box = source.Read(at, 16);
        if (box.size() < 8) {
            return false;
        }
        quint64 length = Be(box, 0, 4);
        qint64 headerBytes = 8;
        // A length of 1 announces a 64-bit length after the type. If those bytes are missing, the
        // length stays 1 and fails the header test below.
        if (length == 1 && box.size() == 16) {
            length = Be(box, 8, 8);
            headerBytes = 16;
        }
        // Length 0 means that the box runs to the end of the enclosing range. Any other length is
        // limited to that range, which also keeps the addition from overflowing.
        end = length == 0 ? to : at + qint64(qMin<quint64>(length, quint64(to - at)));
        // A box must at least hold its own header. Without this test a tiny length could leave the
        // walk in nearly the same place; with it, each step moves on by 8 bytes or more.
        if (end < at + headerBytes) {
            return false;
        }
        if (Has(box, 4, type, 4)) {
            payload = at + headerBytes;
            return true;
        }
        at = end;
    }
    return false;
}

bool ReadJpeg2000(CHeaderSource& source, const QByteArray& head, Found& found) {
    if (Has(head, 0, "\xff\x4f\xff\x51", 4)) {
        if (head.size() < 24) {
            return false;
        }
        // The codestream stores the far edge of the image and its offset on the grid, so the size
        // is the difference: an edge of 1100 and an offset of 100 give 1000.
        found.width = qint64(Be(head, 8, 4)) - qint64(Be(head, 16, 4));
        found.height = qint64(Be(head, 12, 4)) - qint64(Be(head, 20, 4));
        return true;
    }
    // The length of the data is not known here, so the outer range is left open and an empty read
    // ends the search.
    const qint64 anywhere = qint64(1) << 62;
    qint64 header = 0, headerEnd = 0, image = 0, imageEnd = 0;
    // "ihdr" is looked for only inside the content of "jp2h", so the second search uses the range
    // that the first one returned.
    if (!FindBox(source, 0, anywhere, "jp2h", header, headerEnd) ||
        !FindBox(source, header, headerEnd, "ihdr", image, imageEnd)) {
        return false;
    }
    const QByteArray size = source.Read(image, 8);
    if (size.size() < 8) {
        return false;
    }
    // This box stores the height before the width.
    found.height = qint64(Be(size, 0, 4));
    found.width = qint64(Be(size, 4, 4));
    return true;
}

// --- Text headers: PNM, PAM and Radiance -----------------------------------------

// The header's first count words, comments left out. Only words that a white
// space ends are taken: the text may be cut anywhere.
QList<QByteArray> Words(const QByteArray& text, int count) {
    QList<QByteArray> words;
    QByteArray word;
    for (int i = 0; i < text.size() && words.size() < count; ++i) {
        const char c = text[i];
        // A '#' starts a comment only between words; inside a word it is an ordinary character.
        // The index is left on the line end, which the loop then steps over.
        if (c == '#' && word.isEmpty()) {
            const int lineEnd = text.indexOf('\n', i);
            i = lineEnd < 0 ? text.size() : lineEnd;
            continue;
        }
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
            word += c;
        } else if (!word.isEmpty()) {
            words << word;
            word.clear();
        }
    }
    // A word still open at the end is dropped: "P5 640 48" yields only "P5" and "640", since 48
    // might be the start of 480.
    return words;
}

// A decimal number of at most 10 digits; -1 for anything else.
qint64 Decimal(const QByteArray& word) {
    bool ok = false;
    // Ten digits fit easily into 64 bits. A longer word leaves ok false, and a negative number is
    // turned into -1 below.
    const qint64 value = word.size() <= 10 ? word.toLongLong(&ok) : -1;
    return ok && value >= 0 ? value : -1;
}

bool ReadPnm(CHeaderSource& source, const QByteArray& head, Found& found) {
    // The text is read again from the start, because comments can push the numbers beyond the
    // bytes in head.
    const QByteArray text = source.Read(0, kTextHeadBytes);
    if (head[1] != '7') {
        const QList<QByteArray> words = Words(text, 3);
        if (words.size() < 3) {
            return false;
        }
        // The first word is the signature, such as "P6", so the sides are the second and third. A
        // word that is no number gives -1, which IsValid rejects.
        found.width = Decimal(words[1]);
        found.height = Decimal(words[2]);
        return true;
    }
    const QList<QByteArray> words = Words(text, 64);
    // PAM headers are name and value pairs in any order, so names are searched up to ENDHDR.
    // Stopping one word early keeps the value's index in range.
    for (int i = 0; i + 1 < words.size() && words[i] != "ENDHDR"; ++i) {
        if (words[i] == "WIDTH" || words[i] == "HEIGHT") {
            (words[i] == "WIDTH" ? found.width : found.height) = Decimal(words[i + 1]);
        }
    }
    return true;
}

bool ReadRadiance(CHeaderSource& source, const QByteArray&, Found& found) {
    const QByteArray text = source.Read(0, kTextHeadBytes);
    // An empty line ends the header, and the resolution line follows it directly.
    const int headerEnd = text.indexOf("\n\n");
    if (headerEnd < 0) {
        return false;
    }
    const int lineEnd = text.indexOf('\n', headerEnd + 2);
    if (lineEnd < 0) {
        return false;  // the resolution line may be cut
    }
    const QList<QByteArray> words = text.mid(headerEnd + 2, lineEnd - headerEnd - 2).split(' ');
    // Four parts with two-character axis names are required, so the indexing below stays in range.
    if (words.size() != 4 || words[0].size() != 2 || words[2].size() != 2) {
        return false;
    }
    // "-Y 480 +X 640" gives the height first; "+X 640 -Y 480" has the axes swapped, so the numbers
    // are taken from the other places.
    const bool rowsFirst = words[0][1] == 'Y';
    found.height = Decimal(words[rowsFirst ? 1 : 3]);
    found.width = Decimal(words[rowsFirst ? 3 : 1]);
    return true;
}

// --- Which format -------------------------------------------------------------------

struct FormatReader {
    EFormat format;
    bool (*matches)(const QByteArray& head);
    bool (*read)(CHeaderSource& source, const QByteArray& head, Found& found);
};

// Each entry pairs a signature test with its reader. Readers index into head on the strength of
// that test, so loosening a test can break the reader beside it.
const FormatReader kReaders[] = {
    {EFormat::Png, [](const QByteArray& h) { return Has(h, 0, "\x89PNG\r\n\x1a\n", 8); }, ReadPng},
    {EFormat::Jpeg, [](const QByteArray& h) { return Has(h, 0, "\xff\xd8\xff", 3); }, ReadJpeg},
    {EFormat::Bmp, [](const QByteArray& h) { return Has(h, 0, "BM", 2); }, ReadBmp},
    {EFormat::Tiff,
     [](const QByteArray& h) {
         return Has(h, 0, "II*\0", 4) || Has(h, 0, "MM\0*", 4) || Has(h, 0, "II+\0", 4) ||
                Has(h, 0, "MM\0+", 4);
     },
     ReadTiff},
    {EFormat::Webp,
     [](const QByteArray& h) { return Has(h, 0, "RIFF", 4) && Has(h, 8, "WEBP", 4); }, ReadWebp},
    {EFormat::Jpeg2000,
     [](const QByteArray& h) {
         return Has(h, 0, "\0\0\0\x0cjP  \r\n\x87\n", 12) || Has(h, 0, "\xff\x4f\xff\x51", 4);
     },
     ReadJpeg2000},
    {EFormat::Pnm,
     [](const QByteArray& h) {
         // White space after the digit is required, so ordinary text that starts with "P1" and
         // goes on with a letter is not taken for an image.
         return h.size() >= 3 && h[0] == 'P' && QByteArray("1234567Ff").contains(h[1]) &&
                QByteArray(" \t\r\n").contains(h[2]);
     },
     ReadPnm},
    {EFormat::SunRaster, [](const QByteArray& h) { return Has(h, 0, "\x59\xa6\x6a\x95", 4); },
     ReadSunRaster},
    {EFormat::Radiance, [](const QByteArray& h) { return Has(h, 0, "#?", 2); }, ReadRadiance},
};

CImageHeader ReadHeader(CHeaderSource& source) {
    const QByteArray head = source.Read(0, kHeadBytes);
    for (const FormatReader& reader : kReaders) {
        // The first matching signature decides. If its reader then fails, no later format is tried
        // and the result is an empty header.
        if (!reader.matches(head)) {
            continue;
        }
        Found found;
        return reader.read(source, head, found) ? CImageHeader(reader.format, found)
                                                : CImageHeader();
    }
    return CImageHeader();
}

const char* FormatName(EFormat format) {
    const char* const kNames[] = {"unknown", "PNG",       "JPEG", "BMP",        "TIFF",
                                  "WebP",    "JPEG 2000", "PNM",  "Sun raster", "Radiance"};
    // The names are indexed by the enum's value, so their order must follow EFormat, and a new
    // format needs its name at the same place.
    return kNames[int(format)];
}

}  // namespace

CImageHeader::CImageHeader(EFormat format, const Found& found)
    : m_format(format),
      m_width(found.width),
      m_height(found.height),
      m_bandedJpeg(found.bandedJpeg) {}

CImageHeader CImageHeader::FromBytes(const char* data, qint64 size) {
    CHeaderSource source(data, size);
    return ReadHeader(source);
}

std::optional<CImageHeader> CImageHeader::FromFile(const QString& path) {
    const CUniqueFd fd = OpenRegularFile(path);
    if (fd.Get() < 0) {
        // No value means that the file could not be opened; a file that opens but is not
        // recognised gives a header that is not valid.
        return std::nullopt;
    }
    // fd owns the descriptor and stays in scope until ReadHeader has returned.
    CHeaderSource source(fd.Get());
    return ReadHeader(source);
}

bool CImageHeader::IsValid() const {
    return m_format != EFormat::None && m_width > 0 && m_height > 0;
}

bool CImageHeader::FitsPixelBudget() const {
    // Dividing the limit avoids overflow in width times height, and IsValid comes first so that
    // the height is not 0.
    return IsValid() && m_width <= kMaxDecodedPixels / m_height;
}

int CImageHeader::DecodeReduction(qint64 maxPixels) const {
    if (!IsValid()) {
        return 0;
    }
    // The smallest reduction that fits wins. With maxPixels 1000000, a banded 4000x3000 JPEG fails
    // at 1 and at 2 (2000x1500) and fits at 4 (1000x750). Other images can only answer 1 or 0,
    // where 0 means that nothing fits.
    for (const int reduction : {1, 2, 4, 8}) {
        if (reduction > 1 && !m_bandedJpeg) {
            return 0;
        }
        // The decoder rounds a reduced side up.
        const qint64 width = (m_width + reduction - 1) / reduction;
        // Rounding up makes 1001 become 501 at reduction 2, and keeps the height at 1 or more for
        // the division below.
        const qint64 height = (m_height + reduction - 1) / reduction;
        if (width <= maxPixels / height) {
            return reduction;
        }
    }
    return 0;
}

QString CImageHeader::Describe() const {
    return QString("%1 %2x%3").arg(FormatName(m_format)).arg(m_width).arg(m_height);
}
