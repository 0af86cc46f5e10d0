// Character-set conversion and detection through ICU (see IcuCharset.h).
#include "IcuCharset.h"

#include <unicode/ucnv.h>
#include <unicode/ucsdet.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace officetext {
namespace {

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

struct DetectorCloser {
    void operator()(UCharsetDetector* d) const { ucsdet_close(d); }
};
using DetectorPtr = std::unique_ptr<UCharsetDetector, DetectorCloser>;

// Null stands for failure: an empty name is refused before ICU is asked, and a name ICU rejects
// shows up in the error code.
ConverterPtr OpenConverter(const std::string& charset) {
    if (charset.empty()) {
        return nullptr;
    }
    UErrorCode error = U_ZERO_ERROR;
    ConverterPtr converter(ucnv_open(charset.c_str(), &error));
    if (U_FAILURE(error)) {
        return nullptr;
    }
    return converter;
}

}  // namespace

bool IcuToUtf8(const char* data, size_t length, const std::string& charset, std::string& out) {
    ConverterPtr from = OpenConverter(charset);
    if (!from) {
        return false;
    }
    if (length == 0) {
        return true;
    }
    UErrorCode error = U_ZERO_ERROR;
    ConverterPtr to(ucnv_open("UTF-8", &error));
    if (U_FAILURE(error)) {
        return false;
    }
    // Convert in slices so a large input never needs one huge pivot buffer.
    std::vector<char> buffer(64 * 1024);
    const char* source = data;
    const char* sourceEnd = data + length;
    UChar pivot[1024];
    UChar* pivotSource = pivot;
    UChar* pivotTarget = pivot;
    bool first = true;
    // Each turn fills one 64 KB slice. ICU advances source and the pivot pointers itself, so after
    // an overflow the next turn resumes where this one stopped; 150,000 bytes of output take three
    // turns.
    for (;;) {
        char* target = buffer.data();
        // ICU functions return at once when handed a failure code, so the overflow of the last
        // turn must be cleared.
        error = U_ZERO_ERROR;
        // Reset is true only on the first call, since a later reset would throw away pending pivot
        // text and converter state. Flush is true throughout because the whole input is already
        // there.
        ucnv_convertEx(to.get(), from.get(), &target, buffer.data() + buffer.size(), &source,
                       sourceEnd, pivot, &pivotSource, &pivotTarget, pivot + 1024, first, true,
                       &error);
        first = false;
        out.append(buffer.data(), target - buffer.data());
        if (error != U_BUFFER_OVERFLOW_ERROR) {
            break;
        }
    }
    return U_SUCCESS(error);
}

bool IcuKnowsCharset(const std::string& charset) {
    return OpenConverter(charset) != nullptr;
}

std::string IcuDetectCharset(const char* data, size_t length) {
    UErrorCode error = U_ZERO_ERROR;
    DetectorPtr detector(ucsdet_open(&error));
    if (U_FAILURE(error)) {
        return std::string();
    }
    // The detector looks at a sample; a large file need not be scanned whole.
    const int32_t sample = static_cast<int32_t>(std::min<size_t>(length, 64 * 1024));
    ucsdet_setText(detector.get(), data, sample, &error);
    const UCharsetMatch* match = ucsdet_detect(detector.get(), &error);
    if (U_FAILURE(error) || !match) {
        return std::string();
    }
    const char* name = ucsdet_getName(match, &error);
    // A detected name counts only if a converter opens for it, which keeps the result usable by
    // IcuToUtf8.
    if (U_FAILURE(error) || !name || !OpenConverter(name)) {
        return std::string();
    }
    // The name belongs to the detector; the returned string copies it before the detector is
    // closed.
    return name;
}

}  // namespace officetext
