// libPdfCore over poppler-cpp (see PdfCore.h).
#include "PdfCore.h"

#include <Error.h>
#include <GlobalParams.h>
#include <poppler-document.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "PdfCoreQt.h"
#include "PngWriter.h"
#include "Utf8Cut.h"
#include "system/RegularFile.h"

namespace {

// 150 dpi gives the recogniser letters of 20 to 30 pixels at common font sizes.
constexpr double kRenderDpi = 150.0;
// An oversized page is rendered at a lower resolution so one image stays below
// about 40 million pixels (120 MB of RGB).
constexpr double kMaxPagePixels = 40.0e6;
constexpr char kPageSeparator[] = "\r\n\r\n";

void IgnorePopplerMessage(ErrorCategory, Goffset, const char*) {}

// poppler's process-wide settings (its name-to-Unicode tables, the character maps
// found in poppler-data, caches) are built when the first document opens and torn
// down, table entry by table entry, when the last one closes. One holder made on
// the first document and never released keeps them for the process: a process
// reading several PDFs builds them once, and one reading a single PDF does not
// spend its last milliseconds freeing them just before it ends. The first holder
// also sets poppler's message sink, which every later document keeps: poppler
// writes every syntax complaint to stderr, and a damaged PDF is ours to judge.
void KeepPopplerSettings() {
    static const GlobalParamsIniter* const holder = new GlobalParamsIniter(IgnorePopplerMessage);
    (void)holder;
}

std::unique_ptr<poppler::document> LoadDocument(const char* utf8Path) {
    KeepPopplerSettings();
    if (utf8Path == nullptr) {
        return nullptr;
    }
    // poppler's own open would block on a FIFO, and reading the bytes for it would
    // hold a whole (perhaps sparse, gigabyte-sized) file in memory. So the path is
    // opened as a regular file and poppler opens that very file again through the
    // descriptor's link, reading only the parts it needs.
    const CUniqueFd fd = OpenRegularFile(utf8Path);
    if (fd.Get() < 0) {
        return nullptr;
    }
    const std::string link = "/proc/self/fd/" + std::to_string(fd.Get());
    std::unique_ptr<poppler::document> document(poppler::document::load_from_file(link));
    if (!document || document->is_locked()) {
        return nullptr;
    }
    return document;
}

bool HasVisibleText(const std::vector<char>& text) {
    for (const char c : text) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\f') {
            return true;
        }
    }
    return false;
}

// Appends as much of piece as fits, on a character boundary; false once full.
bool AppendCapped(std::string& out, const char* piece, size_t length, size_t capacity) {
    const size_t room = capacity - out.size();
    const size_t taken = Utf8PrefixLength(piece, length, room);
    out.append(piece, taken);
    return taken == length;
}

// The pages' texts joined by the separator, at most capacity bytes; empty when no
// page holds visible text.
std::string DocumentText(poppler::document& document, size_t capacity) {
    std::string text;
    bool anyText = false;
    const int pages = document.pages();
    for (int index = 0; index < pages; ++index) {
        if (index > 0 &&
            !AppendCapped(text, kPageSeparator, std::strlen(kPageSeparator), capacity)) {
            break;
        }
        std::unique_ptr<poppler::page> page(document.create_page(index));
        if (!page) {
            continue;
        }
        std::vector<char> utf8 = page->text().to_utf8();
        // poppler ends a page with a form feed; the separator already marks the page end.
        while (!utf8.empty() && utf8.back() == '\f') {
            utf8.pop_back();
        }
        anyText = anyText || HasVisibleText(utf8);
        if (!AppendCapped(text, utf8.data(), utf8.size(), capacity)) {
            break;
        }
    }
    return anyText ? text : std::string();
}

double PageDpi(const poppler::page& page) {
    const poppler::rectf box = page.page_rect();
    const double pixels = box.width() * box.height() * (kRenderDpi / 72.0) * (kRenderDpi / 72.0);
    if (pixels <= kMaxPagePixels || pixels <= 0) {
        return kRenderDpi;
    }
    return kRenderDpi * std::sqrt(kMaxPagePixels / pixels);
}

