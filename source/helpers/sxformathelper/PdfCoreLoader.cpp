// sxformathelper's GetPdfText: the one in libPdfCore.so, loaded on the first PDF,
// so that poppler and its own libraries cost nothing to every other document. The
// library is looked for beside the program, in its "lib" folder, then in the "lib"
// folder of the program folder's parent. A library that cannot be loaded gives no
// text, as a PDF it cannot read does. Stands in for linking libPdfCore.
#include "PdfCore.h"
#include "system/LazyModule.h"

int32_t GetPdfText(const char* utf8Path, char* buffer, int capacity) {
    static CLazyModule library("libPdfCore.so", {"", "lib/", "../lib/"});
    static auto* const entry =
        reinterpret_cast<decltype(&GetPdfText)>(library.Symbol("GetPdfText"));
    return entry != nullptr ? entry(utf8Path, buffer, capacity) : 0;
}
