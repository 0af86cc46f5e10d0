// Fuzzes the OLE2 walkers (binary Word, Excel and PowerPoint). The first input byte
// picks how the rest is used: as a whole compound file, or as the streams of a
// Word, Excel or PowerPoint file that this target wraps into a valid compound file
// with libgsf's writer, so the walkers themselves get the mutated bytes. The next
// two bytes split the rest between two streams where a format has two. The text
// must stay within its byte limit and be well-formed UTF-8.
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "Charset.h"
#include "Ole2Reader.h"

namespace {

using Streams = std::vector<std::pair<const char*, std::string>>;

std::string MakeOle2(const Streams& streams) {
    GsfOutput* sink = gsf_output_memory_new();
    GsfOutfile* ole = gsf_outfile_msole_new(sink);
    for (const auto& [name, data] : streams) {
        GsfOutput* child = gsf_outfile_new_child(ole, name, FALSE);
        gsf_output_write(child, data.size(), reinterpret_cast<const guint8*>(data.data()));
        gsf_output_close(child);
        g_object_unref(child);
    }
    gsf_output_close(GSF_OUTPUT(ole));
    g_object_unref(ole);
    std::string bytes(
        reinterpret_cast<const char*>(gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink))),
        static_cast<size_t>(gsf_output_size(sink)));
    g_object_unref(sink);
    return bytes;
}

}  // namespace

// libgsf 1.14.50 leaks a directory entry when a damaged directory's root is not
// marked as root (its own bug: a few bytes once per document in sxdoctext, which
// ends after one document). Fuzz with ASAN_OPTIONS=fast_unwind_on_malloc=0 so the
// leak's stack reaches libgsf and this suppression applies; other leaks still show.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libgsf-1.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) {
        return 0;
    }
    gsf_init();
    const std::string rest(reinterpret_cast<const char*>(data) + 3, size - 3);
    const size_t split = rest.empty() ? 0 : (data[1] | (data[2] << 8)) % (rest.size() + 1);
    const std::string first = rest.substr(0, split);
    const std::string second = rest.substr(split);
    std::string bytes;
    switch (data[0] % 4) {
        case 0:
            bytes = rest;
            break;
        case 1:
            bytes = MakeOle2({{"WordDocument", first}, {"0Table", second}, {"1Table", second}});
            break;
        case 2:
            bytes = MakeOle2({{"Workbook", rest}});
            break;
        default:
            bytes = MakeOle2({{"PowerPoint Document", first}, {"Current User", second}});
            break;
    }
    OfficeTextOptions options;
    options.maxTextBytes = 1 << 16;
    options.maxDepth = 32;
    std::string text;
    Ole2ToText(bytes, options, text);
    if (text.size() > options.maxTextBytes) {
        std::abort();
    }
    if (!officetext::IsValidUtf8(text.data(), text.size())) {
        std::abort();
    }
    return 0;
}