// poppler's argb32 rows are 32-bit pixels 0xAARRGGBB in machine order.
std::vector<unsigned char> ToRgb(const poppler::image& image) {
    const int width = image.width();
    const int height = image.height();
    std::vector<unsigned char> rgb(size_t(width) * size_t(height) * 3);
    unsigned char* out = rgb.data();
    for (int y = 0; y < height; ++y) {
        const char* row = image.const_data() + size_t(y) * size_t(image.bytes_per_row());
        for (int x = 0; x < width; ++x) {
            uint32_t pixel;
            std::memcpy(&pixel, row + size_t(x) * 4, 4);
            *out++ = (unsigned char)(pixel >> 16);
            *out++ = (unsigned char)(pixel >> 8);
            *out++ = (unsigned char)pixel;
        }
    }
    return rgb;
}

void RenderPage(poppler::document& document, int pageIndex, std::string& png) {
    if (pageIndex < 0 || pageIndex >= document.pages()) {
        return;
    }
    std::unique_ptr<poppler::page> page(document.create_page(pageIndex));
    if (!page) {
        return;
    }
    poppler::page_renderer renderer;
    renderer.set_render_hints(poppler::page_renderer::antialiasing |
                              poppler::page_renderer::text_antialiasing);
    renderer.set_paper_color(0xffffffff);
    renderer.set_image_format(poppler::image::format_argb32);
    const double dpi = PageDpi(*page);
    const poppler::image image = renderer.render_page(page.get(), dpi, dpi);
    if (!image.is_valid() || image.format() != poppler::image::format_argb32) {
        return;
    }
    const std::vector<unsigned char> rgb = ToRgb(image);
    if (!EncodePng(rgb.data(), image.width(), image.height(), png)) {
        png.clear();
    }
}

// The array GetPdfPageImage fills is the framework's type. The code that fills
// one lives in libPdfCoreQt.so beside this library (PdfCoreQt.h), loaded on the
// first page image, so that reading a PDF's text loads neither QtCore nor ICU.
// Null when the companion cannot be loaded.
SxPdfCoreAssign* BytesAssigner() {
    static SxPdfCoreAssign* const assign = []() -> SxPdfCoreAssign* {
        Dl_info info;
        if (::dladdr(reinterpret_cast<void*>(&GetPdfPageImage), &info) == 0 ||
            info.dli_fname == nullptr || std::strchr(info.dli_fname, '/') == nullptr) {
            return nullptr;  // only ever by absolute path, never through a search path
        }
        const std::string own = info.dli_fname;
        const std::string path = own.substr(0, own.rfind('/') + 1) + kPdfCoreQtModule;
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        return handle == nullptr
                   ? nullptr
                   : reinterpret_cast<SxPdfCoreAssign*>(::dlsym(handle, "SxPdfCoreAssignBytes"));
    }();
    return assign;
}

}  // namespace

extern "C" {

void* OpenPdf(const char* utf8Path) {
    try {
        return LoadDocument(utf8Path).release();
    } catch (const std::exception&) {
        return nullptr;
    }
}

int GetPdfPageCount(void* document) {
    return document == nullptr ? 0 : static_cast<poppler::document*>(document)->pages();
}

void GetPdfPageImage(void* document, int pageIndex, QByteArray* image) {
    SxPdfCoreAssign* const assign = BytesAssigner();
    if (image == nullptr || assign == nullptr) {
        return;
    }
    assign(image, nullptr, 0);
    if (document == nullptr) {
        return;
    }
    std::string png;
    try {
        RenderPage(*static_cast<poppler::document*>(document), pageIndex, png);
    } catch (const std::exception&) {
        png.clear();
    }
    if (!png.empty()) {
        assign(image, png.data(), png.size());
    }
}

void ClosePdf(void* document) {
    delete static_cast<poppler::document*>(document);
}

int32_t GetPdfText(const char* utf8Path, char* buffer, int capacity) {
    if (buffer == nullptr || capacity <= 0) {
        return 0;
    }
    try {
        const std::unique_ptr<poppler::document> document = LoadDocument(utf8Path);
        if (!document) {
            return 0;
        }
        const std::string text = DocumentText(*document, size_t(capacity));
        std::memcpy(buffer, text.data(), text.size());
        return int32_t(text.size());
    } catch (const std::exception&) {
        return 0;
    }
}
}
