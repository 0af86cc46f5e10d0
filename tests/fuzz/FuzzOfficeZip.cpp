// libFuzzer target for the Open XML (xlsb included), OpenDocument, e-book and
// iWork readers of the office-text layer. The first input byte picks the route; the rest is
// either a whole document (any container, through format detection) or one XML
// (or BIFF12) member placed into an otherwise valid package (stored, uncompressed), so the
// mutations reach the XML walkers instead of dying on a zip checksum.
#include <archive.h>
#include <archive_entry.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "OdfReader.h"
#include "OfficeText.h"

namespace {

using Members = std::vector<std::pair<std::string, std::string>>;

// A printf format: the first %s ends the relationship type, the second names the target part. The
// Id is fixed at rId1, so a workbook that refers to its sheet must use that same id.
const char kRels[] =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/%s\" "
    "Target=\"%s\"/></Relationships>";

// Fills the template with one relationship. The result must fit in 511 characters, because
// snprintf cuts longer text silently and the package would then carry broken XML; the short
// literals passed by Package stay well below that.
std::string Rels(const char* type, const char* target) {
    char buffer[512];
    std::snprintf(buffer, sizeof(buffer), kRels, type, target);
    return buffer;
}

// A stored zip of members; empty when libarchive refuses.
std::string Zip(const Members& members) {
    // libarchive writes into a fixed buffer that it cannot enlarge, so room for headers and the
    // central directory is reserved up front. Members of 10, 100 and 1000 bytes give 65536 + 1110
    // + 3 * 512 = 68182.
    size_t capacity = 65536;
    for (const auto& member : members) {
        capacity += member.second.size() + 512;
    }
    std::string out(capacity, '\0');
    // The writer keeps pointers to this counter and to the buffer of out, so neither may move or
    // be resized until the writer is closed.
    size_t used = 0;
    archive* writer = archive_write_new();
    archive_write_set_format_zip(writer);
    archive_write_set_options(writer, "zip:compression=store");
    if (archive_write_open_memory(writer, &out[0], out.size(), &used) != ARCHIVE_OK) {
        archive_write_free(writer);
        return std::string();
    }
    for (const auto& member : members) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, member.first.c_str());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0600);
        // The size has to be known before the header goes out, as libarchive takes no more data
        // for an entry than its header declares.
        archive_entry_set_size(entry, la_int64_t(member.second.size()));
        archive_write_header(writer, entry);
        archive_write_data(writer, member.second.data(), member.second.size());
        archive_entry_free(entry);
    }
    // Closing writes the central directory and brings used to its final value, so it must come
    // before the buffer is trimmed to that length.
    archive_write_close(writer);
    archive_write_free(writer);
    out.resize(used);
    return out;
}

// Puts the input at the one place in each package where a walker will read it, with fixed parts
// around it that lead there. The caller passes routes from 32 up, so 32 gives case 4, 33 case 5,
// 34 the default and 35 case 0.
Members Package(uint8_t route, const std::string& xml) {
    switch (route % 7) {
        case 0:
            return {{"[Content_Types].xml", "<Types/>"},
                    {"_rels/.rels", Rels("officeDocument", "word/document.xml")},
                    {"word/document.xml", xml}};
        case 1:
            return {{"[Content_Types].xml", "<Types/>"},
                    {"xl/workbook.xml",
                     "<workbook xmlns:r=\"r\"><sheets><sheet r:id=\"rId1\"/></sheets></workbook>"},
                    {"xl/_rels/workbook.xml.rels", Rels("worksheet", "worksheets/sheet1.xml")},
                    {"xl/worksheets/sheet1.xml", xml}};
        case 2:
            return {{"[Content_Types].xml", "<Types/>"},
                    {"ppt/presentation.xml", "<p:presentation xmlns:p=\"p\"/>"},
                    {"ppt/slides/slide1.xml", xml}};
        case 3:
            // The same input serves as content and as styles, so one mutation can reach the
            // handling of both members.
            return {{"mimetype", "application/vnd.oasis.opendocument.text"},
                    {"content.xml", xml},
                    {"styles.xml", xml}};
        case 4:
            // The chapter is found through a chain: the container names a.opf, its spine refers to
            // item c, and the manifest maps c to c.xhtml. A break in any link would keep the input
            // from being read as a chapter.
            return {
                {"mimetype", "application/epub+zip"},
                {"META-INF/container.xml",
                 "<container><rootfiles><rootfile full-path=\"a.opf\"/></rootfiles></container>"},
                {"a.opf",
                 "<package><manifest><item id=\"c\" href=\"c.xhtml\"/></manifest><spine><itemref "
                 "idref=\"c\"/></spine></package>"},
                {"c.xhtml", xml}};
        case 5:  // a binary workbook whose one sheet is the input
            // The length 23 is explicit because the literal holds NUL bytes and would otherwise
            // end at the first one. The digit 1 is written as \x31 since \0 followed by 1 would be
            // read as a single octal escape.
            return {{"[Content_Types].xml", "<Types/>"},
                    {"xl/workbook.bin",
                     std::string("\x9C\x01\x14\0\0\0\0\0\0\0\0\x04\0\0\0r\0I\0d\0\x31\0", 23)},
                    {"xl/_rels/workbook.bin.rels", Rels("worksheet", "worksheets/sheet1.bin")},
                    {"xl/worksheets/sheet1.bin", xml}};
        default:
            return {{"index.xml", xml}};
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const uint8_t route = data[0];
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    OfficeTextOptions options;
    options.maxMemberBytes = size_t(8) << 20;
    options.maxTotalBytes = size_t(16) << 20;
    options.maxDepth = 64;
    std::string text;
    // Values 0 to 15 take the whole-document path and 16 to 31 the flat OpenDocument path. The 224
    // values left divide evenly by seven, so each package shape gets 32 of them.
    if (route < 16) {
        OfficeTextFromBytes(rest, "docx", options, text);
    } else if (route < 32) {
        FlatOdfToText(rest, options, text);
    } else {
        OfficeTextFromBytes(Zip(Package(route, rest)), "zip", options, text);
    }
    return 0;
}
