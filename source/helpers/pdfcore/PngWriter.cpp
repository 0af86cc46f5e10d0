// PNG encoding of page images (see PngWriter.h).
#include "PngWriter.h"

#include <zlib.h>

#include <cstdint>

namespace {

// Turns raw RGB rows into a complete PNG byte string. EncodePng puts a filter byte before each
// row, deflates everything in one zlib call and passes header, pixels and end marker to
// AppendChunk, which frames them using AppendBigEndian. The output is only appended to once
// cleared, so the order of the calls is the order in the file.
void AppendBigEndian(std::string& out, uint32_t value) {
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    out.append(bytes, 4);
}

void AppendChunk(std::string& out, const char* type, const std::string& data) {
    AppendBigEndian(out, uint32_t(data.size()));
    const size_t typeStart = out.size();
    out.append(type, 4);
    out.append(data);
    // Taken after both appends, because growing the string may move its buffer. The CRC starts at
    // the type, leaving out the length.
    const auto* checked = reinterpret_cast<const Bytef*>(out.data() + typeStart);
    AppendBigEndian(out, uint32_t(crc32(crc32(0, nullptr, 0), checked, uInt(4 + data.size()))));
}

}  // namespace

bool EncodePng(const unsigned char* rgb, int width, int height, std::string& png) {
    png.clear();
    if (width <= 0 || height <= 0) {
        return false;
    }
    const size_t rowBytes = size_t(width) * 3;
    std::string raw;
    // A 2 x 2 image has rowBytes 6 and needs (6 + 1) * 2 = 14 bytes.
    raw.reserve((rowBytes + 1) * size_t(height));
    for (int y = 0; y < height; ++y) {
        raw.push_back('\0');  // filter type 0: the row as it is
        raw.append(reinterpret_cast<const char*>(rgb + rowBytes * size_t(y)), rowBytes);
    }
    // The worst-case size; compress2 replaces it with the real length, to which packed is cut
    // below.
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::string packed(size_t(packedSize), '\0');
    // Level 1: page images are large and made once; speed matters more than size.
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                  reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()), 1) != Z_OK) {
        return false;
    }
    packed.resize(size_t(packedSize));

    std::string header;
    AppendBigEndian(header, uint32_t(width));
    AppendBigEndian(header, uint32_t(height));
    header.append("\x08\x02\x00\x00\x00", 5);  // depth 8, RGB, deflate, filter 0, no interlace
    png.append("\x89PNG\r\n\x1a\n", 8);
    AppendChunk(png, "IHDR", header);
    AppendChunk(png, "IDAT", packed);
    AppendChunk(png, "IEND", std::string());
    return true;
}
