// Encodes an RGB image as PNG (8-bit truecolour, one IDAT chunk, zlib-compressed)
// for the page images of libPdfCore. Pure function, any thread.
// PNG layout written: the 8-byte signature, IHDR (width, height, depth 8, colour
// type 2), IDAT (each row prefixed by filter byte 0), IEND; every chunk is length,
// type, data, CRC-32 of type and data, numbers big-endian.
#pragma once

#include <string>

// rgb holds height rows of width * 3 bytes. False when zlib fails.
bool EncodePng(const unsigned char* rgb, int width, int height, std::string& png);
