// The stored-text compressors lz4c/lz4d and zstdc/zstdd (formats at the top of
// CompressFunctions.h). Results are handed to SQLite with sqlite3_free as their
// destructor, so no result is copied.
#include "store/CompressFunctions.h"

#include <lz4.h>
#include <sqlite3.h>
#include <zstd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

constexpr size_t kHeaderSize = 4;
constexpr uint32_t kZstdRawFlag = 0x80000000u;
constexpr uint32_t kZstdLengthMask = 0x7FFFFFFFu;
// Values shorter than this cost only the header: a Zstandard frame would not pay.
constexpr size_t kZstdMinCompressed = 256;
constexpr int kZstdLevel = 6;
// An LZ4 block yields at most 255 bytes per input byte (one match-length byte
// adds at most 255), so a longer declared length is a damaged value.
constexpr uint64_t kLz4MaxRatio = 255;
// Level 6 frames use a window of at most 2 MiB; a frame asking for more than
// 16 MiB of decoder memory did not come from zstdc.
constexpr int kZstdWindowLogMax = 24;
// Zstandard output starts at this many bytes per compressed byte (at least
// 64 KiB) and doubles while the frame really decodes, up to the declared length.
constexpr uint64_t kZstdFirstRatio = 32;
constexpr uint64_t kZstdFirstCapacity = 65536;

struct Bytes {
    const char* data = "";
    size_t size = 0;
};

// The argument's bytes: a blob as it is, anything else as its UTF-8 text.
Bytes ValueBytes(sqlite3_value* value) {
    Bytes bytes;
    const void* data = sqlite3_value_type(value) == SQLITE_BLOB ? sqlite3_value_blob(value)
                                                                : sqlite3_value_text(value);
    bytes.size = static_cast<size_t>(sqlite3_value_bytes(value));
    if (data != nullptr) {
        bytes.data = static_cast<const char*>(data);
    }
    return bytes;
}

void WriteBe32(char* out, uint32_t value) {
    out[0] = static_cast<char>(value >> 24);
    out[1] = static_cast<char>(value >> 16);
    out[2] = static_cast<char>(value >> 8);
    out[3] = static_cast<char>(value);
}

uint32_t ReadBe32(const char* in) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(in);
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) |
           uint32_t(bytes[3]);
}

// The longest value this connection accepts: no decoded length may exceed it.
uint64_t LengthLimit(sqlite3_context* ctx) {
    return static_cast<uint64_t>(
        sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LENGTH, -1));
}

// A buffer of SQLite's allocator, freed unless handed to SQLite as a result.
struct SqliteFree {
    void operator()(char* p) const { sqlite3_free(p); }
};
using SqliteBuffer = std::unique_ptr<char, SqliteFree>;

SqliteBuffer Allocate(uint64_t size) {
    return SqliteBuffer(static_cast<char*>(sqlite3_malloc64(std::max<uint64_t>(size, 1))));
}

void ResultBlob(sqlite3_context* ctx, SqliteBuffer buffer, uint64_t size) {
    sqlite3_result_blob64(ctx, buffer.release(), size, sqlite3_free);
}

// Per-thread Zstandard contexts: making one per row would cost more than the work.
struct ZstdContexts {
    ZSTD_CCtx* compress = ZSTD_createCCtx();
    ZSTD_DCtx* decompress = ZSTD_createDCtx();
    ZstdContexts() {
        if (decompress != nullptr) {
            ZSTD_DCtx_setParameter(decompress, ZSTD_d_windowLogMax, kZstdWindowLogMax);
        }
    }
    ~ZstdContexts() {
        ZSTD_freeCCtx(compress);
        ZSTD_freeDCtx(decompress);
    }
    ZstdContexts(const ZstdContexts&) = delete;
    ZstdContexts& operator=(const ZstdContexts&) = delete;
};

ZstdContexts& ThreadZstd() {
    thread_local ZstdContexts contexts;
    return contexts;
}

// Grows buffer to capacity bytes; false when memory is short.
bool Grow(SqliteBuffer& buffer, uint64_t capacity) {
    void* grown = sqlite3_realloc64(buffer.get(), capacity);
    if (grown == nullptr) {
        return false;
    }
    buffer.release();
    buffer.reset(static_cast<char*>(grown));
    return true;
}

// Decodes one Zstandard frame that must yield exactly length bytes and use up all
// of in; the output grows only as far as the frame really decodes.
SqliteBuffer DecodeZstdFrame(const Bytes& in, uint64_t length) {
    const unsigned long long declared = ZSTD_getFrameContentSize(in.data, in.size);
    if (declared == ZSTD_CONTENTSIZE_ERROR ||
        (declared != ZSTD_CONTENTSIZE_UNKNOWN && declared != length)) {
        return nullptr;
    }
    ZSTD_DCtx* dctx = ThreadZstd().decompress;
    if (dctx == nullptr || ZSTD_isError(ZSTD_DCtx_reset(dctx, ZSTD_reset_session_only))) {
        return nullptr;
    }
    uint64_t capacity = std::min(length, std::max(kZstdFirstCapacity, kZstdFirstRatio * in.size));
    SqliteBuffer buffer = Allocate(capacity);
    if (!buffer) {
        return nullptr;
    }
    ZSTD_inBuffer input = {in.data, in.size, 0};
    ZSTD_outBuffer output = {buffer.get(), capacity, 0};
    for (;;) {
        const size_t inBefore = input.pos;
        const size_t outBefore = output.pos;
        const size_t hint = ZSTD_decompressStream(dctx, &output, &input);
        if (ZSTD_isError(hint)) {
            return nullptr;
        }
        if (hint == 0) {
            break;  // the frame is complete
        }
        if (output.pos == output.size && capacity < length) {
            capacity = std::min(length, capacity * 2);
            if (!Grow(buffer, capacity)) {
                return nullptr;
            }
            output.dst = buffer.get();
            output.size = capacity;
        } else if (input.pos == inBefore && output.pos == outBefore) {
            return nullptr;  // truncated frame, or more output than declared
        }
    }
    if (input.pos != in.size || output.pos != length) {
        return nullptr;
    }
    return buffer;
}

