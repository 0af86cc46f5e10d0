// XChaCha20-Poly1305 page transform of the page-encrypting VFS; see PageCipher.h.
#include "store/cipher/PageCipher.h"

#include <sodium.h>

#include <cstring>

// Seals and opens one page at a time with a detached tag, keeping nonce and tag in the last 40
// bytes of the page itself. Both directions build their associated data with the same helper, so a
// page opens only under the page number it was sealed with. Page 1 takes a detour through the
// caller's scratch buffer, because its clear bytes split the encrypted part in two. Nothing is
// remembered between calls.
static_assert(crypto_aead_xchacha20poly1305_ietf_NPUBBYTES == kPageNonceSize, "nonce size");
static_assert(crypto_aead_xchacha20poly1305_ietf_ABYTES == kPageTagSize, "tag size");

namespace {

// Page 1 bytes [16, 24) stay clear: SQLite reads the page size there before any key.
constexpr int kClearStart = 16;
constexpr int kClearEnd = 24;

struct AssociatedData {
    uint8_t bytes[4 + (kClearEnd - kClearStart)];
    unsigned long long size;
};

// Reads page only for page 1, where plaintext and ciphertext hold the same bytes 16..23, so either
// form gives the same result. Page 258 yields 00 00 01 02 with size 4; page 1 yields 00 00 00 01
// plus its eight clear bytes, size 12.
AssociatedData MakeAssociatedData(const uint8_t* page, uint32_t pgno) {
    AssociatedData ad = {};
    ad.bytes[0] = static_cast<uint8_t>(pgno >> 24);
    ad.bytes[1] = static_cast<uint8_t>(pgno >> 16);
    ad.bytes[2] = static_cast<uint8_t>(pgno >> 8);
    ad.bytes[3] = static_cast<uint8_t>(pgno);
    ad.size = 4;
    if (pgno == 1) {
        std::memcpy(ad.bytes + 4, page + kClearStart, kClearEnd - kClearStart);
        ad.size += kClearEnd - kClearStart;
    }
    return ad;
}

// Page 1's encrypted bytes are [0, 16) and [24, n): gathered into scratch and back.
void Gather(const uint8_t* page, uint8_t* scratch, int n) {
    std::memcpy(scratch, page, kClearStart);
    std::memcpy(scratch + kClearStart, page + kClearEnd, n - kClearEnd);
}

void Scatter(const uint8_t* scratch, uint8_t* page, int n) {
    std::memcpy(page, scratch, kClearStart);
    std::memcpy(page + kClearEnd, scratch + kClearStart, n - kClearEnd);
}

}  // namespace

bool IsBlankPage(const uint8_t* page, int pageSize) {
    for (int i = pageSize - kPageTagSize; i < pageSize; ++i) {
        if (page[i] != 0) {
            return false;
        }
    }
    // Comparing the page with itself shifted by one byte proves that each byte equals its
    // neighbour; with the first byte zero, the whole page is zero.
    return page[0] == 0 && std::memcmp(page, page + 1, pageSize - 1) == 0;
}

bool IsValidPageSize(uint32_t pageSize) {
    // A power of two shares no bit with its predecessor: 4096 & 4095 is 0, while 1000 & 999 is
    // 992. The lower bound also rejects 0, which would pass the bit test.
    return pageSize >= 512 && pageSize <= 65536 && (pageSize & (pageSize - 1)) == 0;
}

void EncryptPage(const uint8_t* key, const uint8_t* in, uint8_t* out, int pageSize, uint32_t pgno,
                 uint8_t* scratch) {
    const int n = pageSize - kPageReserve;
    uint8_t* nonce = out + n;
    uint8_t* tag = nonce + kPageNonceSize;
    const AssociatedData ad = MakeAssociatedData(in, pgno);
    // Must precede the encrypt calls, which read the nonce from its place in out.
    randombytes_buf(nonce, kPageNonceSize);
    if (pgno != 1) {
        crypto_aead_xchacha20poly1305_ietf_encrypt_detached(out, tag, nullptr, in, n, ad.bytes,
                                                            ad.size, nullptr, nonce, key);
        return;
    }
    // For 4096-byte pages n is 4056 and gathered is 4048: 16 bytes from before the clear range and
    // 4032 from behind it.
    const int gathered = n - (kClearEnd - kClearStart);
    Gather(in, scratch, n);
    crypto_aead_xchacha20poly1305_ietf_encrypt_detached(scratch, tag, nullptr, scratch, gathered,
                                                        ad.bytes, ad.size, nullptr, nonce, key);
    Scatter(scratch, out, n);
    // Scatter steps over the clear range, so out would keep stale bytes there, and the tag would
    // not verify later.
    std::memcpy(out + kClearStart, in + kClearStart, kClearEnd - kClearStart);
}

bool DecryptPage(const uint8_t* key, uint8_t* page, int pageSize, uint32_t pgno, uint8_t* scratch) {
    const int n = pageSize - kPageReserve;
    const uint8_t* nonce = page + n;
    const uint8_t* tag = nonce + kPageNonceSize;
    const AssociatedData ad = MakeAssociatedData(page, pgno);
    if (pgno != 1) {
        if (crypto_aead_xchacha20poly1305_ietf_decrypt_detached(
                page, nullptr, page, n, tag, ad.bytes, ad.size, nonce, key) != 0) {
            return false;
        }
    } else {
        const int gathered = n - (kClearEnd - kClearStart);
        Gather(page, scratch, n);
        // Decrypts inside scratch; page is written only after the tag has matched.
        if (crypto_aead_xchacha20poly1305_ietf_decrypt_detached(
                scratch, nullptr, scratch, gathered, tag, ad.bytes, ad.size, nonce, key) != 0) {
            return false;
        }
        Scatter(scratch, page, n);
    }
    // SQLite's WAL checksums cover the reserved bytes as it wrote them: zero.
    sodium_memzero(page + n, kPageReserve);
    return true;
}
