// Deflate streams of zeros and of texts (see DeflateStream.h), through zlib.
#include "DeflateStream.h"

#include <zlib.h>
#include <algorithm>

namespace {

// The feeding size for zeros, 1 MiB, which also keeps each part within the int and uInt casts
// below.
constexpr qint64 kChunk = 1 << 20;

// Holds one stream from start to end: call Feed in order, with last set only on the final call,
// and read Output after that. It can't be copied, because a second destructor would free the same
// zlib state.
class CDeflater {
public:
    // The sign of the window bits picks the framing: 15 adds the zlib header and checksum, -15
    // gives raw deflate with the same 32 KB window.
    explicit CDeflater(bool zlibWrapped) {
        // Run-length matching is all that zeros need, and the fastest.
        deflateInit2(&m_stream, Z_BEST_COMPRESSION, Z_DEFLATED, zlibWrapped ? 15 : -15, 9, Z_RLE);
    }
    ~CDeflater() { deflateEnd(&m_stream); }
    CDeflater(const CDeflater&) = delete;
    CDeflater& operator=(const CDeflater&) = delete;

    void Feed(const char* data, qint64 size, bool last) {
        m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        m_stream.avail_in = uInt(size);
        char out[1 << 16];
        // A completely filled buffer may mean more output is waiting, so deflate runs again until
        // it leaves room. With Z_FINISH this also writes out the end of the stream.
        do {
            m_stream.next_out = reinterpret_cast<Bytef*>(out);
            m_stream.avail_out = sizeof(out);
            deflate(&m_stream, last ? Z_FINISH : Z_NO_FLUSH);
            m_output.append(out, int(sizeof(out) - m_stream.avail_out));
        } while (m_stream.avail_out == 0);
    }
    QByteArray Output() const { return m_output; }

private:
    z_stream m_stream{};
    QByteArray m_output;
};

}  // namespace

QByteArray DeflateZeros(qint64 size, bool zlibWrapped) {
    const QByteArray zeros(int(kChunk), '\0');
    CDeflater deflater(zlibWrapped);
    qint64 left = size;
    // The body runs at least once, so size 0 still gets its finishing call and yields a valid
    // empty stream. For 2.5 MiB the parts are 1, 1 and 0.5 MiB, and only the third is the last.
    do {
        const qint64 part = std::min(kChunk, left);
        left -= part;
        deflater.Feed(zeros.constData(), part, left == 0);
    } while (left > 0);
    return deflater.Output();
}

QByteArray DeflateBytes(const QByteArray& data, bool zlibWrapped) {
    CDeflater deflater(zlibWrapped);
    deflater.Feed(data.constData(), data.size(), true);
    return deflater.Output();
}

quint32 Crc32OfZeros(qint64 size) {
    const QByteArray zeros(int(kChunk), '\0');
    // Called with a null buffer, crc32 gives its starting value, which is also the result for size
    // 0.
    uLong crc = crc32(0, nullptr, 0);
    for (qint64 done = 0; done < size;) {
        const qint64 part = std::min(kChunk, size - done);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(zeros.constData()), uInt(part));
        done += part;
    }
    return quint32(crc);
}

quint32 Crc32Of(const QByteArray& data) {
    return quint32(
        crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(data.constData()), data.size()));
}