void ZstdStoreRaw(sqlite3_context* ctx, const Bytes& in) {
    SqliteBuffer out = Allocate(kHeaderSize + in.size);
    if (!out) {
        sqlite3_result_null(ctx);
        return;
    }
    WriteBe32(out.get(), kZstdRawFlag | static_cast<uint32_t>(in.size));
    std::memcpy(out.get() + kHeaderSize, in.data, in.size);
    ResultBlob(ctx, std::move(out), kHeaderSize + in.size);
}

void ZstdResultRaw(sqlite3_context* ctx, const Bytes& body, uint32_t length) {
    if (body.size != length) {
        sqlite3_result_null(ctx);
    } else if (length == 0) {
        sqlite3_result_zeroblob(ctx, 0);  // empty text stored raw reads back empty
    } else {
        sqlite3_result_blob64(ctx, body.data, length, SQLITE_TRANSIENT);
    }
}

}  // namespace

void Lz4CompressFunc(sqlite3_context* ctx, int /*argc*/, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const Bytes in = ValueBytes(argv[0]);
    if (in.size > static_cast<size_t>(LZ4_MAX_INPUT_SIZE)) {
        sqlite3_result_null(ctx);
        return;
    }
    const int bound = LZ4_compressBound(static_cast<int>(in.size));
    SqliteBuffer out = Allocate(kHeaderSize + static_cast<uint64_t>(bound));
    if (!out) {
        sqlite3_result_null(ctx);
        return;
    }
    const int packed =
        LZ4_compress_default(in.data, out.get() + kHeaderSize, static_cast<int>(in.size), bound);
    if (packed <= 0) {
        sqlite3_result_null(ctx);
        return;
    }
    WriteBe32(out.get(), static_cast<uint32_t>(in.size));
    ResultBlob(ctx, std::move(out), kHeaderSize + static_cast<uint64_t>(packed));
}

void Lz4DecompressFunc(sqlite3_context* ctx, int /*argc*/, sqlite3_value** argv) {
    sqlite3_result_null(ctx);
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        return;
    }
    const Bytes in = ValueBytes(argv[0]);
    if (in.size <= kHeaderSize || in.size - kHeaderSize > static_cast<size_t>(LZ4_MAX_INPUT_SIZE)) {
        return;
    }
    const uint64_t length = ReadBe32(in.data);
    const uint64_t packed = in.size - kHeaderSize;
    if (length > packed * kLz4MaxRatio || length > LengthLimit(ctx) || length > INT32_MAX) {
        return;
    }
    SqliteBuffer out = Allocate(length);
    if (!out) {
        return;
    }
    // LZ4_decompress_safe fails unless the block ends exactly at the end of its input.
    const int produced = LZ4_decompress_safe(in.data + kHeaderSize, out.get(),
                                             static_cast<int>(packed), static_cast<int>(length));
    if (produced < 0 || static_cast<uint64_t>(produced) != length) {
        return;
    }
    ResultBlob(ctx, std::move(out), length);
}

void ZstdCompressFunc(sqlite3_context* ctx, int /*argc*/, sqlite3_value** argv) {
    sqlite3_result_null(ctx);
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        return;
    }
    const Bytes in = ValueBytes(argv[0]);
    if (in.size < kZstdMinCompressed) {
        ZstdStoreRaw(ctx, in);
        return;
    }
    ZSTD_CCtx* cctx = ThreadZstd().compress;
    const size_t bound = ZSTD_compressBound(in.size);
    SqliteBuffer out =
        cctx != nullptr && in.size <= kZstdLengthMask ? Allocate(kHeaderSize + bound) : nullptr;
    if (!out) {
        return;
    }
    const size_t packed =
        ZSTD_compressCCtx(cctx, out.get() + kHeaderSize, bound, in.data, in.size, kZstdLevel);
    if (ZSTD_isError(packed)) {
        return;
    }
    WriteBe32(out.get(), static_cast<uint32_t>(in.size));
    ResultBlob(ctx, std::move(out), kHeaderSize + packed);
}

void ZstdDecompressFunc(sqlite3_context* ctx, int /*argc*/, sqlite3_value** argv) {
    sqlite3_result_null(ctx);
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        return;
    }
    const Bytes in = ValueBytes(argv[0]);
    if (in.size < kHeaderSize) {
        return;
    }
    const uint32_t word = ReadBe32(in.data);
    const uint32_t length = word & kZstdLengthMask;
    const Bytes body = {in.data + kHeaderSize, in.size - kHeaderSize};
    if (length > LengthLimit(ctx)) {
        return;
    }
    if ((word & kZstdRawFlag) != 0) {
        ZstdResultRaw(ctx, body, length);
        return;
    }
    SqliteBuffer out = body.size > 0 ? DecodeZstdFrame(body, length) : nullptr;
    if (out) {
        ResultBlob(ctx, std::move(out), length);
    }
}
