// Entry of libsxofficeole2.so: the OLE2 formats (see OfficeModules.h).
#include "OfficeModules.h"
#include "Ole2Reader.h"

bool SxOle2ToText(const std::string& bytes, const OfficeTextOptions& options,
                  std::string& utf8Text) {
    return Ole2ToText(bytes, options, utf8Text);
}
