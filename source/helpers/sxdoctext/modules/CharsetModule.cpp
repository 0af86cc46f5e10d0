// Entries of libsxcharset.so: the conversions that need ICU (see OfficeModules.h).
#include "IcuCharset.h"
#include "OfficeModules.h"

bool SxIcuToUtf8(const char* data, size_t length, const std::string& charset, std::string& out) {
    return officetext::IcuToUtf8(data, length, charset, out);
}

bool SxIcuKnowsCharset(const std::string& charset) {
    return officetext::IcuKnowsCharset(charset);
}

void SxIcuDetectCharset(const char* data, size_t length, std::string& charset) {
    charset = officetext::IcuDetectCharset(data, length);
}
