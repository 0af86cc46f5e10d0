// Encrypts and decrypts one page in the format described in CipherVfs.h:
// [ciphertext | 24-byte nonce | 16-byte tag], page 1 with bytes 16..23 in clear,
// associated data = page number (+ page 1 bytes 16..23). Pure functions; any thread.
#pragma once

#include <cstdint>

// Reserved bytes at the end of every page: nonce then tag.
inline constexpr int kPageNonceSize = 24;
inline constexpr int kPageTagSize = 16;
inline constexpr int kPageReserve = kPageNonceSize + kPageTagSize;

// True for a page that was never written (all zero). Checks the tag first: a written
// page ends in a random tag, so the full scan runs almost only on blank pages.
bool IsBlankPage(const uint8_t* page, int pageSize);

// True for a power of two from 512 to 65536.
bool IsValidPageSize(uint32_t pageSize);

// Encrypts page in into out (distinct buffers of pageSize bytes) with a fresh nonce.
// scratch holds pageSize bytes.
void EncryptPage(const uint8_t* key, const uint8_t* in, uint8_t* out, int pageSize, uint32_t pgno,
                 uint8_t* scratch);

// Decrypts page in place; on success zeroes the reserved bytes and returns true. On
// failure only page 1 is left as it was (other pages' data bytes are undefined).
// scratch holds pageSize bytes.
bool DecryptPage(const uint8_t* key, uint8_t* page, int pageSize, uint32_t pgno, uint8_t* scratch);
